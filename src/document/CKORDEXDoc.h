#pragma once
// The one document of the program: every list that outlives a window lives here, and
// its persistent part is kept in the store "data.sur" in the data folder.
//
// Threads: copy and zip workers change the change records, recent files and backups
// while the user-interface thread reads them; the collect worker fills the results.
// Every operation holds the document-wide Lock() for its length; callers that walk a
// list across several calls hold it themselves.
#include <array>
#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/CArchiveReader.h"
#include "document/CArchiveWriter.h"
#include "document/CChangeRecords.h"
#include "document/CFileExpandPath.h"
#include "document/CFileInfo.h"
#include "document/CHistoryRecords.h"
#include "document/CPathHistory.h"
#include "document/CVariables.h"
#include "document/DocConstants.h"
#include "document/ICollectNotices.h"
#include "document/SBackupItem.h"
#include "document/SChangeStamp.h"
#include "document/SItem.h"
#include "document/SItemState.h"
#include "document/SSelectionRule.h"
#include "document/SStoreHeader.h"
#include "document/STransferHeader.h"
#include "platform/FileTypes.h"
#include "platform/PathStyle.h"

class CCollectThread;

// What FindRecords gives: a position for modes 1 to 3, a list for modes 4 and 5.
struct SFindResult {
  int m_Position = -1;                  // modes 1-3; -1 none
  std::vector<SBackupItem*> m_Backups;  // mode 4, newest first (records stay the document's)
  std::vector<std::string> m_Names;     // mode 5
  bool Found() const { return m_Position >= 0 || !m_Backups.empty() || !m_Names.empty(); }
};

class CKORDEXDoc {
 public:
  // Uses the program's data folder (created when missing).
  CKORDEXDoc();
  // Uses the given data folder (tests, tools); an empty folder means no store is read or written.
  explicit CKORDEXDoc(const std::string& dataFolder);
  ~CKORDEXDoc();
  CKORDEXDoc(const CKORDEXDoc&) = delete;
  CKORDEXDoc& operator=(const CKORDEXDoc&) = delete;

  // The document of the process (the latest constructed), or null.
  static CKORDEXDoc* Current();

  std::recursive_mutex& Lock() const { return m_Lock; }

  // ---- start-up, saving, store ----
  bool OnNewDocument();
  bool SaveModified();
  void DeleteContents();
  void ResetStore();
  void AddDefaultSources();
  void Serialize(CArchiveWriter& ar);
  int Serialize(CArchiveReader& ar);  // a qdoc::kLoad* outcome
  std::string StoreBytes();
  int LoadStoreBytes(std::string_view data);
  int LoadStore(const std::string& path);   // DeleteContents, then load; qdoc::kLoad*
  int WriteStore(const std::string& path);  // atomic write; 0 or an error code
  // Error code of the last save (0 = saved); a save without a data folder fails with kErrPathNotFound.
  int LastSaveError() const { return m_LastSaveError; }
  int LastLoadStatus() const { return m_LastLoadStatus; }
  // What the user is to be told once, at start: files of the data folder that could not be
  // read whole and were kept aside. Taken by the terminal or the window; empty afterwards.
  std::vector<std::string> TakeNotices();
  void AddNotice(std::string text);
  // Where notices go at once when set (the terminal verbs print them); otherwise they wait.
  static std::function<void(const std::string&)>& NoticeHandler();
  // Where a store that could not be read whole was kept (empty when none was).
  const std::string& DamagedStoreCopy() const { return m_DamagedStoreCopy; }
  bool IsModified() const { return m_Modified; }
  void SetModified(bool modified = true) { m_Modified = modified; }

  // ---- criteria, change records, recent lists ----
  int SetCriterion(int id, int period, std::optional<std::int64_t> first = std::nullopt,
                   std::optional<std::int64_t> second = std::nullopt);
  // `stamp`: the file's size and time as its writer read them from the open file; without
  // it they are looked up (see StampChange).
  int RecordChange(const std::string& path, int code, const SChangeStamp* stamp = nullptr);
  static std::string ChangeRecordFor(const std::string& path, int code);
  SFindResult FindRecords(const std::string& path, int mode);
  int AddRecentDestination(const std::string& folder);
  int AdoptTransfer(const STransferHeader& header);
  // When the current transfer began, at full precision where the store kept it, else the
  // whole second of m_TransferHeader.m_Time.
  qplat::FileTime TransferStart() const;
  // RecordChange keeps the size and time of a recorded file (not of a folder) as they are
  // then; a transfer that writes a recorded file again takes them anew with StampChange.
  // Undo tells an untouched copy by them. None for records of before or of folders.
  void StampChange(const std::string& path, const SChangeStamp* stamp = nullptr);
  std::optional<SChangeStamp> ChangeStampOf(const std::string& path) const;

