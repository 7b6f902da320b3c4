#pragma once
// Plain records shared by the platform interface and the logic layers.
#include <cstdint>
#include <string>

namespace qplat {

// File time: 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = std::int64_t;

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kEpochDeltaSeconds = 11644473600LL;

constexpr FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0) {
  return (seconds + kEpochDeltaSeconds) * 10000000LL + nanoseconds / 100;
}
constexpr std::int64_t UnixFromFileTime(FileTime t) {
  // floor division so times before 1970 stay ordered
  std::int64_t ticks = t - kEpochDeltaSeconds * 10000000LL;
  return ticks >= 0 ? ticks / 10000000LL : -((-ticks + 9999999LL) / 10000000LL);
}

// Attribute word, in the bit values the logic tests.
enum : std::uint32_t {
  kAttrReadOnly = 0x01,  // no write permission for the owner
  kAttrHidden = 0x02,    // name begins with '.'
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,   // an ordinary file
  kAttrSymlink = 0x400,  // the entry itself is a symbolic link (followed for the other fields)
};

// What a folder listing yields for one entry (the find data of a file).
struct SFileData {
  std::string name;  // name within its folder (for GetFileData: the last path component)
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  FileTime creationTime = 0;  // birth time where the file system keeps it, else last-write
  FileTime lastAccessTime = 0;
  FileTime lastWriteTime = 0;
  std::uint32_t mode = 0;    // POSIX mode bits (type and permissions)
  std::uint64_t device = 0;  // volume identity, for same-volume tests
  std::uint64_t inode = 0;

  bool IsFolder() const { return (attributes & kAttrDirectory) != 0; }
};

}  // namespace qplat
