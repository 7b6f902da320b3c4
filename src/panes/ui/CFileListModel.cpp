#include "panes/ui/CFileListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileIconProvider>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <mutex>

#include "panes/CCJSortClass.h"
#include "panes/ClipboardPaths.h"
#include "panes/PaneConstants.h"
#include "panes/PaneTexts.h"
#include "panes/ui/PaneFormat.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace {

// The first batch is small so that rows show at once; later ones are larger so that a
// huge folder costs few model updates.
constexpr size_t kFirstBatch = 256;
constexpr size_t kBatch = 8192;
constexpr int kBatchMs = 40;

SListRow RowFrom(const qplat::SFileData& d) {
  SListRow r;
  r.name = QString::fromUtf8(d.name.data(), static_cast<int>(d.name.size()));
  r.size = d.size;
  r.modified = d.lastWriteTime;
  r.created = d.creationTime;
  r.attributes = d.attributes;
  r.kind = panes::kRowKindItem;
  return r;
}

// Freeing a hundred thousand names takes a while: a big set of rows is freed on a thread
// of its own rather than on the window's.
constexpr size_t kFreeAsideRows = 4096;
// Up to this many runs of vanished rows, a refresh removes them run by run.
constexpr size_t kRemoveRunsSingly = 16;
// Rows copied for a sort worker per turn of the event loop.
constexpr size_t kSortCopySlice = 16384;
void FreeRows(std::deque<SListRow>&& rows) {
  if (rows.size() > kFreeAsideRows) std::thread([old = std::move(rows)] {}).detach();
  else rows.clear();
}

SListRow UpRow() {
  SListRow up;
  up.name = QStringLiteral("..");
  up.attributes = qplat::kAttrDirectory;
  up.kind = panes::kRowKindParent;
  up.seq = -1;
  return up;
}

}  // namespace

struct CFileListModel::SBatch {
  unsigned generation = 0;
  std::vector<SListRow> rows;
  // The final batch of a listing: every row in its sorted order, the ".." row first where
  // the list has one, so that the window only swaps it in.
  std::deque<SListRow> sorted;
  // The final batch of a refresh: each row's index by name, made on the worker.
  QHash<QString, int> byName;
  bool final = false;
  bool refresh = false;
  int error = 0;
};

struct CFileListModel::SSortTicket {
  std::mutex mutex;
  CFileListModel* model = nullptr;
};

size_t CFileListModel::s_SortAsideRows = 50000;

CFileListModel::CFileListModel(QObject* parent)
    : QAbstractTableModel(parent), m_SortTicket(std::make_shared<SSortTicket>()) {
  m_SortTicket->model = this;
  QFileIconProvider icons;
  m_FolderIcon = icons.icon(QFileIconProvider::Folder);
  m_FileIcon = icons.icon(QFileIconProvider::File);
  m_UpIcon = QApplication::style()->standardIcon(QStyle::SP_FileDialogToParent);
  // any change of the rows makes a sort under way on a worker stale
  auto edited = [this] { ++m_Edits; };
  connect(this, &QAbstractItemModel::rowsInserted, this, edited);
  connect(this, &QAbstractItemModel::rowsRemoved, this, edited);
  connect(this, &QAbstractItemModel::modelReset, this, edited);
  connect(this, &QAbstractItemModel::layoutChanged, this, edited);
  connect(this, &QAbstractItemModel::dataChanged, this, edited);
}

CFileListModel::~CFileListModel() {
  {
    std::lock_guard lock(m_SortTicket->mutex);
    m_SortTicket->model = nullptr;
  }
  StopWorker();
}

void CFileListModel::StopWorker() {
  if (m_Stop) m_Stop->store(true);
  if (m_Worker.joinable()) m_Worker.join();
  m_Stop.reset();
}

bool CFileListModel::Load(const QString& folder) {
  if (!qplat::IsFolder(folder.toStdString())) return false;
  StopWorker();
  m_RefreshPending = false;
  beginResetModel();
  m_Folder = folder;
  FreeRows(std::move(m_Rows));
  m_Rows.clear();
  if (!qplat::IsRoot(folder.toStdString())) m_Rows.push_back(UpRow());
  endResetModel();
  StartWorker(false);
  return true;
}