  // ---- backups and comparison (CKORDEXDocBackup.cpp) ----
  // backupPath receives the new backup's path (result 1).
  int BackupFile(const std::string& path, bool checkExisting, std::string* backupPath = nullptr);
  std::string FindLatestBackup(const std::string& path);
  int CompareFiles(const std::string& source, const std::string& target);
  // A backup of P is named P + suffix: ".tw", eight date digits, at most one digit '1' to '9',
  // at most a counter 1 to 201.
  static bool IsBackupSuffix(std::string_view suffix, bool ignoreCase = false);
  // The path a backup name was made from, or empty when the name is no backup name.
  static std::string OriginalOfBackup(std::string_view backup, bool ignoreCase = false);

  // ---- shortcut table ----
  // `modifiers` holds the modifier bits (kHotCtrl ...) of the keys that are down.
  int FindHotKey(std::uint32_t key, std::uint32_t modifiers) const;
  static bool HotKeyMatches(std::uint32_t code, std::uint32_t key, std::uint32_t modifiers);
  static std::string HotKeyName(std::uint32_t code);
  static std::string KeyName(std::uint32_t virtualKey);

  // ======== collected results and groups (CKORDEXDocResults.cpp) ========
  int AddResult(const CFileInfo& item, int group);
  int RemoveResults(int index);
  void ResetResults();
  int NewGroup(std::uint32_t kind, const std::string& key);
  int GroupForApp(const std::string& path, std::uint32_t kind);
  int GetOpenWithApp(const std::string& path, std::string& program);
  int AddFolderToGroup(const std::string& path, std::vector<std::string>& group, bool add);
  int GroupForSpecialItem(int sourceIndex);
  int SpecialItemForGroup(int group);
  int CriterionForGroup(int group, SItem& item);
  int StoreSourceCriterion(const SItem& item);
  int PutSource(const SItem& item, int flags);
  int CheckSource(int sourceIndex);
  int RemoveFolderFromGroup(int group, const std::string& folder, int mode);
  int AddFolderSource(const std::string& path, int& group);
  std::string NextSpecialFolderName() const;
  int SourceCaption(int entry, std::string& icon, std::string& name);
  std::string TakeProgramIcon(const std::string& programPath);
  int SetPathListed(const std::string& path, int listed, int group, int folderIndex);
  int SetSelection(const std::string& path, int tag);
  std::vector<SSelectionRule> SelectionRulesFor(const std::string& folder, int& tag);
  int ChildTag(const std::vector<SSelectionRule>& rules, const std::string& childPath) const;
  std::string ResolveShortcut(const std::string& path) const;
  // Adds a file or folder the user brought in (dropped, pasted, taken from the clipboard): a
  // shortcut counts as its target; a folder becomes a special-folder source and is listed; any
  // other file becomes a listed result of `group`, or with group -1 of the program that opens
  // it. 0 with the group and folder index it went to, -1 when the path cannot be found.
  // A collect run going on meanwhile keeps its progress position.
  int AddUserPath(const std::string& path, int& group, int& folder);
  // What goes along with a transfer: copies of the results in use whose listed flag is set,
  // and of the child-selection list (paths with their tags, 0 = left out).
  std::vector<CFileInfo> ListedResults() const;
  std::vector<CFileInfo> SelectionEntries() const;
  // 0 differ, 1 same, 2 a lies inside b, 3 b lies inside a (local paths: the native rule).
  static int ComparePaths(std::string_view a, std::string_view b);
  static int ComparePaths(std::string_view a, std::string_view b, const qplat::PathStyle& style);
  // ======== end of collected results ========

