#pragma once
// The tree of one group in the collect view's left bar: the group's folders as top nodes,
// their subfolders and files below, filled when a node is first opened. A tick box on every
// node says whether the path goes along with the collected files.
#include <QTreeWidget>

class CKORDEXDoc;

class CColeftTree : public QTreeWidget {
  Q_OBJECT
 public:
  CColeftTree(CKORDEXDoc* doc, int group, QWidget* parent = nullptr);

  int Group() const { return m_Group; }
  void SetGroup(int group) { m_Group = group; }

  // Adds a top node for the folder unless one shows it already; false when nothing was added.
  bool AddFolder(const QString& folder);
  // Removes the top nodes that show exactly this folder.
  void RemoveFolder(const QString& folder);
  QTreeWidgetItem* TopNode(const QString& folder) const;
  // The full path of a node (its top node's folder, then the names down to it).
  static QString PathOf(const QTreeWidgetItem* node);
  // Ticks or unticks a node as a click on its box does (the nodes below follow, the nodes above
  // are ticked while one of their children is) and lists or unlists the path.
  void Tick(QTreeWidgetItem* node, bool on);
  // The same marks without listing anything (the path was listed already).
  void ShowTicked(QTreeWidgetItem* node, bool on);
  // The height that shows every visible node without a scroll bar.
  int FullHeight() const;

 signals:
  void heightChanged();
  // The user selected a node (null when the selection went).
  void nodeSelected(QTreeWidgetItem* node);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& path, const QString& text, bool folder);
  void Fill(QTreeWidgetItem* node);
  void SetBelow(QTreeWidgetItem* node, Qt::CheckState state);
  void UpdateAbove(QTreeWidgetItem* node);
  void OnItemChanged(QTreeWidgetItem* item, int column);

  CKORDEXDoc* m_Doc;
  int m_Group;
  int m_Updating = 0;
};
