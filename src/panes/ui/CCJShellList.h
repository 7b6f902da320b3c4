#pragma once
// The file list of an explorer pane: the rows of one folder, and the keys, clicks, menus,
// clipboard and drag and drop with which the user works on its files.
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "document/IFileListRows.h"
#include "panes/ui/CFileListModel.h"

class CCJShellTree;
class CDirMonitor;
class IPaneHost;

class CCJShellList : public QTreeView, public IFileListRows {
  Q_OBJECT
 public:
  explicit CCJShellList(QWidget* parent = nullptr);
  ~CCJShellList() override;

  void SetHost(IPaneHost* host) { m_Host = host; }
  void SetTree(CCJShellTree* tree) { m_Tree = tree; }
  CFileListModel* Model() const { return m_Model; }

  bool ListFolder(const QString& folder);
  QString Folder() const { return m_Model->Folder(); }

  // Rows in list order; the ".." row is never among them.
  QList<int> SelectedRows() const;
  QStringList SelectedNames() const;
  int FocusedRow() const;
  void SelectRow(int row, bool focus = true);

  void OpenFocused();
  void OpenRow(int row);
  void RenameRow(int row);
  void RenameFocused() { RenameRow(FocusedRow()); }
  void CopyOrMoveToOther(bool move);
  void NewFolder();
  // To the Trash; `permanently` (Shift+Delete) deletes for good, after asking.
  void DeleteSelected(bool permanently = false);
  void SendMail();
  // confirmIndex: the shortcut that confirms the prompt, when not the one of hotIndex.
  void Zip(int hotIndex, int confirmIndex = -1);
  void Unzip(int hotIndex);
  void Cut() { PutOnClipboard(true); }
  void Copy() { PutOnClipboard(false); }
  void Paste();
  void Refresh();
  void SelectAllItems();
  void ShowProperties();
  // Selects the first row whose name begins with the name (navigation to an item).
  bool ShowItem(const QString& name);
  // Ends a rename in progress and forgets the last clicked row.
  void CancelRename();
  void ForgetLastClick() { m_LastClickRow = -1; }
  void UpdateStatus();

  // The rows as the pane histories read them.
  int RowCount() const override { return m_Model->rowCount(); }
  bool IsRowSelected(int row) const override;
  bool IsRowFocused(int row) const override { return row == FocusedRow(); }
  std::string RowName(int row) const override { return m_Model->Row(row).name.toStdString(); }

  // Shell-change operations for rows of this folder.
  void ChangeRename(const QString& from, const QString& to);
  void ChangeAdd(const QString& path);
  void ChangeRemove(const QString& path);

 signals:
  void focusEntered();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void focusInEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void PutOnClipboard(bool cut);
  QString DropFolderAt(const QPoint& pos, int* row) const;
  Qt::DropAction EffectFor(const QMimeData* md, const QString& target, Qt::KeyboardModifiers mods) const;
  QString InfoText(int row, bool tooltip) const;
  void OnItemsAdded(const QStringList& names);
  bool RunTransferDialog(const QString& caption, const QString& label, const QStringList& targets, int preselect,
                         const QString& initial, int confirmIndex, QString& target);
  void ShowFolderMenu(const QPoint& globalPos);
  void FitNameColumn();

  CFileListModel* m_Model;
  CCJShellTree* m_Tree = nullptr;
  IPaneHost* m_Host = nullptr;
  int m_LastClickRow = -1;
  QTimer m_RenameTimer;
  int m_EditRow = -1;
  int m_DropRow = -1;
  bool m_Dragging = false;
  QString m_PendingShow;  // item to select once the listing has arrived
  class CMonitorSink;
  std::unique_ptr<CMonitorSink> m_MonitorSink;
  std::unique_ptr<CDirMonitor> m_Monitor;
  QTimer m_ChangeTimer;  // folds a burst of change notices into one refresh
  bool m_FittingName = false;
  bool m_NameSizedByUser = false;  // the user dragged the name column's edge: keep it
};