void CFileListModel::Refresh() {
  if (m_Folder.isEmpty()) return;
  if (m_Rows.size() <= 1 && !m_Loading) {
    Load(m_Folder);
    return;
  }
  if (m_Loading) {
    // the listing under way may have missed the change: refresh once it is in
    m_RefreshPending = true;
    return;
  }
  StopWorker();
  StartWorker(true);
}

void CFileListModel::Release() {
  StopWorker();
  beginResetModel();
  FreeRows(std::move(m_Rows));
  m_Rows.clear();
  m_Folder.clear();
  m_Loading = false;
  endResetModel();
}

void CFileListModel::StartWorker(bool refresh) {
  m_Loading = true;
  const unsigned gen = ++m_Generation;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  m_Stop = stop;
  const std::string folder = m_Folder.toStdString();
  const int column = m_SortColumn;
  const Qt::SortOrder order = m_SortOrder;
  const bool head = !m_Rows.empty() && m_Rows[0].kind == panes::kRowKindParent;
  m_Worker = std::thread([this, gen, stop, folder, column, order, refresh, head] {
    std::vector<SListRow> all;
    size_t sent = 0;
    auto last = std::chrono::steady_clock::now();
    auto post = [&](bool final, int error) {
      auto b = std::make_shared<SBatch>();
      b->generation = gen;
      b->final = final;
      b->refresh = refresh;
      b->error = error;
      if (final) {
        SortRows(all, column, order);
        if (refresh) {
          b->rows = std::move(all);
          b->byName.reserve(static_cast<qsizetype>(b->rows.size()));
          for (size_t i = 0; i < b->rows.size(); ++i) b->byName.insert(b->rows[i].name, static_cast<int>(i));
        } else {
          if (head) b->sorted.push_back(UpRow());
          for (SListRow& r : all) b->sorted.push_back(std::move(r));
          // the emptied names are freed here rather than on the window's thread
          std::vector<SListRow>().swap(all);
        }
      } else {
        b->rows.assign(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end());
        sent = all.size();
      }
      QMetaObject::invokeMethod(
          this, [this, b] { TakeBatch(b); }, Qt::QueuedConnection);
    };
    int rc = qplat::EnumerateFolder(folder, [&](const qplat::SFileData& d) {
      if (stop->load(std::memory_order_relaxed)) return false;
      if ((d.attributes & qplat::kAttrHidden) && !s_ShowHidden.load()) return true;
      SListRow r = RowFrom(d);
      r.seq = static_cast<int>(all.size());
      all.push_back(std::move(r));
      if (!refresh) {
        size_t pending = all.size() - sent;
        auto now = std::chrono::steady_clock::now();
        if ((sent == 0 && pending >= kFirstBatch) || pending >= kBatch ||
            (pending > 0 && now - last > std::chrono::milliseconds(kBatchMs))) {
          post(false, 0);
          last = now;
        }
      }
      return true;
    });
    if (stop->load()) return;
    post(true, rc);
  });
}

