/*
 * The folder tree of an explorer pane. Its top-level nodes are the home folder, the standard
 * places outside it, the file system root and the user volumes, and each node reads its subfolders
 * only when first expanded. Each node keeps its path in kPathRole and whether it has been read in
 * kFilledRole. Making a node current has the paired file list show that folder, with the host told
 * before and after; m_Filling and m_ListingOff hold this back while nodes are being built. Rename,
 * copy, move, delete and drops all run through the host's RunShellOp, and change notices update
 * nodes through the Add, Remove and Rename node methods.
 */
#include "panes/ui/CCJShellTree.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include "copyengine/ui/CDiaCopyFiles.h"
#include "panes/ClipboardPaths.h"
#include "panes/PaneConstants.h"
#include "panes/RenameCheck.h"
#include "panes/ui/CWorkRunner.h"
#include "panes/PaneTexts.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CFileListModel.h"
#include "panes/ui/CListItemEdit.h"
#include "panes/ui/IPaneHost.h"
#include "panes/ui/DropSupport.h"
#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "platform/PathStyle.h"
#include "widgets/KeyCodes.h"

namespace {

// kPathRole holds the node's full folder path. kFilledRole says whether its subfolders have been
// read, so FillLevel reads each node only once.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;
// A folder with more entries than this is assumed to hold subfolders rather than read whole.
constexpr int kSubfolderScanLimit = 400;

// QDir::cleanPath removes "..", doubled and trailing slashes, so "/home/u/../x/" becomes
// "/home/x". An empty result is mapped to "/".
QString CleanPath(const QString& path) {
  QString p = QDir::cleanPath(path);
  return p.isEmpty() ? QStringLiteral("/") : p;
}

// Names beginning with "." are listed only while the user shows them (Ctrl+H).
bool ShowingHidden() { return CFileListModel::s_ShowHidden.load(); }

// QDir::Hidden is added only while hidden names are shown, so entry lists leave out dot-folders
// otherwise.
QDir::Filters HiddenFilter() { return ShowingHidden() ? QDir::Hidden : QDir::Filters(); }

// Decides whether a child node gets an expand arrow. The scan stops at the first visible folder,
// or at the 401st entry of any kind. So a folder of 1000 plain files reports true without reading
// them all, and its arrow may lead to nothing.
bool HasSubfolder(const QString& path) {
  QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | HiddenFilter());
  int n = 0;
  while (it.hasNext()) {
    it.next();
    QFileInfo fi = it.fileInfo();
    if (fi.isDir() && (ShowingHidden() || !fi.fileName().startsWith('.'))) return true;
    if (++n > kSubfolderScanLimit) return true;
  }
  return false;
}

// Argument order matters: the path that may lie inside comes first, the containing path second.
bool Within(const QString& inner, const QString& outer) {
  return qplat::PathIsWithin(inner.toStdString(), outer.toStdString());
}

}  // namespace

// Edit triggers are off because renaming runs through RenameSelected with its own editor.
// Expanding a node reads its level, and a change of current node lists that folder.
CCJShellTree::CCJShellTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("CCJShellTree"));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setAutoScroll(true);
  setExpandsOnDoubleClick(true);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  m_FolderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) { FillLevel(it); });
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* cur, QTreeWidgetItem*) { OnCurrentChanged(cur); });
  FillTree(false);
}

// Gives an empty string for a null node, e.g. when GetSelectedPath finds no current item.
QString CCJShellTree::PathOf(const QTreeWidgetItem* node) {
  return node ? node->data(0, kPathRole).toString() : QString();
}

// Each new node starts unread and shows an expand arrow before its children are known. FillLevel
// and HasSubfolder later hide the arrow where there is nothing below.
QTreeWidgetItem* CCJShellTree::MakeNode(QTreeWidgetItem* parent, const QString& path, const QString& text) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  node->setText(0, text);
  node->setIcon(0, m_FolderIcon);
  node->setData(0, kPathRole, path);
  node->setData(0, kFilledRole, false);
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return node;
}

