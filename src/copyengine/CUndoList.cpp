#include "copyengine/CUndoList.h"

#include <set>

#include "copyengine/CopyConstants.h"
#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

using namespace qcopy;

namespace {

int DefaultDelete(const std::string& path) { return qplat::RemoveTree(path); }

bool IsDeleteLetter(char c) { return c == 'n' || c == 'd' || c == 'D'; }
// 'P' (a folder copied after its backup) is restored like a replaced file.
bool IsRestoreLetter(char c) { return c == 'b' || c == 'p' || c == 'P'; }

}  // namespace

CUndoList::CUndoList(CKORDEXDoc* doc) : m_Delete(DefaultDelete), m_Doc(doc) {}

void CUndoList::Fill() {
  m_Rows.clear();
  std::lock_guard lock(m_Doc->Lock());
  const std::size_t offset = qdoc::kChangePathOffset;
  // Paths of made or restored folders: a row inside one of them is undone with it.
  std::set<std::string> wholeFolders;
  for (const std::string& r : m_Doc->m_ChangeRecords) {
    if (r.size() <= offset || r.compare(0, 5, qdoc::kChangePrefix) != 0) continue;
    const char c = r[5];
    if (c == 'd' || c == 'p' || c == 'P' || (c == 'b' && qplat::IsFolder(r.substr(offset))))
      wholeFolders.insert(r.substr(offset));
  }
  auto insideWhole = [&](const std::string& path) {
    for (std::string p = qplat::ParentOf(path); !p.empty(); p = qplat::ParentOf(p)) {
      if (wholeFolders.count(p)) return true;
      if (qplat::IsRoot(p)) break;
    }
    return false;
  };
  const std::int64_t start = m_Doc->m_TransferHeader.m_Time;
  for (std::size_t i = 0; i < m_Doc->m_ChangeRecords.size(); ++i) {
    const std::string& r = m_Doc->m_ChangeRecords[i];
    if (r.size() <= offset || r.compare(0, 5, qdoc::kChangePrefix) != 0) continue;
    SUndoRow row;
    row.m_Change = int(i);
    row.m_Letter = r[5];
    row.m_Path = r.substr(offset);
    if (IsDeleteLetter(row.m_Letter)) {
      row.m_Flags = kUndoDelete;
      row.m_Text = "Delete " + row.m_Path;
    } else if (IsRestoreLetter(row.m_Letter)) {
      row.m_Flags = kUndoRestore;
      row.m_Text = "Restore " + row.m_Path;
      row.m_Backup = m_Doc->FindLatestBackup(row.m_Path);
      if (row.m_Backup.empty()) {
        row.m_StateText = kUndoTextNoBackup;
        row.m_Flags |= kUndoNoBackup;
      }
    } else if (row.m_Letter == 'o') {
      row.m_Flags = kUndoUnrecoverable;
      row.m_Text = "Unrecoverable " + row.m_Path;
      row.m_StateText = kUndoTextUnrecoverable;
    } else {
      continue;
    }
    if (insideWhole(row.m_Path)) continue;
    qplat::SFileData d;
    if (qplat::GetFileData(row.m_Path, d) != 0) {
      row.m_StateText = kUndoTextNoFile;
    } else if (!d.IsFolder() && qplat::UnixFromFileTime(d.lastWriteTime) > start) {
      // Folder times move whenever the copy adds to them; only files tell of a later change.
      row.m_Flags |= kUndoNewer;
      row.m_StateText = kUndoTextNewer;
    }
    m_Rows.push_back(std::move(row));
  }
}

