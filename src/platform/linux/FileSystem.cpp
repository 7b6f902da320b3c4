/*
 * Linux versions of the platform file calls: metadata queries, folder listing, creating, removing
 * and renaming, timestamps, whole-file reads, atomic replacement, scratch files and path
 * resolution. Paths of PATH_MAX bytes or more go through detail::CPathAt, which opens their
 * folders piece by piece so that the *at calls only name the last entry; GetFileData, Exists,
 * EnumerateFolder, RemoveFile and others rely on it. StatxAt turns one statx result into
 * SFileData, and EnumerateFd calls it for each folder entry. OpenPlainBeneath walks a relative
 * path one name at a time, refusing links and anything but folders and a final regular file, and
 * ReadPlainFile reads through it. CAtomicFile must be driven Open, Write, Commit: a failure is
 * kept in m_Error and removes the temporary file.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/FolderHandle.h"
#include "platform/PathStyle.h"
#include "platform/linux/StatxData.h"

namespace qplat {

namespace {

int LastError() { return ErrorFromErrno(errno); }

FileTime FromTimestamp(const struct statx_timestamp& ts) { return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec); }

// Maps a POSIX mode and name onto attribute bits. Anything that is not a folder gets archive, a
// missing owner-write bit gives read-only, and a dot-leading name other than "." and ".." is
// hidden. For example, ".profile" with mode 0444 gets archive, read-only and hidden.
std::uint32_t AttributesFor(const std::string_view name, std::uint32_t mode, bool link) {
  std::uint32_t a = 0;
  if (S_ISDIR(mode)) a |= kAttrDirectory;
  else a |= kAttrArchive;
  if (!(mode & S_IWUSR)) a |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
  if (link) a |= kAttrSymlink;
  return a;
}

std::string NameOf(const std::string& path) { return std::string(FileNameOf(StripTrailingSeparator(path))); }

}  // namespace

namespace detail {

// A path shorter than PATH_MAX returns at once with only m_Path set. A longer one is opened folder
// by folder, each openat taking fewer than PATH_MAX bytes, so that only the final name is left for
// the caller's *at call.
CPathAt::CPathAt(const std::string& path) : m_Path(path) {
  if (path.size() < PATH_MAX) return;
  const std::size_t cut = path.rfind('/');
  // Without a slash, or with nothing after the last slash, there is no final name to hand on.
  if (cut == std::string::npos || cut + 1 >= path.size()) {
    m_Error = kErrInvalidName;
    return;
  }
  std::size_t pos = 0;
  if (path[0] == '/') {
    // An absolute path starts from a descriptor on the root, and its leading slash is skipped.
    m_Fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    pos = 1;
  }
  while (pos < cut) {
    // the longest run of whole names that the system takes at once
    std::size_t end = std::min<std::size_t>(cut, pos + PATH_MAX - 1);
    if (end < cut) end = path.rfind('/', end);
    // No slash after pos within the window means that a single name fills it.
    if (end == std::string::npos || end <= pos) {
      m_Error = kErrInvalidName;  // one name longer than any file system allows
      return;
    }
    const std::string piece = path.substr(pos, end - pos);
    const int next = openat(Dir(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      m_Error = LastError();
      return;
    }
    // The next folder is opened relative to the current one before that one is closed, so only one
    // descriptor is held between steps.
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = next;
    pos = end + 1;
  }
  m_Name = path.c_str() + cut + 1;
}

CPathAt::~CPathAt() {
  if (m_Fd >= 0) close(m_Fd);
}

// With flags 0 statx follows links, so stx_mode describes the target. That is why whether the
// entry is a link comes from the caller as isLink.
int StatxAt(int dirfd, const char* path, int flags, std::string_view name, SFileData& out, bool isLink) {
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return LastError();
  out.name = std::string(name);
  out.mode = sx.stx_mode;
  // Folders report size 0 whatever the file system says.
  out.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  out.lastWriteTime = FromTimestamp(sx.stx_mtime);
  out.lastAccessTime = FromTimestamp(sx.stx_atime);
  // Where the file system returns no birth time, the last write time stands in for creation.
  out.creationTime = (sx.stx_mask & STATX_BTIME) ? FromTimestamp(sx.stx_btime) : out.lastWriteTime;
  // Major goes in the high 32 bits and minor in the low 32, so device 8:17 becomes
  // 0x0000000800000011.
  out.device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  out.inode = sx.stx_ino;
  out.attributes = AttributesFor(name, sx.stx_mode, isLink);
  return kErrNone;
}

}  // namespace detail

// Gives the data of a link's target but sets kAttrSymlink when the entry itself is a link, which a
// separate no-follow fstatat finds out. A dangling link makes StatxAt fail, and that error is
// returned.
int GetFileData(const std::string& path, SFileData& out) {
  if (path.empty()) return kErrFileNotFound;
  const detail::CPathAt at(path);
  if (at.Error()) return at.Error();
  struct stat ls;
  bool link = fstatat(at.Dir(), at.Name(), &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode);
  return detail::StatxAt(at.Dir(), at.Name(), 0, NameOf(path), out, link);
}

// Describes the entry itself, so a link reports its own mode and size and is flagged from its
// mode.
int GetLinkData(const std::string& path, SFileData& out) {
  if (path.empty()) return kErrFileNotFound;
  const detail::CPathAt at(path);
  if (at.Error()) return at.Error();
  int rc = detail::StatxAt(at.Dir(), at.Name(), AT_SYMLINK_NOFOLLOW, NameOf(path), out, false);
  if (rc == kErrNone && S_ISLNK(out.mode)) out.attributes |= kAttrSymlink;
  return rc;
}

// Uses no-follow, so a dangling link still counts as existing.
bool Exists(const std::string& path) {
  if (path.empty()) return false;
  const detail::CPathAt at(path);
  struct stat st;
  return !at.Error() && fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  const detail::CPathAt at(path);
  struct stat st;
  return !at.Error() && fstatat(at.Dir(), at.Name(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// True for anything that exists and is not a folder, devices and pipes included; a dangling link
// gives false.
bool IsFile(const std::string& path) {
  if (path.empty()) return false;
  const detail::CPathAt at(path);
  struct stat st;
  return !at.Error() && fstatat(at.Dir(), at.Name(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

namespace detail {

// Takes over fd: it is closed here if fdopendir fails, and by closedir otherwise. fn stops the
// walk by returning false. Entries that fail both lookups are skipped without notice.
int EnumerateFd(int fd, const std::function<bool(const SFileData&)>& fn) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int rc = LastError();
    close(fd);
    return rc;
  }
  SFileData data;
  while (struct dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    // Matches exactly "." and "..", not other names that begin with a dot.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    bool link = e->d_type == DT_LNK;
    // Some file systems leave d_type unset, so an extra no-follow lookup decides whether the entry
    // is a link.
    if (e->d_type == DT_UNKNOWN) {
      struct stat ls;
      link = fstatat(fd, n, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode);
    }
    if (StatxAt(fd, n, 0, n, data, link) != kErrNone) {
      // a dangling link or an entry that vanished meanwhile: describe the entry itself
      if (StatxAt(fd, n, AT_SYMLINK_NOFOLLOW, n, data, link) != kErrNone) continue;
    }
    // data is reused for every entry, so the reference that fn gets is only good during that call.
    if (!fn(data)) break;
  }
  closedir(dir);
  return kErrNone;
}

}  // namespace detail

int EnumerateFolder(const std::string& folder, const std::function<bool(const SFileData&)>& fn) {
  const detail::CPathAt at(folder);
  if (at.Error()) return at.Error();
  // The descriptor from openat is handed to EnumerateFd, which owns and closes it.
  const int fd = openat(at.Dir(), at.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  return detail::EnumerateFd(fd, fn);
}

int ListFolder(const std::string& folder, std::vector<SFileData>& out) {
  // Appends to out without clearing it first.
  return EnumerateFolder(folder, [&](const SFileData& d) {
    out.push_back(d);
    return true;
  });
}

bool ListsName(const std::string& folder, std::string_view name) {
  bool found = false;
  // Stops at the first exact, case-sensitive match. An enumeration error leaves found false.
  EnumerateFolder(folder, [&](const SFileData& d) {
    found = d.name == name;
    return !found;
  });
  return found;
}

int CreateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return kErrNone;
  return LastError();
}

// Missing parents are made first through recursion. For example, with only "a" present, "a/b/c"
// recurses to "a/b", whose parent exists, makes "a/b" and then "a/b/c".
int CreateFolderTree(const std::string& path) {
  std::string p = StripTrailingSeparator(path);
  if (p.empty()) return kErrPathNotFound;
  if (IsFolder(p)) return kErrNone;
  std::string parent = ParentOf(p);
  // A parent equal to the path itself would make the recursion endless.
  if (!parent.empty() && parent != p && !IsFolder(parent)) {
    int rc = CreateFolderTree(parent);
    if (rc != kErrNone) return rc;
  }
  // EEXIST still counts as success when another caller made the folder meanwhile, but not when a
  // file stands there.
  if (mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(p))) return kErrNone;
  return LastError();
}

int RemoveFile(const std::string& path) {
  const detail::CPathAt at(path);
  if (at.Error()) return at.Error();
  // With flags 0, unlinkat removes a link itself, not its target, and refuses folders.
  return unlinkat(at.Dir(), at.Name(), 0) == 0 ? kErrNone : LastError();
}

int RemoveFolder(const std::string& path) {
  const detail::CPathAt at(path);
  if (at.Error()) return at.Error();
  return unlinkat(at.Dir(), at.Name(), AT_REMOVEDIR) == 0 ? kErrNone : LastError();
}

int RemoveTree(const std::string& path) {
  struct stat st;
  {
    const detail::CPathAt at(path);
    if (at.Error()) return at.Error();
    if (fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  }
  // The lookup does not follow links, so a link to a folder is removed as a link and its target is
  // left unwalked.
  if (!S_ISDIR(st.st_mode)) return RemoveFile(path);
  // Walked from held folders, so a tree deeper than a whole path can name goes too.
  const std::string p = StripTrailingSeparator(path);
  const std::string name(FileNameOf(p));
  // Such names would make the parent a different folder from the one holding the entry.
  if (name.empty() || name == "." || name == "..") return kErrInvalidParameter;
  CFolderHandle parent;
  const std::string folder = ParentOf(p);
  // A bare name has an empty parent, which means the current folder.
  const int rc = parent.Open(folder.empty() ? "." : folder);
  return rc != kErrNone ? rc : parent.RemoveTree(name);
}

int RenamePath(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? kErrNone : LastError();
}

int detail::RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
  // The raw flag value 1 is passed straight to the syscall. An existing target fails here with
  // EEXIST, which falls through to LastError.
  if (syscall(SYS_renameat2, fromDir, from, toDir, to, 1 /*RENAME_NOREPLACE*/) == 0) return kErrNone;
  // EINVAL or ENOSYS mean that the call or its flag is not supported here.
  if (errno == EINVAL || errno == ENOSYS) {
    // file systems without RENAME_NOREPLACE (some FUSE volumes): link-and-unlink is still exclusive
    if (linkat(fromDir, from, toDir, to, 0) == 0) {
      unlinkat(fromDir, from, 0);
      return kErrNone;
    }
    if (errno == EEXIST) return kErrAlreadyExists;
    // Only file systems without hard links go on to the check-and-rename below.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return LastError();
    struct stat st;
    // The existence check and the rename are two separate calls.
    if (fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return kErrAlreadyExists;
    return renameat(fromDir, from, toDir, to) == 0 ? kErrNone : LastError();
  }
  return LastError();
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  return detail::RenameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

// A zero time leaves that stamp unchanged through UTIME_OMIT. Flags 0 make utimensat follow links.
int SetFileTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) {
  struct timespec ts[2] = {detail::ToTimespec(lastAccess), detail::ToTimespec(lastWrite)};
  if (lastAccess == 0) ts[0].tv_nsec = UTIME_OMIT;
  if (lastWrite == 0) ts[1].tv_nsec = UTIME_OMIT;
  return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0 ? kErrNone : LastError();
}

