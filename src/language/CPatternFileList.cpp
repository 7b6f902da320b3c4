/*
 * Fill reads the leading options, splits the spec into a base folder and a name pattern, scans,
 * then sorts, and NextEntry walks the result with a cursor. Options are only ever switched on by
 * ParseSpec, so they add up over successive Fill calls until Clear resets them. Scan recurses
 * through ScanFolder with two callbacks. The first callback sees a name and its kind and either
 * skips it, enters it, or asks for details. The second callback gets the details, applies /D and
 * /F, lists matches and enters matched folders.
 */
#include "language/CPatternFileList.h"

#include <algorithm>
#include <cctype>

#include "platform/FileSystem.h"
#include "platform/FolderScan.h"
#include "platform/PathStyle.h"

// The defaults live only in Clear.
CPatternFileList::CPatternFileList() { Clear(); }

void CPatternFileList::Clear() {
  m_CaseSensitive = true;
  m_Recurse = false;
  m_DirsOnly = false;
  m_FilesOnly = false;
  m_SortMode = kSortNone;
  m_Entries.clear();
  m_Base.clear();
  m_Spec.clear();
  m_Next = 0;
  m_Matcher.Clear();
}

std::string CPatternFileList::NextEntry() {
  // Names are relative to the base, such as "sub/a.txt" under /S.
  if (m_Next >= m_Entries.size()) return {};
  return m_Entries[m_Next++].name;
}

void CPatternFileList::ParseSpec(std::string_view spec) {
  // Options lead: '/', a letter and a blank each. Paths here begin with '/' too, so an option
  // is only a lone letter after the slash ("/s /home/x/*.txt").
  std::size_t i = 0;
  const std::size_t n = spec.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    while (i < n && blank(spec[i])) ++i;
    if (i + 1 < n && spec[i] == '/' && std::isalpha(static_cast<unsigned char>(spec[i + 1])) &&
        (i + 2 == n || blank(spec[i + 2]))) {
      switch (std::toupper(static_cast<unsigned char>(spec[i + 1]))) {
        case 'C': m_CaseSensitive = false; break;
        case 'D': m_DirsOnly = true; break;
        case 'F': m_FilesOnly = true; break;
        case 'S': m_Recurse = true; break;
        case 'N': m_SortMode = kSortName; break;
        case 'T': m_SortMode = kSortTime; break;
        case 'L': m_SortMode = kSortSize; break;
        // Unknown option letters are consumed and ignored.
        default: break;
      }
      i += 2;
      continue;
    }
    break;
  }
  std::size_t end = n;
  while (end > i && blank(spec[end - 1])) --end;
  m_Spec.assign(spec.substr(i, end - i));
}

std::string CPatternFileList::EntryPath(const std::string& name) const {
  // With the base "" (the root), the name "a" gives the separator followed by "a".
  if (m_Base.empty()) return std::string(1, qplat::kSeparator) + name;
  return qplat::JoinPath(m_Base, name);
}

int CPatternFileList::Fill(std::string_view spec) {
  m_Next = 0;
  ParseSpec(spec);
  m_Entries.clear();
  m_Matcher.SetCaseSensitive(m_CaseSensitive);
  std::size_t k = m_Spec.rfind(qplat::kSeparator);
  // With no separator there is no folder to scan: the count is 0, but the matcher is still
  // compiled.
  if (m_Spec.empty() || k == std::string::npos) {
    // No folder to look in.
    m_Base = m_Spec;
    m_Matcher.Compile(m_Spec);
    return 0;
  }
  std::string tail = m_Spec.substr(k + 1);
  if (!CWildcardPattern::HasWildcardChars(tail) && qplat::IsFolder(m_Spec)) {
    m_Base = m_Spec;
    m_Matcher.Compile("*");
  } else {
    m_Base = m_Spec.substr(0, k);
    m_Matcher.Compile(tail);
  }
  while (!m_Base.empty() && m_Base.back() == qplat::kSeparator) m_Base.pop_back();  // "" is the root
  Scan(m_Base, std::string());
  Sort();
  return int(m_Entries.size());
}

void CPatternFileList::Scan(const std::string& folder, const std::string& relative) {
  // The flag is checked once per folder, so a stop ends the scan when it enters the next folder.
  if (m_Stop && m_Stop->load(std::memory_order_relaxed)) return;
  auto join = [](const std::string& a, const char* b) {
    std::string s = a;
    s.push_back(qplat::kSeparator);
    s += b;
    return s;
  };
  qplat::ScanFolder(
      folder.empty() ? std::string(1, qplat::kSeparator) : folder,
      [&](const char* name, qplat::EntryKind kind) -> int {
        // A matching name asks for details, so the /D and /F filters and the size and time can be
        // applied in the second callback.
        if (m_Matcher.Match(name)) return qplat::kScanDetails;
        if (!m_Recurse) return qplat::kScanSkip;
        if (kind == qplat::EntryKind::Folder) {
          // A folder whose name does not match is entered here, unless /F is set.
          if (!m_FilesOnly) Scan(join(folder, name), relative.empty() ? std::string(name) : join(relative, name));
          return qplat::kScanSkip;
        }
        // A link or an entry of unknown kind may be a folder: its details tell.
        return kind == qplat::EntryKind::File ? qplat::kScanSkip : qplat::kScanDetails;
      },
      [&](const qplat::SFileData& d) {
        const bool folderEntry = d.IsFolder();
        // Filtered entries are neither listed nor entered, but the scan of this folder goes on.
        if ((m_DirsOnly && !folderEntry) || (m_FilesOnly && folderEntry)) return true;
        std::string rel = relative.empty() ? d.name : join(relative, d.name.c_str());
        // Matched again because links and entries of unknown kind arrive here without having
        // matched.
        if (m_Matcher.Match(d.name)) {
          SFoundEntry e;
          e.name = rel;
          e.lastWrite = d.lastWriteTime;
          // 5 GiB (0x140000000) gives sizeHigh 1 and sizeLow 0x40000000.
          e.sizeLow = static_cast<std::uint32_t>(d.size & 0xFFFFFFFFu);
          e.sizeHigh = static_cast<std::uint32_t>(d.size >> 32);
          e.attributes = d.attributes;
          e.sortMode = m_SortMode;
          m_Entries.push_back(std::move(e));
        }
        // Links to folders are listed but not entered: they could lead in circles.
        if (m_Recurse && folderEntry && !(d.attributes & qplat::kAttrSymlink)) Scan(join(folder, d.name.c_str()), rel);
        return true;
      });
}

void CPatternFileList::Sort() {
  // Stable sorts keep scan order among equal keys. kSortNone keeps that order: depth first, with
  // each folder's entry ahead of its contents.
  switch (m_SortMode) {
    case kSortName:
      std::stable_sort(m_Entries.begin(), m_Entries.end(),
                       [](const SFoundEntry& a, const SFoundEntry& b) { return a.name < b.name; });
      break;
    case kSortTime:
      std::stable_sort(m_Entries.begin(), m_Entries.end(),
                       [](const SFoundEntry& a, const SFoundEntry& b) { return a.lastWrite > b.lastWrite; });
      break;
    case kSortSize:
      std::stable_sort(m_Entries.begin(), m_Entries.end(),
                       [](const SFoundEntry& a, const SFoundEntry& b) { return a.Size() < b.Size(); });
      break;
    default: break;
  }
}
