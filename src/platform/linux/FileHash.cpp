// Hashing whole files, from the page cache or from the device itself. Reading back what was
// just written gives the page cache's copy, which says nothing about the stick: the pages are
// flushed and dropped first, so the bytes come from the device again.
#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/Drives.h"
#include "platform/Errors.h"

namespace qplat {

namespace {

constexpr std::size_t kChunk = 4u << 20;

int Hash(const std::string& path, bool uncached, std::string& hexHash, std::uint64_t& size,
         const std::function<bool(std::uint64_t)>& keepGoing) {
  hexHash.clear();
  size = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ErrorFromErrno(errno);
  if (uncached) {
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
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

int HashFileUncached(const std::string& path, std::string& hexHash, std::uint64_t& size,
                     const std::function<bool(std::uint64_t)>& keepGoing) {
  return Hash(path, true, hexHash, size, keepGoing);
}

int HashFile(const std::string& path, std::string& hexHash, std::uint64_t& size,
             const std::function<bool(std::uint64_t)>& keepGoing) {
  return Hash(path, false, hexHash, size, keepGoing);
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
