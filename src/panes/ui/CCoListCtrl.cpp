/*
 * Shows the collection's results as a flat list, or, in browse mode, one folder's entries, each
 * row holding its result index, flags and path on column 0. AddResultRow reads a result under the
 * document's lock and AddRow builds the row. The row goes either into the list or into the batch
 * that m_Batch points at, which Reload, ReloadAdded, BrowseFolder and BackToResults add in one
 * step. m_RowOf maps result indices to rows in results mode and must be kept in step by every path
 * that adds or deletes rows. Commands change the document's listing and selection and then update
 * the rows and the left bar.
 */
#include "panes/ui/CCoListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include "document/CKORDEXDoc.h"
#include "panes/ClipboardPaths.h"
#include "panes/PaneTexts.h"
#include "panes/ui/CCoLeft.h"
#include "panes/ui/CColeftTree.h"
#include "panes/ui/DropSupport.h"
#include "panes/ui/PaneFormat.h"
#include "platform/FileSystem.h"

namespace {

// All three roles are stored on column 0, which is why drawRow and every lookup read column 0.
constexpr int kRoleIndex = Qt::UserRole;
constexpr int kRoleFlags = Qt::UserRole + 1;
constexpr int kRolePath = Qt::UserRole + 2;
constexpr int kMaxMemberships = 100;
// A tip longer than 512 characters is cut to 511; a tip of exactly 512 stays whole.
constexpr int kMaxTooltip = 511;

// Icon and type text by the name's suffix: looking them up for each of thousands of rows would
// hold up the window.
struct SKindOfFile {
  QIcon m_Icon;
  QString m_Type;
};
// Keyed by the lowercased suffix, so "a.PDF" and "b.pdf" share one entry. Names without a dot
// share the empty key, and all folders share "/". The cache lives for the whole run and is never
// emptied.
const SKindOfFile& KindOf(const QString& name, bool folder) {
  static QHash<QString, SKindOfFile> cache;
  static QFileIconProvider icons;
  static QMimeDatabase types;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString key = folder ? QStringLiteral("/") : dot < 0 ? QString() : name.mid(dot + 1).toLower();
  auto it = cache.find(key);
  if (it == cache.end()) {
    SKindOfFile k;
    if (folder) {
      k.m_Icon = icons.icon(QFileIconProvider::Folder);
      k.m_Type = QCoreApplication::translate("CCoListCtrl", "File folder");
    } else {
      // MatchExtension judges by the name alone, so the file is never opened.
      const QMimeType mime = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
      k.m_Icon = QIcon::fromTheme(mime.iconName(),
                                  QIcon::fromTheme(mime.genericIconName(), icons.icon(QFileIconProvider::File)));
      k.m_Type = mime.comment();
    }
    it = cache.insert(key, k);
  }
  return *it;
}

// Names that came from systems without '?' in names stand for one letter.
std::string ShownPath(std::string path) {
  if (auto q = path.find('?'); q != std::string::npos) path[q] = 'A';
  return path;
}

QString TimeLine(const char* label, const QDateTime& t) {
  return QCoreApplication::translate("CCoListCtrl", label) + t.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss"));
}

// A row whose tooltip (the path and the file's three times) is made when it is first shown:
// asking the file for its times while thousands of rows go in would hold up the window.
class CCoListItem : public QTreeWidgetItem {
 public:
  QVariant data(int column, int role) const override {
    if (column == 0 && role == Qt::ToolTipRole) {
      // The tip is built once and kept, so file times that change later are not shown.
      if (m_Tip.isEmpty()) {
        const QString path = QTreeWidgetItem::data(0, kRolePath).toString();
        const QFileInfo info(path);
        m_Tip = path + QLatin1Char('\n') +
                TimeLine(QT_TRANSLATE_NOOP("CCoListCtrl", "Date Modified:    "), info.lastModified()) +
                QLatin1Char('\n') +
                TimeLine(QT_TRANSLATE_NOOP("CCoListCtrl", "Date Created:    "),
                         info.birthTime().isValid() ? info.birthTime() : info.lastModified()) +
                QLatin1Char('\n') + TimeLine(QT_TRANSLATE_NOOP("CCoListCtrl", "Date Accessed:    "), info.lastRead());
        if (m_Tip.size() > kMaxTooltip + 1) m_Tip.truncate(kMaxTooltip);
      }
      return m_Tip;
    }
    return QTreeWidgetItem::data(column, role);
  }

