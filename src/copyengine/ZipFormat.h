#pragma once
// Small pieces of the zip format shared by the reader and the writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileTypes.h"

namespace zipfmt {

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;
inline constexpr std::uint16_t kMadeByUnix = 3;
inline constexpr std::uint16_t kVersionMadeBy = (kMadeByUnix << 8) | 30;
inline constexpr std::uint32_t kUnixTypeMask = 0170000;
inline constexpr std::uint32_t kUnixRegular = 0100000;
inline constexpr std::uint32_t kUnixFolder = 0040000;
inline constexpr std::uint32_t kUnixLink = 0120000;
inline constexpr std::uint16_t kExtraZip64 = 0x0001;
inline constexpr std::uint16_t kExtraTimestamp = 0x5455;

// DOS date << 16 | DOS time, local time, clamped to 1980..2107.
std::uint32_t DosFromFileTime(qplat::FileTime t);
qplat::FileTime FileTimeFromDos(std::uint32_t dos);
// The extended-timestamp extra field with the last-write time (UTC seconds).
std::string TimestampExtra(qplat::FileTime t);
// The last-write time of an extended-timestamp field, if the extra data holds one.
bool ReadTimestampExtra(std::string_view extra, qplat::FileTime& t);
// The extra data without Zip64 fields (the writer adds its own where needed).
std::string WithoutZip64(std::string_view extra);
// minizip counts entries in 16 bits at the end of the archive: with more than 65,535 entries
// the Zip64 end records are added here. False when the file could not be rewritten.
bool EnsureZip64End(const std::string& path, std::uint64_t entryCount);
bool IsUtf8(std::string_view s);
// Hosts whose names are in a DOS code page: MS-DOS/FAT (0), OS/2 HPFS (6), NTFS (11), VFAT (14).
inline bool IsDosHost(int host) { return host == 0 || host == 6 || host == 11 || host == 14; }
std::string Cp437ToUtf8(std::string_view s);

}  // namespace zipfmt
