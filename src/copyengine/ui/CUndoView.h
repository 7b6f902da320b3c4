#pragma once
// The undo view: one row per change record of the last transfer. "Undo Select" and "Undo All"
// delete what the transfer made and give replaced files their backups back; a file changed
// after the transfer began is undone only when the user says so (dialog 240, whose answer for
// all is kept as long as the view). "Close" puts the file pane back.
#include <QPointer>
#include <deque>
#include <memory>

#include "copyengine/ui/CProListView.h"

class CUndoList;
class CMessageBoxPRO;

class CUndoView : public CProListView {
  Q_OBJECT
 public:
  enum : int { kColProcess = 0, kColState = 1 };
  explicit CUndoView(CKORDEXDoc* doc, QWidget* parent = nullptr);
  ~CUndoView() override;

  CUndoList& Undo() { return *m_Undo; }
  // The question now open, or null.
  CMessageBoxPRO* Question() const;
  // True while rows wait to be undone (behind an open question).
  bool IsBusy() const { return !m_Queue.empty(); }

  void ActOnSelected() override;
  void ActOnAll() override;
  void FillList() override;
  // Undoes one row unless it needs the question; then it stays queued until answered.
  int ActOnRow(int row) override;

  // How the views delete: to the Trash on the home volume, for good on any other volume,
  // whose Trash would be a hidden folder on the drive itself.
  static int DeleteForUndo(const std::string& path);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void RunQueue();
  void ShowRow(int row);

  std::unique_ptr<CUndoList> m_Undo;
  std::deque<int> m_Queue;
  QPointer<CMessageBoxPRO> m_Question;
};
