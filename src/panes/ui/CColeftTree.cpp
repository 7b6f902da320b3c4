/*
 * Shows one group's folders as a tree whose children are listed only when a node is first opened,
 * with a tick box on each node that the user turns into listing calls on the document. Each node
 * keeps its path, folder flag, filled flag and last handled tick in item data roles. Changes the
 * code makes itself run with m_Updating raised, so OnItemChanged ignores them and only a user's
 * click reaches Tick. Tick marks the subtree and the ancestors through ShowTicked and then lists
 * the path. heightChanged is emitted whenever rows appear or vanish, so the owner can resize the
 * tree to FullHeight.
 */
#include "panes/ui/CColeftTree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

#include "document/CKORDEXDoc.h"

namespace {

// Data roles on column 0: the node's full path, whether it is a folder that can be filled, and
// whether it was filled already.
constexpr int kRolePath = Qt::UserRole;
constexpr int kRoleFolder = Qt::UserRole + 1;
constexpr int kRoleFilled = Qt::UserRole + 2;
// The tick as last handled: other changes of a node (its data, its child indicator) are no ticks.
constexpr int kRoleTicked = Qt::UserRole + 3;

// One icon provider, built on first use and shared by every tree.
const QFileIconProvider& Icons() {
  static QFileIconProvider provider;
  return provider;
}

}  // namespace

CColeftTree::CColeftTree(CKORDEXDoc* doc, int group, QWidget* parent)
    : QTreeWidget(parent), m_Doc(doc), m_Group(group) {
  setObjectName(QStringLiteral("CColeftTree"));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTextElideMode(Qt::ElideLeft);
  // Selected nodes keep the highlight colours when the tree has no focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  // A white ground as the left bar has, with text that can be read on it whatever the theme.
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);

  // The node is filled before heightChanged is emitted, so its new children already count in
  // FullHeight.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    Fill(node);
    emit heightChanged();
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this] { emit heightChanged(); });
  connect(this, &QTreeWidget::itemChanged, this, &CColeftTree::OnItemChanged);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { emit nodeSelected(current); });
}

QTreeWidgetItem* CColeftTree::MakeNode(QTreeWidgetItem* parent, const QString& path, const QString& text, bool folder) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  node->setText(0, text);
  node->setToolTip(0, path);
  node->setData(0, kRolePath, path);
  node->setData(0, kRoleFolder, folder);
  node->setIcon(0, Icons().icon(QFileInfo(path)));
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  // A child takes its parent's tick, so nodes filled under a ticked folder show ticked, and top
  // nodes start unticked; kRoleTicked records that state so OnItemChanged does not read it as a
  // click.
  const bool ticked = parent && parent->checkState(0) == Qt::Checked;
  node->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  node->setData(0, kRoleTicked, ticked);
  // Folders show an expander before they are filled; Fill hides it when the listing comes back
  // empty.
  if (folder) node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return node;
}

QTreeWidgetItem* CColeftTree::TopNode(const QString& folder) const {
  // Letter case is ignored, so "/Data" and "/data" count as one top node.
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->text(0).compare(folder, Qt::CaseInsensitive) == 0) return topLevelItem(i);
  return nullptr;
}

bool CColeftTree::AddFolder(const QString& folder) {
  // Nothing is added for empty text, for a folder that already has a top node, or for a path that
  // is not an existing directory.
  if (folder.isEmpty() || TopNode(folder)) return false;
  if (!QFileInfo(folder).isDir()) return false;
  ++m_Updating;
  MakeNode(nullptr, folder, folder, true);
  --m_Updating;
  emit heightChanged();
  return true;
}

void CColeftTree::RemoveFolder(const QString& folder) {
  for (int i = topLevelItemCount() - 1; i >= 0; --i)
    if (topLevelItem(i)->text(0) == folder) delete takeTopLevelItem(i);
  emit heightChanged();
}

QString CColeftTree::PathOf(const QTreeWidgetItem* node) {
  return node ? node->data(0, kRolePath).toString() : QString();
}

