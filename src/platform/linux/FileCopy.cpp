#include "platform/FileCopy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/linux/StatxData.h"

namespace qplat {

namespace {

int LastError() { return ErrorFromErrno(errno); }

constexpr std::uint64_t kPreallocateFrom = 1u << 20;

// Closes a descriptor on every path out of a function.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

std::string FolderOf(const std::string& path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

// Creates the temporary file, locked so that a cleaner never takes a file in use. With a held
// folder `dir` the name is relative to it, else it is a path in `folder`.
int CreateTemp(int dir, const std::string& folder, std::string& tempPath, Fd& out, mode_t mode = 0600) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        std::string(kCopyTempPrefix) + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    tempPath = dir == AT_FDCWD ? folder + "/" + name : name;
    int fd = ::openat(dir, tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      int rc = LastError();
      return (rc == kErrFileNotFound) ? kErrPathNotFound : rc;
    }
    out.fd = fd;
    flock(fd, LOCK_EX | LOCK_NB);
    // A cleaner of another process may have taken the name between open and lock.
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(out.Release());
      continue;
    }
    return kErrNone;
  }
  return kErrAlreadyExists;
}

// Unnamed files are used only where /proc is there: linking one in through /proc works for
// every user (the descriptor itself can be linked only with a privilege).
bool CanLinkUnnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

bool FallbackErrno(int e) { return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EBADF; }

// Copies until the source's end. Returns 0, or an error code; `copied` gets the byte count.
int CopyDense(int in, int out, std::uint64_t size, const SFileCopyOptions& opt, std::uint64_t& copied) {
  const std::uint64_t chunk = opt.chunkBytes ? opt.chunkBytes : kDefaultCopyChunk;
  loff_t offIn = 0, offOut = 0;
  bool useRange = true;
  std::unique_ptr<char[]> buf;
  const std::size_t bufSize = std::size_t(std::min<std::uint64_t>(chunk, 1u << 20));
  copied = 0;
  if (opt.progress && !opt.progress(0, size)) return kErrCancelled;
  for (;;) {
    // A growing source shows in the size check after the copy, so the loop ends at the expected
    // size. An empty one is probed for a byte, since files of /proc and /sys claim size 0.
    if (copied == size && size > 0) break;
    std::uint64_t want = copied < size ? std::min<std::uint64_t>(chunk, size - copied) : 1;
    ssize_t n = -1;
    if (useRange) {
      n = copy_file_range(in, &offIn, out, &offOut, std::size_t(want), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && FallbackErrno(errno)) {
        useRange = false;
        continue;
      }
      if (n < 0) return LastError();
    } else {
      if (!buf) buf.reset(new char[bufSize]);
      std::size_t w = std::size_t(std::min<std::uint64_t>(want, bufSize));
      n = pread(in, buf.get(), w, offIn);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return LastError();
      ssize_t done = 0;
      while (done < n) {
        ssize_t m = pwrite(out, buf.get() + done, std::size_t(n - done), offOut + done);
        if (m < 0 && errno == EINTR) continue;
        if (m < 0) return LastError();
        done += m;
      }
      offIn += n;
      offOut += n;
    }
    if (n == 0) break;
    copied += std::uint64_t(n);
    if (copied > size) return kErrSourceChanged;
    if (opt.progress && !opt.progress(copied, size)) return kErrCancelled;
  }
  return copied == size ? kErrNone : kErrSourceChanged;
}

// Copies the bytes [from, to) to the same offsets of out. Returns 0 or an error code; `done`
// grows by what was written and reaches the caller's progress through `report`.
template <class Report>
int CopyRange(int in, int out, std::uint64_t from, std::uint64_t to, std::uint64_t chunk, bool& useRange,
              std::unique_ptr<char[]>& buf, Report&& report) {
  loff_t offIn = loff_t(from), offOut = loff_t(from);
  const std::size_t bufSize = std::size_t(std::min<std::uint64_t>(chunk, 1u << 20));
  while (std::uint64_t(offIn) < to) {
    const std::uint64_t want = std::min<std::uint64_t>(chunk, to - std::uint64_t(offIn));
    ssize_t n = -1;
    if (useRange) {
      n = copy_file_range(in, &offIn, out, &offOut, std::size_t(want), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && FallbackErrno(errno)) {
        useRange = false;
        continue;
      }
      if (n < 0) return LastError();
    } else {
      if (!buf) buf.reset(new char[bufSize]);
      n = pread(in, buf.get(), std::size_t(std::min<std::uint64_t>(want, bufSize)), offIn);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return LastError();
      for (ssize_t done = 0; done < n;) {
        const ssize_t m = pwrite(out, buf.get() + done, std::size_t(n - done), offOut + done);
        if (m < 0 && errno == EINTR) continue;
        if (m < 0) return LastError();
        done += m;
      }
      offIn += n;
      offOut += n;
    }
    if (n == 0) return kErrSourceChanged;  // the source ended early: it shrank
    if (!report(std::uint64_t(offIn))) return kErrCancelled;
  }
  return kErrNone;
}

