/*
 * Holds the document state: change records, recent files and destinations, backup items, source
 * kinds with their criteria, and the transfer and store headers, all guarded by m_Lock.
 * RecordChange turns a path and a flag byte into a record string with a size and time stamp and
 * keeps the recent list in step; FindRecords searches these lists by mode, including backups named
 * as path, mark, date, optional day digit and counter. Locked methods call other locked ones, such
 * as RecordChange calling FindChangeRecord, so m_Lock must let the same thread take it again.
 * Current() returns the document last initialised or given default sources.
 */
#include "document/CKORDEXDoc.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/SpecialFolders.h"

using namespace qdoc;

namespace {

// The destructor clears this only while it still names that document, so a newer document's
// registration is kept.
std::atomic<CKORDEXDoc*> g_CurrentDoc{nullptr};

// The kind names shown for the predefined sources (kind 5 has none). Kind 2 reads the office
// suite's recent list (LibreOffice's on Linux).
constexpr const char* kKindNameTexts[4] = {"Recent Fields", "Office Documents", "Favorites", "Mail"};
// AddDefaultSources gives these kinds the ids 1 to 5 in this order; only the first four get a kind
// name.
constexpr std::int32_t kDefaultKinds[5] = {kKindRecentFiles, kKindOffice, kKindFavorites, kKindMail, kKindRegistry};

}  // namespace

CKORDEXDoc::CKORDEXDoc() { Init(qplat::DataFolder()); }

CKORDEXDoc::CKORDEXDoc(const std::string& dataFolder) { Init(dataFolder); }

CKORDEXDoc::~CKORDEXDoc() {
  CKORDEXDoc* self = this;
  g_CurrentDoc.compare_exchange_strong(self, nullptr);
}

CKORDEXDoc* CKORDEXDoc::Current() { return g_CurrentDoc.load(); }

// Without a data folder no store paths are set and no history is opened; the change records can
// still spill to the temporary folder when there is one.
void CKORDEXDoc::Init(const std::string& dataFolder) {
  for (int i = 0; i < kHotKeyCount; ++i) m_HotKeys[i] = kDefaultHotKeys[i];
  m_DataFolder = dataFolder;
  if (!dataFolder.empty()) {
    qplat::CreateFolderTree(dataFolder);
    m_StorePath = qplat::JoinPath(dataFolder, kStoreFileName);
    m_AliasFilePath = qplat::JoinPath(dataFolder, kAliasFileName);
    m_ArchivePath = qplat::JoinPath(dataFolder, kArchiveFileName);
    m_HistoryRecords.Open(dataFolder);
  }
  // A large transfer's records go to a file without a name, in the data folder or else in the
  // temporary folder.
  std::vector<std::string> spill;
  if (!dataFolder.empty()) spill.push_back(dataFolder);
  if (std::string temp = qplat::GetSpecialFolder(qplat::SpecialFolder::Temp); !temp.empty()) spill.push_back(temp);
  m_ChangeRecords.SetSpill(std::move(spill));
  m_ChangeRecords.SetErrorHandler([this](const std::string& text) { AddNotice(text); });
  g_CurrentDoc.store(this);
}

void CKORDEXDoc::ResetStore() {
  std::lock_guard lock(m_Lock);
  m_ChangeRecords.clear();
  m_RecentFiles.clear();
  m_BackupItems.clear();
  m_Items.clear();
  m_StoreHeader.Reset();
}

void CKORDEXDoc::AddDefaultSources() {
  std::lock_guard lock(m_Lock);
  g_CurrentDoc.store(this);
  for (int i = 0; i < 5; ++i) {
    m_KindList.push_back(kDefaultKinds[i]);
    SetCriterion(i + 1, kPeriodRecent);
    if (i < 4) m_KindNames.emplace_back(kKindNameTexts[i]);
  }
}

