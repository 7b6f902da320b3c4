/*
 * Builds and carries out two lists over the document's records. CUndoList turns each change record
 * of the transfer into a row that deletes what was made or restores a backup over it. CCleanList
 * makes one row for each backup record so that backups can be deleted. Fill must run before
 * UndoRow or CleanRow, which act by index on the rows it built. Files changed since the transfer
 * started are only removed after an m_Ask answer. What was removed, kept or failed is gathered in
 * an SKept and turned into the row's text, and undone rows drop their records so that Finished can
 * tell when none are left.
 */
#include "copyengine/CUndoList.h"

#include <algorithm>
#include <set>

#include "copyengine/CopyConstants.h"
#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/Trash.h"

using namespace qcopy;

namespace {

// In Fill, letters 'n', 'd' and 'D' make delete rows, 'b', 'p' and 'P' make restore rows, and 'o'
// makes an unrecoverable row; any other letter gets no row.
bool IsDeleteLetter(char c) { return c == 'n' || c == 'd' || c == 'D'; }
// 'P' (a folder copied after its backup) is restored like a replaced file.
bool IsRestoreLetter(char c) { return c == 'b' || c == 'p' || c == 'P'; }

// A link to a folder counts as a file: it is disposed of as a link and never descended into.
bool IsRealFolder(const qplat::SFileData& d) { return d.IsFolder() && !(d.attributes & qplat::kAttrSymlink); }

// "a, b, c and 2 more"
std::string NameList(const std::vector<std::string>& paths) {
  std::string out;
  // For example, five paths give "a, b, c and 2 more"; three or fewer have no suffix.
  const std::size_t shown = std::min<std::size_t>(paths.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += ", ";
    out += qplat::FileNameOf(paths[i]);
  }
  if (paths.size() > shown) out += " and " + std::to_string(paths.size() - shown) + " more";
  return out;
}

}  // namespace

CUndoList::CUndoList(CKORDEXDoc* doc)
    : m_Trash([](const std::string& path) { return qplat::MoveToUsableTrash(path); }), m_Doc(doc) {}

bool CUndoList::ChangedSince(const qplat::SFileData& d, qplat::FileTime start, std::int64_t step,
                             const std::optional<SChangeStamp>& stamp) {
  // A step below 1 is treated as 1, which also avoids a modulo by zero.
  if (step < 1) step = 1;
  // The start is floored to its step, negative times included: start 1005 with step 10 gives 1000,
  // and start -5 gives -10. Any write time at or after that floor counts as a change, because
  // coarse volumes round times down.
  const qplat::FileTime startStep = start - ((start % step) + step) % step;
  if (d.lastWriteTime >= startStep) return true;
  // Otherwise the file counts as changed only when a stamp exists and its size or time differs.
  // With no stamp the file is unchanged.
  return stamp && (d.size != stamp->m_Size || d.lastWriteTime != stamp->m_Time);
}

bool CUndoList::IsChanged(const std::string& path, const qplat::SFileData& d) const {
  // A folder is never changed by itself; AnyChangedWithin looks at what it holds.
  if (d.IsFolder()) return false;
  // The step of the volume the file is on (a link there may lead anywhere).
  return ChangedSince(d, m_Start, qplat::TimeGranularity(qplat::ParentOf(path)), m_Doc->ChangeStampOf(path));
}