// m_Filling keeps the current-item changes caused by clear() and the new nodes from listing a
// folder. Places already reached through Home, or repeated, are skipped via `seen`. Rebuild passes
// true because it reopens nodes itself.
void CCJShellTree::FillTree(bool skipExpanding) {
  m_Filling = true;
  clear();
  const QString home = QDir::homePath();
  MakeNode(nullptr, home, tr("Home"));
  const QStandardPaths::StandardLocation places[] = {
      QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
      QStandardPaths::MusicLocation,   QStandardPaths::PicturesLocation,  QStandardPaths::MoviesLocation};
  QStringList seen{home};
  for (auto loc : places) {
    QString p = QStandardPaths::writableLocation(loc);
    // places inside the home folder are reached through it
    if (p.isEmpty() || seen.contains(p) || !QFileInfo(p).isDir() || Within(p, home)) continue;
    seen << p;
    MakeNode(nullptr, p, QFileInfo(p).fileName());
  }
  MakeNode(nullptr, QStringLiteral("/"), tr("File System"));
  // Removable and other mounted volumes, shown by their name as drives are.
  for (const qplat::SMount& m : qplat::ReadMounts())
    if (qplat::IsUserVolume(m)) AddVolumeNode(QString::fromStdString(m.mountPoint));
  // Expanding Home triggers FillLevel, so its first level is read at once.
  if (!skipExpanding && topLevelItemCount() > 0) topLevelItem(0)->setExpanded(true);
  m_Filling = false;
}

// The node is marked read before reading, so a second expansion never adds duplicate children.
// Names come sorted case-insensitively and locale-aware.
void CCJShellTree::FillLevel(QTreeWidgetItem* node) {
  if (!node || node->data(0, kFilledRole).toBool()) return;
  node->setData(0, kFilledRole, true);
  const QString path = PathOf(node);
  QDir dir(path);
  const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | HiddenFilter(),
                                          QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  const bool wasBlocked = signalsBlocked();
  setUpdatesEnabled(false);
  for (const QString& n : names) {
    QString child = qplat::JoinPath(path.toStdString(), n.toStdString()).c_str();
    QTreeWidgetItem* c = MakeNode(node, child, n);
    // Children with no visible subfolder drop their arrow. An empty folder drops its own arrow
    // below.
    if (!HasSubfolder(child)) c->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  }
  if (names.isEmpty()) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  setUpdatesEnabled(true);
  blockSignals(wasBlocked);
}

QString CCJShellTree::GetSelectedPath(QTreeWidgetItem* node) const {
  if (!node) node = currentItem();
  return PathOf(node);
}

// The longest containing root wins. For "/home/u/Docs" with roots "/home/u" and "/", it picks
// "/home/u" (length 7 against 1). With no containing root it returns null.
QTreeWidgetItem* CCJShellTree::RootFor(const QString& path) const {
  QTreeWidgetItem* best = nullptr;
  int bestLen = -1;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = topLevelItem(i);
    QString rp = PathOf(r);
    if (Within(path, rp) && rp.size() > bestLen) {
      best = r;
      bestLen = static_cast<int>(rp.size());
    }
  }
  return best;
}

// Children are matched by the last part of their stored path, not by their shown text.
QTreeWidgetItem* CCJShellTree::ChildNamed(QTreeWidgetItem* node, const QString& name) {
  QTreeWidgetItem* folded = nullptr;
  for (int i = 0; i < node->childCount(); ++i) {
    QTreeWidgetItem* c = node->child(i);
    QString cn = QFileInfo(PathOf(c)).fileName();
    if (cn == name) return c;
    if (!folded && cn.compare(name, Qt::CaseInsensitive) == 0) folded = c;
  }
  return folded && QFileInfo(PathOf(folded)).fileName() == name ? folded : nullptr;
}

// Only walks nodes that already exist and never reads a level. A path below an unread node
// therefore yields null.
QTreeWidgetItem* CCJShellTree::FindNode(const QString& rawPath) const {
  const QString path = CleanPath(rawPath);
  QTreeWidgetItem* node = RootFor(path);
  while (node && PathOf(node) != path) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount() && !next; ++i)
      if (Within(path, PathOf(node->child(i)))) next = node->child(i);
    node = next;
  }
  return node;
}

