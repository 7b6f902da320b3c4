#pragma once
// Result codes of the archive layer. Where the command language turns a code into a shell
// text the values are fixed: 12 nothing to zip, 9 archive missing, 14 no room to write.
// Codes stay clear of the shell-operation codes above 100.
#include <cstdint>
#include <string>

enum : int {
  kZipOk = 0,
  kZipWarning = 1,     // finished, but some entries were skipped (unsafe names, links)
  kZipBadArchive = 3,  // not a zip archive, or damaged
  kZipNoMemory = 4,
  kZipArchiveNotFound = 9,
  kZipBadParameter = 10,
  kZipEntryNotFound = 11,
  kZipNothingToDo = 12,
  kZipReadError = 13,     // a source file or the archive could not be read
  kZipWriteError = 14,    // the archive could not be written, or the volume is full
  kZipCreateError = 15,   // the archive could not be created
  kZipNameTooLong = 16,   // name, comment or extra field over 65,535 bytes
  kZipUnsupported = 17,   // compression method or encryption that cannot be read
  kZipCrcError = 18,      // entry data damaged: CRC or size mismatch
  kZipUnsafeName = 19,    // entry name absolute or climbing out of the target folder
  kZipTargetExists = 20,  // the target exists and replacing was not asked for
  kZipFileChanged = 21,   // a source file changed while it was being packed
  kZipNotWritten = 22,    // one extracted file or folder could not be made (the message says why)
  kZipStopped = 80,
  kZipPasswordCancelled = 81,
  kZipBadPassword = 82,
};

// Longest name, comment or extra field the zip format can hold.
inline constexpr std::size_t kZipMaxFieldLength = 65535;
// Compression level of every archive written.
inline constexpr int kZipLevel = 6;
// Entries up to this size are read whole and inflated in one call (libdeflate);
// larger ones are streamed in chunks of kZipChunk bytes.
inline constexpr std::uint64_t kZipOneShotLimit = 64ull << 20;
inline constexpr std::size_t kZipChunk = 1u << 20;
// Deflated entries from this size up to kZipMappedUpTo are extracted in one call into the
// file mapped in memory, when their deflated data (read whole) is at most kZipMappedInputUpTo.
inline constexpr std::uint64_t kZipMappedFrom = 1ull << 20;
inline constexpr std::uint64_t kZipMappedUpTo = 4ull << 30;
inline constexpr std::uint64_t kZipMappedInputUpTo = 512ull << 20;
// Files written above this size are deflated in chunks on every core.
inline constexpr std::uint64_t kZipWriteOneShotLimit = 8ull << 20;
// Sizes at or above this get Zip64 records.
inline constexpr std::uint64_t kZip64Threshold = 0xFFFF0000ull;

// The text for a result code ("unknown zip result code" for any other).
std::string ZipResultText(int code);