// Copies a file with holes: only its data ranges are written, so the holes stay holes in the
// copy (written densely, a mostly empty disk image would fill the target volume).
int CopySparse(int in, int out, std::uint64_t size, const SFileCopyOptions& opt, std::uint64_t& copied) {
  const std::uint64_t chunk = opt.chunkBytes ? opt.chunkBytes : kDefaultCopyChunk;
  bool useRange = true;
  std::unique_ptr<char[]> buf;
  copied = 0;
  if (opt.progress && !opt.progress(0, size)) return kErrCancelled;
  auto report = [&](std::uint64_t at) { return !opt.progress || opt.progress(at, size); };
  std::uint64_t pos = 0;
  while (pos < size) {
    const off_t data = lseek(in, off_t(pos), SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;                                                      // only a hole is left
    if (data < 0 && errno == EINVAL && pos == 0) return CopyDense(in, out, size, opt, copied);  // no hole search
    if (data < 0) return LastError();
    if (std::uint64_t(data) >= size) break;
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0) return LastError();
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(hole), size);
    const int rc = CopyRange(in, out, std::uint64_t(data), end, chunk, useRange, buf, report);
    if (rc != kErrNone) return rc;
    pos = end;
  }
  // the last hole, up to the source's size
  if (ftruncate(out, off_t(size)) != 0) return LastError();
  copied = size;
  return report(size) ? kErrNone : kErrCancelled;
}