// The path is split relative to its root: root "/home/u" with "/home/u/a/b" gives parts a and b,
// while root "/" with "/etc/x" gives etc and x. Each level is read before its child is looked up.
bool CCJShellTree::SelectPath(const QString& rawPath) {
  const QString path = CleanPath(rawPath);
  if (!QFileInfo(path).isDir()) {
    QMessageBox::critical(this, tr("Folder not found"), rawPath);
    return false;
  }
  QTreeWidgetItem* node = RootFor(path);
  if (!node) return false;
  QString sofar = PathOf(node);
  const QString rel = sofar == QLatin1String("/") ? path.mid(1) : path.mid(sofar.size() + 1);
  const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    FillLevel(node);
    QString next = QString::fromStdString(qplat::JoinPath(sofar.toStdString(), part.toStdString()));
    QTreeWidgetItem* child = ChildNamed(node, part);
    if (!child) {
      // hidden folders are not listed in the tree; the node is made on the way
      child = MakeNode(node, next, part);
    }
    node = child;
    sofar = next;
  }
  // Ancestors are opened so the node is visible.
  for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
  // setCurrentItem on the node that is already current emits no change. So the list is reloaded by
  // a direct call when it shows some other folder.
  if (currentItem() == node) {
    if (m_List && m_List->Folder() != path) OnCurrentChanged(node);
  } else {
    setCurrentItem(node);
  }
  scrollToItem(node);
  return true;
}

// FolderListed is sent only when ListFolder succeeds. selectedPath is emitted even while filling
// or with listing off.
void CCJShellTree::OnCurrentChanged(QTreeWidgetItem* current) {
  if (!current) return;
  const QString path = PathOf(current);
  if (!m_ListingOff && !m_Filling && m_List) {
    const panes::EPane side = m_Host ? m_Host->WhichPane(this) : panes::EPane::None;
    if (m_Host) m_Host->FolderChanging(side, m_List);
    if (m_List->ListFolder(path) && m_Host) m_Host->FolderListed(side, path);
  }
  emit selectedPath(path);
}

void CCJShellTree::RefreshTree() { Rebuild({}); }

void CCJShellTree::ShowHiddenChanged() {
  // The tree is made again with the same nodes open and the same folder selected; a hidden
  // folder that is selected keeps its node, made on the way.
  QStringList open;  // parents come before their children
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if ((*it)->isExpanded()) open << PathOf(*it);
  Rebuild(open);
}

// Signals stay blocked so clearing and refilling emit no current-item changes. Open paths come
// parents first, since FindNode reaches only nodes already made.
void CCJShellTree::Rebuild(const QStringList& open) {
  const QString path = GetSelectedPath();
  const bool blocked = signalsBlocked();
  blockSignals(true);
  setUpdatesEnabled(false);
  FillTree(true);
  for (const QString& p : open) {
    if (QTreeWidgetItem* node = FindNode(p)) {
      FillLevel(node);
      node->setExpanded(true);
    }
  }
  if (!path.isEmpty() && QFileInfo(path).isDir()) {
    // SelectPath may call OnCurrentChanged directly; m_Filling keeps that from reloading the list.
    m_Filling = true;
    SelectPath(path);
    m_Filling = false;
  }
  setUpdatesEnabled(true);
  blockSignals(blocked);
}

// If the parent has not been read, only its arrow is shown; the new folder appears when it is
// expanded. Hidden names (unless shown) and existing children are skipped. The new node gets no
// arrow, since it was just created.
void CCJShellTree::AddFolderNode(const QString& rawPath) {
  const QString path = CleanPath(rawPath);
  QTreeWidgetItem* parent = FindNode(QFileInfo(path).path());
  if (!parent || !parent->data(0, kFilledRole).toBool()) {
    if (parent) parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return;
  }
  const QString name = QFileInfo(path).fileName();
  if ((name.startsWith('.') && !ShowingHidden()) || ChildNamed(parent, name)) return;
  QTreeWidgetItem* node = MakeNode(parent, path, name);
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  parent->sortChildren(0, Qt::AscendingOrder);
}

