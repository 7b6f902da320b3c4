#pragma once
// Turns the reports of a copy or zip worker (ICopySink, called on the worker's thread) into
// typed Qt signals on the user-interface thread, in the order the worker made them. Views
// talk to their worker only through this and the worker's decision entry (Decide).
//
// How long the pointers stay valid:
// - SCopyResult*: owned by the view's CCopyResults; valid until the view clears that list,
//   which it does only after the worker has ended or been detached.
// - CFileInfo*: a list-mode item lives as long as the worker object, a drive-mode item as
//   long as the document's result list, a failed item as long as the view's CCopyResults.
// Detach() (also run by the destructor) drops every report still queued, so nothing that
// was posted before it reaches a slot afterwards: a view detaches before it deletes the
// worker or clears its lists.
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>

#include "copyengine/ICopySink.h"

class CThread;

class CCopySinkAdapter : public QObject, public ICopySink {
  Q_OBJECT
 public:
  explicit CCopySinkAdapter(QObject* parent = nullptr);
  ~CCopySinkAdapter() override;

  // Makes this the worker's view. The adapter must outlive the worker's thread: its owner
  // stops and joins the worker before it deletes the adapter.
  void Attach(CThread* worker);
  // Takes the adapter off its worker and drops the reports still on their way.
  void Detach();
  CThread* Worker() const { return m_Worker; }

  // The decision entry: the records' states hold the decisions of the dialog's rows.
  void Decide(int rows);

  // ICopySink (worker thread)
  void OnResult(SCopyResult* result) override;
  void OnItemStatus(int code, CFileInfo* item) override;
  void OnThreadStatus(int code, int kind) override;
  void OnCopyProgress(std::uint64_t bytes) override;
  void OnFileSize(std::uint64_t size) override;
  void OnWaiting(int kind) override;
  void OnCreated(const std::string& path) override;

 signals:
  void Result(SCopyResult* result);
  void ItemStatus(int code, CFileInfo* item);
  void ThreadStatus(int code, int kind);
  void CopyProgress(quint64 bytes);
  void FileSize(quint64 size);
  void Waiting(int kind);
  void Created(const QString& path);

 private:
  template <class F>
  void Post(F&& f);

  CThread* m_Worker = nullptr;
  std::atomic<unsigned> m_Generation{0};
};