void CFileListModel::SortRows(std::vector<SListRow>& rows, int column, Qt::SortOrder order) {
  panes::CCJSortClass sorter(column, order == Qt::AscendingOrder);
  std::vector<panes::SSortRecord> recs;
  recs.reserve(rows.size());
  QHash<QString, QString> typeCache;
  for (const SListRow& r : rows) {
    // sizes and times sort by their values: the texts shown depend on the locale
    switch (column) {
      case panes::kColSize:
        recs.push_back(sorter.MakeValueRecord(r.IsFolder() ? 0 : static_cast<std::int64_t>(r.size), !r.IsFolder()));
        break;
      case panes::kColModified: recs.push_back(sorter.MakeValueRecord(r.modified, !r.IsFolder())); break;
      case panes::kColType:
        recs.push_back(
            sorter.MakeRecord(panes::TypeTextFor(r.name, r.IsFolder(), typeCache).toStdString(), !r.IsFolder()));
        break;
      default: recs.push_back(sorter.MakeRecord(r.name.toStdString(), !r.IsFolder())); break;
    }
  }
  std::vector<int> order_(rows.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  sorter.Sort(order_, recs);
  std::vector<SListRow> sorted;
  sorted.reserve(rows.size());
  for (int i : order_) sorted.push_back(std::move(rows[static_cast<size_t>(i)]));
  rows.swap(sorted);
}

void CFileListModel::TakeBatch(std::shared_ptr<SBatch> b) {
  if (b->generation != m_Generation) return;
  if (b->final) {
    if (m_Worker.joinable()) m_Worker.join();
    m_Loading = false;
    if (b->refresh) FinishRefresh(b);
    else FinishLoad(b);
    if (m_RefreshPending) {
      m_RefreshPending = false;
      Refresh();
    }
    return;
  }
  if (b->rows.empty()) return;
  int first = static_cast<int>(m_Rows.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(b->rows.size()) - 1);
  for (SListRow& r : b->rows) m_Rows.push_back(std::move(r));
  endInsertRows();
}

void CFileListModel::FinishLoad(std::shared_ptr<SBatch> b) {
  std::deque<SListRow>& rows = b->sorted;
  // Rows the batches did not bring yet are appended first (in listing order) so that the
  // final sort is a pure permutation of what the views hold.
  const size_t head = (!m_Rows.empty() && m_Rows[0].kind == panes::kRowKindParent) ? 1 : 0;
  const int shown = static_cast<int>(m_Rows.size() - head);
  std::vector<const SListRow*> missing;
  for (const SListRow& r : rows)
    if (r.seq >= shown) missing.push_back(&r);
  if (!missing.empty()) {
    std::sort(missing.begin(), missing.end(), [](const SListRow* x, const SListRow* y) { return x->seq < y->seq; });
    int first = static_cast<int>(m_Rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(missing.size()) - 1);
    for (const SListRow* r : missing) m_Rows.push_back(*r);
    endInsertRows();
  }
  // The worker's sorted list replaces the rows; persistent indexes (the current and
  // selected rows) follow their items into the new order.
  emit layoutAboutToBeChanged();
  const QModelIndexList persistent = persistentIndexList();
  QModelIndexList to;
  if (!persistent.isEmpty()) {
    std::vector<int> newRowOfSeq(rows.size(), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
      int s = rows[i].seq;
      if (s >= 0 && static_cast<size_t>(s) < newRowOfSeq.size())
        newRowOfSeq[static_cast<size_t>(s)] = static_cast<int>(i);
    }
    to.reserve(persistent.size());
    for (const QModelIndex& ix : persistent) {
      int row = ix.row();
      int seq = (row >= 0 && static_cast<size_t>(row) < m_Rows.size()) ? m_Rows[static_cast<size_t>(row)].seq : -1;
      int nr = row;
      if (seq >= 0 && static_cast<size_t>(seq) < newRowOfSeq.size()) nr = newRowOfSeq[static_cast<size_t>(seq)];
      to.push_back(nr >= 0 ? index(nr, ix.column()) : QModelIndex());
    }
  }
  if (rows.size() == m_Rows.size()) {
    m_Rows.swap(rows);
    changePersistentIndexList(persistent, to);
    emit layoutChanged();
  } else {
    // the folder changed between batches in a way the count does not match: start over
    emit layoutChanged();
    beginResetModel();
    m_Rows.swap(rows);
    endResetModel();
  }
  FreeRows(std::move(rows));
  emit loaded(ItemCount());
}

void CFileListModel::FinishRefresh(std::shared_ptr<SBatch> b) {
  const std::vector<SListRow>& fresh = b->rows;
  const QHash<QString, int>& byName = b->byName;
  std::vector<bool> met(fresh.size(), false);
  // Which fresh item each row shows. The fresh listing is sorted as the rows are, so the
  // next fresh item is almost always the row's own: checking it first walks both lists in
  // order, and only rows out of step are looked up by name.
  std::vector<int> matchOf(m_Rows.size(), -1);
  size_t next = 0;
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    const SListRow& r = m_Rows[i];
    if (r.kind == panes::kRowKindParent) continue;
    int k = -1;
    if (next < fresh.size() && fresh[next].name == r.name) {
      k = static_cast<int>(next);
    } else {
      auto it = byName.constFind(r.name);
      if (it != byName.constEnd()) k = *it;
    }
    if (k < 0) continue;
    matchOf[i] = k;
    met[static_cast<size_t>(k)] = true;
    next = static_cast<size_t>(k) + 1;
  }
  // rows whose item is still there get its details again; the others go afterwards
  std::vector<size_t> gone;
  for (size_t row = 0; row < m_Rows.size(); ++row) {
    SListRow& r = m_Rows[row];
    if (r.kind == panes::kRowKindParent) continue;
    const int k = matchOf[row];
    if (k < 0) {
      gone.push_back(row);
      continue;
    }
    const SListRow& n = fresh[static_cast<size_t>(k)];
    if (n.size != r.size || n.modified != r.modified || n.attributes != r.attributes || n.created != r.created) {
      r.size = n.size;
      r.modified = n.modified;
      r.created = n.created;
      r.attributes = n.attributes;
      const int i = static_cast<int>(row);
      emit dataChanged(index(i, 0), index(i, panes::kColumnCount - 1));
    }
  }
  RemoveRows(gone);
  QStringList added;
  std::vector<SListRow> newRows;
  for (size_t i = 0; i < fresh.size(); ++i)
    if (!met[i]) newRows.push_back(fresh[i]);
  if (!newRows.empty()) {
    int first = static_cast<int>(m_Rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(newRows.size()) - 1);
    for (SListRow& r : newRows) {
      added << r.name;
      m_Rows.push_back(std::move(r));
    }
    endInsertRows();
  }
  // the fresh listing is freed aside, as the rows of a new listing are
  if (b->rows.size() > kFreeAsideRows)
    std::thread([old = std::move(b->rows), index = std::move(b->byName)] {}).detach();
  emit loaded(ItemCount());
  if (!added.isEmpty()) emit itemsAdded(added);
}