// A mount point already at the top level is not added twice. The label is "name (mount point)", so
// "/media/u/STICK" with no display name becomes "STICK (/media/u/STICK)".
void CCJShellTree::AddVolumeNode(const QString& mountPoint) {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (PathOf(topLevelItem(i)) == mountPoint) return;
  const QStorageInfo v(mountPoint);
  const QString name =
      v.displayName().isEmpty() || v.displayName() == mountPoint ? QFileInfo(mountPoint).fileName() : v.displayName();
  MakeNode(nullptr, mountPoint, name + QStringLiteral(" (") + mountPoint + QStringLiteral(")"));
}

// topLevelItem(0) is Home, as FillTree makes it first. The current item is moved there before the
// volume node is deleted.
void CCJShellTree::RemoveVolumeNode(const QString& mountPoint) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = topLevelItem(i);
    if (PathOf(node) != mountPoint) continue;
    // the pane showed the drive: it goes back to the first place, the home folder
    if (node == currentItem() || node->isSelected() || Within(PathOf(currentItem()), mountPoint))
      setCurrentItem(topLevelItem(0));
    delete node;
    return;
  }
}

// Top-level nodes are never removed here, only folders below them.
void CCJShellTree::RemoveFolderNode(const QString& path) {
  QTreeWidgetItem* node = FindNode(path);
  if (!node || !node->parent()) return;
  if (node == currentItem() || node->isSelected()) {
    // the shown folder went away: the pane falls back to its parent
    setCurrentItem(node->parent());
  }
  delete node;
}

// Top-level nodes keep their paths. Other nodes get the new name and path, and are left unread and
// collapsed.
void CCJShellTree::RenameFolderNode(const QString& from, const QString& to) {
  QTreeWidgetItem* node = FindNode(from);
  if (!node || !node->parent()) return;
  const QString p = CleanPath(to);
  node->setText(0, QFileInfo(p).fileName());
  node->setData(0, kPathRole, p);
  // children carry the old paths: they are read again on the next expansion
  qDeleteAll(node->takeChildren());
  node->setData(0, kFilledRole, false);
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  node->setExpanded(false);
}

// The editor rectangle fits the text plus 40 px, capped at the viewport and at least 40 px wide.
// With text 100 px, left 30 and viewport 300, w is 170 and the width is 140.
void CCJShellTree::RenameSelected() {
  QTreeWidgetItem* node = currentItem();
  if (!node || !node->parent()) return;
  scrollToItem(node);
  QRect r = visualItemRect(node);
  QFontMetrics fm(font());
  int w = std::min(fm.horizontalAdvance(node->text(0)) + r.left() + 20 + 20, viewport()->width());
  r.setWidth(std::max(40, w - r.left()));
  r.moveLeft(r.left() + indentation() / 2);
  const QString oldPath = PathOf(node);
  CListItemEdit::GetItemEditor().BeginTreeEdit(
      r, viewport(), node, node->text(0), [this, oldPath](const CListItemEdit::SEditEnd& e) {
        // The node is looked up again by its old path, since the tree may have been rebuilt during
        // editing.
        QTreeWidgetItem* n = FindNode(oldPath);
        if (!n || e.text.isEmpty() || e.text == n->text(0) || !m_Host) return;
        const std::string problem = panes::RenameProblem(
            QFileInfo(oldPath).path().toStdString(), QFileInfo(oldPath).fileName().toStdString(), e.text.toStdString());
        if (!problem.empty()) {
          CWorkRunner::ShowNotice(this, tr("Rename"), QString::fromStdString(problem));
          return;
        }
        const QString target = QFileInfo(oldPath).path() + QLatin1Char('/') + e.text;
        m_Host->RunShellOp(EShellOp::Rename, {oldPath}, target, panes::kFlagsRename, this,
                           [this, oldPath, target](int rc) {
                             if (rc != 0 || !QFileInfo(target).isDir()) return;
                             RenameFolderNode(oldPath, target);
                             if (QTreeWidgetItem* again = FindNode(target)) {
                               // Clearing the current item first makes setCurrentItem emit a
                               // change, so the list shows the renamed folder.
                               setCurrentItem(nullptr);
                               setCurrentItem(again);
                             }
                           });
      });
}

