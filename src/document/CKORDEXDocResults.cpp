// The collected results: results with reused slots, groups and their kinds, further
// group memberships, collect sources and their criteria, and the child-selection list.
//
// Every operation holds the document lock while it works on the lists, and sends its
// notices to the collect view's windows only after releasing it: a window that handles
// a notice reads the document, and must not find it locked by the thread that waits.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "document/CKORDEXDoc.h"
#include "document/CShellLinkReader.h"
#include "platform/AppInfo.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

using namespace qdoc;

namespace {

// Long enough for any local path; beyond it two paths count as different.
constexpr std::size_t kCompareLimit = 4096;
constexpr const char* kUnknownFiles = "UnKnow Files";
constexpr const char* kMailPrefix = "Mail:\\";
constexpr const char* kSpecialFolderPrefix = "Special Folder";
constexpr const char* kSpecialFolderName = "Special Folder ";
// PutSource flags: kPutLookup first searches the sources by name; any bit of kPutLookupOnly makes
// PutSource return that search's position without writing anything.
constexpr int kPutLookup = 0x1;
constexpr int kPutLookupOnly = 0x0F00;
// Icons of the built-in sources, by resource number.
constexpr const char* kIconRecent = "res:156";
constexpr const char* kIconOffice = "res:155";
constexpr const char* kIconMail = "res:157";

// Notices gathered under the lock and delivered after it is released.
class CNotices {
 public:
  // A null recipient (no collect view) is dropped here; recipient, member and arguments are
  // captured by value for the later call.
  void Add(ICollectNotices* to, void (ICollectNotices::*what)(int), int arg) {
    if (to) m_List.push_back([=] { (to->*what)(arg); });
  }
  void Add(ICollectNotices* to, void (ICollectNotices::*what)(int, int), int a, int b) {
    if (to) m_List.push_back([=] { (to->*what)(a, b); });
  }
  void Add(ICollectNotices* to, void (ICollectNotices::*what)()) {
    if (to) m_List.push_back([=] { (to->*what)(); });
  }
  void Deliver() {
    for (auto& n : m_List) n();
    m_List.clear();
  }

