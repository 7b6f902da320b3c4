#pragma once
// Rows of a file list: the ".." row and one row per visible item of a folder. A folder is
// read on a worker thread and handed over in batches, so the first rows of a huge folder
// show at once and the user-interface thread never waits on the disk.
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileTypes.h"

struct SListRow {
  QString name;
  quint64 size = 0;
  qplat::FileTime modified = 0;
  qplat::FileTime created = 0;
  quint32 attributes = 0;
  int kind = 0;  // -1 for "..", 0 for items
  int seq = 0;   // position in the listing order, to follow rows through the final sort

  bool IsFolder() const { return (attributes & qplat::kAttrDirectory) != 0; }
};

class CFileListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CFileListModel(QObject* parent = nullptr);
  ~CFileListModel() override;

  // Lists a folder afresh; rows arrive asynchronously. Returns false when it cannot be read.
  bool Load(const QString& folder);
  // Brings the rows up to date in place (kept rows keep their selection); new items are
  // reported through itemsAdded.
  void Refresh();
  // Drops the folder (no rows, no watch); used when its volume is going away.
  void Release();
  bool IsLoading() const { return m_Loading; }
  // A big list is sorted by a new column on a worker; the rows take the new order when it is
  // done (and stay as they are meanwhile).
  bool IsSorting() const { return m_SortPending; }
  // Lists of at least this many rows are sorted on a worker (tests lower it).
  static size_t s_SortAsideRows;
  // Names beginning with "." are listed too (Ctrl+H); read by the listing threads.
  static std::atomic<bool> s_ShowHidden;
  // Waits (running the event loop) until the listing has arrived; for tests and scripts.
  bool WaitLoaded(int timeoutMs = 10000);

  const QString& Folder() const { return m_Folder; }
  int ItemCount() const;  // rows without ".."
  const SListRow& Row(int row) const { return m_Rows[static_cast<size_t>(row)]; }
  QString PathOf(int row) const;
  int FindRow(const QString& name) const;                     // exact name, -1 when none
  int FindPrefix(const QString& prefix, int from = 0) const;  // first row beginning with it, any case
  // Sets or adds the row of one path (in this folder); returns its row or -1.
  int SetItem(const QString& path);
  void RemoveItem(const QString& name);
  // Gives the row of oldName the item at newPath (a rename); returns its row or -1.
  int ReplaceItem(const QString& oldName, const QString& newPath);
  int SortColumn() const { return m_SortColumn; }
  Qt::SortOrder SortOrder() const { return m_SortOrder; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

  QString TypeText(const SListRow& r) const;

 signals:
  void loaded(int items);
  void itemsAdded(const QStringList& names);

 private:
  struct SBatch;
  void StartWorker(bool refresh);
  void StopWorker();
  void TakeBatch(std::shared_ptr<SBatch> batch);
  void FinishLoad(std::shared_ptr<SBatch> batch);
  void FinishRefresh(std::shared_ptr<SBatch> batch);
  static void SortRows(std::vector<SListRow>& rows, int column, Qt::SortOrder order);
  void SortNow();
  void StartSort();
  void CopyForSort(std::shared_ptr<std::vector<SListRow>> rows, size_t from, unsigned request, unsigned edits);
  // perm: the rows' old indexes in their new order (the ".." row left out).
  void ApplySort(const std::vector<int>& perm, unsigned request, unsigned edits);
  // Inside a layout change: the persistent indexes go to their rows' new places (-1: gone).
  void MovePersistent(const QModelIndexList& persistent, const std::vector<int>& newRowOf);
  // Removes the rows of a refresh whose items are gone; `gone` is in ascending order.
  void RemoveRows(const std::vector<size_t>& gone);
  QIcon IconFor(const SListRow& r) const;

  QString m_Folder;
  // A deque: appending a batch never moves the rows already held, which for a huge folder
  // would stall the window while a vector grows.
  std::deque<SListRow> m_Rows;
  int m_SortColumn = 0;
  Qt::SortOrder m_SortOrder = Qt::AscendingOrder;
  bool m_Loading = false;
  bool m_RefreshPending = false;  // a refresh asked for while a listing ran
  unsigned m_Generation = 0;
  std::thread m_Worker;
  std::shared_ptr<std::atomic<bool>> m_Stop;
  bool m_SortPending = false;
  unsigned m_SortRequest = 0;  // the latest sort asked of a worker
  unsigned m_Edits = 0;        // counts every change of the rows, to tell a sort's rows stale
  // What a sort worker reaches the model through; cleared when the model goes away.
  struct SSortTicket;
  std::shared_ptr<SSortTicket> m_SortTicket;
  mutable QHash<QString, QString> m_TypeCache;  // extension -> type name
  mutable QHash<QString, QIcon> m_IconCache;    // extension -> icon
  QIcon m_FolderIcon, m_FileIcon, m_UpIcon;
};