int SetMode(const std::string& path, std::uint32_t mode) {
  // Only the permission, setuid, setgid and sticky bits are passed on, and chmod follows links.
  return chmod(path.c_str(), mode & 07777) == 0 ? kErrNone : LastError();
}

// FileTime counts 100 ns ticks from an epoch kEpochDeltaSeconds before the Unix one. Division is
// floored so that tv_nsec stays non-negative: ticks of -5 give sec 0 and rem -5, corrected to sec
// -1 and rem 9999995, that is tv_nsec 999999500.
struct timespec detail::ToTimespec(FileTime t) {
  struct timespec ts;
  std::int64_t ticks = t - kEpochDeltaSeconds * 10000000LL;
  std::int64_t sec = ticks / 10000000LL, rem = ticks % 10000000LL;
  if (rem < 0) {
    rem += 10000000LL;
    --sec;
  }
  ts.tv_sec = sec;
  ts.tv_nsec = long(rem * 100);
  return ts;
}

CFileReader::~CFileReader() { Close(); }

// Folders are refused with kErrAccessDenied. m_Size is taken once at open and does not follow
// later growth.
int CFileReader::Open(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st;
  int rc = kErrNone;
  if (fstat(fd, &st) != 0) rc = LastError();
  else if (S_ISDIR(st.st_mode)) rc = kErrAccessDenied;
  if (rc != kErrNone) {
    close(fd);
    return rc;
  }
  m_Fd = fd;
  m_Size = std::uint64_t(st.st_size);
  return kErrNone;
}

