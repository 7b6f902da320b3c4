#pragma once
// Reads and writes the history file "hisrec.sur" for CHistoryRecords.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "document/SVisit.h"

class CHDocBHis {
 public:
  using ByPath = std::map<std::string, SVisit>;
  // Last visit -> the path's entry in ByPath (its key is the path). Entries of ByPath are
  // never erased while the history lives, so the iterators stay valid.
  using ByTime = std::multimap<std::int64_t, ByPath::const_iterator>;

  CHDocBHis(ByPath& byPath, ByTime& byTime) : m_ByPath(byPath), m_ByTime(byTime) {}

  void SetPath(std::string path) { m_Path = std::move(path); }
  const std::string& Path() const { return m_Path; }

  // Empties both maps and reads the file; true after a complete load.
  bool Load();
  // Writes the history when it was changed; true when written (or nothing to write).
  bool Save();

  // Reads history bytes into the maps (which it empties first); a qdoc::kLoad* outcome.
  int LoadFromBytes(std::string_view data);
  // The file's bytes for the maps: the given header bytes (56, possibly from an existing
  // file) with the save time set, then the block.
  std::string ToBytes(std::int64_t saveTime, std::string_view existingHeader = {}) const;

  bool IsModified() const { return m_Modified; }
  void SetModified(bool modified = true) { m_Modified = modified; }
  int LastError() const { return m_LastError; }
  // Where Load put a file it could not read whole (empty when it did not).
  const std::string& KeptAside() const { return m_KeptAside; }

  // Header fields as last read or written.
  std::uint32_t m_Magic = 0;
  std::uint32_t m_Version = 0;
  std::uint64_t m_Reserved = 0;
  std::uint64_t m_BlockOffset = 0;
  std::int64_t m_SaveTime = 0;

 private:
  ByPath& m_ByPath;
  ByTime& m_ByTime;
  std::string m_Path;
  bool m_Modified = false;
  int m_LastError = 0;
  std::string m_KeptAside;
};
