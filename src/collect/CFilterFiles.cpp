/*
 * Scans folders and link lists for entries that pattern lines take or whose time falls in the
 * window, and in the special variant hands them to a group. Run reads a place in one of three
 * ways: a bookmarks or places list at the top, a plain listing for an empty path or deep nesting,
 * or an open folder handle enumerated entry by entry. Each entry goes to Visit, which enters
 * folders through SetPath and records the entries it takes. m_Parent and m_EntryName pass the open
 * handle and the entry name from one Run to the nested one.
 */
#include "collect/CFilterFiles.h"

#include <utility>

#include "collect/CollectConstants.h"
#include "collect/RecentLists.h"
#include "collect/TimeCriteria.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

// Lines from index 2 on are patterns: the first character is the action and the rest the body. A
// name matches when it equals the body or ends with it, provided the body's first occurrence is
// not at position 0; ".txt" matches "a.txt" and ".txt". The first matching line decides.
CFilterFiles::EPattern CFilterFiles::MatchPatterns(const std::vector<std::string>& lines, const std::string& name,
                                                   bool isFolder) {
  if (lines.size() <= 2) return EPattern::None;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    std::string_view body = std::string_view(line).substr(1);
    bool match = name == body;
    if (!match && !body.empty()) {
      std::size_t first = name.find(body);
      match = first != std::string::npos && first != 0 && name.size() >= body.size() &&
              name.compare(name.size() - body.size(), body.size(), body) == 0;
    }
    if (!match) continue;
    // A folder named exactly as a take line's body is not taken by it; the next lines are tried.
    if (isFolder && line[0] == qcollect::kLineTake && name == body) continue;
    if (line.size() < 2) return EPattern::None;
    switch (line[0]) {
      case qcollect::kLineSkip: return EPattern::Skip;
      case qcollect::kLineTake:
      case qcollect::kLineTakeWhole: return EPattern::Take;
      default: return EPattern::None;
    }
  }
  return EPattern::None;
}

int CFilterFiles::Run() {
  const std::string folder = m_Path;
  // set by the scan of the folder above when it enters this one
  const qplat::CFolderHandle* parent = std::exchange(m_Parent, nullptr);
  const std::string* entryName = m_EntryName;
  const qcollect::ELinkList list = qcollect::LinkListOf(folder);
  // A list file is read as links only at the outermost level.
  if (AtTop() && (list == qcollect::ELinkList::Bookmarks || list == qcollect::ELinkList::Places) &&
      qplat::IsFile(folder)) {
    std::vector<qcollect::SListedLink> links;
    if (!qcollect::ReadLinkList(folder, links)) return -1;
    for (auto& link : links) {
      qplat::SFileData d;
      if (qplat::GetFileData(link.m_Target, d) != 0) continue;
      if (d.IsFolder() && !EnterFolder(d.device, d.inode)) continue;
      // False from Visit means stop; m_Path is restored because a nested SetPath overwrote it.
      if (!Visit(link.m_Target, d)) return 0;
      m_Path = folder;
    }
    return m_Used;
  }
  // An empty path or nesting past the handle limit falls back to listing by path instead of
  // holding another folder open.
  if (folder.empty() || m_Depth > kMaxOpenFolders) {
    std::vector<qplat::SFileData> entries;
    if (qplat::ListFolder(folder, entries) != 0) return -1;
    for (auto& e : entries) {
      if (e.name.empty() || e.name[0] == '.') continue;
      if (qcollect::IsDanglingLink(e)) continue;
      if (e.IsFolder() && !EnterFolder(e.device, e.inode)) continue;
      if (!Visit(qplat::JoinPath(folder, e.name), e)) return 0;
      m_Path = folder;
    }
    return m_Used;
  }
  // Each entry is looked at as it is read; a folder is entered through this one, held open
  // meanwhile.
  qplat::CFolderHandle here;
  // A nested folder is opened through its parent's handle by its entry name.
  if ((parent ? here.OpenFollowingIn(*parent, *entryName) : here.Open(folder)) != 0) return -1;
  // The buffer holds the folder and a separator; each entry's name replaces the previous one after
  // base.
  std::string full = qplat::JoinPath(folder, "");
  const std::size_t base = full.size();
  bool stopped = false;
  here.Enumerate([&](const qplat::SFileData& e) {
    if (e.name.empty() || e.name[0] == '.') return true;
    if (qcollect::IsDanglingLink(e)) return true;
    if (e.IsFolder() && !EnterFolder(e.device, e.inode)) return true;
    full.resize(base);
    full.append(e.name);
    m_Parent = &here;
    m_EntryName = &e.name;
    const bool go = Visit(full, e);
    m_Parent = nullptr;
    if (!go) {
      stopped = true;
      return false;
    }
    m_Path = folder;
    return true;
  });
  return stopped ? 0 : m_Used;
}