void CFileReader::Close() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  m_Size = 0;
}

// pread leaves no shared file offset to move. A short count is returned as it is, 0 means end of
// file, and -1 means not open or an error.
long long CFileReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  if (m_Fd < 0) return -1;
  for (;;) {
    const ssize_t got = pread(m_Fd, buffer, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

// Reading past maxBytes returns kErrNotEnoughMemory, with out keeping what was read up to then.
int ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return kErrAccessDenied;
  }
  // Space is reserved only for a file within the limit, so a file that will be refused causes no
  // large allocation.
  if (st.st_size > 0 && std::uint64_t(st.st_size) <= maxBytes) out.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int rc = LastError();
      close(fd);
      return rc;
    }
    if (n == 0) break;
    // Checking each chunk still caps a file that grows while it is being read.
    if (out.size() + size_t(n) > maxBytes) {
      close(fd);
      return kErrNotEnoughMemory;
    }
    out.append(buf, size_t(n));
  }
  close(fd);
  return kErrNone;
}

namespace detail {

// The caller owns fd on success. size comes from fstat on the opened file, not from the earlier
// lookup.
int OpenPlainBeneath(const std::string& folder, std::string_view relative, int& fd, std::uint64_t& size) {
  fd = -1;
  size = 0;
  if (relative.empty() || relative.front() == '/') return kErrInvalidName;
  int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return LastError();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', pos);
    const bool last = slash == std::string_view::npos;
    const std::string part(relative.substr(pos, last ? std::string_view::npos : slash - pos));
    // Empty names from a doubled or trailing slash, ".", ".." and embedded NULs are all refused;
    // for example "docs/../x" fails at "..".
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
      close(dir);
      return kErrInvalidName;
    }
    // the entry is looked at first, so that a device or a pipe is never opened
    struct stat ls;
    if (fstatat(dir, part.c_str(), &ls, AT_SYMLINK_NOFOLLOW) != 0) {
      const int rc = LastError();
      close(dir);
      return rc;
    }
    if (last ? !S_ISREG(ls.st_mode) : !S_ISDIR(ls.st_mode)) {
      close(dir);
      // A link anywhere, or a wrong-typed last name, gives kErrAccessDenied; a folder step that is
      // some other type gives kErrPathNotFound.
      return (S_ISLNK(ls.st_mode) || last) ? kErrAccessDenied : kErrPathNotFound;
    }
    // O_NOFOLLOW and O_NONBLOCK hold should the entry be replaced meanwhile
    const int flags = last ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                           : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int next = openat(dir, part.c_str(), flags);
    // ELOOP from O_NOFOLLOW, or ENOTDIR, means the entry was swapped after the lookup, and it is
    // reported as the lookup would have reported it.
    const int rc = next < 0 ? (errno == ELOOP || errno == ENOTDIR ? kErrAccessDenied : LastError()) : kErrNone;
    // The previous folder is closed whether or not the next open worked, so at most one folder
    // descriptor is held.
    close(dir);
    if (next < 0) return rc;
    if (!last) {
      dir = next;
      pos = slash + 1;
      continue;
    }
    struct stat st;
    // The type is checked again on the opened descriptor, because the entry may have changed
    // between fstatat and openat.
    if (fstat(next, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(next);
      return kErrAccessDenied;
    }
    fd = next;
    size = std::uint64_t(st.st_size);
    return kErrNone;
  }
}

}  // namespace detail