void CFileListModel::MovePersistent(const QModelIndexList& persistent, const std::vector<int>& newRowOf) {
  QModelIndexList to;
  to.reserve(persistent.size());
  for (const QModelIndex& ix : persistent) {
    const int nr = (ix.row() >= 0 && static_cast<size_t>(ix.row()) < newRowOf.size())
                       ? newRowOf[static_cast<size_t>(ix.row())]
                       : -1;
    to.push_back(nr >= 0 ? index(nr, ix.column()) : QModelIndex());
  }
  changePersistentIndexList(persistent, to);
}

void CFileListModel::RemoveRows(const std::vector<size_t>& gone) {
  if (gone.empty()) return;
  std::vector<std::pair<size_t, size_t>> runs;  // first and last row of each run of gone rows
  for (size_t row : gone) {
    if (!runs.empty() && runs.back().second + 1 == row) runs.back().second = row;
    else runs.emplace_back(row, row);
  }
  if (runs.size() <= kRemoveRunsSingly) {
    // a few runs: removed one run at a time, from the bottom so the row numbers above hold
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      beginRemoveRows(QModelIndex(), static_cast<int>(it->first), static_cast<int>(it->second));
      m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(it->first),
                   m_Rows.begin() + static_cast<std::ptrdiff_t>(it->second) + 1);
      endRemoveRows();
    }
    return;
  }
  // Many files went at once (a mass delete in another program): removing run after run would
  // move the rows below each run every time. The rows that stay are gathered in one pass
  // instead, and the selection and current row follow them; those of gone rows end.
  emit layoutAboutToBeChanged();
  const QModelIndexList persistent = persistentIndexList();
  std::vector<int> newRowOf(m_Rows.size(), -1);
  std::deque<SListRow> kept;
  size_t g = 0;
  for (size_t row = 0; row < m_Rows.size(); ++row) {
    if (g < gone.size() && gone[g] == row) {
      ++g;
      continue;
    }
    newRowOf[row] = static_cast<int>(kept.size());
    kept.push_back(std::move(m_Rows[row]));
  }
  m_Rows.swap(kept);
  MovePersistent(persistent, newRowOf);
  emit layoutChanged();
  FreeRows(std::move(kept));
}

