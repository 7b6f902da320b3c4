/*
 * Keeps the collect view's left bar in step with the document's groups: each group gets an entry
 * made of a button and a tree, kept in m_Entries and placed in a column above a trailing stretch.
 * Notices from collection read the document's groups while holding its lock, copy what they need,
 * and change the widgets after the lock is released. A click on a button opens its entry and
 * closes the first entry that was open; LayOut then gives each open tree its full height, so the
 * scroll area does the scrolling. Drops add paths to the document and then report them through
 * OnGroupYielded, and the button menu re-collects or deletes a group's folders through the
 * document.
 */
#include "panes/ui/CCoLeft.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "collect/CCollectThread.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/CCoLeftButton.h"
#include "panes/ui/CCoListCtrl.h"
#include "panes/ui/CColeftTree.h"
#include "panes/ui/DropSupport.h"
#include "platform/AppInfo.h"
#include "platform/PathStyle.h"

namespace {

// Height in pixels of the bands at the top and bottom of the viewport where a drag scrolls the
// bar.
constexpr int kScrollEdge = 10;

// Prefers the desktop theme's icon of that name and falls back to the style's standard pixmap when
// the theme has none, so an entry gets an icon even without a theme.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style) {
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
  return icon.isNull() ? style->standardIcon(fallback) : icon;
}

}  // namespace

// The stretch added here stays last in the layout, keeping buttons and trees packed at the top;
// AddEntry inserts in front of it. With a resizable widget and no horizontal scroll bar, the width
// follows the viewport and only the height scrolls.
CCoLeft::CCoLeft(CKORDEXDoc* doc, QWidget* parent) : QScrollArea(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("CCoLeft"));
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptDrops(true);
  m_Stack = new QWidget;
  m_Layout = new QVBoxLayout(m_Stack);
  m_Layout->setContentsMargins(0, 0, 0, 0);
  m_Layout->setSpacing(0);
  m_Layout->addStretch(1);
  setWidget(m_Stack);
}

CCoLeft::~CCoLeft() = default;

// Linear search, because removals shift the entries' indexes; -1 when the group has no entry.
int CCoLeft::FindEntry(int group) const {
  for (std::size_t i = 0; i < m_Entries.size(); ++i)
    if (m_Entries[i].m_Group == group) return static_cast<int>(i);
  return -1;
}

// These accessors accept any index, including -1 from FindEntry, and give null, false or an empty
// caption when it is out of range.
CCoLeftButton* CCoLeft::Button(int entry) const {
  return entry >= 0 && entry < EntryCount() ? m_Entries[entry].m_Button : nullptr;
}
CColeftTree* CCoLeft::Tree(int entry) const {
  return entry >= 0 && entry < EntryCount() ? m_Entries[entry].m_Tree : nullptr;
}
bool CCoLeft::IsOpen(int entry) const { return entry >= 0 && entry < EntryCount() && m_Entries[entry].m_Open; }
QString CCoLeft::Caption(int entry) const {
  return entry >= 0 && entry < EntryCount() ? m_Entries[entry].m_Caption : QString();
}

// A group of -1 stands for the newest group, the last one in the document. When the entry exists
// and the folder index is above 0 (index 0 is the group's key, not a folder), only that folder is
// added and the entry opened. Otherwise Sync adds every missing entry and opens this group's.
void CCoLeft::OnGroupYielded(int group, int folder) {
  if (!m_Doc) return;
  if (group < 0) {
    std::lock_guard lock(m_Doc->Lock());
    group = static_cast<int>(m_Doc->m_Groups.size()) - 1;
  }
  const int entry = FindEntry(group);
  if (entry >= 0 && folder > 0) {
    QString text;
    {
      std::lock_guard lock(m_Doc->Lock());
      // The bounds are checked while holding the lock; an index outside the group leaves text
      // empty, and that empty text is what AddFolder receives.
      if (group < static_cast<int>(m_Doc->m_Groups.size()) && folder < static_cast<int>(m_Doc->m_Groups[group].size()))
        text = QString::fromStdString(m_Doc->m_Groups[group][folder]);
    }
    m_Entries[entry].m_Tree->AddFolder(text);
    m_Entries[entry].m_Open = true;
    LayOut();
    return;
  }
  Sync(group);
}