// Nothing happens when either folder is empty or both are the same. The target is prefilled with
// the other pane's folder joined with this node's name.
void CCJShellTree::CopyOrMoveSelected(bool move) {
  if (!m_Host) return;
  const QString source = GetSelectedPath();
  const QString other = m_Host->OtherFolder(this);
  if (source.isEmpty() || other.isEmpty() || qplat::SamePath(source.toStdString(), other.toStdString())) return;
  CDiaCopyFiles dlg(this);
  dlg.SetCaption(move ? tr("Move Files") : tr("Copy Files"));
  dlg.SetLabel(QString::fromStdString(panes::FolderTransferLabel(move ? "Move" : "Copy", source.toStdString())));
  dlg.SetTarget(QString::fromStdString(qplat::JoinPath(other.toStdString(), currentItem()->text(0).toStdString())));
  const quint32 code = m_Host->HotKeyCode(move ? panes::kHotMove : panes::kHotCopy);
  IPaneHost* host = m_Host;
  const int idx = move ? panes::kHotMove : panes::kHotCopy;
  // Pressing the same copy or move hot key inside the dialog confirms it.
  dlg.SetConfirmKey(host->HotKeyName(code), [host, idx](const QKeyEvent* k) {
    SKeyState s = KeyStateOf(k);
    return host->FindHotKey(s.vk, s.ctrl, s.alt, s.shift) == idx;
  });
  if (dlg.exec() != QDialog::Accepted) return;
  const QString target = QString::fromStdString(panes::CutWildcardTarget(dlg.Target().toStdString()));
  host->RunShellOp(move ? EShellOp::Move : EShellOp::Copy, {source}, target, panes::kFlagsCopyMove, this);
}

// Top-level nodes cannot be deleted; `permanently` picks the flags from panes::DeleteFlags.
void CCJShellTree::DeleteSelected(bool permanently) {
  QTreeWidgetItem* node = currentItem();
  if (!node || !node->parent() || !m_Host) return;
  m_Host->RunShellOp(EShellOp::Delete, {PathOf(node)}, QString(), panes::DeleteFlags(permanently), this);
}