// Gives the unnamed file its name in the folder `dir` (AT_FDCWD: name is a whole path),
// never replacing a file of that name, then closes it. Linking the descriptor itself needs a
// privilege most users lack; without it the link goes through /proc.
int LinkUnnamed(Fd& out, int dir, const std::string& name) {
  static std::atomic<bool> emptyPathRefused{false};
  int rc = -1;
  if (!emptyPathRefused.load(std::memory_order_relaxed)) {
    rc = linkat(out.fd, "", dir, name.c_str(), AT_EMPTY_PATH);
    if (rc != 0 && (errno == EPERM || errno == ENOENT)) {
      emptyPathRefused.store(true, std::memory_order_relaxed);
      rc = -1;
    } else if (rc != 0) {
      rc = -2;  // a real answer (EEXIST, ENOSPC ...): no second try
    }
  }
  if (rc == -1) {
    const std::string self = "/proc/self/fd/" + std::to_string(out.fd);
    rc = linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (rc != 0) {
    const int e = errno;
    ::close(out.Release());
    if (e == EEXIST) return kErrFileExists;
    if (e == EINVAL) return kErrInvalidName;  // a name the target volume cannot hold
    return ErrorFromErrno(e);
  }
  if (::close(out.Release()) != 0) {
    const int rc2 = LastError();
    ::unlinkat(dir, name.c_str(), 0);  // the file just linked is ours; its data may be incomplete
    return rc2;
  }
  return kErrNone;
}

// Whether a folder held open was removed meanwhile (new files there fail with odd errors).
bool FolderGone(int dir) {
  struct stat st;
  return dir != AT_FDCWD && fstat(dir, &st) == 0 && st.st_nlink == 0;
}

// Opens an unnamed file in the folder (`folder` a path, or "." of the held folder `dir`).
// Returns 0 with out set; 0 with out unset where the volume has no unnamed files (the caller
// takes a named temporary file then); or an error code.
int OpenUnnamed(int dir, const std::string& folder, mode_t mode, Fd& out) {
  const int fd = ::openat(dir, dir == AT_FDCWD ? folder.c_str() : ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  const int e = errno;
  if (fd >= 0) {
    out.fd = fd;
    return kErrNone;
  }
  if (e == ENOENT || e == ENOTDIR || FolderGone(dir)) return kErrPathNotFound;
  if (e == EACCES || e == EPERM || e == EROFS || e == ENOSPC || e == EDQUOT) return ErrorFromErrno(e);
  return kErrNone;
}

// Gives a closed temporary file the target's name: replacing a file there, or never. Both
// names are relative to `dir` (AT_FDCWD: paths).
int NameTemp(int dir, const std::string& temp, const std::string& target, bool replace) {
  if (replace) {
    const int rc =
        dir == AT_FDCWD ? ::rename(temp.c_str(), target.c_str()) : ::renameat(dir, temp.c_str(), dir, target.c_str());
    if (rc == 0) return kErrNone;
    return errno == EINVAL ? kErrInvalidName : LastError();
  }
  int rc = detail::RenameNoReplaceAt(dir, temp.c_str(), dir, target.c_str());
  if (rc == kErrAlreadyExists) rc = kErrFileExists;
  if (rc == kErrInvalidParameter) rc = kErrInvalidName;  // a name the target volume cannot hold
  return rc;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

int CopyFileSafe(const std::string& source, const std::string& target, const SFileCopyOptions& options) {
  if (source.empty() || target.empty()) return kErrInvalidParameter;
  // names relative to the folders the caller holds open, or whole paths
  const int srcDir = options.sourceFolderFd >= 0 ? options.sourceFolderFd : AT_FDCWD;
  const int dstDir = options.targetFolderFd >= 0 ? options.targetFolderFd : AT_FDCWD;
  const std::string srcRel = srcDir == AT_FDCWD ? source : std::string(FileNameOf(source));
  const std::string dstRel = dstDir == AT_FDCWD ? target : std::string(FileNameOf(target));
  // O_NONBLOCK keeps a named pipe from blocking the open; it is refused below, and regular
  // files ignore the flag.
  Fd in(
      ::openat(srcDir, srcRel.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.noFollowSource ? O_NOFOLLOW : 0)));
  if (in.fd < 0) return LastError();
  struct stat before;
  if (fstat(in.fd, &before) != 0) return LastError();
  if (!S_ISREG(before.st_mode)) return kErrAccessDenied;
  if (options.opened && !options.opened(std::uint64_t(before.st_size))) return kErrCancelled;

  // A small new file that goes in by a link is not looked for first: the link itself fails on
  // a taken name (and the unnamed file on a missing folder), and the lookup is a good part of
  // the cost of such a file. Before a larger copy, a taken name is told without the copying.
  const bool lookFirst = options.replace || !CanLinkUnnamed() || std::uint64_t(before.st_size) >= kPreallocateFrom;
  struct stat existing;
  bool targetExists = lookFirst && fstatat(dstDir, dstRel.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (targetExists) {
    if (!options.replace) return kErrFileExists;
    if (S_ISDIR(existing.st_mode)) return kErrAccessDenied;
    if (existing.st_dev == before.st_dev && existing.st_ino == before.st_ino) return kErrNone;
  } else if (lookFirst && errno == ENOTDIR) {
    return kErrPathNotFound;
  }

  const std::string folder = FolderOf(target);
  std::string temp;
  Fd out;
  // A new file is written as an unnamed file of the target folder and linked in under its name
  // at the end: the link fails if the name was taken meanwhile, and a killed copy leaves
  // nothing behind. Volumes without unnamed files get a named temporary file instead.
  int rc = kErrNone;
  if (!options.replace && CanLinkUnnamed() && (rc = OpenUnnamed(dstDir, folder, 0600, out)) != kErrNone) return rc;
  const bool unnamed = out.fd >= 0;
  if (!unnamed && (rc = CreateTemp(dstDir, folder, temp, out)) != kErrNone) return rc;
  auto fail = [&](int code) {
    if (out.fd >= 0) ::close(out.Release());
    if (!unnamed) ::unlinkat(dstDir, temp.c_str(), 0);
    return code;
  };

  const std::uint64_t size = std::uint64_t(before.st_size);
  // A file with fewer blocks than its size has holes, which the copy keeps.
  const bool sparse = size > 0 && std::uint64_t(before.st_blocks) * 512 < size;
  // Reserving the room up front makes a full disk fail before any large write; for small
  // files the call would cost more than it saves, and it would fill a sparse file's holes.
  if (!sparse && size >= kPreallocateFrom && fallocate(out.fd, 0, 0, off_t(size)) != 0) {
    // only a lack of room is final; file systems without preallocation just write
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return fail(LastError());
  }
  std::uint64_t copied = 0;
  rc = sparse ? CopySparse(in.fd, out.fd, size, options, copied) : CopyDense(in.fd, out.fd, size, options, copied);
  if (rc != kErrNone) return fail(rc);

  // The source must be the same file, unchanged, and not deleted or replaced meanwhile (either
  // leaves the open file without a link).
  struct stat after;
  if (fstat(in.fd, &after) != 0) return fail(LastError());
  if (after.st_size != before.st_size || !SameTime(after.st_mtim, before.st_mtim)) return fail(kErrSourceChanged);
  if (after.st_nlink == 0) return fail(kErrFileNotFound);

  // Owner-independent permission bits only: a copy never gains set-id bits.
  if (fchmod(out.fd, before.st_mode & 01777) != 0) return fail(LastError());
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  if (futimens(out.fd, times) != 0) return fail(LastError());
  if (options.written) {
    struct stat now;
    if (fstat(out.fd, &now) != 0) return fail(LastError());
    options.written->size = std::uint64_t(now.st_size);
    options.written->lastWriteTime = FileTimeFromUnix(now.st_mtim.tv_sec, now.st_mtim.tv_nsec);
  }
  if ((options.replace || !options.deferSync) && fsync(out.fd) != 0) return fail(LastError());
  if (!options.replace && options.deferSync && options.writeBack) options.writeBack->Add(out.fd);
  if (unnamed) return LinkUnnamed(out, dstDir, dstRel);
  if (::close(out.Release()) != 0) return fail(LastError());
  rc = NameTemp(dstDir, temp, dstRel, options.replace);
  return rc == kErrNone ? kErrNone : fail(rc);
}

CNewFile::~CNewFile() { Discard(); }

void CNewFile::Unmap() {
  if (m_Map) ::munmap(m_Map, std::size_t(m_MapSize));
  m_Map = nullptr;
  m_MapSize = 0;
}

void* CNewFile::Map(std::uint64_t n, int& err) {
  err = kErrInvalidParameter;
  if (m_Fd < 0 || m_Map || n == 0 || n > std::uint64_t(SIZE_MAX) || n > std::uint64_t(INT64_MAX)) return nullptr;
  // The space is reserved by the volume itself or not at all: the C library's stand-in for
  // volumes without it writes a byte into every block, slower than writing the data plainly.
  int rc;
  do {
    rc = ::fallocate(m_Fd, 0, 0, off_t(n));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    // A volume that cannot reserve space (FAT and exFAT drives, FUSE, some network ones): the
    // data is written the plain way, where a failing write is an error and never a fault.
    if (e == EOPNOTSUPP || e == ENOSYS || e == EINVAL) return nullptr;
    err = ErrorFromErrno(e);
    Shrink();
    return nullptr;
  }
  void* p = ::mmap(nullptr, std::size_t(n), PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, 0);
  if (p == MAP_FAILED) {
    const int e = errno;
    Shrink();
    // A volume that cannot map its files: the plain way again, from an empty file.
    if (e == ENODEV || e == EACCES || e == EINVAL) return nullptr;
    err = ErrorFromErrno(e);
    return nullptr;
  }
  m_Map = p;
  m_MapSize = n;
  err = kErrNone;
  return p;
}

void CNewFile::Shrink() {
  if (m_Fd >= 0 && ::ftruncate(m_Fd, 0) == 0) ::lseek(m_Fd, 0, SEEK_SET);
}

void CNewFile::Prefault(std::uint64_t from, std::uint64_t n, const std::atomic<bool>* stop) {
  if (!m_Map || from >= m_MapSize) return;
  n = std::min(n, m_MapSize - from);
  const std::uint64_t page = std::uint64_t(sysconf(_SC_PAGESIZE));
  std::uint64_t at = from / page * page;
  const std::uint64_t end = from + n;
  constexpr std::uint64_t kStep = 4u << 20;
  while (at < end && !(stop && stop->load(std::memory_order_relaxed))) {
    const std::uint64_t len = std::min(kStep, end - at);
    if (::madvise(static_cast<char*>(m_Map) + at, std::size_t(len), MADV_POPULATE_WRITE) != 0) return;
    at += len;
  }
}

void CNewFile::Discard() {
  Unmap();
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  if (!m_Temp.empty()) ::unlink(m_Temp.c_str());
  m_Temp.clear();
  m_Unnamed = false;
}

int CNewFile::Create(const std::string& target, bool replace) {
  Discard();
  m_Target = target;
  m_Replace = replace;
  const std::string folder = FolderOf(target);
  // 0666 as for any new file: the process's umask takes its share
  Fd out;
  int rc = kErrNone;
  if (!replace && CanLinkUnnamed() && (rc = OpenUnnamed(AT_FDCWD, folder, 0666, out)) != kErrNone) return rc;
  m_Unnamed = out.fd >= 0;
  if (!m_Unnamed && (rc = CreateTemp(AT_FDCWD, folder, m_Temp, out, 0666)) != kErrNone) {
    m_Temp.clear();
    return rc;
  }
  m_Fd = out.Release();
  return kErrNone;
}

int CNewFile::Write(const void* data, std::size_t n) {
  if (m_Fd < 0) return kErrInvalidParameter;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(m_Fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return LastError();
    p += w;
    n -= std::size_t(w);
  }
  return kErrNone;
}

int CNewFile::Commit(FileTime lastWrite, bool setMode, std::uint32_t mode) {
  if (m_Fd < 0) return kErrInvalidParameter;
  Unmap();
  int rc = kErrNone;
  if (setMode && fchmod(m_Fd, mode & 07777) != 0) rc = LastError();
  if (rc == kErrNone && lastWrite != 0) {
    const struct timespec t = detail::ToTimespec(lastWrite);
    const struct timespec times[2] = {t, t};
    if (futimens(m_Fd, times) != 0) rc = LastError();
  }
  if (rc != kErrNone) {
    Discard();
    return rc;
  }
  if (m_Unnamed) {
    Fd out(m_Fd);
    m_Fd = -1;
    m_Unnamed = false;
    return LinkUnnamed(out, AT_FDCWD, m_Target);
  }
  if (::close(m_Fd) != 0) {
    m_Fd = -1;
    rc = LastError();
    Discard();
    return rc;
  }
  m_Fd = -1;
  rc = NameTemp(AT_FDCWD, m_Temp, m_Target, m_Replace);
  if (rc != kErrNone) {
    Discard();
    return rc;
  }
  m_Temp.clear();
  return kErrNone;
}

CFolderRef::CFolderRef(const std::string& path) : m_Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

CFolderRef::~CFolderRef() {
  if (m_Fd >= 0) ::close(m_Fd);
}

int SyncVolumeOf(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return LastError();
  return syncfs(fd.fd) == 0 ? kErrNone : LastError();
}

namespace {
// fs and st describe one file of the volume.
bool JournalCovers(const struct statfs& fs, const struct stat& st) {
  constexpr long kXfsMagic = 0x58465342, kExt4Magic = 0xEF53;
  if (fs.f_type == kXfsMagic) return true;
  if (fs.f_type != kExt4Magic) return false;
  // ext2, ext3 and ext4 share the number; the ext4 driver names the journal's thread, or
  // "<none>" for a volume without a journal.
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
  char target[512];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = 0;
  const char* name = std::strrchr(target, '/');
  name = name ? name + 1 : target;
  Fd task(::open((std::string("/sys/fs/ext4/") + name + "/journal_task").c_str(), O_RDONLY | O_CLOEXEC));
  if (task.fd < 0) return false;
  char text[32] = {};
  const ssize_t got = ::read(task.fd, text, sizeof text - 1);
  return got > 0 && text[0] >= '1' && text[0] <= '9';
}
}  // namespace

bool JournalCoversVolume(const std::string& folder) {
  struct statfs fs;
  struct stat st;
  return ::statfs(folder.c_str(), &fs) == 0 && ::stat(folder.c_str(), &st) == 0 && JournalCovers(fs, st);
}

CWriteBack::~CWriteBack() {
  std::lock_guard lock(m_Lock);
  DrainLocked();
}

void CWriteBack::Add(int fd) {
  // Only where the batch ends with one journal commit does the early write-back pay; a volume
  // flushed whole at the end would wait for each file on the way instead.
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  {
    std::lock_guard lock(m_Lock);
    auto known = m_Journaled.find(st.st_dev);
    if (known == m_Journaled.end()) {
      struct statfs fs;
      known = m_Journaled.emplace(st.st_dev, ::fstatfs(fd, &fs) == 0 && JournalCovers(fs, st)).first;
    }
    if (!known->second) return;
  }
  const int mine = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (mine < 0) {
    // no descriptor to spare: this one file is waited for at once
    Wait(fd, false);
    return;
  }
  ::sync_file_range(mine, 0, 0, SYNC_FILE_RANGE_WRITE);
  int oldest = -1;
  {
    std::lock_guard lock(m_Lock);
    m_Window.push_back(mine);
    constexpr std::size_t kWindow = 128;
    if (m_Window.size() > kWindow) {
      oldest = m_Window.front();
      m_Window.pop_front();
    }
  }
  // waited for outside the lock, so that another thread's files go on meanwhile
  if (oldest >= 0) Wait(oldest, true);
}

void CWriteBack::Wait(int fd, bool close) {
  int rc;
  do {
    rc = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  } while (rc != 0 && errno == EINTR);
  // a volume without it (some FUSE ones) is flushed whole at the end anyway
  if (rc != 0 && errno != ESPIPE && errno != EINVAL && errno != ENOSYS) {
    const int err = LastError();
    std::lock_guard lock(m_Lock);
    if (m_Error == 0) m_Error = err;
  }
  if (close) ::close(fd);
}

int CWriteBack::DrainLocked() {
  while (!m_Window.empty()) {
    const int fd = m_Window.front();
    m_Window.pop_front();
    int rc;
    do {
      rc =
          ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != ESPIPE && errno != EINVAL && errno != ENOSYS && m_Error == 0) m_Error = LastError();
    ::close(fd);
  }
  return m_Error;
}

int CWriteBack::Finish(const std::vector<std::string>& folders) {
  // every file was added by now: the threads that copied them are done
  std::lock_guard lock(m_Lock);
  int rc = DrainLocked();
  std::vector<dev_t> done;
  for (const std::string& folder : folders) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
      if (rc == kErrNone) rc = LastError();
      continue;
    }
    if (std::find(done.begin(), done.end(), st.st_dev) != done.end()) continue;
    done.push_back(st.st_dev);
    int one = kErrNone;
    // A change made now, after every file's data is written, and flushed: its commit takes
    // every earlier change of the volume with it.
    Fd probe(JournalCoversVolume(folder) ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1);
    if (probe.fd >= 0) one = ::fsync(probe.fd) == 0 ? kErrNone : LastError();
    else one = SyncVolumeOf(folder);
    if (rc == kErrNone) rc = one;
  }
  m_Error = 0;
  return rc;
}

bool IsCopyTempName(std::string_view name) {
  if (name.size() <= kCopyTempPrefix.size() + 4 || name.substr(0, kCopyTempPrefix.size()) != kCopyTempPrefix)
    return false;
  if (name.substr(name.size() - 4) != ".tmp") return false;
  std::string_view mid = name.substr(kCopyTempPrefix.size(), name.size() - kCopyTempPrefix.size() - 4);
  auto dash = mid.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 >= mid.size()) return false;
  for (std::size_t i = 0; i < mid.size(); ++i)
    if (i != dash && (mid[i] < '0' || mid[i] > '9')) return false;
  return true;
}

int CleanCopyLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  EnumerateFolder(folder, [&](const SFileData& d) {
    if (!d.IsFolder() && IsCopyTempName(d.name)) names.push_back(d.name);
    return true;
  });
  int removed = 0;
  for (const std::string& n : names) {
    std::string p = folder + "/" + n;
    Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.fd < 0) continue;
    bool orphan = false;
    if (flock(fd.fd, LOCK_EX | LOCK_NB) == 0) {
      orphan = true;
    } else if (errno != EWOULDBLOCK) {
      // no locks on this volume: fall back to asking whether the writer still runs
      long pid = std::strtol(n.c_str() + kCopyTempPrefix.size(), nullptr, 10);
      orphan = pid > 0 && pid != getpid() && kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }
    if (orphan && ::unlink(p.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace qplat
