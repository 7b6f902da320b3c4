#pragma once
// What is checked before the first byte of a transfer moves: the space on the drive, files
// too large for FAT32, names the drive's file system refuses, paths too long. The problems are
// listed for the user, who goes on with the rest or stops.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKORDEXDoc;

namespace qtransfer {

struct SPreflightProblem {
  std::string path;  // the source file or folder; empty for the transfer as a whole
  std::string text;
};

struct SPreflightFile {
  std::string source;
  std::string relative;  // below the destination folder, '/' between names
  std::uint64_t size = 0;
  bool folder = false;
};

struct SPreflightResult {
  std::uint64_t totalBytes = 0;
  std::vector<SPreflightFile> files;  // every file and folder the transfer will write
  std::vector<SPreflightProblem> problems;
  bool stopped = false;  // progress asked to stop: the lists are incomplete
};

// Told now and then how many files and bytes were found so far; false stops the check.
using PreflightProgress = std::function<bool(std::size_t files, std::uint64_t bytes)>;

// File systems whose names follow the rules of FAT, exFAT and NTFS (also FUSE block volumes,
// which on a stick are exFAT or NTFS).
bool HasWindowsNameRules(const std::string& fsType);
// True for FAT12/16/32, where no file may reach 4 GiB.
bool IsFat(const std::string& fsType);
// Why a FAT, exFAT or NTFS file system refuses a name, or "" when it takes it.
std::string NameProblem(const std::string& name);

// Lists what the listed results of the document would write below destination (as the
// workers walk them: names beginning with '.' and links to folders left out, the child
// selection applied) and checks it against a drive of the given type and free space.
// With zip, the files go into one archive: name rules do not apply, the archive's size does.
SPreflightResult RunPreflight(CKORDEXDoc& doc, const std::string& destination, const std::string& fsType,
                              std::uint64_t freeBytes, bool zip, const PreflightProgress& progress = {});

}  // namespace qtransfer