void CCoLeft::OnSourceYielded(int position) {
  // The group of that source: the one of its kind name, or the groups of its kind.
  int group = -1;
  {
    std::lock_guard lock(m_Doc->Lock());
    // A position outside the kind list leaves group at -1, so Sync adds the missing entries
    // without opening any.
    if (position >= 0 && position < static_cast<int>(m_Doc->m_KindList.size())) {
      const int kind = m_Doc->m_KindList[position];
      // The first group with the source's kind wins; for example, with group kinds {1, 4, 4} and a
      // kind of 4, group is 1.
      for (std::size_t g = 0; g < m_Doc->m_GroupKinds.size() && group < 0; ++g)
        if (m_Doc->m_GroupKinds[g] == kind) group = static_cast<int>(g);
    }
  }
  Sync(group);
}

// Every group gets its entry, every tree every folder of its group; `openGroup`'s entry opens.
void CCoLeft::Sync(int openGroup) {
  // The groups are copied so that the lock is released before AddEntry, which takes it again, and
  // before the trees are filled.
  std::vector<std::vector<std::string>> groups;
  {
    std::lock_guard lock(m_Doc->Lock());
    groups = m_Doc->m_Groups;
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    int entry = FindEntry(static_cast<int>(g));
    if (entry < 0) {
      AddEntry(static_cast<int>(g));
      // AddEntry adds nothing when the group is no longer in the document, so the entry is looked
      // up again and the group skipped if it is still missing.
      entry = FindEntry(static_cast<int>(g));
      if (entry < 0) continue;
    }
    // Starts at 1 because element 0 of each group is its key, used as the caption. Every folder is
    // passed to the tree again on each Sync.
    for (std::size_t k = 1; k < groups[g].size(); ++k)
      m_Entries[entry].m_Tree->AddFolder(QString::fromStdString(groups[g][k]));
  }
  // A group whose folders are all gone has nothing to show.
  for (int i = EntryCount() - 1; i >= 0; --i)
    if (m_Entries[i].m_Tree->topLevelItemCount() == 0) RemoveEntry(i);
  // An openGroup that matches no entry, such as -1, opens nothing; entries that were already open
  // stay open.
  if (int entry = FindEntry(openGroup); entry >= 0) m_Entries[entry].m_Open = true;
  LayOut();
}

// The group's key (element 0) and kind are read under the lock; a group outside the document adds
// nothing. Kinds 1 to 4 get fixed theme icons, kind 5 is a program, and any other kind gets a
// folder icon.
void CCoLeft::AddEntry(int group) {
  SEntry e;
  e.m_Group = group;
  std::string key;
  int kind = 0;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (group < 0 || group >= static_cast<int>(m_Doc->m_Groups.size())) return;
    key = m_Doc->m_Groups[group].empty() ? std::string() : m_Doc->m_Groups[group][0];
    kind = m_Doc->m_GroupKinds[group];
  }
  e.m_Caption = QString::fromStdString(key);
  switch (kind) {
    case 1: e.m_Icon = ThemeIcon("document-open-recent", QStyle::SP_FileDialogDetailedView, style()); break;
    case 2: e.m_Icon = ThemeIcon("x-office-document", QStyle::SP_FileIcon, style()); break;
    case 3: e.m_Icon = ThemeIcon("mail-message", QStyle::SP_MessageBoxInformation, style()); break;
    case 4: e.m_Icon = ThemeIcon("user-bookmarks", QStyle::SP_DirLinkIcon, style()); break;
    case 5: {
      // A program's group: its desktop entry's name and icon.
      qplat::SAppInfo app;
      if (!key.empty() && qplat::AppForExecutable(key, app)) {
        if (!app.name.empty()) e.m_Caption = QString::fromStdString(app.name);
        // An icon value that begins with '/' is loaded as a file; any other value is looked up as
        // a theme icon name.
        if (!app.icon.empty())
          e.m_Icon = app.icon[0] == '/' ? QIcon(QString::fromStdString(app.icon))
                                        : QIcon::fromTheme(QString::fromStdString(app.icon));
      } else if (key.find('/') != std::string::npos) {
        e.m_Caption = QString::fromStdString(std::string(qplat::FileNameOf(key)));
      }
      // A failed lookup, or a theme name the theme does not have, leaves the icon null, so the
      // computer icon is used.
      if (e.m_Icon.isNull()) e.m_Icon = style()->standardIcon(QStyle::SP_ComputerIcon);
      break;
    }
    default: e.m_Icon = ThemeIcon("folder", QStyle::SP_DirIcon, style()); break;
  }
  e.m_Button = new CCoLeftButton(e.m_Caption, e.m_Icon, group, m_Stack);
  e.m_Button->setObjectName(QStringLiteral("CCoLeftButton"));
  e.m_Tree = new CColeftTree(m_Doc, group, m_Stack);
  e.m_Tree->hide();
  // count() - 1 is the stretch's index, so the button goes just before it and the tree right after
  // the button; new entries appear at the bottom, in the same order as m_Entries.
  const int at = m_Layout->count() - 1;  // before the stretch
  m_Layout->insertWidget(at, e.m_Button);
  m_Layout->insertWidget(at + 1, e.m_Tree);
  CCoLeftButton* button = e.m_Button;
  CColeftTree* tree = e.m_Tree;
  // The lambdas find the entry by its button on each signal instead of capturing an index, because
  // RemoveEntry shifts the indexes of later entries.
  connect(button, &QPushButton::clicked, this, [this, button] {
    for (int i = 0; i < EntryCount(); ++i)
      if (m_Entries[i].m_Button == button) ClickEntry(i);
  });
  connect(button, &CCoLeftButton::menuRequested, this, [this, button](const QPoint& where) {
    for (int i = 0; i < EntryCount(); ++i)
      if (m_Entries[i].m_Button == button) ShowMenu(i, where);
  });
  // Queued, so LayOut runs after the tree has finished its change rather than inside the tree's
  // signal.
  connect(
      tree, &CColeftTree::heightChanged, this, [this] { LayOut(); }, Qt::QueuedConnection);
  connect(tree, &CColeftTree::nodeSelected, this, [this, tree](QTreeWidgetItem* node) { OnNodeSelected(tree, node); });
  m_Entries.push_back(e);
}