// With id 0 or below, a new id is chosen from the last state only: 6 when there is none or its id
// is under 5, else one above it, so ids 1 to 4 give 6 and a last id of 9 gives 10. An existing id
// is updated in place; dates not passed are kept, while flag and time basis are always reset.
// Returns the state's index.
int CKORDEXDoc::SetCriterion(int id, int period, std::optional<std::int64_t> first,
                             std::optional<std::int64_t> second) {
  std::lock_guard lock(m_Lock);
  if (id <= 0) {
    if (m_ItemStates.empty() || m_ItemStates.back().m_Id < 5) id = 6;
    else id = m_ItemStates.back().m_Id + 1;
  }
  int index = -1;
  for (std::size_t i = 0; i < m_ItemStates.size(); ++i) {
    if (m_ItemStates[i].m_Id == id) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) {
    m_ItemStates.push_back(SItemState{});
    index = static_cast<int>(m_ItemStates.size()) - 1;
  }
  SItemState& s = m_ItemStates[index];
  s.m_Id = id;
  s.m_Period = period;
  if (first) s.m_FirstDate = *first;
  if (second) s.m_SecondDate = *second;
  s.m_Flag = 1;
  s.m_TimeBasis = kBasisModified;
  return index;
}

std::string CKORDEXDoc::ChangeRecordFor(const std::string& path, int code) {
  // The lowest set bit picks the letter: code 6 uses kChangeLetters[1], and code 0, with no bit
  // set, uses kChangeLetters[8].
  char letter = kChangeLetters[8];
  for (int bit = 0; bit < 8; ++bit) {
    if (code & (1 << bit)) {
      letter = kChangeLetters[bit];
      break;
    }
  }
  std::string record = kChangePrefix;
  record += letter;
  record += ']';
  record += path;
  return record;
}

std::string CKORDEXDoc::LocalPath(const std::string& path) const {
  // Paths of another style (tests of the drive-letter style) are taken as they are.
  if (path.empty() || m_PathStyle.separator != qplat::kSeparator) return path;
  return qplat::AbsolutePath(path);
}

// A given stamp wins; otherwise the item's size and write time, and no stamp for a folder or a
// failed lookup.
std::optional<SChangeStamp> CKORDEXDoc::StampFor(const std::string& path, const SChangeStamp* stamp) {
  if (stamp) return *stamp;
  qplat::SFileData d;
  if (qplat::GetLinkData(path, d) == qplat::kErrNone && !d.IsFolder()) return SChangeStamp{d.size, d.lastWriteTime};
  return std::nullopt;
}

int CKORDEXDoc::RecordChange(const std::string& pathIn, int code, const SChangeStamp* stamp) {
  // Codes are a byte of flags; anything else (also a negative value) records nothing.
  if (code < 0 || code >= kMaxChangeCode) return -1;
  std::lock_guard lock(m_Lock);
  // Undo may run from any folder: a record names its file whatever the current folder.
  const std::string path = LocalPath(pathIn);
  const std::string record = ChangeRecordFor(path, code);
  const std::optional<SChangeStamp> taken = StampFor(path, stamp);
  // An existing record is rewritten in place and keeps its position; a new one is appended, and
  // its path goes to the front of the recent list unless already there.
  const int found = FindChangeRecord(path);
  if (found >= 0) {
    m_ChangeRecords.Set(std::size_t(found), record);
    m_ChangeRecords.SetStamps(path, m_PathStyle.ignoreCase, taken);
  } else {
    m_ChangeRecords.push_back(record, taken);
    if (FindRecent(path) < 0) {
      // Dropping the oldest first keeps the list at most kMaxRecentFiles long.
      if (m_RecentFiles.size() > kMaxRecentFiles - 1) m_RecentFiles.pop_back();
      m_RecentFiles.push_front(path);
    }
  }
  return static_cast<int>(m_ChangeRecords.size());
}

void CKORDEXDoc::StampChange(const std::string& pathIn, const SChangeStamp* stamp) {
  std::lock_guard lock(m_Lock);
  const std::string path = LocalPath(pathIn);
  m_ChangeRecords.SetStamps(path, m_PathStyle.ignoreCase, StampFor(path, stamp));
}