int ReadPlainFile(const std::string& folder, std::string_view relative, std::string& out, std::uint64_t maxBytes) {
  out.clear();
  int fd = -1;
  std::uint64_t size = 0;
  if (const int rc = detail::OpenPlainBeneath(folder, relative, fd, size); rc != kErrNone) return rc;
  // A file already over maxBytes is refused before anything is read, and any failure leaves out
  // empty.
  int rc = size > maxBytes ? kErrFileTooLarge : kErrNone;
  if (rc == kErrNone) out.reserve(std::size_t(size));
  char buf[65536];
  while (rc == kErrNone) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      // For EINTR rc stays kErrNone, so continue retries the read.
      if (errno != EINTR) rc = LastError();
      continue;
    }
    if (n == 0) break;
    if (out.size() + std::size_t(n) > maxBytes) rc = kErrFileTooLarge;  // it grew meanwhile
    else out.append(buf, std::size_t(n));
  }
  close(fd);
  if (rc != kErrNone) out.clear();
  return rc;
}

CAtomicFile::~CAtomicFile() { Abandon(); }

// After a successful Commit m_Temp is empty, so nothing is unlinked.
void CAtomicFile::Abandon() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  if (!m_Temp.empty()) unlink(m_Temp.c_str());
  m_Temp.clear();
}