 private:
  mutable QString m_Tip;
};

}  // namespace

CCoListCtrl::CCoListCtrl(CKORDEXDoc* doc, QWidget* parent) : QTreeWidget(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("CCoListCtrl"));
  setHeaderLabels({tr("Name"), tr("Size"), tr("Type"), tr("Modified")});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  // In results mode a click reveals the row's result in the left bar; in browse mode it does
  // nothing extra.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (!Browsing()) ShowInLeftBar(indexOfTopLevelItem(item));
  });
}

// ------------------------------------------------------------------ rows

QTreeWidgetItem* CCoListCtrl::AddRow(const SRowFacts& facts, int index) {
  const QString& path = facts.m_Path;
  auto* item = new CCoListItem;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // The name is the text after the last slash. A path ending in a slash, or with none at all,
  // shows whole.
  const QString name = slash >= 0 && slash + 1 < path.size() ? path.mid(slash + 1) : path;
  item->setText(0, name);
  const SKindOfFile& kind = KindOf(name, facts.m_Folder);
  item->setIcon(0, kind.m_Icon);
  // Folder rows leave the size column empty.
  if (!facts.m_Folder) {
    item->setText(1, panes::ColumnSizeText(facts.m_Size));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  item->setText(2, kind.m_Type);
  // the file list's forms: the locale's, or the fixed ones when the setting asks for them
  item->setText(3, panes::ListTimeText(qplat::FileTimeFromUnix(facts.m_Modified.toSecsSinceEpoch())));
  item->setData(0, kRoleIndex, index);
  // Browse rows are made with index -1 and never enter m_RowOf.
  if (index >= 0) m_RowOf.insert(index, item);
  item->setData(0, kRoleFlags, 0);
  item->setData(0, kRolePath, path);
  if (m_Batch) m_Batch->append(item);
  else addTopLevelItem(item);
  return item;
}

// Returns true when the row already exists, when it was made, or when the result is unlisted.
// Returns false when the index is outside the results or the file is no longer on disk, which is
// what Reload and ReloadAdded act on. The lock is held only while the result is copied, so file
// checks run without it.
bool CCoListCtrl::AddResultRow(int index) {
  if (m_RowOf.contains(index)) return true;
  std::string path;
  SRowFacts facts;
  qplat::FileTime written = 0;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (index < 0 || index >= m_Doc->m_ResultCount) return false;
    const CFileInfo& r = *m_Doc->m_Results[index];
    if (!r.m_Listed) return true;  // not listed: no row, and nothing wrong with it
    path = r.m_Path;
    facts.m_Folder = r.IsFolder();
    facts.m_Size = r.Size();
    written = r.m_Written;
  }
  // The row path and the rules lookup below both use the shown form of the path, not the stored
  // one.
  path = ShownPath(std::move(path));
  facts.m_Path = QString::fromStdString(path);
  // The collection knows the size and time it found; the file itself is only asked whether it
  // is still there, unless the collection has no time for it.
  if (written != 0) {
    if (!QFileInfo::exists(facts.m_Path)) return false;
    facts.m_Modified = QDateTime::fromSecsSinceEpoch(qplat::UnixFromFileTime(written));
  } else {
    // Without a stored time, every fact comes from the file, and its folder flag overrides the
    // collection's.
    const QFileInfo info(facts.m_Path);
    if (!info.exists()) return false;
    facts.m_Folder = info.isDir();
    facts.m_Size = info.isDir() ? 0 : static_cast<std::uint64_t>(info.size());
    facts.m_Modified = info.lastModified();
  }
  QTreeWidgetItem* item = AddRow(facts, index);
  if (facts.m_Folder) {
    int tag = 0;
    // tag starts at 0 here; only the returned rule list decides the flag.
    if (!m_Doc->SelectionRulesFor(path, tag).empty()) item->setData(0, kRoleFlags, kFlagHasRules);
  }
  return true;
}