// A folder of -1 means the whole group is gone. Otherwise the folder's text is read under the lock
// and removed from the tree, and an entry left with no top-level nodes is removed as well.
void CCoLeft::OnFolderRemoved(int group, int folder) {
  const int entry = FindEntry(group);
  if (entry < 0) return;
  if (folder < 0) {
    RemoveEntry(entry);
    LayOut();
    return;
  }
  QString text;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (group < static_cast<int>(m_Doc->m_Groups.size()) && folder < static_cast<int>(m_Doc->m_Groups[group].size()))
      text = QString::fromStdString(m_Doc->m_Groups[group][folder]);
  }
  m_Entries[entry].m_Tree->RemoveFolder(text);
  if (m_Entries[entry].m_Tree->topLevelItemCount() == 0) RemoveEntry(entry);
  LayOut();
}

void CCoLeft::RemoveGroupEntry(int group) {
  if (int entry = FindEntry(group); entry >= 0) {
    RemoveEntry(entry);
    LayOut();
  }
}

// The entry is copied before it is erased so that its widgets can still be reached. If the tree
// was the list's current tree, the list drops it. The widgets are hidden at once but deleted
// later, so any of their signals still being handled does not meet a deleted object. m_DragEntry
// is reset because later indexes shift.
void CCoLeft::RemoveEntry(int entry) {
  if (entry < 0 || entry >= EntryCount()) return;
  SEntry e = m_Entries[entry];
  m_Entries.erase(m_Entries.begin() + entry);
  if (m_List && m_List->CurrentTree() == e.m_Tree) m_List->SetCurrentTree(nullptr);
  e.m_Button->hide();
  e.m_Tree->hide();
  e.m_Button->deleteLater();
  e.m_Tree->deleteLater();
  m_DragEntry = -1;
}

// Removes from the end, so no remaining index shifts during the loop.
void CCoLeft::RemoveAll() {
  while (!m_Entries.empty()) RemoveEntry(EntryCount() - 1);
}

CColeftTree* CCoLeft::OpenEntry(int entry) {
  if (entry < 0 || entry >= EntryCount()) return nullptr;
  m_Entries[entry].m_Open = true;
  return m_Entries[entry].m_Tree;
}

void CCoLeft::CloseAll() {
  for (auto& e : m_Entries) e.m_Open = false;
}