// The temporary file sits beside the target, so the rename in Commit stays on one volume. Its name
// is the path plus ".~q", the process id, "_" and a counter shared by all instances, for example
// "cfg.json.~q4242_0"; O_EXCL makes an existing name an error rather than reuse it.
int CAtomicFile::Open(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  Abandon();
  m_Path = path;
  m_Error = 0;
  std::string tmp = path + ".~q" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  m_Fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // Storing the error makes later Write and Commit calls return it.
  if (m_Fd < 0) return m_Error = LastError();
  m_Temp = std::move(tmp);
  // keep the permissions of the file being replaced
  struct stat old;
  // stat follows links, so a link's target gives the mode. A new file keeps 0666 less the umask.
  if (stat(path.c_str(), &old) == 0) fchmod(m_Fd, old.st_mode & 07777);
  return kErrNone;
}

// A stored error ends the call at once. Short writes are continued, and a failed write abandons
// the temporary file.
int CAtomicFile::Write(std::string_view data) {
  if (m_Error != kErrNone) return m_Error;
  if (m_Fd < 0) return m_Error = kErrInvalidParameter;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(m_Fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_Error = LastError();
      Abandon();
      return m_Error;
    }
    done += std::size_t(n);
  }
  return kErrNone;
}

int CAtomicFile::Commit() {
  if (m_Error != kErrNone) return m_Error;
  if (m_Fd < 0) return m_Error = kErrInvalidParameter;
  const int fd = m_Fd;
  // m_Fd is cleared first so that Abandon cannot close the same descriptor again.
  m_Fd = -1;
  // fsync runs before the rename, so the target name only points at content that is already on the
  // device.
  if (fsync(fd) != 0) {
    m_Error = LastError();
    close(fd);
    Abandon();
    return m_Error;
  }
  // close can report deferred write errors. rename replaces the target in one step.
  if (close(fd) != 0 || rename(m_Temp.c_str(), m_Path.c_str()) != 0) {
    m_Error = LastError();
    Abandon();
    return m_Error;
  }
  // Clearing m_Temp leaves the destructor's Abandon nothing to remove.
  m_Temp.clear();
  return kErrNone;
}