void CCoListCtrl::ClearRows() {
  clear();
  m_RowOf.clear();
}

void CCoListCtrl::DeleteRow(QTreeWidgetItem* item) {
  if (!item) return;
  const int index = item->data(0, kRoleIndex).toInt();
  // The mapping is dropped only when it points at this very row. Browse rows (index -1) are never
  // mapped, so for them this is a no-op.
  if (m_RowOf.value(index) == item) m_RowOf.remove(index);
  delete item;
}

void CCoListCtrl::Reload() {
  // Cancels any slice ReloadAdded left queued, and leaves browse mode.
  m_MoreRowsQueued = false;
  ClearRows();
  m_Mode = 0;
  m_Folder.clear();
  // The rows go in at once: one by one, thousands of them would each relayout the list.
  QList<QTreeWidgetItem*> batch;
  m_Batch = &batch;
  for (int i = 0;; ++i) {
    {
      std::lock_guard lock(m_Doc->Lock());
      if (i >= m_Doc->m_ResultCount) break;
    }
    // A result whose file has gone is dropped from the collection; the next one moves into its place.
    while (!AddResultRow(i)) {
      std::lock_guard lock(m_Doc->Lock());
      if (i >= m_Doc->m_ResultCount) break;
      m_Doc->RemoveResults(i);
    }
  }
  m_Batch = nullptr;
  addTopLevelItems(batch);
}

// True only in results mode, when every row is mapped and each mapped index is still in range,
// still listed, and shows the same path. Any renumbering of the results breaks at least one of
// these.
bool CCoListCtrl::RowsMatchResults() const {
  if (Browsing() || topLevelItemCount() != m_RowOf.size()) return false;
  std::lock_guard lock(m_Doc->Lock());
  for (auto it = m_RowOf.cbegin(); it != m_RowOf.cend(); ++it) {
    const int index = it.key();
    if (index < 0 || index >= m_Doc->m_ResultCount) return false;
    const CFileInfo& r = *m_Doc->m_Results[index];
    if (!r.m_Listed) return false;
    if (it.value()->data(0, kRolePath).toString() != QString::fromStdString(ShownPath(r.m_Path))) return false;
  }
  return true;
}

void CCoListCtrl::ReloadAdded() {
  m_MoreRowsQueued = false;
  if (!RowsMatchResults()) {
    Reload();
    return;
  }
  // A source can bring thousands of files at once: their rows go in a slice at a time, the
  // rest on the next turn of the event loop, so the window keeps answering meanwhile.
  constexpr int kRowsPerSlice = 200;
  QList<QTreeWidgetItem*> batch;
  m_Batch = &batch;
  bool gone = false;
  int i = 0;
  // The scan restarts at 0 each slice. Existing rows return early from AddResultRow without
  // entering the batch, so the 200 counts only new rows. For example, 450 new results arrive as
  // slices of 200, 200 and 50; the last slice is short, so nothing more is queued.
  for (; !gone && batch.size() < kRowsPerSlice; ++i) {
    {
      std::lock_guard lock(m_Doc->Lock());
      if (i >= m_Doc->m_ResultCount) break;
    }
    // A result whose file has gone renumbers the ones after it when it leaves: every row is
    // built again then.
    gone = !AddResultRow(i);
  }
  m_Batch = nullptr;
  addTopLevelItems(batch);
  if (gone) {
    Reload();
  } else if (batch.size() >= kRowsPerSlice) {
    m_MoreRowsQueued = true;
    QTimer::singleShot(0, this, [this] {
      // Anything that cleared the flag meanwhile (Reload, another ReloadAdded) or a switch to
      // browse mode cancels this slice.
      if (m_MoreRowsQueued && !Browsing()) ReloadAdded();
    });
  }
}

