#pragma once
// The clean view: one row per backup the copy engine keeps. "Clean Select" and "Clean All"
// delete backups no longer wanted and drop their records; "Close" puts the file pane back,
// and the document is saved.
#include <memory>

#include "copyengine/ui/CProListView.h"

class CCleanList;

class CCleanUndoView : public CProListView {
  Q_OBJECT
 public:
  enum : int { kCmdCleanAll = 115, kCmdCleanSelect = 116, kColProcess = 0, kColState = 1 };
  explicit CCleanUndoView(CKORDEXDoc* doc, QWidget* parent = nullptr);
  ~CCleanUndoView() override;

  CCleanList& Clean() { return *m_Clean; }
  void FillList() override;
  int ActOnRow(int row) override;
  void ActOnSelected() override;
  void ActOnAll() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::unique_ptr<CCleanList> m_Clean;
};