bool CFileListModel::WaitLoaded(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (m_Loading && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return !m_Loading;
}

int CFileListModel::ItemCount() const {
  int n = static_cast<int>(m_Rows.size());
  if (!m_Rows.empty() && m_Rows[0].kind == panes::kRowKindParent) --n;
  return n;
}

QString CFileListModel::PathOf(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= m_Rows.size()) return {};
  const SListRow& r = m_Rows[static_cast<size_t>(row)];
  if (r.kind == panes::kRowKindParent) return QString::fromStdString(qplat::ParentOf(m_Folder.toStdString()));
  return QString::fromStdString(qplat::JoinPath(m_Folder.toStdString(), r.name.toStdString()));
}

std::atomic<bool> CFileListModel::s_ShowHidden{false};

int CFileListModel::FindRow(const QString& name) const {
  for (size_t i = 0; i < m_Rows.size(); ++i)
    if (m_Rows[i].name == name) return static_cast<int>(i);
  return -1;
}

int CFileListModel::FindPrefix(const QString& prefix, int from) const {
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < m_Rows.size(); ++i)
    if (m_Rows[i].kind != panes::kRowKindParent && m_Rows[i].name.startsWith(prefix, Qt::CaseInsensitive))
      return static_cast<int>(i);
  return -1;
}

int CFileListModel::SetItem(const QString& path) {
  std::string p = path.toStdString();
  if (!qplat::SamePath(qplat::ParentOf(p), m_Folder.toStdString())) return -1;
  qplat::SFileData d;
  if (qplat::GetFileData(p, d) != 0 && qplat::GetLinkData(p, d) != 0) return -1;
  if ((d.attributes & qplat::kAttrHidden) && !s_ShowHidden.load()) return -1;
  SListRow r = RowFrom(d);
  int row = FindRow(r.name);
  if (row >= 0) {
    r.seq = m_Rows[static_cast<size_t>(row)].seq;
    m_Rows[static_cast<size_t>(row)] = r;
    emit dataChanged(index(row, 0), index(row, panes::kColumnCount - 1));
    return row;
  }
  row = static_cast<int>(m_Rows.size());
  r.seq = row;
  beginInsertRows(QModelIndex(), row, row);
  m_Rows.push_back(r);
  endInsertRows();
  return row;
}

int CFileListModel::ReplaceItem(const QString& oldName, const QString& newPath) {
  int row = FindRow(oldName);
  if (row < 0) return SetItem(newPath);
  qplat::SFileData d;
  std::string p = newPath.toStdString();
  if (qplat::GetFileData(p, d) != 0 && qplat::GetLinkData(p, d) != 0) return -1;
  int other = FindRow(QString::fromStdString(d.name));
  if (other >= 0 && other != row) {
    // the new name had a row already: that row stays, the old one goes
    RemoveItem(oldName);
    return SetItem(newPath);
  }
  SListRow r = RowFrom(d);
  r.seq = m_Rows[static_cast<size_t>(row)].seq;
  m_Rows[static_cast<size_t>(row)] = r;
  emit dataChanged(index(row, 0), index(row, panes::kColumnCount - 1));
  return row;
}

void CFileListModel::RemoveItem(const QString& name) {
  int row = FindRow(name);
  if (row < 0 || m_Rows[static_cast<size_t>(row)].kind == panes::kRowKindParent) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_Rows.erase(m_Rows.begin() + row);
  endRemoveRows();
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_Rows.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : panes::kColumnCount; }

QString CFileListModel::TypeText(const SListRow& r) const {
  if (r.kind == panes::kRowKindParent) return {};
  return panes::TypeTextFor(r.name, r.IsFolder(), m_TypeCache);
}

