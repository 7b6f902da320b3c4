#pragma once
// The list of the collect view: one row per listed result (results mode), or the contents of a
// folder chosen in the left bar (browse mode), where Delete leaves rows out of the transfer and
// Insert takes them back.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>

#include "panes/ui/CCoLeft.h"
#include "panes/ui/CColeftTree.h"

class CKORDEXDoc;

class CCoListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  // Row flags.
  enum : int { kFlagMarked = 1, kFlagTakenOut = 2, kFlagHasRules = 4 };
  // Row menu.
  enum : int { kIdOpen = 32791, kIdBrowse = 59399 };

  explicit CCoListCtrl(CKORDEXDoc* doc, QWidget* parent = nullptr);

  void SetLeftBar(CCoLeft* bar) { m_LeftBar = bar; }
  // What the list asks of the window: show a path in the explorer's right pane, open a file,
  // collect the clipboard's files, refresh the panes after files were copied out.
  std::function<void(const QString&)> m_ShowInPane;
  std::function<void(const QString&)> m_Open;
  std::function<void()> m_CollectClipboard;
  std::function<void()> m_FilesCopied;

  // ---- results mode ----
  // Builds every row again; results whose files have gone leave the collection.
  void Reload();
  // After the collection grew: adds the rows of new results and keeps the others, or
  // builds every row again when the results were renumbered meanwhile.
  void ReloadAdded();
  void OnListed(int index);
  void OnUnlisted(int index);
  void ClearMarks();
  void Mark(int index);
  int RowOfResult(int index) const;
  QTreeWidgetItem* ItemOfResult(int index) const { return Browsing() ? nullptr : m_RowOf.value(index); }
  // Empties the list (the results stay in the collection).
  void ClearRows();
  int ResultOfRow(int row) const;
  int Flags(int row) const;
  QString PathOfRow(int row) const;

  // ---- browse mode ----
  bool Browsing() const { return m_Mode > 0; }
  QString BrowsedFolder() const { return m_Folder; }
  void BrowseFolder(const QString& folder);
  void BackToResults();
  CColeftTree* CurrentTree() const { return m_Tree; }
  void SetCurrentTree(CColeftTree* tree) { m_Tree = tree; }

  // ---- commands ----
  void OpenRow(int row);
  void BrowseRow(int row);
  void ShowInLeftBar(int row);
  void RemoveSelected();  // Delete
  void TakeBack();        // Insert (browse mode)
  void PutOnClipboard(bool cut);
  void Paste();
  void DropPaths(const QStringList& paths);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // What a row shows of its file.
  struct SRowFacts {
    QString m_Path;
    bool m_Folder = false;
    std::uint64_t m_Size = 0;
    QDateTime m_Modified;
  };
  bool AddResultRow(int index);
  QTreeWidgetItem* AddRow(const SRowFacts& facts, int index);
  bool RowsMatchResults() const;
  void SetFlags(QTreeWidgetItem* item, int flags);
  QStringList SelectedPaths() const;
  void UnlistRow(QTreeWidgetItem* item);
  void DeleteRow(QTreeWidgetItem* item);

  CKORDEXDoc* m_Doc;
  QPointer<CCoLeft> m_LeftBar;
  QPointer<CColeftTree> m_Tree;
  int m_Mode = 0;  // 0 results, above 0 browse
  QString m_Folder;
  QHash<int, QTreeWidgetItem*> m_RowOf;        // results mode: the row of each result index
  QList<QTreeWidgetItem*>* m_Batch = nullptr;  // rows made meanwhile go here, not into the list
  bool m_MoreRowsQueued = false;               // ReloadAdded has more rows to add on the next turn
};