int CScratchFile::Open(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  Close();
  if (folder.empty()) return kErrPathNotFound;
  // O_TMPFILE makes an unnamed file in folder that disappears when it is closed.
  m_Fd = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (m_Fd >= 0) return kErrNone;
  // volumes without unnamed files: a private name, removed before anything is written
  if (errno != EOPNOTSUPP && errno != EISDIR) return LastError();
  const std::string name = JoinPath(folder, ".~qscratch-" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  m_Fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (m_Fd < 0) return LastError();
  // Only the descriptor is left, so the file still vanishes when it is closed.
  unlink(name.c_str());
  return kErrNone;
}

int CScratchFile::WriteAt(std::uint64_t offset, std::string_view data) {
  if (m_Fd < 0) return kErrInvalidParameter;
  std::size_t done = 0;
  while (done < data.size()) {
    // Short writes are continued at the advanced offset.
    const ssize_t n = pwrite(m_Fd, data.data() + done, data.size() - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += std::size_t(n);
  }
  return kErrNone;
}

int CScratchFile::ReadAt(std::uint64_t offset, char* out, std::size_t size) const {
  if (m_Fd < 0) return kErrInvalidParameter;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(m_Fd, out + done, size - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // Reading past the end gives kErrHandleEof even after a partial read, leaving out partly
    // filled.
    if (n == 0) return kErrHandleEof;
    done += std::size_t(n);
  }
  return kErrNone;
}

void CScratchFile::Close() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
}

int WriteFileAtomic(const std::string& path, std::string_view data) {
  // On any failed step the destructor removes the temporary file and the target stays as it was.
  CAtomicFile file;
  if (const int rc = file.Open(path)) return rc;
  if (const int rc = file.Write(data)) return rc;
  return file.Commit();
}

int VolumeSpace(const std::string& path, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
  struct statvfs sv;
  if (statvfs(path.c_str(), &sv) != 0) return LastError();
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; 1000 blocks of
  // 4096 bytes give 4096000.
  freeBytes = std::uint64_t(sv.f_bavail) * sv.f_frsize;
  totalBytes = std::uint64_t(sv.f_blocks) * sv.f_frsize;
  return kErrNone;
}

bool SameVolume(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Links are followed, and a failed lookup on either path gives false.
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

std::string CanonicalPath(const std::string& path) {
  // realpath fails on a missing path, and any failure yields an empty string.
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string s(r);
  free(r);
  return s;
}

// Only the parent is resolved, so a final name that is a link or missing stays as written. Roots,
// "." and ".." have no name of their own and are resolved whole.
std::string ItemPath(const std::string& path) {
  const std::string p = StripTrailingSeparator(path);
  if (p.empty()) return {};
  const std::string_view name = FileNameOf(p);
  if (IsRoot(p) || name == "." || name == "..") return CanonicalPath(p);
  std::string parent = ParentOf(p);
  if (parent.empty()) parent = ".";
  const std::string resolved = CanonicalPath(parent);
  return resolved.empty() ? std::string() : JoinPath(resolved, name);
}

// Decides, by device and inode rather than by text, whether path would lie inside folder once
// made. The existing part is resolved by the system, the missing rest is counted by text, and then
// every folder from the result up to the root is compared with folder.
bool PathResolvesWithin(const std::string& path, const std::string& folder) {
  struct stat outer;
  if (path.empty() || stat(folder.c_str(), &outer) != 0 || !S_ISDIR(outer.st_mode)) return false;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < path.size();) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    // Empty parts from doubled slashes are dropped.
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  // The longest leading part that exists, links and ".." resolved by the system.
  std::string existing = path[0] == '/' ? "/" : ".";
  std::size_t k = 0;
  for (; k < parts.size(); ++k) {
    const std::string next = JoinPath(existing, parts[k]);
    struct stat st;
    if (stat(next.c_str(), &st) != 0) break;
    existing = next;
  }
  // The missing rest is walked by its text, which is exact there: a name still to be made is
  // no link. Only a ".." that climbs above the existing part counts.
  int depth = 0, climb = 0;
  for (; k < parts.size(); ++k) {
    if (parts[k] == "..") {
      if (depth > 0) --depth;
      else ++climb;
    } else if (parts[k] != ".") {
      ++depth;
    }
  }
  int fd = open(existing.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;  // a file in the way: nothing can be made below it
  for (; climb > 0; --climb) {
    const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    if (up < 0) return false;
    fd = up;
  }
  // Every folder from there up to the root.
  bool within = false;
  for (;;) {
    struct stat here, above;
    if (fstat(fd, &here) != 0) break;
    if (here.st_dev == outer.st_dev && here.st_ino == outer.st_ino) {
      within = true;
      break;
    }
    const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The top is reached when ".." is the folder itself, as at the root, or cannot be opened.
    const bool top = up < 0 || fstat(up, &above) != 0 || (above.st_dev == here.st_dev && above.st_ino == here.st_ino);
    close(fd);
    fd = up;
    if (top) break;
  }
  if (fd >= 0) close(fd);
  return within;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  // Empty when getcwd fails, a path longer than PATH_MAX included.
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Renames the file aside to path + ".damaged-YYYYMMDD-HHMMSS" in local time, and then tries "-1"
// up to "-99". It returns the new path, or empty once another error occurs or all 100 names are
// taken.
std::string KeepAsideDamaged(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &lt);
  const std::string base = path + ".damaged-" + date;
  for (int n = 0; n < 100; ++n) {
    const std::string target = n == 0 ? base : base + "-" + std::to_string(n);
    const int rc = RenameNoReplace(path, target);
    if (rc == kErrNone) return target;
    if (rc != kErrAlreadyExists && rc != kErrFileExists) return {};
  }
  return {};
}

// Resolution is by text except at "..", where the part built so far is first resolved through
// realpath. So "/a/link/.." with link pointing at /b/c gives "/b". A missing part is just cut by
// text, and the result always starts with '/'.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return {};
  std::string full = path[0] == '/' ? path : CurrentFolder() + "/" + path;
  std::string out;
  std::size_t pos = 0;
  while (pos < full.size()) {
    std::size_t next = full.find('/', pos);
    if (next == std::string::npos) next = full.size();
    const std::string_view name(full.data() + pos, next - pos);
    pos = next + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // "link/.." is the parent of the link's target, not the folder holding the link.
      const std::string real = out.empty() ? std::string() : CanonicalPath(out);
      if (!real.empty()) out = real;
      const std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
      continue;
    }
    out += '/';
    out += name;
  }
  return out.empty() ? std::string("/") : out;
}