std::optional<SChangeStamp> CKORDEXDoc::ChangeStampOf(const std::string& path) const {
  std::lock_guard lock(m_Lock);
  return m_ChangeRecords.StampOf(path, m_PathStyle.ignoreCase);
}

namespace {

std::string DateDigits(std::int64_t seconds) {
  const qplat::SLocalTime t = qplat::ToLocalTime(seconds);
  char buf[16];
  // The modulos keep each field to its width, so the eight digits and the terminator fit the
  // buffer.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buf;
}

bool HasPrefix(std::string_view s, std::string_view prefix, bool ignoreCase) {
  return s.size() >= prefix.size() && qplat::EqualNames(s.substr(0, prefix.size()), prefix, ignoreCase);
}

constexpr std::size_t kBackupMarkLength = 3;  // ".tw"
constexpr std::size_t kBackupDateLength = 8;  // "%Y%m%d"

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A counter appended to a taken backup name: 1 to 201, written without leading zeros.
bool IsBackupCounter(std::string_view s) {
  // A leading zero is refused, so "01" is no counter; three digits at most keep stoi in range.
  if (s.empty() || s.size() > 3 || s[0] == '0' || !AllDigits(s)) return false;
  return std::stoi(std::string(s)) <= kMaxBackupCounter;
}

}  // namespace

// Takes the mark, eight date digits, then optionally a day digit and a counter: ".tw2024030512"
// passes with counter 12, while ".tw2024030507" fails, as "07" has a leading zero and '0' is no
// day digit.
bool CKORDEXDoc::IsBackupSuffix(std::string_view suffix, bool ignoreCase) {
  if (suffix.size() < kBackupMarkLength + kBackupDateLength) return false;
  if (!qplat::EqualNames(suffix.substr(0, kBackupMarkLength), kBackupMark, ignoreCase)) return false;
  if (!AllDigits(suffix.substr(kBackupMarkLength, kBackupDateLength))) return false;
  // then at most one day digit '1' to '9', then at most a counter
  const std::string_view rest = suffix.substr(kBackupMarkLength + kBackupDateLength);
  if (rest.empty() || IsBackupCounter(rest)) return true;
  return rest[0] >= '1' && rest[0] <= '9' && (rest.size() == 1 || IsBackupCounter(rest.substr(1)));
}

std::string CKORDEXDoc::OriginalOfBackup(std::string_view backup, bool ignoreCase) {
  // The last mark that starts a valid suffix; what goes before it is the backed-up path.
  for (std::size_t pos = backup.size(); pos-- > 0;) {
    if (backup[pos] != '.') continue;
    if (pos > 0 && IsBackupSuffix(backup.substr(pos), ignoreCase)) return std::string(backup.substr(0, pos));
  }
  return {};
}

int CKORDEXDoc::FindChangeRecord(const std::string& path) {
  std::lock_guard lock(m_Lock);
  return m_ChangeRecords.Find(path, m_PathStyle.ignoreCase);
}

int CKORDEXDoc::FindRecent(const std::string& path) const {
  std::lock_guard lock(m_Lock);
  for (std::size_t i = 0; i < m_RecentFiles.size(); ++i)
    if (qplat::EqualNames(m_RecentFiles[i], path, m_PathStyle.ignoreCase)) return static_cast<int>(i);
  return -1;
}