QIcon CFileListModel::IconFor(const SListRow& r) const {
  if (r.kind == panes::kRowKindParent) return m_UpIcon;
  if (r.IsFolder()) return m_FolderIcon;
  int dot = r.name.lastIndexOf('.');
  QString ext = dot > 0 ? r.name.mid(dot + 1).toLower() : QString();
  auto it = m_IconCache.constFind(ext);
  if (it != m_IconCache.constEnd()) return *it;
  QIcon icon = m_FileIcon;
  if (!ext.isEmpty()) {
    static QMimeDatabase db;
    QMimeType mt = db.mimeTypeForFile(r.name, QMimeDatabase::MatchExtension);
    if (mt.isValid() && !mt.isDefault()) {
      QIcon themed = QIcon::fromTheme(mt.iconName(), QIcon::fromTheme(mt.genericIconName()));
      if (!themed.isNull()) icon = themed;
    }
  }
  m_IconCache.insert(ext, icon);
  return icon;
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= m_Rows.size()) return {};
  const SListRow& r = m_Rows[static_cast<size_t>(index.row())];
  const bool up = r.kind == panes::kRowKindParent;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (index.column()) {
        case panes::kColName: return r.name;
        case panes::kColSize: return (up || r.IsFolder()) ? QString() : panes::ColumnSizeText(r.size);
        case panes::kColType: return TypeText(r);
        case panes::kColModified: return up ? QString() : panes::ListTimeText(r.modified);
      }
      break;
    case Qt::DecorationRole:
      if (index.column() == panes::kColName) return IconFor(r);
      break;
    case Qt::TextAlignmentRole:
      if (index.column() == panes::kColSize) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      break;
    case Qt::FontRole:
      if (r.attributes & qplat::kAttrSymlink) {
        QFont f;
        f.setItalic(true);
        return f;
      }
      break;
    default: break;
  }
  return {};
}

QVariant CFileListModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    static const char* names[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("Size"), QT_TR_NOOP("Type"), QT_TR_NOOP("Modified")};
    if (section >= 0 && section < panes::kColumnCount) return tr(names[section]);
  }
  if (role == Qt::TextAlignmentRole && section == panes::kColSize) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const SListRow& r = m_Rows[static_cast<size_t>(index.row())];
  if (r.kind != panes::kRowKindParent) f |= Qt::ItemIsDragEnabled;
  if (r.IsFolder()) f |= Qt::ItemIsDropEnabled;
  return f;
}

void CFileListModel::sort(int column, Qt::SortOrder order) {
  m_SortColumn = column;
  m_SortOrder = order;
  ++m_SortRequest;  // a sort still under way for an earlier key is dropped
  m_SortPending = false;
  if (m_Loading || m_Rows.empty()) return;  // the listing under way sorts with the new key
  if (m_Rows.size() >= s_SortAsideRows) StartSort();
  else SortNow();
}

void CFileListModel::StartSort() {
  // The rows are copied for the worker a slice at a time, so that even the first copy of a
  // huge list (fresh memory) never holds the window's thread for long.
  const size_t head = m_Rows[0].kind == panes::kRowKindParent ? 1 : 0;
  auto rows = std::make_shared<std::vector<SListRow>>();
  rows->reserve(m_Rows.size() - head);
  m_SortPending = true;
  CopyForSort(rows, head, m_SortRequest, m_Edits);
}

void CFileListModel::CopyForSort(std::shared_ptr<std::vector<SListRow>> rows, size_t from, unsigned request,
                                 unsigned edits) {
  if (request != m_SortRequest || !m_SortPending) return;  // a later sort was asked for
  if (edits != m_Edits) {
    // the rows changed between two slices: start over
    m_SortPending = false;
    sort(m_SortColumn, m_SortOrder);
    return;
  }
  const size_t end = std::min(m_Rows.size(), from + kSortCopySlice);
  for (size_t i = from; i < end; ++i) {
    rows->push_back(m_Rows[i]);
    rows->back().seq = static_cast<int>(i);
  }
  if (end < m_Rows.size()) {
    QMetaObject::invokeMethod(
        this, [this, rows, end, request, edits] { CopyForSort(rows, end, request, edits); }, Qt::QueuedConnection);
    return;
  }
  const int column = m_SortColumn;
  const Qt::SortOrder order = m_SortOrder;
  std::thread([ticket = m_SortTicket, rows, column, order, request, edits] {
    SortRows(*rows, column, order);
    std::vector<int> perm(rows->size());
    for (size_t i = 0; i < rows->size(); ++i) perm[i] = (*rows)[i].seq;
    std::vector<SListRow>().swap(*rows);
    std::lock_guard lock(ticket->mutex);
    if (CFileListModel* m = ticket->model)
      QMetaObject::invokeMethod(
          m, [m, perm = std::move(perm), request, edits] { m->ApplySort(perm, request, edits); }, Qt::QueuedConnection);
  }).detach();
}