void CCoListCtrl::OnListed(int index) {
  // A result whose file has gone gets no row; it leaves the collection at the next reload,
  // which renumbers the rows (taking it out here would leave the other rows' numbers stale).
  if (!Browsing()) AddResultRow(index);
}

void CCoListCtrl::OnUnlisted(int index) {
  if (Browsing()) return;
  DeleteRow(ItemOfResult(index));
}

int CCoListCtrl::RowOfResult(int index) const {
  QTreeWidgetItem* item = ItemOfResult(index);
  return item ? indexOfTopLevelItem(item) : -1;
}

int CCoListCtrl::ResultOfRow(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kRoleIndex).toInt() : -1;
}

int CCoListCtrl::Flags(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kRoleFlags).toInt() : 0;
}

QString CCoListCtrl::PathOfRow(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kRolePath).toString() : QString();
}

void CCoListCtrl::SetFlags(QTreeWidgetItem* item, int flags) {
  item->setData(0, kRoleFlags, flags);
  // Only the row's own rectangle is repainted.
  viewport()->update(visualItemRect(item));
}

void CCoListCtrl::ClearMarks() {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    const int flags = item->data(0, kRoleFlags).toInt();
    // Rows without the mark are not touched or repainted.
    if (flags & kFlagMarked) SetFlags(item, flags & ~kFlagMarked);
  }
}

void CCoListCtrl::Mark(int index) {
  QTreeWidgetItem* item = ItemOfResult(index);
  if (!item) return;
  SetFlags(item, item->data(0, kRoleFlags).toInt() | kFlagMarked);
}

// ------------------------------------------------------------------ browse mode

void CCoListCtrl::BrowseFolder(const QString& folder) {
  // A path that is not a folder leaves the list and mode as they were.
  if (!QFileInfo(folder).isDir()) return;
  ClearRows();
  // Each browse raises m_Mode, so Browsing stays true until Reload or BackToResults sets it back
  // to 0.
  ++m_Mode;
  m_Folder = folder;
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                           QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
  QList<QTreeWidgetItem*> batch;
  m_Batch = &batch;
  for (const QFileInfo& e : entries) {
    const bool isFolder = e.isDir();
    QTreeWidgetItem* item = AddRow(
        {e.absoluteFilePath(), isFolder, isFolder ? 0 : static_cast<std::uint64_t>(e.size()), e.lastModified()}, -1);
    // What the child-selection list leaves out shows as taken out.
    int tag = 1;
    m_Doc->SelectionRulesFor(e.absoluteFilePath().toStdString(), tag);
    if (tag == 0) item->setData(0, kRoleFlags, kFlagTakenOut);
  }
  m_Batch = nullptr;
  addTopLevelItems(batch);
  if (m_Tree) m_Tree->setProperty("browsing", folder);
}

void CCoListCtrl::BackToResults() {
  m_Mode = 0;
  m_Folder.clear();
  ClearRows();
  int count = 0;
  {
    std::lock_guard lock(m_Doc->Lock());
    count = m_Doc->m_ResultCount;
  }
  QList<QTreeWidgetItem*> batch;
  m_Batch = &batch;
  // Unlike Reload, results whose files have gone just get no row here and stay in the collection.
  for (int i = 0; i < count; ++i) AddResultRow(i);
  m_Batch = nullptr;
  addTopLevelItems(batch);
}

// ------------------------------------------------------------------ commands