void CUndoList::DropChangeRecordsWithin(const std::string& path) {
  std::lock_guard lock(m_Doc->Lock());
  auto& list = m_Doc->m_ChangeRecords;
  for (std::size_t i = 0; i < list.size();) {
    const std::string& r = list[i];
    if (r.size() >= qdoc::kChangePathOffset && r.compare(0, 5, qdoc::kChangePrefix) == 0 &&
        qplat::PathIsWithin(std::string_view(r).substr(qdoc::kChangePathOffset), path))
      list.erase(list.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
  m_Doc->ChangeRecordsEdited();
  m_Doc->SetModified();
}

int CUndoList::UndoRow(std::size_t index) {
  if (index >= m_Rows.size()) return kUndoStateFailed;
  SUndoRow& row = m_Rows[index];
  if (row.m_State == kUndoStateDeleted || row.m_State == kUndoStateRestored) return row.m_State;
  if (row.m_Flags & kUndoNewer) {
    if (m_Remembered == kAnswerNoToAll) return row.m_State;
    if (m_Remembered != kAnswerYesToAll) {
      const int answer = m_Ask ? m_Ask(row) : kAnswerCancel;
      if (answer == kAnswerYesToAll || answer == kAnswerNoToAll) m_Remembered = answer;
      if (answer != kAnswerYes && answer != kAnswerYesToAll) return row.m_State;
    }
  }
  if (!(row.m_Flags & (kUndoDelete | kUndoRestore))) return row.m_State;

  // Something already gone counts as deleted, as the shell's "not found" answer does.
  if (qplat::Exists(row.m_Path) && m_Delete(row.m_Path) != qplat::kErrNone && qplat::Exists(row.m_Path)) {
    row.m_StateText = kUndoTextDeleteFail;
    row.m_State = kUndoStateFailed;
    return row.m_State;
  }
  if (row.m_Flags & kUndoDelete) {
    row.m_State = kUndoStateDeleted;
    row.m_StateText = kUndoTextOk;
    DropChangeRecordsWithin(row.m_Path);
    return row.m_State;
  }
  if (row.m_Backup.empty()) {
    row.m_StateText = kUndoTextRestoreNoBackup;
    row.m_State = kUndoStateFailed;
    return row.m_State;
  }
  // The backup lies beside the path, on the same volume: a rename gives it back whole.
  int rc = qplat::RenameNoReplace(row.m_Backup, row.m_Path);
  if (rc != qplat::kErrNone) {
    row.m_StateText = qplat::ErrorText(rc);
    row.m_State = kUndoStateFailed;
    return row.m_State;
  }
  DropChangeRecordsWithin(row.m_Path);
  {
    std::lock_guard lock(m_Doc->Lock());
    const int pos = m_Doc->FindRecords(row.m_Backup, qdoc::kFindBackupPath).m_Position;
    if (pos >= 0) m_Doc->m_BackupItems.erase(m_Doc->m_BackupItems.begin() + pos);
  }
  row.m_State = kUndoStateRestored;
  row.m_StateText = kUndoTextOk;
  return row.m_State;
}

void CUndoList::UndoAll() {
  for (std::size_t i = 0; i < m_Rows.size(); ++i) UndoRow(i);
}

bool CUndoList::Finished() const {
  std::lock_guard lock(m_Doc->Lock());
  return m_Doc->m_ChangeRecords.empty();
}

CCleanList::CCleanList(CKORDEXDoc* doc) : m_Delete(DefaultDelete), m_Doc(doc) {}

void CCleanList::Fill() {
  m_Rows.clear();
  std::lock_guard lock(m_Doc->Lock());
  for (const auto& b : m_Doc->m_BackupItems) m_Rows.push_back(SCleanRow{b->m_Path, {}});
}

bool CCleanList::CleanRow(std::size_t index) {
  if (index >= m_Rows.size()) return false;
  SCleanRow& row = m_Rows[index];
  if (row.m_StateText == kUndoTextOk) return false;
  bool gone = false;
  if (!qplat::Exists(row.m_Path)) {
    row.m_StateText = kCleanTextCannotDelete;
    gone = true;
  } else if (m_Delete(row.m_Path) == qplat::kErrNone || !qplat::Exists(row.m_Path)) {
    row.m_StateText = kUndoTextOk;
    gone = true;
  } else {
    row.m_StateText = kCleanTextFail;
  }
  if (!gone) return false;
  std::lock_guard lock(m_Doc->Lock());
  const int pos = m_Doc->FindRecords(row.m_Path, qdoc::kFindBackupPath).m_Position;
  if (pos >= 0) m_Doc->m_BackupItems.erase(m_Doc->m_BackupItems.begin() + pos);
  m_Doc->SetModified();
  return true;
}

void CCleanList::CleanAll() {
  for (std::size_t i = 0; i < m_Rows.size(); ++i) CleanRow(i);
}