std::vector<std::string> CUndoList::RecordedWithin(const std::string& folder) const {
  std::vector<std::string> out;
  std::lock_guard lock(m_Doc->Lock());
  for (const std::string& r : m_Doc->m_ChangeRecords) {
    // Only records with the change prefix and a path after the offset are used.
    if (r.size() <= qdoc::kChangePathOffset || r.compare(0, 5, qdoc::kChangePrefix) != 0) continue;
    const std::string_view p = std::string_view(r).substr(qdoc::kChangePathOffset);
    // The folder itself is left out. The result is sorted for the binary searches below.
    if (qplat::PathIsWithin(p, folder) && !qplat::SamePath(p, folder)) out.emplace_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

bool Contains(const std::vector<std::string>& sorted, const std::string& path) {
  return std::binary_search(sorted.begin(), sorted.end(), path);
}

bool HoldsRecorded(const std::vector<std::string>& sorted, const std::string& folder) {
  // Because the list is sorted, the first path at or after "folder/" decides. For "/a/b", "/a/b/c"
  // counts, while "/a/bc" is found but is not within, so it does not count.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), folder + qplat::kSeparator);
  return it != sorted.end() && qplat::PathIsWithin(*it, folder);
}

}  // namespace

bool CUndoList::HasForeignEntries(const std::string& folder, const std::vector<std::string>& recorded,
                                  std::vector<std::string>& foreign) const {
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(folder, entries);
  for (const auto& e : entries) {
    const std::string child = qplat::JoinPath(folder, e.name);
    const bool own = Contains(recorded, child);
    // The walk descends into real folders that were made or that hold records. A folder holding
    // records that was not made itself counts as foreign, and so does every other unrecorded
    // entry.
    if (IsRealFolder(e) && (own || HoldsRecorded(recorded, child))) {
      if (!own) foreign.push_back(child);
      HasForeignEntries(child, recorded, foreign);
    } else if (!own) {
      foreign.push_back(child);
    }
  }
  // The result also counts entries that foreign already held before the call.
  return !foreign.empty();
}

bool CUndoList::AnyChangedWithin(const std::string& folder, const std::vector<std::string>& recorded) const {
  for (const std::string& p : recorded) {
    qplat::SFileData d;
    // Only recorded paths that can be read are checked; unreadable paths count as unchanged.
    if (qplat::PathIsWithin(p, folder) && qplat::GetLinkData(p, d) == 0 && IsChanged(p, d)) return true;
  }
  return false;
}

void CUndoList::Fill() {
  m_Rows.clear();
  std::lock_guard lock(m_Doc->Lock());
  m_Start = m_Doc->TransferStart();
  const std::size_t offset = qdoc::kChangePathOffset;
  // Paths of made or restored folders: a row inside one of them is undone with it.
  std::set<std::string> wholeFolders;
  for (const std::string& r : m_Doc->m_ChangeRecords) {
    if (r.size() <= offset || r.compare(0, 5, qdoc::kChangePrefix) != 0) continue;
    const char c = r[5];
    // Whole folders are 'd', 'p' and 'P' records, plus 'b' records whose path is a folder now.
    if (c == 'd' || c == 'p' || c == 'P' || (c == 'b' && qplat::IsFolder(r.substr(offset))))
      wholeFolders.insert(r.substr(offset));
  }
  auto insideWhole = [&](const std::string& path) {
    // The walk goes up through the ancestors until the path is empty or a root.
    for (std::string p = qplat::ParentOf(path); !p.empty(); p = qplat::ParentOf(p)) {
      if (wholeFolders.count(p)) return true;
      if (qplat::IsRoot(p)) break;
    }
    return false;
  };
  std::size_t i = 0;
  for (auto it = m_Doc->m_ChangeRecords.begin(); it != m_Doc->m_ChangeRecords.end(); ++it, ++i) {
    const std::string r = *it;
    if (r.size() <= offset || r.compare(0, 5, qdoc::kChangePrefix) != 0) continue;
    SUndoRow row;
    // m_Change counts every record, including those that get no row.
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
    // A row inside a whole folder is left out, because undoing that folder undoes it.
    if (insideWhole(row.m_Path)) continue;
    qplat::SFileData d;
    // A missing path still gets a row, marked as having no file.
    if (qplat::GetLinkData(row.m_Path, d) != 0) {
      row.m_StateText = kUndoTextNoFile;
    } else if (IsRealFolder(d) ? AnyChangedWithin(row.m_Path, RecordedWithin(row.m_Path)) : IsChanged(row.m_Path, d)) {
      // A folder's own time moves whenever the copy adds to it; its files tell of a later change.
      row.m_Flags |= kUndoNewer;
      row.m_StateText = kUndoTextNewer;
    }
    m_Rows.push_back(std::move(row));
  }

  // A backup of this transfer whose file is gone and that no record names: the replacement
  // failed after the old file was moved aside. Undo puts it back.
  for (const auto& b : m_Doc->m_BackupItems) {
    // Only backups of the current transfer are looked at.
    if (b->m_Transfer != m_Doc->m_TransferHeader.m_TransferId) continue;
    const std::string original = CKORDEXDoc::OriginalOfBackup(b->m_Path, m_Doc->m_PathStyle.ignoreCase);
    // A backup is listed only when its original is gone, the backup still exists, and no row
    // already names the original.
    if (original.empty() || qplat::Exists(original) || !qplat::Exists(b->m_Path)) continue;
    if (std::any_of(m_Rows.begin(), m_Rows.end(), [&](const SUndoRow& r) { return r.m_Path == original; })) continue;
    SUndoRow row;
    row.m_Flags = kUndoRestore;
    row.m_Letter = 'b';
    row.m_Path = original;
    row.m_Backup = b->m_Path;
    row.m_Text = "Restore " + original;
    row.m_StateText = kUndoTextOnlyBackup;
    m_Rows.push_back(std::move(row));
  }
}

void CUndoList::Dispose(const std::string& path, bool forced, SKept& kept) {
  qplat::SFileData d;
  if (qplat::GetLinkData(path, d) != 0) return;
  // An unchanged file is removed permanently. It counts as failed only if it still exists
  // afterwards.
  if (!IsChanged(path, d)) {
    // Its source still holds the data; a Trash on a removable drive would free nothing.
    if (qplat::RemoveFile(path) != qplat::kErrNone && qplat::Exists(path)) kept.m_Failed.push_back(path);
    return;
  }
  // A changed file is kept unless the removal was forced.
  if (!forced) {
    kept.m_Changed.push_back(path);
    return;
  }
  const int rc = m_Trash ? m_Trash(path) : qplat::kErrNotSupported;
  // A path that is gone counts as success even when rc reports an error. A trash that is not
  // supported files the path under m_NoTrash.
  if (rc == qplat::kErrNone || !qplat::Exists(path)) return;
  (rc == qplat::kErrNotSupported ? kept.m_NoTrash : kept.m_Failed).push_back(path);
}

void CUndoList::RemoveMadeTree(const std::string& folder, bool forced, const std::vector<std::string>& recorded,
                               SKept& kept) {
  std::vector<qplat::SFileData> entries;
  if (qplat::ListFolder(folder, entries) != qplat::kErrNone) {
    kept.m_Failed.push_back(folder);  // what it holds is unknown: nothing is taken for gone
    return;
  }
  for (const auto& e : entries) {
    const std::string child = qplat::JoinPath(folder, e.name);
    const bool own = Contains(recorded, child);
    // Made folders, and folders holding records, are emptied first. RemoveFolder then fails
    // quietly while anything is left inside.
    if (IsRealFolder(e) && (own || HoldsRecorded(recorded, child))) {
      RemoveMadeTree(child, forced, recorded, kept);
      // A folder that was not made itself stays, even once its recorded contents are gone.
      if (!own) kept.m_Foreign.push_back(child);
      else qplat::RemoveFolder(child);  // only once empty
    } else if (own) {
      Dispose(child, forced, kept);
    } else {
      kept.m_Foreign.push_back(child);
    }
  }
}

std::string CUndoList::KeptText(const SKept& kept) {
  std::string text;
  // For example, one foreign entry "a" and one failed entry "b" give "Kept a (not made by this
  // transfer); kept b (cannot be deleted)".
  auto add = [&](const std::vector<std::string>& list, const char* why) {
    if (list.empty()) return;
    if (!text.empty()) text += "; ";
    text += "kept " + NameList(list) + " (" + why + ")";
  };
  add(kept.m_Foreign, "not made by this transfer");
  add(kept.m_Changed, "changed since the transfer");
  add(kept.m_NoTrash, "changed since the transfer; no usable Trash on its volume");
  add(kept.m_Failed, "cannot be deleted");
  if (!text.empty()) text[0] = 'K';
  return text;
}

void CUndoList::DropChangeRecordsWithin(const std::string& path) {
  std::lock_guard lock(m_Doc->Lock());
  // Every change record whose path lies within path is erased.
  m_Doc->m_ChangeRecords.RemoveIf([&path](std::string_view r) {
    return r.size() >= qdoc::kChangePathOffset && r.compare(0, 5, qdoc::kChangePrefix) == 0 &&
           qplat::PathIsWithin(r.substr(qdoc::kChangePathOffset), path);
  });
  m_Doc->SetModified();
}

void CUndoList::DropBackupRecord(const std::string& backup) {
  std::lock_guard lock(m_Doc->Lock());
  // The backup record is found by its path and erased by position.
  const int pos = m_Doc->FindRecords(backup, qdoc::kFindBackupPath).m_Position;
  if (pos >= 0) m_Doc->m_BackupItems.erase(m_Doc->m_BackupItems.begin() + pos);
  m_Doc->SetModified();
}

int CUndoList::UndoRow(std::size_t index) {
  // An index past the end returns failed without changing any row.
  if (index >= m_Rows.size()) return kUndoStateFailed;
  SUndoRow& row = m_Rows[index];
  // A row already deleted or restored is not acted on again.
  if (row.m_State == kUndoStateDeleted || row.m_State == kUndoStateRestored) return row.m_State;
  qplat::SFileData d;
  const bool present = qplat::GetLinkData(row.m_Path, d) == 0;
  const bool folder = present && IsRealFolder(d);
  const std::vector<std::string> recorded = folder ? RecordedWithin(row.m_Path) : std::vector<std::string>();
  // Looked at again: the file may have changed since the list was filled.
  if (present && (folder ? AnyChangedWithin(row.m_Path, recorded) : IsChanged(row.m_Path, d))) {
    row.m_Flags |= kUndoNewer;
  }
  bool forced = false;
  if (row.m_Flags & kUndoNewer) {
    // A remembered answer covers every later row. Without m_Ask the answer is cancel, so the row
    // is skipped.
    if (m_Remembered == kAnswerNoToAll) return row.m_State;
    if (m_Remembered != kAnswerYesToAll) {
      const int answer = m_Ask ? m_Ask(row) : kAnswerCancel;
      if (answer == kAnswerYesToAll || answer == kAnswerNoToAll) m_Remembered = answer;
      if (answer != kAnswerYes && answer != kAnswerYesToAll) return row.m_State;
    }
    forced = true;
  }
  // Unrecoverable rows end here, after the prompt, with nothing done.
  if (!(row.m_Flags & (kUndoDelete | kUndoRestore))) return row.m_State;

  auto fail = [&](std::string text) {
    row.m_StateText = std::move(text);
    row.m_State = kUndoStateFailed;
    return row.m_State;
  };
  const bool restore = (row.m_Flags & kUndoRestore) != 0;
  SKept kept;
  if (folder) {
    // The old folder can come back only into an empty place: what others put into the new
    // one since stays, and so does the backup.
    std::vector<std::string> foreign;
    // A folder is restored only when it holds no foreign entries; otherwise nothing is removed and
    // the row fails.
    if (restore && HasForeignEntries(row.m_Path, recorded, foreign)) {
      kept.m_Foreign = foreign;
      return fail(KeptText(kept) + "; the backup stays at " + (row.m_Backup.empty() ? "?" : row.m_Backup));
    }
    RemoveMadeTree(row.m_Path, forced, recorded, kept);
    // The folder itself is removed only when nothing at all was kept.
    if (!kept.Any()) qplat::RemoveFolder(row.m_Path);
  } else if (present) {
    Dispose(row.m_Path, forced, kept);
  }

  if (qplat::Exists(row.m_Path)) {
    // Records of what is gone go; those of what was kept for a reason of its own stay.
    {
      std::lock_guard lock(m_Doc->Lock());
      // Only records whose paths no longer exist are erased.
      m_Doc->m_ChangeRecords.RemoveIf([&row](std::string_view r) {
        const bool within = r.size() >= qdoc::kChangePathOffset && r.compare(0, 5, qdoc::kChangePrefix) == 0 &&
                            qplat::PathIsWithin(r.substr(qdoc::kChangePathOffset), row.m_Path);
        return within && !qplat::Exists(std::string(r.substr(qdoc::kChangePathOffset)));
      });
      m_Doc->SetModified();
    }
    // A deleted folder that is kept only for foreign entries still counts as deleted.
    const bool onlyForeign =
        folder && !restore && kept.m_Changed.empty() && kept.m_NoTrash.empty() && kept.m_Failed.empty();
    if (onlyForeign) {
      // The transfer's part is undone; the folder stays for what others put into it.
      DropChangeRecordsWithin(row.m_Path);
      row.m_State = kUndoStateDeleted;
      row.m_StateText = KeptText(kept);
      return row.m_State;
    }
    // When failures are the only things kept, the generic delete failure text is used.
    if (!kept.m_Failed.empty() && kept.m_Changed.empty() && kept.m_NoTrash.empty() && kept.m_Foreign.empty())
      return fail(kUndoTextDeleteFail);
    return fail(KeptText(kept));
  }
  if (!restore) {
    row.m_State = kUndoStateDeleted;
    row.m_StateText = kUndoTextOk;
    DropChangeRecordsWithin(row.m_Path);
    return row.m_State;
  }
  // The path is already gone here, so a restore without a backup leaves nothing in its place.
  if (row.m_Backup.empty()) return fail(kUndoTextRestoreNoBackup);
  // The backup lies beside the path, on the same volume: a rename gives it back whole.
  const int rc = qplat::RenameNoReplace(row.m_Backup, row.m_Path);
  // If the rename fails, the records and the backup record stay.
  if (rc != qplat::kErrNone) return fail(qplat::ErrorText(rc));
  DropChangeRecordsWithin(row.m_Path);
  DropBackupRecord(row.m_Backup);
  row.m_State = kUndoStateRestored;
  row.m_StateText = kUndoTextOk;
  return row.m_State;
}

void CUndoList::UndoAll() {
  // Rows are undone in order. A failure stays on its row, and a remembered answer carries over to
  // later rows.
  for (std::size_t i = 0; i < m_Rows.size(); ++i) UndoRow(i);
}

bool CUndoList::Finished() const {
  std::lock_guard lock(m_Doc->Lock());
  // The undo is finished once every change record is gone.
  return m_Doc->m_ChangeRecords.empty();
}

CCleanList::CCleanList(CKORDEXDoc* doc)
    : m_Delete([](const std::string& p) { return qplat::RemoveTree(p); }), m_Doc(doc) {}

void CCleanList::Fill() {
  m_Rows.clear();
  std::lock_guard lock(m_Doc->Lock());
  for (const auto& b : m_Doc->m_BackupItems) {
    SCleanRow row{b->m_Path, {}, false};
    const std::string original = CKORDEXDoc::OriginalOfBackup(b->m_Path, m_Doc->m_PathStyle.ignoreCase);
    // A backup whose original is gone is the only copy left of that data.
    if (!original.empty() && !qplat::Exists(original) && qplat::Exists(b->m_Path)) {
      row.m_OnlyCopy = true;
      row.m_StateText = kCleanTextOnlyCopy;
    }
    m_Rows.push_back(std::move(row));
  }
}

bool CCleanList::CleanRow(std::size_t index, bool evenOnlyCopy) {
  if (index >= m_Rows.size()) return false;
  SCleanRow& row = m_Rows[index];
  // A row already cleaned is not cleaned again.
  if (row.m_StateText == kUndoTextOk) return false;
  // An only copy is kept unless the caller asks to delete it too.
  if (row.m_OnlyCopy && !evenOnlyCopy) {
    row.m_StateText = kCleanTextOnlyCopyKept;
    return false;
  }
  bool gone = false;
  // A backup that is already missing gets the cannot-delete text, yet its record is still dropped.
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
  // The backup record is erased under the lock, and the document is marked modified.
  const int pos = m_Doc->FindRecords(row.m_Path, qdoc::kFindBackupPath).m_Position;
  if (pos >= 0) m_Doc->m_BackupItems.erase(m_Doc->m_BackupItems.begin() + pos);
  m_Doc->SetModified();
  return true;
}

void CCleanList::CleanAll(bool evenOnlyCopy) {
  // Every row is cleaned in order with the same evenOnlyCopy choice.
  for (std::size_t i = 0; i < m_Rows.size(); ++i) CleanRow(i, evenOnlyCopy);
}