std::string FileSystemType(const std::string& path) {
  struct statfs sf;
  if (statfs(path.c_str(), &sf) != 0) return {};
  // Unknown types give "other" and a failed statfs gives empty. Any block-device FUSE volume
  // reports "fuseblk" whatever driver serves it.
  switch (static_cast<unsigned long>(sf.f_type)) {
    case MSDOS_SUPER_MAGIC: return "vfat";
    case 0x2011BAB0UL: return "exfat";
    case 0x65735546UL: return "fuseblk";
    case 0x5346544EUL: return "ntfs";
    case EXT4_SUPER_MAGIC: return "ext4";
    case TMPFS_MAGIC: return "tmpfs";
    case BTRFS_SUPER_MAGIC: return "btrfs";
    case 0x58465342UL: return "xfs";
    case OVERLAYFS_SUPER_MAGIC: return "overlay";
    default: return "other";
  }
}

// The result is in 100 ns FileTime ticks: 20000000 is 2 s, 100000 is 10 ms, 10000000 is 1 s, and 1
// means exact for every other type.
std::int64_t TimeGranularity(const std::string& path) {
  std::string type = FileSystemType(path);
  if (type == "vfat") return 20000000;  // FAT keeps even seconds
  if (type == "exfat") return 100000;   // 10 ms
  if (type == "fuseblk") {
    // exfat-fuse and ntfs-3g both report fuseblk; assume the coarser exFAT rule, and
    // exfat-fuse keeps whole seconds only
    return 10000000;
  }
  return 1;
}

}  // namespace qplat
