#pragma once
// Undoing the current transfer from its change records: files and folders the transfer
// made are deleted, files it replaced after a backup get their backup back, files it
// replaced without one are listed as unrecoverable. The undo view and "quillet --undo"
// both drive this, so the rows, their texts and every decision live here.
//
// What goes where: a copy the transfer made and nobody changed since is deleted for good
// (its source still holds the data). A file changed after the transfer is touched only when
// the user forces it (Yes / Yes to All, --force), and then goes to a usable Trash or stays.
// A folder the transfer made goes only when nothing but the transfer's own entries is in it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/SChangeStamp.h"
#include "platform/FileTypes.h"

class CKORDEXDoc;

struct SUndoRow {
  int m_Change = -1;  // position of the change record when the list was filled (-1: a lone backup)
  int m_Flags = 0;    // qcopy::kUndo* bits
  std::string m_Path;
  std::string m_Backup;
  int m_State = 0;  // qcopy::kUndoState*
  char m_Letter = 0;
  std::string m_Text;  // "Delete <path>", "Restore <path>", "Unrecoverable <path>"
  std::string m_StateText;
};

class CUndoList {
 public:
  // Answers of the question about a newer file (dialog 240's button numbers).
  enum : int { kAnswerYes = 1, kAnswerCancel = 2, kAnswerYesToAll = 1056, kAnswerNoToAll = 1058 };

  explicit CUndoList(CKORDEXDoc* doc);

  void Fill();
  std::vector<SUndoRow>& Rows() { return m_Rows; }
  // Undoes one row; returns its new state.
  int UndoRow(std::size_t index);
  void UndoAll();
  // True once the document holds no change record (the view then shows its finished look).
  bool Finished() const;

  // True unless the file is surely as the transfer left it: its size and last-write time are
  // those recorded when the transfer wrote it (`stamp`; records of before have none), and the time
  // lies before the step of `step` (the volume's time granularity) that holds the transfer's
  // start. A copy keeps its source's older time; a time in the start's step or later may be an
  // edit the volume cannot tell from the copy, so it counts as a change.
  static bool ChangedSince(const qplat::SFileData& d, qplat::FileTime start, std::int64_t step = 1,
                           const std::optional<SChangeStamp>& stamp = std::nullopt);

  // Asked for rows whose file is newer than the transfer's start; the default skips them.
  std::function<int(const SUndoRow&)> m_Ask;
  // Moves a changed file the user chose to undo to a Trash; the default takes only a usable
  // Trash (qplat::MoveToUsableTrash) and fails where there is none.
  std::function<int(const std::string&)> m_Trash;

 private:
  struct SKept {
    std::vector<std::string> m_Foreign;  // not made by the transfer
    std::vector<std::string> m_Changed;  // changed since, not forced
    std::vector<std::string> m_NoTrash;  // changed, forced, but no usable Trash
    std::vector<std::string> m_Failed;   // could not be removed
    bool Any() const { return !m_Foreign.empty() || !m_Changed.empty() || !m_NoTrash.empty() || !m_Failed.empty(); }
  };
  bool IsChanged(const std::string& path, const qplat::SFileData& d) const;
  // Removes one file the transfer made: for good when unchanged, to the Trash when changed
  // and forced; anything else stays and is noted in `kept`.
  void Dispose(const std::string& path, bool forced, SKept& kept);
  // Removes what the transfer made inside a folder and the folder when it is left empty;
  // `recorded` lists the transfer's own paths.
  void RemoveMadeTree(const std::string& folder, bool forced, const std::vector<std::string>& recorded, SKept& kept);
  std::vector<std::string> RecordedWithin(const std::string& folder) const;
  bool HasForeignEntries(const std::string& folder, const std::vector<std::string>& recorded,
                         std::vector<std::string>& foreign) const;
  bool AnyChangedWithin(const std::string& folder, const std::vector<std::string>& recorded) const;
  void DropChangeRecordsWithin(const std::string& path);
  void DropBackupRecord(const std::string& backup);
  static std::string KeptText(const SKept& kept);

  CKORDEXDoc* m_Doc;
  std::vector<SUndoRow> m_Rows;
  qplat::FileTime m_Start = 0;
  int m_Remembered = 0;  // an answer for all, or 0
};

struct SCleanRow {
  std::string m_Path;
  std::string m_StateText;
  // The path the backup was made of is gone: this backup is its only copy.
  bool m_OnlyCopy = false;
};

// The backups kept by the document, for deleting those no longer wanted.
class CCleanList {
 public:
  explicit CCleanList(CKORDEXDoc* doc);
  void Fill();
  std::vector<SCleanRow>& Rows() { return m_Rows; }
  // Deletes one row's backup; returns true when its record was dropped. A backup that is the
  // only copy of its file is deleted only when `evenOnlyCopy` is set.
  bool CleanRow(std::size_t index, bool evenOnlyCopy = false);
  // Cleans every row but the only copies (unless `evenOnlyCopy`).
  void CleanAll(bool evenOnlyCopy = false);

  std::function<int(const std::string&)> m_Delete;

 private:
  CKORDEXDoc* m_Doc;
  std::vector<SCleanRow> m_Rows;
};