void CCoListCtrl::ShowInLeftBar(int row) {
  if (!m_LeftBar || row < 0) return;
  const int index = ResultOfRow(row);
  std::vector<std::pair<int, int>> places;  // (group, folder index)
  {
    std::lock_guard lock(m_Doc->Lock());
    if (index < 0 || index >= m_Doc->m_ResultCount) return;
    const CFileInfo& r = *m_Doc->m_Results[index];
    places.emplace_back(r.m_Group, r.m_FolderIndex);
    int at = r.m_Membership;
    // m_Membership and each m_Next are 1-based positions in m_Memberships, and 0 ends the chain.
    // The walk follows at most 100 links, so places holds at most 101 entries, the result's own
    // place first.
    for (int n = 0; at > 0 && at <= static_cast<int>(m_Doc->m_Memberships.size()) && n < kMaxMemberships; ++n) {
      const CFileExpandPath& e = m_Doc->m_Memberships[at - 1];
      places.emplace_back(e.m_Group, e.m_FolderIndex);
      at = e.m_Next;
    }
  }
  const int first = m_LeftBar->FindEntry(places.front().first);
  // When the result's own group has no entry in the bar, nothing is closed or opened.
  if (first < 0) return;
  m_LeftBar->CloseAll();
  for (auto [group, folder] : places) {
    CColeftTree* tree = m_LeftBar->OpenEntry(m_LeftBar->FindEntry(group));
    if (!tree) continue;
    tree->setCurrentItem(nullptr);
    std::string text;
    {
      std::lock_guard lock(m_Doc->Lock());
      // Folder index 0 is never looked up, so a place with folder 0 opens its group with no
      // current node.
      if (group >= 0 && group < static_cast<int>(m_Doc->m_Groups.size()) && folder > 0 &&
          folder < static_cast<int>(m_Doc->m_Groups[group].size()))
        text = m_Doc->m_Groups[group][folder];
    }
    if (QTreeWidgetItem* node = tree->TopNode(QString::fromStdString(text))) tree->setCurrentItem(node);
  }
  m_LeftBar->LayOut();
}

void CCoListCtrl::OpenRow(int row) {
  const QString path = PathOfRow(row);
  if (path.isEmpty()) return;
  if (QFileInfo(path).isDir()) {
    // In results mode, the tree of the folder result's group becomes the current tree before
    // browsing. In browse mode, the current tree stays as it was.
    if (!Browsing() && m_LeftBar) {
      const int index = ResultOfRow(row);
      int group = -1;
      {
        std::lock_guard lock(m_Doc->Lock());
        if (index >= 0 && index < m_Doc->m_ResultCount) group = m_Doc->m_Results[index]->m_Group;
      }
      if (CColeftTree* tree = m_LeftBar->Tree(m_LeftBar->FindEntry(group))) m_Tree = tree;
    }
    BrowseFolder(path);
    return;
  }
  // Files are handed to the window's open callback; with none set, nothing happens.
  if (m_Open) m_Open(path);
}

void CCoListCtrl::BrowseRow(int row) {
  const QString path = PathOfRow(row);
  if (!path.isEmpty() && m_ShowInPane) m_ShowInPane(path);
}

