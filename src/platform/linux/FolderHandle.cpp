/*
 * Wraps one directory descriptor and runs every file operation relative to it with the *at system
 * calls, so each name is resolved inside the folder already opened rather than through a full
 * path. Open starts from a path through detail::CPathAt, while OpenIn and OpenFollowingIn open a
 * child of another handle. The other methods list, describe, create, rename, remove and retime
 * entries by name inside m_Fd. Moving a handle hands over the descriptor and leaves -1 behind, and
 * the destructor closes any descriptor that is 0 or more. Results are kErrNone or an error code
 * translated from errno.
 */
#include "platform/FolderHandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Errors.h"
#include "platform/linux/StatxData.h"

namespace qplat {

namespace {
int LastError() { return ErrorFromErrno(errno); }
// Maps the 0 / -1 convention of a system call to kErrNone or the translated errno, read at once
// before another call can change it.
int Result(int rc) { return rc == 0 ? kErrNone : LastError(); }
}  // namespace

CFolderHandle::~CFolderHandle() {
  if (m_Fd >= 0) ::close(m_Fd);
}

// Leaves -1 in the source so its destructor does not close the descriptor now held here.
CFolderHandle::CFolderHandle(CFolderHandle&& other) noexcept : m_Fd(std::exchange(other.m_Fd, -1)) {}

CFolderHandle& CFolderHandle::operator=(CFolderHandle&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep the closed number.
  if (this != &other) {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = std::exchange(other.m_Fd, -1);
  }
  return *this;
}

int CFolderHandle::Open(const std::string& path) {
  const std::string where = path.empty() ? "." : path;
  // CPathAt supplies the directory descriptor and the name passed to openat; a nonzero Error() is
  // returned unchanged before anything is opened.
  const detail::CPathAt at(where);
  if (at.Error()) return at.Error();
  const int fd = ::openat(at.Dir(), at.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  *this = CFolderHandle();
  m_Fd = fd;
  return kErrNone;
}

int CFolderHandle::OpenIn(const CFolderHandle& parent, const std::string& name) {
  // O_NOFOLLOW makes openat fail with ELOOP when the final name is a symlink; that is reported as
  // path not found, so a link is never entered as a folder.
  const int fd = ::openat(parent.m_Fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? kErrPathNotFound : LastError();
  *this = CFolderHandle();
  m_Fd = fd;
  return kErrNone;
}

int CFolderHandle::OpenFollowingIn(const CFolderHandle& parent, const std::string& name) {
  const int fd = ::openat(parent.m_Fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  *this = CFolderHandle();
  m_Fd = fd;
  return kErrNone;
}

int CFolderHandle::Enumerate(const std::function<bool(const SFileData&)>& fn) const {
  // Reopening "." gives a descriptor with its own read position, so each walk starts at the first
  // entry and leaves m_Fd untouched.
  const int fd = ::openat(m_Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  return detail::EnumerateFd(fd, fn);
}

int CFolderHandle::List(std::vector<SFileData>& out) const {
  out.clear();
  const int fd = ::openat(m_Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int rc = LastError();
    ::close(fd);
    return rc;
  }
  SFileData data;
  // readdir returns null both at the end and on error; errno, cleared here and after each entry,
  // tells them apart.
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    // An entry that can no longer be described is dropped and the walk goes on.
    if (detail::StatxAt(m_Fd, n, AT_SYMLINK_NOFOLLOW, n, data, false) != kErrNone) continue;  // gone meanwhile
    if (S_ISLNK(data.mode)) data.attributes |= kAttrSymlink;
    out.push_back(data);
    errno = 0;
  }
  const int rc = errno != 0 ? LastError() : kErrNone;
  closedir(dir);
  return rc;
}

int CFolderHandle::ListTypes(std::vector<SFileData>& out) const {
  out.clear();
  const int fd = ::openat(m_Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int rc = LastError();
    ::close(fd);
    return rc;
  }
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    SFileData data;
    // The type from the directory entry spares a stat per entry; only DT_UNKNOWN, which some file
    // systems always return, falls back to StatxAt.
    if (e->d_type == DT_UNKNOWN) {
      if (detail::StatxAt(m_Fd, n, AT_SYMLINK_NOFOLLOW, n, data, false) != kErrNone) continue;  // gone meanwhile
    } else {
      data.name = n;
      // DTTOIF turns the d_type value into S_IF* bits, so the S_ISLNK test below works the same on
      // both branches.
      data.mode = DTTOIF(e->d_type);
      if (e->d_type == DT_DIR) data.attributes |= kAttrDirectory;
    }
    if (S_ISLNK(data.mode)) data.attributes |= kAttrSymlink;
    out.push_back(std::move(data));
    errno = 0;
  }
  const int rc = errno != 0 ? LastError() : kErrNone;
  closedir(dir);
  return rc;
}

int CFolderHandle::Stat(const std::string& name, SFileData& out, bool follow) const {
  struct stat ls;
  // The link flag describes the name itself even when follow asks for the target; if fstatat fails
  // the flag is false and StatxAt reports the error.
  const bool link = fstatat(m_Fd, name.c_str(), &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode);
  return detail::StatxAt(m_Fd, name.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, name, out, link);
}

// AT_EMPTY_PATH with an empty name makes statx describe the folder held in m_Fd.
int CFolderHandle::StatSelf(SFileData& out) const { return detail::StatxAt(m_Fd, "", AT_EMPTY_PATH, "", out, false); }

int CFolderHandle::MakeFolder(const std::string& name) const { return Result(mkdirat(m_Fd, name.c_str(), 0777)); }

int CFolderHandle::ReadLink(const std::string& name, std::string& target) const {
  std::string buf(256, '\0');
  for (;;) {
    // readlinkat truncates without warning, so a result that fills the buffer may be cut off; only
    // n < size proves the whole target was read.
    const ssize_t n = readlinkat(m_Fd, name.c_str(), buf.data(), buf.size());
    if (n < 0) return LastError();
    if (std::size_t(n) < buf.size()) {
      target.assign(buf.data(), std::size_t(n));
      return kErrNone;
    }
    // The buffer doubles 256, 512, ... up to 1 MiB; a target that still fills 1 MiB gives
    // kErrFilenameTooLong. A 300-byte target fills 256, then fits in 512.
    if (buf.size() >= (1u << 20)) return kErrFilenameTooLong;
    buf.resize(buf.size() * 2);
  }
}

int CFolderHandle::MakeLink(const std::string& name, const std::string& target) const {
  if (symlinkat(target.c_str(), m_Fd, name.c_str()) == 0) return kErrNone;
  // volumes without links (FAT, exFAT) answer in several ways
  if (errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP) return kErrNotSupported;
  return LastError();
}

int CFolderHandle::MakeSpecialLike(const std::string& name, const CFolderHandle& source,
                                   const std::string& from) const {
  struct stat st;
  if (fstatat(source.m_Fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode))
    return kErrInvalidParameter;
  // Keeps the type bits and the permission and sticky bits (01777) but drops setuid and setgid;
  // st_rdev matters only for devices.
  if (mknodat(m_Fd, name.c_str(), st.st_mode & (S_IFMT | 01777), st.st_rdev) == 0) return kErrNone;
  // EPERM counts as unsupported only for a FIFO; for a device it stays a permission error.
  if (errno == ENOSYS || errno == EOPNOTSUPP || (errno == EPERM && S_ISFIFO(st.st_mode))) return kErrNotSupported;
  return LastError();
}

int CFolderHandle::RenameTo(const std::string& name, const CFolderHandle& to, const std::string& newName,
                            bool replace) const {
  if (replace) return Result(renameat(m_Fd, name.c_str(), to.m_Fd, newName.c_str()));
  return detail::RenameNoReplaceAt(m_Fd, name.c_str(), to.m_Fd, newName.c_str());
}

int CFolderHandle::Remove(const std::string& name) const { return Result(unlinkat(m_Fd, name.c_str(), 0)); }

int CFolderHandle::RemoveFolder(const std::string& name) const {
  return Result(unlinkat(m_Fd, name.c_str(), AT_REMOVEDIR));
}

int CFolderHandle::RemoveTree(const std::string& name) const {
  struct stat st;
  if (fstatat(m_Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (!S_ISDIR(st.st_mode)) return Remove(name);
  CFolderHandle child;
  // OpenIn refuses a symlink, so a name replaced by a link after the fstatat above is not
  // descended into.
  int rc = child.OpenIn(*this, name);
  if (rc != kErrNone) return rc;
  std::vector<SFileData> entries;
  // Every entry is read before any is removed, so deletions do not disturb the listing.
  rc = child.List(entries);
  if (rc != kErrNone) return rc;
  for (const SFileData& e : entries) {
    rc = child.RemoveTree(e.name);
    // An entry that is already gone does not stop the removal.
    if (rc != kErrNone && rc != kErrFileNotFound) return rc;
  }
  return RemoveFolder(name);
}

int CFolderHandle::SetTimes(const std::string& name, FileTime lastAccess, FileTime lastWrite, bool follow) const {
  struct timespec ts[2] = {detail::ToTimespec(lastAccess), detail::ToTimespec(lastWrite)};
  // A time of 0 means leave that time unchanged: UTIME_OMIT in tv_nsec makes utimensat skip it.
  if (lastAccess == 0) ts[0].tv_nsec = UTIME_OMIT;
  if (lastWrite == 0) ts[1].tv_nsec = UTIME_OMIT;
  return Result(utimensat(m_Fd, name.c_str(), ts, follow ? 0 : AT_SYMLINK_NOFOLLOW));
}

int CFolderHandle::SetMode(const std::string& name, std::uint32_t mode) const {
  // The mask keeps the permission, setuid, setgid and sticky bits and drops any file type bits;
  // flags 0 follows symlinks.
  return Result(fchmodat(m_Fd, name.c_str(), mode & 07777, 0));
}

bool IsSpecialMode(std::uint32_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode); }
bool IsLinkMode(std::uint32_t mode) { return S_ISLNK(mode); }
bool IsRegularMode(std::uint32_t mode) { return S_ISREG(mode); }

}  // namespace qplat
