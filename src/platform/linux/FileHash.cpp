// Hashing whole files, from the page cache or from the device itself. Reading back what was
// just written gives the page cache's copy, which says nothing about the stick: the volume is
// flushed once and each file's pages are dropped, so the bytes come from the device again.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/linux/StatxData.h"

namespace qplat {

namespace {

constexpr std::size_t kChunk = 4u << 20;

int Hash(int fd, bool uncached, std::string& hexHash, std::uint64_t& size,
         const std::function<bool(std::uint64_t)>& keepGoing) {
  // No flush of its own: PrepareReadBack flushed the volume once. A flush per file costs a
  // device flush each on a volume served by a process (reading marks the access time there,
  // which the next file's flush writes out): seconds over a few thousand files.
  if (uncached) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
  XXH3_128bits_reset(state.get());
  std::unique_ptr<char[]> buf(new char[kChunk]);
  int rc = kErrNone;
  for (;;) {
    const ssize_t n = ::read(fd, buf.get(), kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    XXH3_128bits_update(state.get(), buf.get(), std::size_t(n));
    size += std::uint64_t(n);
    if (keepGoing && !keepGoing(size)) {
      rc = kErrCancelled;
      break;
    }
  }
  // what was read for checking is of no further use in the cache
  if (uncached) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  if (rc != kErrNone) return rc;
  const XXH128_hash_t h = XXH3_128bits_digest(state.get());
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                static_cast<unsigned long long>(h.low64));
  hexHash = hex;
  return kErrNone;
}

}  // namespace

int HashFileUncached(const std::string& folder, std::string_view relative, std::string& hexHash, std::uint64_t& size,
                     const std::function<bool(std::uint64_t)>& keepGoing) {
  hexHash.clear();
  size = 0;
  int fd = -1;
  std::uint64_t length = 0;
  if (const int rc = detail::OpenPlainBeneath(folder, relative, fd, length); rc != kErrNone) return rc;
  return Hash(fd, true, hexHash, size, keepGoing);
}

int HashFile(const std::string& path, std::string& hexHash, std::uint64_t& size,
             const std::function<bool(std::uint64_t)>& keepGoing) {
  hexHash.clear();
  size = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ErrorFromErrno(errno);
  return Hash(fd, false, hexHash, size, keepGoing);
}

int PrepareReadBack(const std::string& path) {
  const int rc = SyncVolumeOf(path);
  if (rc != kErrNone) return rc;
  // A volume served by a process on a block device (exfat-fuse, ntfs-3g) reads the device
  // through the device's own page cache, which dropping a file's pages leaves: drop that too
  // (after the flush its pages are clean) where this user may open the device.
  struct statfs fs {};
  struct stat st {};
  constexpr unsigned long kFuseMagic = 0x65735546UL;
  if (::statfs(path.c_str(), &fs) != 0 || static_cast<unsigned long>(fs.f_type) != kFuseMagic) return kErrNone;
  if (::stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) return kErrNone;
  std::string uevent;
  const std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  if (ReadWholeFile(sys + "/uevent", uevent, 4096) != 0) return kErrNone;
  const std::size_t at = uevent.find("DEVNAME=");
  if (at == std::string::npos) return kErrNone;
  const std::size_t end = uevent.find('\n', at);
  const std::string name = uevent.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
  if (name.empty() || name.find("..") != std::string::npos) return kErrNone;
  const int dev = ::open(("/dev/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (dev < 0) return kErrNone;
  ::posix_fadvise(dev, 0, 0, POSIX_FADV_DONTNEED);
  ::close(dev);
  return kErrNone;
}

int DropCachedPages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  ::fdatasync(fd);
  const int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  return rc == 0 ? kErrNone : ErrorFromErrno(rc);
}

}  // namespace qplat