void CCoListCtrl::UnlistRow(QTreeWidgetItem* item) {
  const int index = item->data(0, kRoleIndex).toInt();
  std::vector<std::pair<int, int>> places;
  std::string path;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (index < 0 || index >= m_Doc->m_ResultCount) return;
    CFileInfo& r = *m_Doc->m_Results[index];
    path = r.m_Path;
    r.m_Listed = 0;
    places.emplace_back(r.m_Group, r.m_FolderIndex);
    int at = r.m_Membership;
    // Here n starts at 1, so at most 99 links are followed.
    for (int n = 1; at > 0 && at <= static_cast<int>(m_Doc->m_Memberships.size()) && n < kMaxMemberships; ++n) {
      const CFileExpandPath& e = m_Doc->m_Memberships[at - 1];
      places.emplace_back(e.m_Group, e.m_FolderIndex);
      at = e.m_Next;
    }
  }
  // What the child-selection list said below the path goes with it; the path is left out.
  {
    std::lock_guard lock(m_Doc->Lock());
    auto& sel = m_Doc->m_Selection;
    // The loop runs backwards so erasing an entry does not shift those still to be checked.
    for (std::size_t i = sel.size(); i-- > 0;)
      if (CKORDEXDoc::ComparePaths(sel[i]->m_Path, path) == 2) sel.erase(sel.begin() + static_cast<std::ptrdiff_t>(i));
  }
  m_Doc->SetSelection(path, 0);
  DeleteRow(item);
  if (!m_LeftBar) return;
  // For each place the unlisted result had, the other listed results decide the bar's update. If
  // one is in the same group and folder, the bar is left alone. If one is in the same group only,
  // that folder is removed. If none is in the group, the whole group entry goes.
  for (auto [group, folder] : places) {
    bool sameFolder = false, sameGroup = false;
    {
      std::lock_guard lock(m_Doc->Lock());
      for (int i = 0; i < m_Doc->m_ResultCount; ++i) {
        const CFileInfo& r = *m_Doc->m_Results[i];
        if (i == index || !r.m_Listed || r.m_Group != group) continue;
        sameGroup = true;
        if (r.m_FolderIndex == folder) sameFolder = true;
      }
    }
    if (sameFolder) continue;
    if (sameGroup) m_LeftBar->OnFolderRemoved(group, folder);
    else m_LeftBar->RemoveGroupEntry(group);
  }
}

void CCoListCtrl::RemoveSelected() {
  QList<QTreeWidgetItem*> items = selectedItems();
  if (items.isEmpty()) return;
  // In results mode only the topmost selected row is unlisted per key press. For example, with
  // rows 3 and 5 selected, row 3 goes and the row that moved up into 3 becomes current. If the
  // last row went, the new last row becomes current.
  if (!Browsing()) {
    // One row at a time, as the key repeats.
    std::sort(items.begin(), items.end(),
              [this](auto* a, auto* b) { return indexOfTopLevelItem(a) < indexOfTopLevelItem(b); });
    const int row = indexOfTopLevelItem(items.front());
    UnlistRow(items.front());
    if (QTreeWidgetItem* next = topLevelItem(qMin(row, topLevelItemCount() - 1))) setCurrentItem(next);
    return;
  }
  // In browse mode, rows stay visible but are flagged as taken out, with any mark cleared.
  for (QTreeWidgetItem* item : items) {
    SetFlags(item, (item->data(0, kRoleFlags).toInt() & ~kFlagMarked) | kFlagTakenOut);
    m_Doc->SetSelection(item->data(0, kRolePath).toString().toStdString(), 0);
  }
  if (items.size() == 1) {
    const int row = indexOfTopLevelItem(items.front());
    if (QTreeWidgetItem* next = topLevelItem(row + 1)) setCurrentItem(next);
  }
}

void CCoListCtrl::TakeBack() {
  // Only browse mode has rows that were taken out.
  if (!Browsing()) return;
  const QList<QTreeWidgetItem*> items = selectedItems();
  for (QTreeWidgetItem* item : items) {
    SetFlags(item, item->data(0, kRoleFlags).toInt() & ~(kFlagMarked | kFlagTakenOut));
    m_Doc->SetSelection(item->data(0, kRolePath).toString().toStdString(), 1);
  }
  if (items.size() == 1) {
    const int row = indexOfTopLevelItem(items.front());
    if (QTreeWidgetItem* next = topLevelItem(row + 1)) setCurrentItem(next);
  }
}

QStringList CCoListCtrl::SelectedPaths() const {
  QList<QTreeWidgetItem*> items = selectedItems();
  // Paths come back in row order, whatever order the rows were selected in.
  std::sort(items.begin(), items.end(),
            [this](auto* a, auto* b) { return indexOfTopLevelItem(a) < indexOfTopLevelItem(b); });
  QStringList paths;
  for (QTreeWidgetItem* item : items) paths << item->data(0, kRolePath).toString();
  return paths;
}

