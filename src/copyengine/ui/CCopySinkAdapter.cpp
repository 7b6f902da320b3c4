/*
 * Queues each worker report as a lambda on the adapter's thread, where it emits the matching
 * signal. Every lambda carries the generation it was posted under; Detach, which Attach also runs
 * first, bumps that number, so a report posted at 3 and delivered after a detach sees 4 and is
 * dropped.
 */
#include "copyengine/ui/CCopySinkAdapter.h"

#include "copyengine/CThread.h"

CCopySinkAdapter::CCopySinkAdapter(QObject* parent) : QObject(parent) {}

CCopySinkAdapter::~CCopySinkAdapter() { Detach(); }

void CCopySinkAdapter::Attach(CThread* worker) {
  Detach();
  m_Worker = worker;
  if (worker) worker->SetView(this);
}

void CCopySinkAdapter::Detach() {
  // The view is cleared only while it still points at this adapter.
  if (m_Worker && m_Worker->View() == this) m_Worker->SetView(nullptr);
  m_Worker = nullptr;
  m_Generation.fetch_add(1);
}

void CCopySinkAdapter::Decide(int rows) {
  if (m_Worker) m_Worker->PostDecisions(rows);
}

template <class F>
void CCopySinkAdapter::Post(F&& f) {
  const unsigned generation = m_Generation.load();
  QMetaObject::invokeMethod(
      this,
      [this, generation, f = std::forward<F>(f)] {
        if (generation == m_Generation.load()) f();
      },
      Qt::QueuedConnection);
}

void CCopySinkAdapter::OnResult(SCopyResult* result) {
  Post([this, result] { emit Result(result); });
}

void CCopySinkAdapter::OnItemStatus(int code, CFileInfo* item) {
  Post([this, code, item] { emit ItemStatus(code, item); });
}

void CCopySinkAdapter::OnThreadStatus(int code, int kind) {
  Post([this, code, kind] { emit ThreadStatus(code, kind); });
}

void CCopySinkAdapter::OnCopyProgress(std::uint64_t bytes) {
  Post([this, bytes] { emit CopyProgress(bytes); });
}

void CCopySinkAdapter::OnFileSize(std::uint64_t size) {
  Post([this, size] { emit FileSize(size); });
}

void CCopySinkAdapter::OnWaiting(int kind) {
  Post([this, kind] { emit Waiting(kind); });
}

// The path is converted before queuing, so the lambda owns its text and keeps no reference to the
// worker's string.
void CCopySinkAdapter::OnCreated(const std::string& path) {
  Post([this, p = QString::fromStdString(path)] { emit Created(p); });
}