  // ---- members, in their long-standing order ----
  std::vector<std::unique_ptr<CFileInfo>> m_Selection;
  std::vector<std::unique_ptr<CFileInfo>> m_Results;
  std::vector<CFileExpandPath> m_Memberships;
  std::int32_t m_ResultCount = 0;
  std::uint64_t m_ResultBytes = 0;
  std::vector<std::vector<std::string>> m_Groups;
  std::vector<std::int32_t> m_GroupKinds;
  std::vector<SItemState> m_ItemStates;
  std::vector<std::int32_t> m_KindList;
  std::vector<std::string> m_KindNames;
  std::vector<std::unique_ptr<SItem>> m_Items;
  std::vector<std::string> m_IconNames;
  std::int32_t m_CollectPos = 0;
  std::vector<std::int32_t> m_ShownEntries;
  std::int32_t m_ShownCount = 0;
  // The collect view's windows while it exists (the notices they are told), else null.
  ICollectNotices* m_pLeftBar = nullptr;
  ICollectNotices* m_pResultView = nullptr;
  ICollectNotices* m_pTopBar = nullptr;
  std::int32_t m_CollectIndex = -1;
  CCollectThread* m_CollectWorker = nullptr;
  std::string m_AliasFilePath;
  std::string m_StorePath;
  std::string m_DataFolder;
  std::string m_ArchivePath;
  SStoreHeader m_StoreHeader;
  STransferHeader m_TransferHeader;
  // Each with the size and time of its file (SChangeStamp); held on disk past a bound.
  CChangeRecords m_ChangeRecords;
  std::deque<std::string> m_RecentFiles;
  std::deque<std::unique_ptr<SBackupItem>> m_BackupItems;
  CVariables m_Variables;
  std::deque<std::string> m_RecentDestinations;
  std::string m_LeftPath;
  std::string m_RightPath;
  std::string m_NotifyPath1;
  std::string m_NotifyPath2;
  CPathHistory m_LeftHistory;
  CPathHistory m_RightHistory;
  CHistoryRecords m_HistoryRecords;
  std::vector<std::string> m_MarkedDirs;
  std::int32_t m_DriveBarState = qdoc::kDriveBarHidden;
  std::int32_t m_PanelMode = qdoc::kPanelCommand;
  std::array<std::uint32_t, qdoc::kHotKeyCount> m_HotKeys{};
  std::int32_t m_Busy = 0;
  std::uint8_t m_Loaded = 0;
  // Spare counter that ResetResults clears.
  std::int32_t m_SpareCounter = 0;
  // Rule for the identity of local paths (change records, results, selection).
  qplat::PathStyle m_PathStyle = qplat::PathStyle::Native();
  // Called by OnNewDocument after the store was read, before m_Loaded is set
  // (the drive bar rebuilds its list of drives there).
  std::function<void()> m_OnStoreLoaded;

 private:
  void Init(const std::string& dataFolder);
  int FindChangeRecord(const std::string& path);
  // The stamp given, else the file's size and time now (none for a folder or a missing file).
  static std::optional<SChangeStamp> StampFor(const std::string& path, const SChangeStamp* stamp);
  // Position of a local path in m_RecentFiles, or -1.
  int FindRecent(const std::string& path) const;
  // The absolute, normalised form in which local paths are recorded.
  std::string LocalPath(const std::string& path) const;

  // The first result (below m_ResultCount) with this path, or -1; the lock is held. A collect
  // run adds every file it finds through it, so a linear lookup made a run over many files
  // quadratic. Path (folded when names ignore case) -> position; results added since are taken
  // in on the next lookup, and the index is rebuilt when results were taken out (positions
  // moved) or a hit turns out stale.
  int FindResultLocked(const std::string& path);
  void ForgetResultIndex() { m_ResultIndexCovers = -1; }
  std::unordered_map<std::string, int> m_ResultIndex;
  int m_ResultIndexCovers = -1;
  bool m_ResultIndexFolded = false;

  mutable std::recursive_mutex m_Lock;
  bool m_Modified = false;
  int m_LastLoadStatus = qdoc::kLoadNoFile;
  std::vector<std::string> m_Notices;
  std::string m_DamagedStoreCopy;
  bool m_HistoryNoticed = false;
  int m_LastSaveError = 0;
};
