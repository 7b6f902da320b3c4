#pragma once
// Undoing the current transfer from its change records: files and folders the transfer
// made are deleted, files it replaced after a backup get their backup back, files it
// replaced without one are listed as unrecoverable. The undo view drives this.
#include <functional>
#include <string>
#include <vector>

class CKORDEXDoc;

struct SUndoRow {
  int m_Change = -1;       // position of the change record when the list was filled
  int m_Flags = 0;         // qcopy::kUndo* bits
  std::string m_Path;
  std::string m_Backup;
  int m_State = 0;         // qcopy::kUndoState*
  char m_Letter = 0;
  std::string m_Text;      // "Delete <path>", "Restore <path>", "Unrecoverable <path>"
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

  // Asked for rows whose file is newer than the transfer's start; the default skips them.
  std::function<int(const SUndoRow&)> m_Ask;
  // Deletes a file or folder; the default removes it, views move it to the Trash.
  std::function<int(const std::string&)> m_Delete;

 private:
  void DropChangeRecordsWithin(const std::string& path);

  CKORDEXDoc* m_Doc;
  std::vector<SUndoRow> m_Rows;
  int m_Remembered = 0;  // an answer for all, or 0
};

struct SCleanRow {
  std::string m_Path;
  std::string m_StateText;
};

// The backups kept by the document, for deleting those no longer wanted.
class CCleanList {
 public:
  explicit CCleanList(CKORDEXDoc* doc);
  void Fill();
  std::vector<SCleanRow>& Rows() { return m_Rows; }
  // Deletes one row's backup; returns true when its record was dropped.
  bool CleanRow(std::size_t index);
  void CleanAll();

  std::function<int(const std::string&)> m_Delete;

 private:
  CKORDEXDoc* m_Doc;
  std::vector<SCleanRow> m_Rows;
};