void CCoListCtrl::PutOnClipboard(bool cut) {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  std::vector<std::string> list;
  for (const QString& p : paths) list.push_back(p.toStdString());
  // The same paths are offered as URLs and in the two desktop formats that carry whether this was
  // a cut or a copy. The clipboard takes ownership of md.
  auto* md = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  md->setUrls(urls);
  md->setData(QStringLiteral("x-special/gnome-copied-files"),
              QByteArray::fromStdString(panes::MakeGnomeCopiedFiles(list, cut)));
  md->setData(QStringLiteral("application/x-kde-cutselection"),
              QByteArray::fromStdString(panes::MakeKdeCutSelection(cut)));
  QApplication::clipboard()->setMimeData(md);
}

void CCoListCtrl::Paste() {
  if (m_CollectClipboard) m_CollectClipboard();
}

void CCoListCtrl::DropPaths(const QStringList& paths) {
  bool added = false;
  int group = -1, folder = -1;
  for (const QString& p : paths) {
    int g = -1, f = -1;
    // AddUserPath returns 0 on success. The left bar is told only the group and folder of the last
    // path that went in.
    if (m_Doc->AddUserPath(p.toStdString(), g, f) != 0) continue;  // not found: skipped
    added = true;
    group = g;
    folder = f;
  }
  if (!added) return;
  if (m_LeftBar) m_LeftBar->OnGroupYielded(group, folder);
  // Every row is rebuilt so the added results show and the numbering matches the collection.
  Reload();
}

// ------------------------------------------------------------------ input

void CCoListCtrl::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  switch (e->key()) {
    case Qt::Key_Delete:
      // Shift+Delete cuts, Ctrl+Insert copies, Shift+Insert pastes, and a plain Insert takes rows
      // back. This follows the older clipboard keys.
      if (shift) PutOnClipboard(true);
      else RemoveSelected();
      return;
    case Qt::Key_Insert:
      if (ctrl) PutOnClipboard(false);
      else if (shift) Paste();
      else TakeBack();
      return;
    case Qt::Key_Plus:
      // Keypad plus and minus take back and leave out only in browse mode; otherwise they go to
      // the base class.
      if (Browsing() && (e->modifiers() & Qt::KeypadModifier)) {
        TakeBack();
        return;
      }
      break;
    case Qt::Key_Minus:
      if (Browsing() && (e->modifiers() & Qt::KeypadModifier)) {
        RemoveSelected();
        return;
      }
      break;
    case Qt::Key_X:
      if (ctrl) {
        PutOnClipboard(true);
        return;
      }
      break;
    case Qt::Key_C:
      if (ctrl) {
        PutOnClipboard(false);
        return;
      }
      break;
    case Qt::Key_V:
      if (ctrl) {
        Paste();
        return;
      }
      break;
    case Qt::Key_Return:
    // Opens the current row. With no current row, indexOfTopLevelItem gives -1, and PathOfRow then
    // gives an empty path, so nothing opens.
    case Qt::Key_Enter: OpenRow(indexOfTopLevelItem(currentItem())); return;
    default: break;
  }
  QTreeWidget::keyPressEvent(e);
}

void CCoListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  QTreeWidgetItem* item = itemAt(e->position().toPoint());
  if (!item) return;
  const int row = indexOfTopLevelItem(item);
  // In browse mode every row opens, so folders are entered and files go to the open callback. In
  // results mode only folders open.
  if (Browsing() || QFileInfo(PathOfRow(row)).isDir()) OpenRow(row);
  else BrowseRow(row);  // a collected file is shown in the explorer's right pane
}