 private:
  std::vector<std::function<void()>> m_List;
};

// Criteria list position of a built-in kind, or -1.
int CriterionPosition(std::uint32_t kind) {
  // Slot in m_ItemStates that holds the default criterion of each built-in kind.
  switch (kind) {
    case kKindRecentFiles: return 0;
    case kKindOffice: return 1;
    case kKindFavorites: return 2;
    case kKindMail: return 3;
    case kKindRegistry: return 4;
    default: return -1;
  }
}

std::unique_ptr<CFileInfo> CopyOfFindData(const CFileInfo& from) {
  auto r = std::make_unique<CFileInfo>(from);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- paths

int CKORDEXDoc::ComparePaths(std::string_view a, std::string_view b) {
  return ComparePaths(a, b, qplat::PathStyle::Native());
}

// Compares character by character, folding ASCII letters only when the style ignores case. With
// separator '/': a "/home/x/y" against b "/home/x" ends b at 7 where a has '/', so A lies inside
// B; "/home/xy" differs; against root "/" any longer path starting with '/' lies inside, since b
// ends with the separator. An empty a always differs, and paths alike for all kCompareLimit
// characters count as different.
int CKORDEXDoc::ComparePaths(std::string_view a, std::string_view b, const qplat::PathStyle& style) {
  if (a.empty()) return kPathsDiffer;
  auto fold = [&](char c) { return (style.ignoreCase && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const char sep = style.separator;
  std::size_t i = 0;
  for (; i < kCompareLimit; ++i) {
    bool endA = i >= a.size(), endB = i >= b.size();
    if (endA && endB) return kPathsSame;
    if (endB) {
      // B ends where A continues with a separator (or B itself ends with one, as a root does).
      return (a[i] == sep || (i > 0 && b[i - 1] == sep)) ? kPathAInsideB : kPathsDiffer;
    }
    if (endA) return (b[i] == sep || (i > 0 && a[i - 1] == sep)) ? kPathBInsideA : kPathsDiffer;
    if (fold(a[i]) != fold(b[i])) return kPathsDiffer;
  }
  return kPathsDiffer;
}

// A name the link reader recognises yields the target it reads, a symbolic link its canonical
// path; anything else gives empty, which AddUserPath takes as "keep the path as given".
std::string CKORDEXDoc::ResolveShortcut(const std::string& path) const {
  if (path.empty()) return {};
  if (CShellLinkReader::IsLinkName(path)) return CShellLinkReader::ReadTarget(path);
  qplat::SFileData d;
  if (qplat::GetLinkData(path, d) == 0 && (d.attributes & qplat::kAttrSymlink)) return qplat::CanonicalPath(path);
  return {};
}

// ---------------------------------------------------------------- groups

int CKORDEXDoc::NewGroup(std::uint32_t kind, const std::string& key) {
  // Entry 0 of a group is its key (a program path, kind name or source name), entries 1 onward are
  // folders; m_GroupKinds keeps the kind at the same index. Keys are not checked for duplicates.
  std::lock_guard lock(m_Lock);
  m_GroupKinds.push_back(static_cast<std::int32_t>(kind));
  m_Groups.push_back({key});
  return static_cast<int>(m_Groups.size()) - 1;
}

int CKORDEXDoc::GetOpenWithApp(const std::string& path, std::string& program) {
  qplat::SAppInfo app;
  if (!qplat::DefaultAppForFile(path, app) || app.executable.empty()) return 0;
  program = app.executable;
  return 1;
}

// The program is asked for before the lock is taken. All files without a known program share the
// group keyed kUnknownFiles; the first group with the key is reused whatever its kind.
int CKORDEXDoc::GroupForApp(const std::string& path, std::uint32_t kind) {
  std::string key;
  if (!GetOpenWithApp(path, key)) key = kUnknownFiles;
  std::lock_guard lock(m_Lock);
  for (std::size_t i = 0; i < m_Groups.size(); ++i)
    if (!m_Groups[i].empty() && m_Groups[i][0] == key) return static_cast<int>(i);
  return NewGroup(kind, key);
}

// Returns the folder's position (1 or more) in `group`, or -1 when absent and `add` is false. The
// folder is the text before the last separator: "/a/b/c.txt" gives "/a/b", "/c.txt" gives "/", a
// bare name gives empty. A "Mail:\" path uses the next segment instead: "Mail:\Inbox\msg" gives
// "Inbox".
int CKORDEXDoc::AddFolderToGroup(const std::string& path, std::vector<std::string>& group, bool add) {
  std::string_view key;
  const std::size_t mailLen = std::char_traits<char>::length(kMailPrefix);
  if (path.compare(0, mailLen, kMailPrefix) == 0) {
    std::size_t end = path.find('\\', mailLen);
    key = std::string_view(path).substr(mailLen, end == std::string::npos ? std::string::npos : end - mailLen);
  } else {
    std::size_t last = path.rfind(m_PathStyle.separator);
    key = last == std::string::npos ? std::string_view() : std::string_view(path).substr(0, last);
    if (last == 0) key = std::string_view(&m_PathStyle.separator, 1);  // a file at the root lies in the root
  }
  std::lock_guard lock(m_Lock);
  // A group's folders are distinct (they come in only here, after this look-up), so the
  // search may start from the newest, where the files of a scan find their folder.
  for (std::size_t i = group.size(); i-- > 1;)
    if (qplat::EqualNames(group[i], key, m_PathStyle.ignoreCase)) return static_cast<int>(i);
  if (!add) return -1;
  std::string folder(key);  // before the list may move
  group.push_back(std::move(folder));
  return static_cast<int>(group.size()) - 1;
}

// The group keyed by the source's name, created as a special-folder group when none exists; -1 for
// an index outside m_Items.
int CKORDEXDoc::GroupForSpecialItem(int sourceIndex) {
  std::lock_guard lock(m_Lock);
  if (sourceIndex < 0 || sourceIndex >= static_cast<int>(m_Items.size())) return -1;
  const std::string key = m_Items[sourceIndex]->Name();
  for (std::size_t i = 0; i < m_Groups.size(); ++i)
    if (!m_Groups[i].empty() && m_Groups[i][0] == key) return static_cast<int>(i);
  return NewGroup(kKindSpecialFolder, key);
}

int CKORDEXDoc::SpecialItemForGroup(int group) {
  std::lock_guard lock(m_Lock);
  if (group < 0 || group >= static_cast<int>(m_Groups.size()) || m_Groups[group].empty()) return -1;
  for (std::size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i]->Name() == m_Groups[group][0]) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- results

int CKORDEXDoc::FindResultLocked(const std::string& path) {
  const bool ignoreCase = m_PathStyle.ignoreCase;
  auto keyOf = [&](const std::string& p) { return ignoreCase ? qplat::ToLowerAscii(p) : p; };
  auto rebuild = [&] {
    m_ResultIndex.clear();
    m_ResultIndex.reserve(static_cast<std::size_t>(m_ResultCount));
    m_ResultIndexCovers = 0;
    m_ResultIndexFolded = ignoreCase;
  };
  // Start over when the index was never built or was forgotten (-1), covers more results than
  // exist, or was keyed under the other case rule.
  if (m_ResultIndexCovers < 0 || m_ResultIndexCovers > m_ResultCount || m_ResultIndexFolded != ignoreCase) rebuild();
  std::string folded;
  const std::string& key = ignoreCase ? (folded = qplat::ToLowerAscii(path)) : path;
  // A hit counts only when its slot is below m_ResultCount and still holds this path; otherwise
  // the index is rebuilt and the lookup tried once more. emplace keeps the first position of a
  // key, so duplicates resolve to the earliest result.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // results added since the last lookup join the index first
    for (; m_ResultIndexCovers < m_ResultCount; ++m_ResultIndexCovers)
      m_ResultIndex.emplace(keyOf(m_Results[m_ResultIndexCovers]->m_Path), m_ResultIndexCovers);
    const auto it = m_ResultIndex.find(key);
    if (it == m_ResultIndex.end()) return -1;
    if (it->second < m_ResultCount && qplat::EqualNames(m_Results[it->second]->m_Path, path, ignoreCase))
      return it->second;
    rebuild();
  }
  return -1;
}

// A known path is relisted when unlisted; a listed one without further groups gets a provisional
// chain head (markedNow) pointing at the entry that may be appended below. A new path overwrites a
// spare slot past m_ResultCount when one exists. Returns -1 when no valid group is found, though
// the record stays counted.
int CKORDEXDoc::AddResult(const CFileInfo& item, int group) {
  CNotices notices;
  int result = 0;
  {
    std::lock_guard lock(m_Lock);
    const int oldMemberships = static_cast<int>(m_Memberships.size());
    CFileInfo* rec = nullptr;
    int shown = -1;
    bool markedNow = false;
    if (const int i = FindResultLocked(item.m_Path); i >= 0) {
      rec = m_Results[i].get();
      if (!rec->m_Listed) {
        rec->m_Listed = 1;
        shown = i;
      } else if (rec->m_Membership == 0) {
        rec->m_Membership = oldMemberships + 1;
        markedNow = true;
      }
    }
    if (!rec) {
      if (m_ResultCount < static_cast<int>(m_Results.size())) {
        *m_Results[m_ResultCount] = item;
      } else {
        m_Results.push_back(CopyOfFindData(item));
      }
      rec = m_Results[m_ResultCount].get();
      rec->m_Membership = 0;
      rec->m_Tag = 0;
      shown = m_ResultCount;
      ++m_ResultCount;
      m_ResultBytes += item.Size();
    }

    // Group -1 takes the kind at m_CollectPos (set by SourceCaption): special-folder and registry
    // kinds group files by their opening program, other kinds by the kind's name. A position
    // outside m_KindList counts as a special folder.
    if (group == -1) {
      std::uint32_t kind = (m_CollectPos >= 0 && m_CollectPos < static_cast<int>(m_KindList.size()))
                               ? static_cast<std::uint32_t>(m_KindList[m_CollectPos])
                               : kKindSpecialFolder;
      if (kind == kKindSpecialFolder || kind == kKindRegistry) {
        group = GroupForApp(item.m_Path, kind);
        if (group < 0) result = -1;
      } else {
        std::string name = m_CollectPos >= 0 && m_CollectPos < static_cast<int>(m_KindNames.size())
                               ? m_KindNames[m_CollectPos]
                               : std::string();
        for (std::size_t i = 0; i < m_Groups.size() && group < 0; ++i)
          if (!m_Groups[i].empty() && m_Groups[i][0] == name) group = static_cast<int>(i);
        if (group < 0) group = NewGroup(kind, name);
      }
    }
    if (result == 0 && (group < 0 || group >= static_cast<int>(m_Groups.size()))) result = -1;

    if (m_CollectIndex >= 0 && shown >= 0) notices.Add(m_pResultView, &ICollectNotices::ResultListed, shown);

    if (result == 0) {
      // Membership 0 means the record has only its first group, which is (re)written together with
      // the folder's position in it.
      if (rec->m_Membership == 0) {
        rec->m_Group = group;
        rec->m_FolderIndex = AddFolderToGroup(rec->m_Path, m_Groups[group], true);
      } else if (rec->m_Group == group) {
        // Found again in its first group. Only the mark just set is taken back: a chain
        // of further groups from earlier in the pass stays.
        if (markedNow) rec->m_Membership = 0;
      } else {
        // Further groups form a chain: m_Membership is the 1-based index of the first entry in
        // m_Memberships, each m_Next the next, 0 the end. The entry is appended first and taken
        // back if the chain already holds this group.
        m_Memberships.emplace_back(group, 0, 0);
        const int fresh = oldMemberships + 1;  // 1-based index of the new entry
        bool keep = true;
        // The old chain is walked to its end to link the new entry there; a link at fresh or
        // beyond points past the entries that existed before this call, so it is cut. guard allows
        // one step per old entry, so a looping chain still ends.
        if (rec->m_Membership <= oldMemberships) {
          int at = rec->m_Membership;
          for (int guard = 0; at > 0 && at <= oldMemberships && guard <= oldMemberships; ++guard) {
            CFileExpandPath& e = m_Memberships[at - 1];
            if (e.m_Group == group) {
              keep = false;
              break;
            }
            if (e.m_Next >= fresh) e.m_Next = 0;
            if (e.m_Next == 0) {
              e.m_Next = fresh;
              break;
            }
            at = e.m_Next;
          }
        } else {
          // m_Membership was set to fresh just above (markedNow), so the new entry becomes the
          // head.
          rec->m_Membership = fresh;
        }
        if (!keep) {
          m_Memberships.pop_back();
        } else {
          m_Memberships.back().m_FolderIndex = AddFolderToGroup(rec->m_Path, m_Groups[group], true);
        }
      }
    }
  }
  notices.Deliver();
  return result;
}

// Index -1 empties the results: the slots stay allocated for reuse (trimmed to kSpareResults only
// when more were in use), and chains and the path index are dropped. Another index erases that
// slot, counted or spare, shifting later ones down. Always returns 0.
int CKORDEXDoc::RemoveResults(int index) {
  std::lock_guard lock(m_Lock);
  if (index == -1) {
    if (m_ResultCount > static_cast<int>(kSpareResults) && m_Results.size() > kSpareResults)
      m_Results.resize(kSpareResults);
    m_ResultCount = 0;
    m_ResultBytes = 0;
    m_Memberships.clear();
    ForgetResultIndex();
    return 0;
  }
  if (index < 0 || index >= static_cast<int>(m_Results.size())) return 0;
  m_Results.erase(m_Results.begin() + index);
  ForgetResultIndex();
  if (index < m_ResultCount) --m_ResultCount;
  return 0;
}

// Does nothing while m_Busy is set. A source with a group first takes the icon of the program
// keyed by that group when it has none, which must happen before m_Groups is cleared; its group
// then becomes -2.
void CKORDEXDoc::ResetResults() {
  std::lock_guard lock(m_Lock);
  if (m_Busy) return;
  m_ShownCount = 0;
  m_CollectPos = 0;
  m_SpareCounter = 0;
  for (auto& item : m_Items) {
    if (item->m_Group < 0) continue;
    if (item->m_IconData.empty() && item->m_Group < static_cast<int>(m_Groups.size()) &&
        !m_Groups[item->m_Group].empty())
      item->m_IconData = TakeProgramIcon(m_Groups[item->m_Group][0]);
    item->m_Group = -2;
  }
  m_Groups.clear();
  m_GroupKinds.clear();
  m_ShownEntries.clear();
  RemoveResults(-1);
}

std::string CKORDEXDoc::TakeProgramIcon(const std::string& programPath) {
  // Program files carry no icons here: the program's desktop entry names its icon.
  qplat::SAppInfo app;
  if (programPath.empty() || !qplat::IsFile(programPath)) return {};
  if (!qplat::AppForExecutable(programPath, app)) return {};
  return app.icon;
}

// Makes `entry` the current collect position and returns its place among shown entries, adding it
// on first sight. Built-in kinds get fixed icons, favorites the default browser's; other kinds
// take icon and name from the program keyed by group m_ShownCount - 1, or its file name. Platform
// queries run after the lock is released.
int CKORDEXDoc::SourceCaption(int entry, std::string& icon, std::string& name) {
  std::string programKey;
  int position = -1;
  std::uint32_t kind = kKindSpecialFolder;
  {
    std::lock_guard lock(m_Lock);
    m_CollectPos = entry;
    auto it = std::find(m_ShownEntries.begin(), m_ShownEntries.end(), entry);
    if (it == m_ShownEntries.end()) {
      m_ShownEntries.push_back(entry);
      position = static_cast<int>(m_ShownEntries.size()) - 1;
      m_ShownCount = position + 1;
    } else {
      position = static_cast<int>(it - m_ShownEntries.begin());
    }
    if (entry >= 0 && entry < static_cast<int>(m_KindNames.size())) name = m_KindNames[entry];
    if (entry >= 0 && entry < static_cast<int>(m_KindList.size())) kind = static_cast<std::uint32_t>(m_KindList[entry]);
    int g = m_ShownCount - 1;
    if (g >= 0 && g < static_cast<int>(m_Groups.size()) && !m_Groups[g].empty()) programKey = m_Groups[g][0];
  }
  switch (kind) {
    case kKindRecentFiles: icon = kIconRecent; break;
    case kKindOffice: icon = kIconOffice; break;
    case kKindMail: icon = kIconMail; break;
    case kKindFavorites: {
      qplat::SAppInfo browser;
      icon = qplat::DefaultWebBrowser(browser) && !browser.icon.empty() ? browser.icon : std::string(kIconRecent);
      break;
    }
    default: {
      qplat::SAppInfo app;
      if (!programKey.empty() && qplat::AppForExecutable(programKey, app)) {
        icon = app.icon.empty() ? std::string(kIconRecent) : app.icon;
        name = app.name.empty() ? std::string(qplat::FileNameOf(programKey)) : app.name;
      } else {
        icon = kIconRecent;
        name = std::string(qplat::FileNameOf(programKey));
      }
      break;
    }
  }
  return position;
}

// ---------------------------------------------------------------- sources and criteria

int CKORDEXDoc::CriterionForGroup(int group, SItem& item) {
  // Built-in kinds start from their default in m_ItemStates; a registry or special-folder source
  // with the same kind and name overrides it. A special folder without one gives -1, while a
  // registry group keeps the default.
  std::lock_guard lock(m_Lock);
  if (group < 0 || group >= static_cast<int>(m_GroupKinds.size())) return -1;
  item.m_Kind = static_cast<std::uint32_t>(m_GroupKinds[group]);
  item.m_Group = group;
  const SItemState* found = nullptr;
  int pos = CriterionPosition(item.m_Kind);
  if (item.m_Kind >= kKindRecentFiles && item.m_Kind <= kKindRegistry) {
    if (pos < static_cast<int>(m_ItemStates.size())) found = &m_ItemStates[pos];
  }
  if (item.m_Kind == kKindRegistry || item.m_Kind == kKindSpecialFolder) {
    const SItemState* own = nullptr;
    for (auto& s : m_Items)
      if (s->m_Kind == item.m_Kind && s->Name() == item.Name()) {
        own = &s->m_Criterion;
        break;
      }
    if (own) found = own;
    else if (item.m_Kind == kKindSpecialFolder) found = nullptr;
  }
  if (!found) return -1;
  item.m_Criterion = *found;
  return 0;
}

// A registry source keeps its own entry only while its criterion differs from the default at
// position 4; matching it again removes the entry, and -1 means there was none to remove.
int CKORDEXDoc::StoreSourceCriterion(const SItem& item) {
  std::lock_guard lock(m_Lock);
  switch (item.m_Kind) {
    case kKindRecentFiles:
    case kKindOffice:
    case kKindMail:
    case kKindFavorites: {
      int pos = CriterionPosition(item.m_Kind);
      if (pos >= static_cast<int>(m_ItemStates.size())) return -1;
      m_ItemStates[pos] = item.m_Criterion;
      return 0;
    }
    case kKindRegistry: {
      if (m_ItemStates.size() <= 4) return -1;
      auto same = [&](const std::unique_ptr<SItem>& s) {
        return s->m_Kind == kKindRegistry && s->Name() == item.Name();
      };
      auto it = std::find_if(m_Items.begin(), m_Items.end(), same);
      if (!item.m_Criterion.SameCriterion(m_ItemStates[4])) {
        if (it != m_Items.end()) (*it)->m_Criterion = item.m_Criterion;
        else PutSource(item, kPutLookup);
        return 0;
      }
      // The default needs no entry of its own.
      if (it == m_Items.end()) return -1;
      m_Items.erase(it);
      return 0;
    }
    case kKindSpecialFolder: {
      for (auto& s : m_Items)
        if (s->m_Kind == kKindSpecialFolder && s->Name() == item.Name()) {
          s->m_Criterion = item.m_Criterion;
          return 0;
        }
      return PutSource(item, kPutLookup);
    }
    default: return PutSource(item, kPutLookup);
  }
}

// With kPutLookup the first source of the same name, of any kind, is overwritten field by field;
// otherwise one is appended. Passing the found source itself changes nothing.
int CKORDEXDoc::PutSource(const SItem& item, int flags) {
  std::lock_guard lock(m_Lock);
  int found = -1;
  if (flags & kPutLookup) {
    for (std::size_t i = 0; i < m_Items.size(); ++i)
      if (m_Items[i]->Name() == item.Name()) {
        found = static_cast<int>(i);
        break;
      }
  }
  if (flags & kPutLookupOnly) return found;
  SItem* target = nullptr;
  if (found >= 0) {
    target = m_Items[found].get();
    if (target == &item) return 0;
  } else {
    m_Items.push_back(std::make_unique<SItem>());
    target = m_Items.back().get();
  }
  target->m_StoredIconHandle = item.m_StoredIconHandle;
  target->m_Kind = item.m_Kind;
  target->m_Criterion = item.m_Criterion;
  target->m_Group = item.m_Group;
  target->m_StoredIconPointer = item.m_StoredIconPointer;
  target->m_IconData = item.m_IconData;
  target->m_Lines = item.m_Lines;
  return 0;
}

int CKORDEXDoc::CheckSource(int sourceIndex) {
  std::lock_guard lock(m_Lock);
  if (sourceIndex < 0 || sourceIndex >= static_cast<int>(m_Items.size())) return 0;
  const SItem& s = *m_Items[sourceIndex];
  bool keep = false;
  if (s.m_Kind == kKindSpecialFolder) {
    for (std::size_t i = 2; i < s.m_Lines.size(); ++i) {
      const std::string& line = s.m_Lines[i];
      if (!line.empty() && line[0] == '>') break;
      if (line.size() >= 2 && line[0] == '+' && line[1] != '.') {
        keep = true;
        break;
      }
    }
  } else if (s.m_Lines.size() >= 3) {
    keep = true;
  } else if (s.m_Kind >= kKindRecentFiles && s.m_Kind <= kKindRegistry) {
    int pos = CriterionPosition(s.m_Kind);
    keep = !(pos < static_cast<int>(m_ItemStates.size()) && s.m_Criterion.SameCriterion(m_ItemStates[pos]));
  }
  if (!keep) m_Items.erase(m_Items.begin() + sourceIndex);
  return keep ? 1 : 0;
}

// Mode 1 only marks: marks are cleared, then each result in the folder (first group or chain) is
// marked. Any other mode unlists those results and unlinks their chain entries; mode 0 also strips
// the folder's line from the group's source, rechecks it and tells the left bar. The folder stays
// in m_Groups, so stored folder positions keep their meaning.
int CKORDEXDoc::RemoveFolderFromGroup(int group, const std::string& folder, int mode) {
  CNotices notices;
  {
    std::lock_guard lock(m_Lock);
    if (mode == 1) notices.Add(m_pResultView, &ICollectNotices::MarksCleared);
    int fi = -1;
    if (group >= 0 && group < static_cast<int>(m_Groups.size())) {
      auto& strings = m_Groups[group];
      for (std::size_t i = 1; i < strings.size(); ++i)
        if (strings[i] == folder) {
          fi = static_cast<int>(i);
          break;
        }
    }
    if (fi < 0) {
      // Nothing to take away; the removal notice (if any) still goes out.
    } else {
      if (mode == 0) {
        for (std::size_t i = 0; i < m_Items.size(); ++i) {
          SItem& s = *m_Items[i];
          if (s.Name() != m_Groups[group][0]) continue;
          // The definition names its folders as "+folder" lines.
          for (std::size_t k = 2; k < s.m_Lines.size(); ++k)
            if (s.m_Lines[k] == folder || (s.m_Lines[k].size() == folder.size() + 1 && s.m_Lines[k][0] == '+' &&
                                           s.m_Lines[k].compare(1, std::string::npos, folder) == 0)) {
              s.m_Lines.erase(s.m_Lines.begin() + static_cast<std::ptrdiff_t>(k));
              break;
            }
          CheckSource(static_cast<int>(i));
          break;
        }
      }
      for (int r = 0; r < m_ResultCount; ++r) {
        CFileInfo& rec = *m_Results[r];
        if (rec.m_Group == group && rec.m_FolderIndex == fi) {
          if (mode == 1) {
            notices.Add(m_pResultView, &ICollectNotices::ResultMarked, r);
          } else {
            rec.m_Listed = 0;
            notices.Add(m_pResultView, &ICollectNotices::ResultUnlisted, r);
          }
          continue;
        }
        // Only the link is redirected (the record's head, or the previous entry's m_Next); the
        // entry stays in m_Memberships, keeping other indices valid.
        int prev = 0;
        int at = rec.m_Membership;
        for (int guard = 0;
             at > 0 && at <= static_cast<int>(m_Memberships.size()) && guard <= static_cast<int>(m_Memberships.size());
             ++guard) {
          CFileExpandPath& e = m_Memberships[at - 1];
          if (e.m_Group == group && e.m_FolderIndex == fi) {
            if (mode == 1) {
              notices.Add(m_pResultView, &ICollectNotices::ResultMarked, r);
            } else if (prev == 0) {
              rec.m_Membership = e.m_Next;
            } else {
              m_Memberships[prev - 1].m_Next = e.m_Next;
            }
            break;
          }
          prev = at;
          at = e.m_Next;
        }
      }
      if (mode == 0) notices.Add(m_pLeftBar, &ICollectNotices::FolderRemoved, group, fi);
    }
    if (fi < 0) {
      notices.Deliver();
      return -1;
    }
  }
  notices.Deliver();
  return 0;
}

// Named by the count of special-folder sources: 0 gives "Special Folder A", 2 "Special Folder C",
// 26 "Special Folder A26".
std::string CKORDEXDoc::NextSpecialFolderName() const {
  std::lock_guard lock(m_Lock);
  int count = 0;
  for (auto& s : m_Items)
    if (s->m_Kind == kKindSpecialFolder) ++count;
  std::string suffix;
  if (count < 26) suffix = std::string(1, static_cast<char>('A' + count));
  else suffix = "A" + std::to_string(count);
  return kSpecialFolderName + suffix;
}

// With a valid group, a folder there equal to or containing the path is reused; with none, an
// identical folder in any group (the last found). Otherwise the path joins the first "Special
// Folder" source's group or a new source, and `group` is replaced.
int CKORDEXDoc::AddFolderSource(const std::string& path, int& group) {
  std::lock_guard lock(m_Lock);
  if (group >= 0 && group < static_cast<int>(m_Groups.size())) {
    auto& strings = m_Groups[group];
    for (std::size_t i = 1; i < strings.size(); ++i) {
      int c = ComparePaths(path, strings[i], m_PathStyle);
      if (c == kPathsSame || c == kPathAInsideB) return static_cast<int>(i);
    }
  } else {
    int foundGroup = -1, foundIndex = -1;
    for (std::size_t g = 0; g < m_Groups.size(); ++g)
      for (std::size_t i = 1; i < m_Groups[g].size(); ++i)
        if (ComparePaths(path, m_Groups[g][i], m_PathStyle) == kPathsSame) {
          foundGroup = static_cast<int>(g);
          foundIndex = static_cast<int>(i);
        }
    if (foundGroup >= 0) {
      group = foundGroup;
      return foundIndex;
    }
  }
  int target = -1;
  for (std::size_t i = 0; i < m_Items.size(); ++i) {
    if (m_Items[i]->Name().rfind(kSpecialFolderPrefix, 0) == 0) {
      target = GroupForSpecialItem(static_cast<int>(i));
      m_Items[i]->m_Group = target;
      break;
    }
  }
  if (target < 0) {
    SItem item;
    std::string name = NextSpecialFolderName();
    item.m_Kind = kKindSpecialFolder;
    // SetCriterion's result serves as the position in m_ItemStates of the new source's starting
    // criterion.
    int crit = SetCriterion(0, kPeriodRecent);
    item.m_Criterion = m_ItemStates[crit];
    item.m_Lines = {name, name};
    target = NewGroup(kKindSpecialFolder, name);
    item.m_Group = target;
    PutSource(item, kPutLookup);
  }
  group = target;
  return AddFolderToGroup(path, m_Groups[target], true);
}

// ---------------------------------------------------------------- child selection

int CKORDEXDoc::SetSelection(const std::string& path, int tag) {
  // Entries below the path are dropped, as the new tag rules them: with "/a/b" tagged 1 and "/a/c"
  // tagged 2, SetSelection("/a", 0) leaves one new "/a" tagged 0. An entry for the path itself
  // takes the tag, or is erased when it is 0 or an entry above says the same.
  qplat::SFileData data;
  if (path.empty() || qplat::GetFileData(path, data) != 0) return -1;
  std::lock_guard lock(m_Lock);
  CFileInfo* match = nullptr;
  bool dropMatch = false;
  bool saidAbove = false;
  for (std::size_t i = 0; i < m_Selection.size();) {
    CFileInfo& e = *m_Selection[i];
    int c = ComparePaths(path, e.m_Path, m_PathStyle);
    if (c == kPathsSame) {
      match = &e;
      if (tag == 0) dropMatch = true;
      else e.m_Tag = tag;
    } else if (c == kPathAInsideB && e.m_Tag == tag) {
      saidAbove = true;  // the folder above says the same
    } else if (c == kPathBInsideA) {
      // The new tag replaces what was said below the path.
      m_Selection.erase(m_Selection.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  // Erasures moved positions, so the match is found again by pointer.
  if (match) {
    int index = 0;
    for (std::size_t i = 0; i < m_Selection.size(); ++i)
      if (m_Selection[i].get() == match) index = static_cast<int>(i);
    if (dropMatch || saidAbove) m_Selection.erase(m_Selection.begin() + index);
    return index;
  }
  auto e = std::make_unique<CFileInfo>();
  e->SetFindData(data);
  e->m_Path = path;
  e->m_Tag = tag;
  m_Selection.push_back(std::move(e));
  return static_cast<int>(m_Selection.size()) - 1;
}

// Sets `tag` to the folder's own tag: its exact entry, else the deepest entry above it, else the
// value passed. Entries below become rules (position in m_Selection, tag); passing 32 keeps only
// those tagged 0. Non-empty rules get a head {-1, tag} first.
std::vector<SSelectionRule> CKORDEXDoc::SelectionRulesFor(const std::string& folder, int& tag) {
  std::lock_guard lock(m_Lock);
  std::vector<SSelectionRule> rules;
  bool exact = false;
  std::size_t longest = 0;
  int effective = tag;
  for (std::size_t i = 0; i < m_Selection.size(); ++i) {
    const CFileInfo& e = *m_Selection[i];
    int c = ComparePaths(folder, e.m_Path, m_PathStyle);
    if (c == kPathsSame) {
      effective = e.m_Tag;
      exact = true;
    } else if (c == kPathAInsideB) {
      if (!exact && e.m_Path.size() > longest) {
        longest = e.m_Path.size();
        effective = e.m_Tag;
      }
    } else if (c == kPathBInsideA) {
      if (tag == 32 && e.m_Tag != 0) continue;
      rules.push_back({static_cast<std::int32_t>(i), e.m_Tag});
    }
  }
  tag = effective;
  if (!rules.empty()) rules.insert(rules.begin(), SSelectionRule{-1, effective});
  return rules;
}

// Skips the head and rules tagged -1, checking positions against the list as it is now; -1 when no
// rule's path equals the child.
int CKORDEXDoc::ChildTag(const std::vector<SSelectionRule>& rules, const std::string& childPath) const {
  std::lock_guard lock(m_Lock);
  for (std::size_t i = 1; i < rules.size(); ++i) {
    if (rules[i].m_Tag == -1) continue;
    int idx = rules[i].m_Index;
    if (idx < 0 || idx >= static_cast<int>(m_Selection.size())) continue;
    if (qplat::EqualNames(m_Selection[idx]->m_Path, childPath, m_PathStyle.ignoreCase)) return m_Selection[idx]->m_Tag;
  }
  return -1;
}

// Every result with the same path takes `listed` (unless -1); below the path, folders become 0 and
// files 1 when listed is 0, else 0. Returns the first result equal to or containing the path, or
// adds one tagged kTagFromTree and returns the new count, one past its position.
int CKORDEXDoc::SetPathListed(const std::string& path, int listed, int group, int folderIndex) {
  if (SetSelection(path, listed) < 0) return -1;
  CNotices notices;
  int result = -1;
  {
    std::lock_guard lock(m_Lock);
    int match = -1;
    auto change = [&](int index, int value) {
      CFileInfo& r = *m_Results[index];
      if (r.m_Listed == value) return;
      r.m_Listed = value;
      notices.Add(m_pResultView, value ? &ICollectNotices::ResultListed : &ICollectNotices::ResultUnlisted, index);
    };
    for (int i = 0; i < m_ResultCount; ++i) {
      CFileInfo& r = *m_Results[i];
      int c = ComparePaths(path, r.m_Path, m_PathStyle);
      if (c == kPathsSame) {
        if (match < 0) match = i;
        if (listed != -1) change(i, listed);
      } else if (c == kPathAInsideB) {
        if (match < 0) match = i;
      } else if (c == kPathBInsideA) {
        change(i, r.IsFolder() ? 0 : (listed == 0 ? 1 : 0));
      }
    }
    if (match >= 0) {
      result = match;
    } else {
      qplat::SFileData data;
      qplat::GetFileData(path, data);
      if (m_ResultCount >= static_cast<int>(m_Results.size())) m_Results.push_back(std::make_unique<CFileInfo>());
      CFileInfo& r = *m_Results[m_ResultCount];
      r = CFileInfo{};
      r.SetFindData(data);
      r.m_Path = path;
      r.m_Membership = 0;
      r.m_Tag = kTagFromTree;
      r.m_Listed = listed;
      r.m_Group = group;
      int fi = folderIndex;
      // Position 0 means choose the group's longest folder equal to or containing the path, else
      // 1: with "/a" and "/a/b", "/a/b/c" gets "/a/b".
      if (fi == 0) {
        fi = 1;
        std::size_t best = 0;
        if (group >= 0 && group < static_cast<int>(m_Groups.size())) {
          auto& strings = m_Groups[group];
          for (std::size_t i = 1; i < strings.size(); ++i) {
            int c = ComparePaths(path, strings[i], m_PathStyle);
            if ((c == kPathsSame || c == kPathAInsideB) && strings[i].size() > best) {
              best = strings[i].size();
              fi = static_cast<int>(i);
            }
          }
        }
      }
      r.m_FolderIndex = fi;
      notices.Add(m_pResultView, &ICollectNotices::ResultListed, m_ResultCount);
      ++m_ResultCount;
      result = m_ResultCount;
    }
  }
  notices.Deliver();
  return result;
}

// ---------------------------------------------------------------- paths the user brings in

int CKORDEXDoc::AddUserPath(const std::string& given, int& group, int& folder) {
  std::string path = given;
  std::string target = ResolveShortcut(path);
  if (!target.empty()) path = target;
  qplat::SFileData data;
  if (path.empty() || qplat::GetFileData(path, data) != 0) return -1;
  if (data.IsFolder()) {
    int g = -1;
    int fi = AddFolderSource(path, g);
    if (fi < 0) return -1;
    SetPathListed(path, 1, g, fi);
    group = g;
    folder = fi;
    return 0;
  }
  CFileInfo rec;
  rec.SetFindData(data);
  rec.m_Path = path;
  rec.m_Listed = 1;
  std::lock_guard lock(m_Lock);
  // The lock is held across AddResult, so no other thread sees the borrowed m_CollectPos before it
  // is put back.
  const std::int32_t keptPos = m_CollectPos;
  // Position 4 of the source list stands for the program that opens the file.
  if (group < 0) m_CollectPos = 4;
  int rc = AddResult(rec, group);
  m_CollectPos = keptPos;
  if (rc != 0) return -1;
  // Searches from the newest result; with group -1 the group AddResult chose is taken, and the
  // folder is looked up without adding.
  for (int i = m_ResultCount - 1; i >= 0; --i) {
    const CFileInfo& r = *m_Results[i];
    if (!qplat::EqualNames(r.m_Path, path, m_PathStyle.ignoreCase)) continue;
    int g = group >= 0 ? group : r.m_Group;
    if (g < 0 || g >= static_cast<int>(m_Groups.size())) return -1;
    group = g;
    folder = AddFolderToGroup(path, m_Groups[g], false);
    return 0;
  }
  return -1;
}

// Only counted results; spare slots past m_ResultCount may still hold old records.
std::vector<CFileInfo> CKORDEXDoc::ListedResults() const {
  std::lock_guard lock(m_Lock);
  std::vector<CFileInfo> out;
  for (int i = 0; i < m_ResultCount && i < static_cast<int>(m_Results.size()); ++i)
    if (m_Results[i]->m_Listed) out.push_back(*m_Results[i]);
  return out;
}

std::vector<CFileInfo> CKORDEXDoc::SelectionEntries() const {
  std::lock_guard lock(m_Lock);
  std::vector<CFileInfo> out;
  for (auto& e : m_Selection) out.push_back(*e);
  return out;
}