bool CFilterFiles::Visit(const std::string& full, const qplat::SFileData& e) {
  if (StopRequested()) {
    ShowStatus(qcollect::kTextStoppingFilterFiles);
    return false;
  }
  ShowStatus(e.name);
  // Skip drops the entry, and a folder is then not entered. Take records the entry, a folder
  // included, without a window test. Otherwise folders are entered and files tested against the
  // window.
  EPattern p = m_Patterns ? MatchPatterns(*m_Patterns, e.name, e.IsFolder()) : EPattern::None;
  if (p == EPattern::Skip) return true;
  bool take = p == EPattern::Take;
  if (!take) {
    if (e.IsFolder()) {
      SetPath(full);
      return !StopRequested();
    }
    std::int64_t t = qcollect::TimeByBasis(m_Window.m_TimeBasis, e.creationTime, e.lastAccessTime, e.lastWriteTime);
    take = qcollect::WindowTest(m_Window, t);
  }
  if (take) {
    // m_ByPattern runs parallel to the records by index and tells Collect which ones a pattern
    // took.
    if (static_cast<int>(m_ByPattern.size()) <= m_Used) m_ByPattern.resize(m_Used + 1);
    m_ByPattern[m_Used] = p == EPattern::Take;
    CFileInfo& r = NextRecord();
    r.SetFindData(e);
    r.m_Path = full;
    r.m_Listed = 1;
    r.m_Tag = 0;
  }
  return true;
}

// Copies the lines so the pattern pointer stays valid, then scans each take line that names an
// existing folder; the result is -1 plus the sum of those scans' results.
int CFilterSpecial::SetSpecial(const std::vector<std::string>& lines) {
  m_Lines = lines;
  m_Patterns = &m_Lines;
  int total = -1;
  for (std::size_t i = 2; i < m_Lines.size(); ++i) {
    const std::string& line = m_Lines[i];
    if (line.empty() || line[0] != qcollect::kLineTake) continue;
    if (line.find('.') == 1) continue;  // "+.ext": a pattern, not a folder
    std::string folder = line.substr(1);
    if (!qplat::IsFolder(folder)) continue;
    total += SetPath(folder);
    if (StopRequested()) break;
  }
  return total;
}

// Nothing is handed when the item has no group. Pattern-taken records and folders always go to the
// group; other records are dropped only when their time is below the bound outside a between
// window, so a time equal to the bound passes here.
int CFilterSpecial::Collect(int itemIndex) {
  if (!m_Doc) return 0;
  int group = m_Doc->GroupForSpecialItem(itemIndex);
  if (group < 0) return 0;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (itemIndex < static_cast<int>(m_Doc->m_Items.size())) m_Doc->m_Items[itemIndex]->m_Group = group;
  }
  int handed = 0;
  for (int i = 0; i < m_Used; ++i) {
    CFileInfo& r = *m_Items[i];
    bool byPattern = i < static_cast<int>(m_ByPattern.size()) && m_ByPattern[i];
    if (!byPattern && !r.IsFolder()) {
      std::int64_t t = qcollect::TimeByBasis(m_Window.m_TimeBasis, r.m_Created, r.m_Accessed, r.m_Written);
      if (!m_Window.m_Between && t < m_Window.m_Bound) {
        r.m_Listed = 0;
        continue;
      }
    }
    m_Doc->AddResult(r, group);
    ++handed;
  }
  return handed;
}
