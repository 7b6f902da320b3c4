#pragma once
// The folder tree of an explorer pane: the user's places and the file system as nodes that
// are filled when first expanded. Selecting a node lists its folder in the wired file list.
#include <QTreeWidget>

class CCJShellList;
class IPaneHost;

class CCJShellTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CCJShellTree(QWidget* parent = nullptr);

  void SetList(CCJShellList* list) { m_List = list; }
  void SetHost(IPaneHost* host) { m_Host = host; }
  CCJShellList* List() const { return m_List; }

  void FillTree(bool skipExpanding);
  void RefreshTree();
  // Names beginning with "." were shown or hidden (Ctrl+H): the tree lists its folders again,
  // keeping the open nodes open.
  void ShowHiddenChanged();
  // Path of a node (the selected one when none is given); empty when it has none.
  QString GetSelectedPath(QTreeWidgetItem* node = nullptr) const;
  // Selects the folder's node (made on the way where the tree shows none, e.g. for hidden
  // folders); a missing folder is reported with "Folder not found". Returns true when the
  // node was selected.
  bool SelectPath(const QString& path);
  bool NavigateTo(const QString& path) { return SelectPath(path); }
  QTreeWidgetItem* FindNode(const QString& path) const;
  void SetListingOff(bool off) { m_ListingOff = off; }

  // Shell-change updates: a folder appeared, went away or got a new name.
  void AddFolderNode(const QString& path);
  void RemoveFolderNode(const QString& path);
  void RenameFolderNode(const QString& from, const QString& to);
  // A drive was mounted or unmounted: its node at the top level comes or goes.
  void AddVolumeNode(const QString& mountPoint);
  void RemoveVolumeNode(const QString& mountPoint);

  void RenameSelected();
  void CopyOrMoveSelected(bool move);
  // To the Trash; `permanently` (Shift+Delete) deletes for good, after asking.
  void DeleteSelected(bool permanently = false);

  static QString PathOf(const QTreeWidgetItem* node);

 signals:
  // The caption of the pane (the selected folder's path).
  void selectedPath(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  // Fills the tree anew, opens the nodes of these paths (parents first) and selects the folder
  // that was selected, without telling anyone.
  void Rebuild(const QStringList& open);
  QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& path, const QString& text);
  void FillLevel(QTreeWidgetItem* node);
  void OnCurrentChanged(QTreeWidgetItem* current);
  QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const QString& name);
  QTreeWidgetItem* RootFor(const QString& path) const;
  void SetDropTarget(QTreeWidgetItem* node);
  Qt::DropAction EffectFor(const QMimeData* md, QTreeWidgetItem* node, Qt::KeyboardModifiers mods) const;

  CCJShellList* m_List = nullptr;
  IPaneHost* m_Host = nullptr;
  bool m_Filling = false;
  bool m_ListingOff = false;
  QTreeWidgetItem* m_DropTarget = nullptr;
  QIcon m_FolderIcon;
};
