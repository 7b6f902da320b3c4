#pragma once
// The hash manifest written beside the transfer log: one line per carried file with its
// hash, size, last-write time and path below the transfer folder. Verify checks the drive's
// copies against it, and Restore refuses a damaged copy before it overwrites a good file.
// Read from a drive, it is untrusted: bad lines and unsafe paths are passed over.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qtransfer {

struct SManifestEntry {
  std::string hash;  // 32 hex digits (XXH3, 128 bits)
  std::uint64_t size = 0;
  std::int64_t time = 0;  // last-write time of the source, 100-ns units since 1601
};

class CHashManifest {
 public:
  void Add(const std::string& relative, const SManifestEntry& e) { m_Entries[relative] = e; }
  const std::map<std::string, SManifestEntry>& Entries() const { return m_Entries; }
  const SManifestEntry* Find(const std::string& relative) const;
  bool Empty() const { return m_Entries.empty(); }

  std::string Text() const;
  // Number of lines taken; lines that are not well formed are passed over.
  int Parse(std::string_view text);
  // 0 or the error that kept the file from being written.
  int Save(const std::string& path) const;
  // False when the file is missing, too large, not a regular file (a link, pipe or device is
  // not read) or holds no entry.
  bool Load(const std::string& path);

 private:
  std::map<std::string, SManifestEntry> m_Entries;
};

// A relative path from a drive that may be joined below a folder: no absolute path, no "."
// or ".." part, no empty part, no NUL.
bool SafeRelative(std::string_view relative);

}  // namespace qtransfer