void CFileListModel::ApplySort(const std::vector<int>& perm, unsigned request, unsigned edits) {
  if (request != m_SortRequest || !m_SortPending) return;  // a later sort was asked for
  m_SortPending = false;
  if (m_Loading || m_Rows.empty()) return;  // the listing under way sorts with the key
  const size_t head = m_Rows[0].kind == panes::kRowKindParent ? 1 : 0;
  if (edits != m_Edits || perm.size() != m_Rows.size() - head) {
    // the rows changed while the worker sorted: sort them again
    sort(m_SortColumn, m_SortOrder);
    return;
  }
  emit layoutAboutToBeChanged();
  const QModelIndexList persistent = persistentIndexList();
  std::vector<int> newRowOf(m_Rows.size(), -1);
  std::deque<SListRow> sorted;
  if (head) {
    sorted.push_back(std::move(m_Rows[0]));
    newRowOf[0] = 0;
  }
  for (size_t i = 0; i < perm.size(); ++i) {
    const size_t old = static_cast<size_t>(perm[i]);
    newRowOf[old] = static_cast<int>(i + head);
    sorted.push_back(std::move(m_Rows[old]));
    sorted.back().seq = static_cast<int>(i);
  }
  m_Rows.swap(sorted);
  MovePersistent(persistent, newRowOf);
  emit layoutChanged();
  FreeRows(std::move(sorted));
}

void CFileListModel::SortNow() {
  const int column = m_SortColumn;
  const Qt::SortOrder order = m_SortOrder;
  const size_t head = m_Rows[0].kind == panes::kRowKindParent ? 1 : 0;
  emit layoutAboutToBeChanged();
  const QModelIndexList persistent = persistentIndexList();
  std::vector<QString> names;
  for (const QModelIndex& ix : persistent) names.push_back(m_Rows[static_cast<size_t>(ix.row())].name);
  std::vector<SListRow> body(std::make_move_iterator(m_Rows.begin() + static_cast<std::ptrdiff_t>(head)),
                             std::make_move_iterator(m_Rows.end()));
  m_Rows.resize(head);
  SortRows(body, column, order);
  QHash<QString, int> rowOf;
  for (size_t i = 0; i < body.size(); ++i) {
    body[i].seq = static_cast<int>(i);
    if (!persistent.isEmpty()) rowOf.insert(body[i].name, static_cast<int>(i + head));
  }
  for (SListRow& r : body) m_Rows.push_back(std::move(r));
  QModelIndexList to;
  for (size_t i = 0; i < static_cast<size_t>(persistent.size()); ++i) {
    const QModelIndex& ix = persistent[static_cast<int>(i)];
    int nr = (head && ix.row() == 0) ? 0 : rowOf.value(names[i], -1);
    to.push_back(nr >= 0 ? index(nr, ix.column()) : QModelIndex());
  }
  changePersistentIndexList(persistent, to);
  emit layoutChanged();
}

QStringList CFileListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files"),
          QStringLiteral("application/x-kde-cutselection")};
}

QMimeData* CFileListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<std::string> paths;
  QList<QUrl> urls;
  for (const QModelIndex& ix : indexes) {
    if (ix.column() != 0) continue;
    const SListRow& r = m_Rows[static_cast<size_t>(ix.row())];
    if (r.kind == panes::kRowKindParent) continue;
    QString p = PathOf(ix.row());
    paths.push_back(p.toStdString());
    urls << QUrl::fromLocalFile(p);
  }
  auto* md = new QMimeData;
  md->setUrls(urls);
  md->setData(QStringLiteral("x-special/gnome-copied-files"),
              QByteArray::fromStdString(panes::MakeGnomeCopiedFiles(paths, false)));
  return md;
}