// A click on an open entry closes it and clears the list's marks. A click on a closed entry clears
// its tree's selection, takes a browsing list back to the results, opens this entry and closes the
// first entry that was open. For example, with entries 0 and 2 open, a click on 1 leaves 1 and 2
// open.
void CCoLeft::ClickEntry(int entry) {
  if (entry < 0 || entry >= EntryCount()) return;
  SEntry& e = m_Entries[entry];
  if (e.m_Open) {
    if (m_List) m_List->ClearMarks();
    e.m_Open = false;
  } else {
    e.m_Tree->setCurrentItem(nullptr);
    e.m_Tree->clearSelection();
    if (m_List && m_List->Browsing()) m_List->BackToResults();
    int firstOpen = -1;
    for (int i = 0; i < EntryCount() && firstOpen < 0; ++i)
      if (m_Entries[i].m_Open) firstOpen = i;
    e.m_Open = true;
    if (firstOpen >= 0 && firstOpen != entry) m_Entries[firstOpen].m_Open = false;
  }
  LayOut();
}

// Each open tree gets a fixed height equal to its full height, so all its rows show without a
// scroll bar of their own; adjustSize then fits the stack to the new total height.
void CCoLeft::LayOut() {
  for (auto& e : m_Entries) {
    if (e.m_Open) {
      e.m_Tree->setFixedHeight(e.m_Tree->FullHeight());
      e.m_Tree->show();
    } else {
      e.m_Tree->hide();
    }
  }
  m_Stack->adjustSize();
}

// When the list is not browsing, a top-level node passes its text and mode 1 to the document's
// RemoveFolderFromGroup, a ticked node browses its folder (or the parent of a file), and any other
// node clears the marks. When the list is browsing, any node browses its folder.
void CCoLeft::OnNodeSelected(CColeftTree* tree, QTreeWidgetItem* node) {
  if (!m_List || !node) return;
  m_List->SetCurrentTree(tree);
  const QString path = CColeftTree::PathOf(node);
  const bool top = node->parent() == nullptr;
  if (!m_List->Browsing()) {
    if (top) {
      m_Doc->RemoveFolderFromGroup(tree->Group(), node->text(0).toStdString(), 1);
    } else if (node->checkState(0) == Qt::Checked) {
      m_List->BrowseFolder(QFileInfo(path).isDir() ? path : QFileInfo(path).path());
    } else {
      m_List->ClearMarks();
    }
    return;
  }
  m_List->BrowseFolder(QFileInfo(path).isDir() ? path : QFileInfo(path).path());
}

// Each action stores its id as data, so the chosen action maps straight back to a command; closing
// the menu without a choice runs nothing. The texts are marked with QT_TR_NOOP and translated by
// tr when the actions are added.
void CCoLeft::ShowMenu(int entry, const QPoint& globalPos) {
  QMenu menu(this);
  struct {
    int id;
    const char* text;
  } const items[] = {{kIdOption, QT_TR_NOOP("Search &Option ...")},
                     {kIdSearch, QT_TR_NOOP("&Search")},
                     {kIdDelete, QT_TR_NOOP("&Delete")},
                     {kIdAdd, QT_TR_NOOP("&Add")},
                     {kIdEdit, QT_TR_NOOP("&Edit")}};
  for (auto& item : items) menu.addAction(tr(item.text))->setData(item.id);
  QAction* chosen = menu.exec(globalPos);
  if (chosen) RunMenuCommand(entry, chosen->data().toInt());
}

// folders() copies the group's strings under the lock. search() passes each folder, from the last
// down to index 1 and so never the key, to RemoveFolderFromGroup with mode 2, then starts
// collecting the group again.
void CCoLeft::RunMenuCommand(int entry, int id) {
  if (entry < 0 || entry >= EntryCount()) return;
  const int group = m_Entries[entry].m_Group;
  auto folders = [&] {
    std::lock_guard lock(m_Doc->Lock());
    return group < static_cast<int>(m_Doc->m_Groups.size()) ? m_Doc->m_Groups[group] : std::vector<std::string>{};
  };
  auto search = [&] {
    const auto strings = folders();
    for (std::size_t k = strings.size(); k-- > 1;) m_Doc->RemoveFolderFromGroup(group, strings[k], 2);
    CCollectThread::StartCollect(m_Doc, group);
  };
  switch (id) {
    case kIdOption: {
      SItem item;
      {
        std::lock_guard lock(m_Doc->Lock());
        // The sources of programs and special folders are found by their group's key.
        item.m_Lines = {group < static_cast<int>(m_Doc->m_Groups.size()) ? m_Doc->m_Groups[group][0]
                                                                         : m_Entries[entry].m_Caption.toStdString()};
      }
      // A nonzero result from CriterionForGroup, a missing editor or a cancelled dialog ends the
      // command with nothing stored.
      if (m_Doc->CriterionForGroup(group, item) != 0) return;
      if (!m_EditCriterion || !m_EditCriterion(item, this)) return;
      m_Doc->StoreSourceCriterion(item);
      m_Doc->SetModified();
      // The group is collected again under its new criterion.
      search();
      break;
    }
    case kIdSearch: search(); break;
    // Passes each folder to RemoveFolderFromGroup with mode 0, from the last down to index 1,
    // keeping the key, and starts no collection.
    case kIdDelete: {
      const auto strings = folders();
      for (std::size_t k = strings.size(); k-- > 1;) m_Doc->RemoveFolderFromGroup(group, strings[k], 0);
      break;
    }
    default: break;  // "&Add" and "&Edit" have no action
  }
}