SFindResult CKORDEXDoc::FindRecords(const std::string& pathIn, int mode) {
  std::lock_guard lock(m_Lock);
  SFindResult result;
  // Only the name search takes the path as given; the others make it absolute first, as
  // RecordChange did when storing.
  const std::string path = mode == kFindRecentName ? pathIn : LocalPath(pathIn);
  const bool ignoreCase = m_PathStyle.ignoreCase;
  switch (mode) {
    case kFindChange: result.m_Position = FindChangeRecord(path); break;
    case kFindRecent: result.m_Position = FindRecent(path); break;
    case kFindBackupPath:
      for (std::size_t i = 0; i < m_BackupItems.size(); ++i) {
        if (qplat::EqualNames(m_BackupItems[i]->m_Path, path, ignoreCase)) {
          result.m_Position = static_cast<int>(i);
          break;
        }
      }
      break;
    case kFindBackupsOf:
      for (const auto& b : m_BackupItems) {
        // Exactly the path and a backup suffix: "a.txt.old.tw20240305" is no backup of "a.txt".
        if (b->m_Path.size() <= path.size() || !HasPrefix(b->m_Path, path, ignoreCase)) continue;
        const std::string_view suffix = std::string_view(b->m_Path).substr(path.size());
        if (!IsBackupSuffix(suffix, ignoreCase)) continue;
        // The suffix date must also be the local date of the backup's own time, so a backup
        // carrying another date is passed over.
        if (suffix.substr(kBackupMarkLength, kBackupDateLength) != DateDigits(b->m_Time)) continue;
        auto it = result.m_Backups.begin();
        while (it != result.m_Backups.end() && (*it)->m_Time >= b->m_Time) ++it;
        result.m_Backups.insert(it, b.get());
      }
      break;
    case kFindRecentName: {
      // The same name in any folder; names coming from other computers match ignoring case.
      const std::size_t sep = path.rfind(m_PathStyle.separator);
      // n counts the separator too: for "/x/a.txt", n is 6 and the tail "/a.txt" matches
      // "/y/A.TXT".
      const std::size_t n = sep == std::string::npos ? path.size() : path.size() - sep;
      const std::string_view tail = std::string_view(path).substr(path.size() - n);
      for (const auto& r : m_RecentFiles) {
        if (r.size() >= n && qplat::EqualNoCase(std::string_view(r).substr(r.size() - n), tail))
          result.m_Names.push_back(r);
      }
      break;
    }
    default: break;
  }
  return result;
}

// A known folder keeps its place and its index is returned; a new one goes to the front at index
// 0, the oldest being dropped past kMaxRecentDestinations.
int CKORDEXDoc::AddRecentDestination(const std::string& folder) {
  std::lock_guard lock(m_Lock);
  for (std::size_t i = 0; i < m_RecentDestinations.size(); ++i)
    if (m_RecentDestinations[i] == folder) return static_cast<int>(i);
  m_RecentDestinations.push_front(folder);
  if (m_RecentDestinations.size() > kMaxRecentDestinations) m_RecentDestinations.pop_back();
  return 0;
}

qplat::FileTime CKORDEXDoc::TransferStart() const {
  std::lock_guard lock(m_Lock);
  const qplat::FileTime precise = m_StoreHeader.TransferStart();
  // Only when it belongs to this header's second (stores of before hold something else there).
  if (qplat::UnixFromFileTime(precise) == m_TransferHeader.m_Time) return precise;
  return qplat::FileTimeFromUnix(m_TransferHeader.m_Time);
}

int CKORDEXDoc::AdoptTransfer(const STransferHeader& header) {
  std::lock_guard lock(m_Lock);
  if (m_StoreHeader.m_Magic != kStoreMagic) m_StoreHeader.Reset();
  // A header without the transfer magic changes nothing and reports the current record count.
  if (header.m_Magic != kTransferMagic) return static_cast<int>(m_ChangeRecords.size());
  // A new id starts a new transfer and drops the old records; the same id keeps them, so the
  // transfer goes on from where it was.
  if (header.m_TransferId != m_TransferHeader.m_TransferId) {
    m_TransferHeader = header;
    m_ChangeRecords.clear();
  }
  m_TransferHeader = header;
  // The header keeps whole seconds; the store header keeps the start at full precision too,
  // so that undo can tell a change made in the start's own second.
  const qplat::FileTime now = qplat::NowFileTime();
  m_TransferHeader.m_Time = qplat::UnixFromFileTime(now);
  m_StoreHeader.SetTransferStart(now);
  m_TransferHeader.m_Count = static_cast<std::uint32_t>(m_ChangeRecords.size());
  return static_cast<int>(m_ChangeRecords.size());
}
