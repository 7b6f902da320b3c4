#pragma once
// A list of files found by a file pattern such as "/S /T /home/me/logs/*.txt": options first
// (each '/' and one letter followed by a blank: /C ignore case, /D folders only, /F files only,
// /S descend into subfolders, /N sort by name, /T newest first, /L smallest first), then a path
// whose last component is the name pattern (CWildcardPattern). An existing folder without
// wildcards lists everything in it.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "language/CWildcardPattern.h"
#include "language/SFoundEntry.h"

class CPatternFileList {
 public:
  enum : int { kSortNone = 0, kSortName = 1, kSortTime = 2, kSortSize = 3 };

  CPatternFileList();

  // Applies the pattern's leading options on top of those already set, scans, and returns the
  // number of entries found.
  int Fill(std::string_view spec);
  // The name of the next entry, or "" when all have been returned.
  std::string NextEntry();
  // Back to the default options; no entries.
  void Clear();
  // A flag that, once set, ends a scan in progress (the interpreter's interrupt): a search of a
  // whole tree stops within one folder.
  void SetStopFlag(const std::atomic<bool>* stop) { m_Stop = stop; }

  const std::string& Base() const { return m_Base; }
  // The path of an entry: the base folder and its name ("" as base is the root).
  std::string EntryPath(const std::string& name) const;
  const std::string& Spec() const { return m_Spec; }
  const std::vector<SFoundEntry>& Entries() const { return m_Entries; }
  std::size_t Count() const { return m_Entries.size(); }
  const CWildcardPattern& Matcher() const { return m_Matcher; }

  bool m_CaseSensitive = true;
  bool m_Recurse = false;
  bool m_DirsOnly = false;
  bool m_FilesOnly = false;
  int m_SortMode = kSortNone;

 private:
  void ParseSpec(std::string_view spec);
  void Scan(const std::string& folder, const std::string& relative);
  void Sort();

  std::vector<SFoundEntry> m_Entries;
  std::string m_Base;
  std::string m_Spec;
  std::size_t m_Next = 0;
  CWildcardPattern m_Matcher;
  const std::atomic<bool>* m_Stop = nullptr;
};