// The point is mapped into the stack's coordinates. An open, visible entry counts its tree's area
// together with its button, so hovering over its rows still targets that entry; the space below
// all entries gives -1.
int CCoLeft::EntryAt(const QPoint& viewportPos) const {
  const QPoint p = m_Stack->mapFrom(viewport(), viewportPos);
  for (int i = 0; i < EntryCount(); ++i) {
    const SEntry& e = m_Entries[i];
    QRect r = e.m_Button->geometry();
    if (e.m_Open && e.m_Tree->isVisible()) r = r.united(e.m_Tree->geometry());
    if (r.contains(p)) return i;
  }
  return -1;
}

// Moves the drag highlight from the previous entry to this one; -1 only clears it, because
// Button(-1) is null.
void CCoLeft::Highlight(int entry) {
  if (m_DragEntry == entry) return;
  if (CCoLeftButton* b = Button(m_DragEntry)) b->SetHighlighted(false);
  m_DragEntry = entry;
  if (CCoLeftButton* b = Button(entry)) b->SetHighlighted(true);
}

void CCoLeft::dragEnterEvent(QDragEnterEvent* e) {
  if (!e->mimeData()->hasUrls()) return;
  // Shift makes the drop a move, anything else a copy; a drag without URLs is left unaccepted.
  e->setDropAction(e->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
  e->accept();
}

void CCoLeft::dragMoveEvent(QDragMoveEvent* e) {
  if (!e->mimeData()->hasUrls()) return;
  const QPoint pos = e->position().toPoint();
  Highlight(EntryAt(pos));
  QScrollBar* v = verticalScrollBar();
  // Each move event within kScrollEdge pixels of the top or bottom scrolls the bar by one single
  // step.
  if (pos.y() < kScrollEdge) v->setValue(v->value() - v->singleStep());
  else if (pos.y() > viewport()->height() - kScrollEdge) v->setValue(v->value() + v->singleStep());
  e->setDropAction(e->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
  e->accept();
}

void CCoLeft::dragLeaveEvent(QDragLeaveEvent*) { Highlight(-1); }

void CCoLeft::dropEvent(QDropEvent* e) {
  Highlight(-1);
  // Only local file paths count; a drop without any is left unaccepted.
  const QStringList paths = panes::LocalPaths(e->mimeData());
  if (paths.isEmpty()) return;
  e->setDropAction(e->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
  e->accept();
  DropPaths(paths, e->position().toPoint());
}

// The target is the group of the entry under the point, or -1 below all entries. group and folder
// go to AddUserPath, which may set them, and paths it rejects are skipped. Each added folder is
// reported and ticked in its tree at once; at the end the last added group is reported again and
// the list reloaded.
void CCoLeft::DropPaths(const QStringList& paths, const QPoint& pos) {
  const int entry = EntryAt(pos);
  const int target = entry >= 0 ? m_Entries[entry].m_Group : -1;
  bool added = false;
  int lastGroup = -1, lastFolder = -1;
  for (const QString& path : paths) {
    // A file that cannot be found ends the drop.
    if (!QFileInfo::exists(path)) break;
    int group = target, folder = -1;
    if (m_Doc->AddUserPath(path.toStdString(), group, folder) != 0) continue;
    added = true;
    lastGroup = group;
    lastFolder = folder;
    if (QFileInfo(path).isDir()) {
      OnGroupYielded(group, folder);
      if (CColeftTree* tree = Tree(FindEntry(group))) tree->ShowTicked(tree->TopNode(path), true);
    }
  }
  if (!added) return;
  OnGroupYielded(lastGroup, lastFolder);
  if (m_List) m_List->Reload();
}