void CColeftTree::Fill(QTreeWidgetItem* node) {
  // Null nodes, file nodes and nodes filled before return at once, so expanding a node again does
  // not list its directory a second time.
  if (!node || node->data(0, kRoleFilled).toBool() || !node->data(0, kRoleFolder).toBool()) return;
  ++m_Updating;
  // The filled mark is set before listing, so an empty or failed listing is not retried on the
  // next expand.
  node->setData(0, kRoleFilled, true);
  --m_Updating;
  const QString path = PathOf(node);
  const QFileInfoList entries = QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                         QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
  ++m_Updating;
  // A symbolic link to a directory becomes a plain node without an expander, so it is never
  // filled.
  for (const QFileInfo& e : entries) MakeNode(node, e.absoluteFilePath(), e.fileName(), e.isDir() && !e.isSymLink());
  if (entries.isEmpty()) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  --m_Updating;
}

// Only children that already exist are reached; subfolders filled later get the tick from their
// parent in MakeNode.
void CColeftTree::SetBelow(QTreeWidgetItem* node, Qt::CheckState state) {
  for (int i = 0; i < node->childCount(); ++i) {
    node->child(i)->setCheckState(0, state);
    node->child(i)->setData(0, kRoleTicked, state == Qt::Checked);
    SetBelow(node->child(i), state);
  }
}

void CColeftTree::UpdateAbove(QTreeWidgetItem* node) {
  for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) {
    bool any = false;
    // A parent stays ticked while any child is ticked. Unticking the only ticked child of a ticked
    // folder therefore unticks that folder, and the same check then runs on each folder further
    // up.
    for (int i = 0; i < parent->childCount() && !any; ++i) any = parent->child(i)->checkState(0) == Qt::Checked;
    parent->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
    parent->setData(0, kRoleTicked, any);
  }
}

void CColeftTree::ShowTicked(QTreeWidgetItem* node, bool on) {
  if (!node) return;
  ++m_Updating;
  node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  node->setData(0, kRoleTicked, on);
  SetBelow(node, node->checkState(0));
  UpdateAbove(node);
  --m_Updating;
}

void CColeftTree::Tick(QTreeWidgetItem* node, bool on) {
  if (!node) return;
  ShowTicked(node, on);
  // Only the clicked node's path goes to the document; the nodes below and above just change their
  // marks.
  m_Doc->SetPathListed(PathOf(node).toStdString(), on ? 1 : 0, m_Group, 0);
}

void CColeftTree::OnItemChanged(QTreeWidgetItem* item, int column) {
  // Changes made by the code itself and changes in other columns are not clicks.
  if (m_Updating || column != 0) return;
  const bool on = item->checkState(0) == Qt::Checked;
  // itemChanged also fires when the node's data or child indicator changes, so the box is compared
  // with the last handled tick and only a real flip goes on.
  if (on == item->data(0, kRoleTicked).toBool()) return;
  Tick(item, on);
}

int CColeftTree::FullHeight() const {
  int rows = 0;
  // Counts the nodes whose ancestors are all expanded; the const_cast is there because the
  // iterator takes a non-const tree.
  for (QTreeWidgetItemIterator it(const_cast<CColeftTree*>(this)); *it; ++it) {
    bool shown = true;
    for (QTreeWidgetItem* p = (*it)->parent(); p && shown; p = p->parent()) shown = p->isExpanded();
    if (shown) ++rows;
  }
  // The row height comes from the first top node, or from the font plus 4 when the tree is empty.
  // With 5 shown rows of 20 px and a 1 px frame the result is 5*20 + 2 + 2 = 104.
  const int h = topLevelItemCount() ? rowHeight(indexFromItem(topLevelItem(0))) : fontMetrics().height() + 4;
  return rows * qMax(h, 1) + 2 * frameWidth() + 2;
}

void CColeftTree::keyPressEvent(QKeyEvent* e) {
  // Delete acts only on a top node, and it asks the document to drop that folder from the group.
  // On other nodes the key is swallowed and does nothing.
  if (e->key() == Qt::Key_Delete) {
    if (QTreeWidgetItem* node = currentItem(); node && !node->parent())
      m_Doc->RemoveFolderFromGroup(m_Group, node->text(0).toStdString(), 0);
    return;
  }
  QTreeWidget::keyPressEvent(e);
}