void CCJShellTree::keyPressEvent(QKeyEvent* e) {
  // The permanent-delete key is checked before the host's hot-key table.
  if (IsPermanentDeleteKey(e)) {
    DeleteSelected(true);
    return;
  }
  if (m_Host) {
    SKeyState s = KeyStateOf(e);
    switch (m_Host->FindHotKey(s.vk, s.ctrl, s.alt, s.shift)) {
      case panes::kHotRename: RenameSelected(); return;
      case panes::kHotCopy: CopyOrMoveSelected(false); return;
      case panes::kHotMove: CopyOrMoveSelected(true); return;
      case panes::kHotNewFolder:
        if (m_List) m_List->NewFolder();
        return;
      case panes::kHotDelete: DeleteSelected(); return;
      default: break;
    }
  }
  // Enter toggles expansion instead of the default handling.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem()) {
    currentItem()->setExpanded(!currentItem()->isExpanded());
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

void CCJShellTree::focusInEvent(QFocusEvent* e) {
  QTreeWidget::focusInEvent(e);
  if (m_Host) m_Host->WhichPane(this);
}

void CCJShellTree::contextMenuEvent(QContextMenuEvent* e) {
  QTreeWidgetItem* node = itemAt(viewport()->mapFromGlobal(e->globalPos()));
  if (!node) return;
  // The right-clicked node becomes current, which lists it, before the menu opens.
  setCurrentItem(node);
  const QString path = PathOf(node);
  QMenu menu(this);
  menu.addAction(tr("&Open"), this, [node] { node->setExpanded(true); });
  menu.addSeparator();
  if (m_List) menu.addAction(tr("New &Folder"), this, [this] { m_List->NewFolder(); });
  QAction* ren = menu.addAction(tr("Rena&me"), this, [this] { RenameSelected(); });
  QAction* del = menu.addAction(tr("&Delete"), this, [this] { DeleteSelected(); });
  // Rename and delete are disabled for top-level nodes, matching RenameSelected and
  // DeleteSelected.
  ren->setEnabled(node->parent() != nullptr);
  del->setEnabled(node->parent() != nullptr);
  menu.addSeparator();
  menu.addAction(tr("Copy Full &Name"), this, [path] { QApplication::clipboard()->setText(path); });
  menu.exec(e->globalPos());
}

// Offers copy and move, with copy as the default. The path is given both as a URL list and in the
// x-special/gnome-copied-files format.
void CCJShellTree::startDrag(Qt::DropActions) {
  QTreeWidgetItem* node = currentItem();
  if (!node || !node->parent()) return;
  const QString path = PathOf(node);
  auto* md = new QMimeData;
  md->setUrls({QUrl::fromLocalFile(path)});
  md->setData(QStringLiteral("x-special/gnome-copied-files"),
              QByteArray::fromStdString(panes::MakeGnomeCopiedFiles({path.toStdString()}, false)));
  auto* drag = new QDrag(this);
  drag->setMimeData(md);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  // If the folder no longer exists once the drag returns, it was moved away and its node is
  // removed.
  if (!QFileInfo::exists(path)) {
    if (QTreeWidgetItem* n = FindNode(path)) delete n;
  }
}

// Only the first URL is checked. Dropping a folder onto itself or into its own subfolders is
// refused: dragging "/a" onto "/a/b" has Within("/a/b", "/a") true.
Qt::DropAction CCJShellTree::EffectFor(const QMimeData* md, QTreeWidgetItem* node, Qt::KeyboardModifiers mods) const {
  if (!md || !md->hasUrls() || !node) return Qt::IgnoreAction;
  const QString target = PathOf(node);
  if (target.isEmpty() || !QFileInfo(target).isDir()) return Qt::IgnoreAction;
  const QList<QUrl> urls = md->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return Qt::IgnoreAction;
  const QString first = urls.first().toLocalFile();
  // a folder cannot go into itself
  if (Within(target, first)) return Qt::IgnoreAction;
  return panes::DropActionFor(qplat::SameVolume(first.toStdString(), target.toStdString()), mods);
}

// Only one node is highlighted at a time; the previous one loses its background.
void CCJShellTree::SetDropTarget(QTreeWidgetItem* node) {
  if (m_DropTarget == node) return;
  if (m_DropTarget) m_DropTarget->setBackground(0, QBrush());
  m_DropTarget = node;
  if (node) node->setBackground(0, palette().highlight().color().lighter(160));
}

void CCJShellTree::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  else e->ignore();
}

void CCJShellTree::dragMoveEvent(QDragMoveEvent* e) {
  QTreeWidgetItem* node = itemAt(e->position().toPoint());
  Qt::DropAction a = EffectFor(e->mimeData(), node, e->modifiers());
  if (a == Qt::IgnoreAction) {
    SetDropTarget(nullptr);
    e->ignore();
    return;
  }
  SetDropTarget(node);
  e->setDropAction(a);
  e->accept();
}

void CCJShellTree::dragLeaveEvent(QDragLeaveEvent* e) {
  SetDropTarget(nullptr);
  QTreeWidget::dragLeaveEvent(e);
}

void CCJShellTree::dropEvent(QDropEvent* e) {
  // The drop goes to the node last accepted in dragMoveEvent, not to the item under the drop
  // point.
  QTreeWidgetItem* node = m_DropTarget;
  SetDropTarget(nullptr);
  Qt::DropAction a = EffectFor(e->mimeData(), node, e->modifiers());
  if (a == Qt::IgnoreAction || !m_Host) {
    e->ignore();
    return;
  }
  // The sources and target are copied into the lambda, so the deferred call does not depend on the
  // event.
  const QStringList sources = panes::LocalPaths(e->mimeData());
  e->setDropAction(a);
  e->accept();
  // run once the drop has returned, as the file list does
  const EShellOp op = a == Qt::MoveAction ? EShellOp::Move : EShellOp::Copy;
  QTimer::singleShot(0, this, [this, op, sources, target = PathOf(node)] {
    if (m_Host) m_Host->RunShellOp(op, sources, target, panes::kFlagsTreeDrop, this);
  });
}
