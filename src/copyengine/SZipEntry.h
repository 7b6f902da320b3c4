#pragma once
// One entry of a zip archive as the reader sees it.
#include <cstdint>
#include <string>

#include "platform/FileTypes.h"

struct SZipEntry {
  std::int64_t index = -1;  // position in the central directory
  std::string name;         // UTF-8, '/' between components; a folder entry ends in '/'
  std::uint64_t size = 0;   // uncompressed
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::uint32_t dosDateTime = 0;  // DOS date << 16 | DOS time (local time)
  qplat::FileTime lastWrite = 0;  // the DOS date and time as a file time
  std::uint16_t method = 0;       // 0 stored, 8 deflated
  std::uint16_t flags = 0;        // general-purpose bits
  std::uint32_t externalAttributes = 0;
  std::uint32_t attributes = 0;  // attribute word: 0x10 folder, 0x01 read-only
  bool encrypted = false;
  bool isFolder = false;
  bool isSymlink = false;           // stored as a Unix symbolic link
  std::uint16_t versionMadeBy = 0;  // host system in the high byte (3 = Unix)
  std::string extra;                // central extra fields (carried over when an archive is updated)

  // Date and time parts of the entry for listings.
  int Year() const { return 1980 + int((dosDateTime >> 25) & 0x7F); }
  int Month() const { return int((dosDateTime >> 21) & 0x0F); }
  int Day() const { return int((dosDateTime >> 16) & 0x1F); }
  int Hour() const { return int((dosDateTime >> 11) & 0x1F); }
  int Minute() const { return int((dosDateTime >> 5) & 0x3F); }
  int Second() const { return int((dosDateTime & 0x1F) * 2); }
};