void CCoListCtrl::contextMenuEvent(QContextMenuEvent* e) {
  // The event position is in widget coordinates, while itemAt expects viewport coordinates.
  QTreeWidgetItem* item = itemAt(viewport()->mapFrom(this, e->pos()));
  if (!item) return;
  const int row = indexOfTopLevelItem(item);
  QMenu menu(this);
  QAction* open = menu.addAction(tr("&Open"));
  QAction* browse = menu.addAction(tr("&Browse"));
  menu.addSeparator();
  QAction* cut = menu.addAction(tr("Cu&t\tCtrl+X"));
  QAction* copy = menu.addAction(tr("&Copy\tCtrl+C"));
  QAction* paste = menu.addAction(tr("&Paste\tCtrl+V"));
  const QMimeData* md = QApplication::clipboard()->mimeData();
  // Paste is offered only when the clipboard holds URLs.
  paste->setEnabled(md && md->hasUrls());
  // Closing the menu without a choice returns null, which matches none of the actions.
  QAction* chosen = menu.exec(e->globalPos());
  if (chosen == open) OpenRow(row);
  else if (chosen == browse) BrowseRow(row);
  else if (chosen == cut) PutOnClipboard(true);
  else if (chosen == copy) PutOnClipboard(false);
  else if (chosen == paste) Paste();
}

void CCoListCtrl::startDrag(Qt::DropActions) {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  auto* md = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  md->setUrls(urls);
  auto* drag = new QDrag(this);
  drag->setMimeData(md);
  // Copy is the default when the target accepts the drop without choosing.
  const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  if (done == Qt::CopyAction) {
    if (m_FilesCopied) m_FilesCopied();
  } else if (done == Qt::MoveAction) {
    // The files went elsewhere: their rows go (the results stay in the collection).
    for (QTreeWidgetItem* item : selectedItems()) DeleteRow(item);
  } else {
    // When the drop was refused or reported no action, rows whose files vanished anyway are
    // removed.
    for (QTreeWidgetItem* item : selectedItems())
      if (!QFileInfo::exists(item->data(0, kRolePath).toString())) DeleteRow(item);
  }
}

void CCoListCtrl::dragEnterEvent(QDragEnterEvent* e) {
  // A drag from this list is never accepted here, so rows cannot be dropped back onto it. Drags
  // from elsewhere are always taken as copies.
  if (e->source() == this || !e->mimeData()->hasUrls()) return;
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

void CCoListCtrl::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source() == this || !e->mimeData()->hasUrls()) return;
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

void CCoListCtrl::dropEvent(QDropEvent* e) {
  if (e->source() == this) return;
  const QStringList paths = panes::LocalPaths(e->mimeData());
  if (paths.isEmpty()) return;
  e->setDropAction(Qt::CopyAction);
  e->accept();
  DropPaths(paths);
}

void CCoListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int flags = index.siblingAtColumn(0).data(kRoleFlags).toInt();
  const bool selected = option.state & QStyle::State_Selected;
  QColor text, back;
  // 1 is marked, 2 and 3 are taken out with or without the mark, and 4 and 5 have rules with or
  // without the mark. Any other value draws as usual.
  switch (flags) {
    case 1:
      text = selected ? Qt::white : Qt::black;
      back = selected ? QColor(0, 85, 255) : QColor(125, 235, 235);
      break;
    case 2:
    case 3:
      text = selected ? QColor(125, 125, 125) : Qt::black;
      back = selected ? QColor(0, 85, 255) : QColor(200, 200, 200);
      break;
    case 4:
    case 5:
      text = selected ? QColor(125, 125, 125) : Qt::black;
      back = selected ? QColor(0, 85, 0) : QColor(200, 200, 0);
      break;
    default: QTreeWidget::drawRow(painter, option, index); return;
  }
  QStyleOptionViewItem opt = option;
  // The selected state is cleared so the style does not paint its own highlight over the chosen
  // colours.
  opt.state &= ~QStyle::State_Selected;
  opt.palette.setColor(QPalette::Text, text);
  opt.palette.setColor(QPalette::Base, back);
  opt.palette.setColor(QPalette::AlternateBase, back);
  painter->fillRect(option.rect, back);
  QTreeWidget::drawRow(painter, opt, index);
}
