#pragma once
// The left bar of the collect view: one entry per group of collected files, a wide button with
// the group's icon and caption and, while the entry is open, the group's tree of folders with
// tick boxes. Files and folders dropped on an entry join its group.
#include <QIcon>
#include <QScrollArea>
#include <functional>
#include <vector>

class CKORDEXDoc;
class CCoLeftButton;
class CColeftTree;
class CCoListCtrl;
class QTreeWidgetItem;
class QVBoxLayout;
struct SItem;

class CCoLeft : public QScrollArea {
  Q_OBJECT
 public:
  // Menu of a button (menu 169).
  enum : int { kIdDelete = 170, kIdOption = 171, kIdEdit = 172, kIdAdd = 173, kIdSearch = 174 };

  explicit CCoLeft(CKORDEXDoc* doc, QWidget* parent = nullptr);
  ~CCoLeft() override;
  void SetList(CCoListCtrl* list) { m_List = list; }
  // Shows the time criterion dialog for a source; true when the user confirmed a new criterion.
  std::function<bool(SItem& item, QWidget* parent)> m_EditCriterion;

  // Notices: a group (or the source at a position of the source list) yielded files, a folder
  // went out of a group.
  void OnGroupYielded(int group, int folder);
  void OnSourceYielded(int position);
  void OnFolderRemoved(int group, int folder);
  void RemoveGroupEntry(int group);
  void RemoveAll();

  int EntryCount() const { return static_cast<int>(m_Entries.size()); }
  int FindEntry(int group) const;
  CCoLeftButton* Button(int entry) const;
  CColeftTree* Tree(int entry) const;
  bool IsOpen(int entry) const;
  QString Caption(int entry) const;
  // Opens an entry and gives its tree; closes all entries; a click on an entry's button.
  CColeftTree* OpenEntry(int entry);
  void CloseAll();
  void ClickEntry(int entry);
  void LayOut();
  // The actions of a button's menu, for the entry's group.
  void RunMenuCommand(int entry, int id);
  // Drops of files onto the bar (the entry under `pos`, or none below the stack).
  void DropPaths(const QStringList& paths, const QPoint& pos);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  struct SEntry {
    int m_Group = -1;
    QString m_Caption;
    QIcon m_Icon;
    bool m_Open = false;
    CCoLeftButton* m_Button = nullptr;
    CColeftTree* m_Tree = nullptr;
  };
  void Sync(int openGroup);
  void AddEntry(int group);
  void RemoveEntry(int entry);
  void OnNodeSelected(CColeftTree* tree, QTreeWidgetItem* node);
  void ShowMenu(int entry, const QPoint& globalPos);
  int EntryAt(const QPoint& viewportPos) const;
  void Highlight(int entry);

  CKORDEXDoc* m_Doc;
  CCoListCtrl* m_List = nullptr;
  QWidget* m_Stack;
  QVBoxLayout* m_Layout;
  std::vector<SEntry> m_Entries;
  int m_DragEntry = -1;
};
