/*
 * Each notice call returns at once after queuing a lambda on the adapter's own thread, where the
 * matching signal is emitted later. Status text alone is coalesced: it is kept under a mutex, so a
 * burst of calls leaves at most one queued emission, and that emission carries the newest text.
 */
#include "collect/ui/CCollectAdapter.h"

CCollectAdapter* CCollectAdapter::Instance() {
  // Never freed: a worker may hold the pointer until the process ends.
  static CCollectAdapter* adapter = new CCollectAdapter;
  return adapter;
}

void CCollectAdapter::RunStarted() {
  Queue([this] { emit runStarted(); });
}
void CCollectAdapter::RunEnded() {
  Queue([this] { emit runEnded(); });
}
void CCollectAdapter::SourceYielded(int position) {
  Queue([this, position] { emit sourceYielded(position); });
}
void CCollectAdapter::GroupYielded(int group, int folder) {
  Queue([this, group, folder] { emit groupYielded(group, folder); });
}
void CCollectAdapter::FolderRemoved(int group, int folder) {
  Queue([this, group, folder] { emit folderRemoved(group, folder); });
}
void CCollectAdapter::ResultListed(int index) {
  Queue([this, index] { emit resultListed(index); });
}
void CCollectAdapter::ResultUnlisted(int index) {
  Queue([this, index] { emit resultUnlisted(index); });
}
void CCollectAdapter::ResultsReload() {
  Queue([this] { emit resultsReload(); });
}
void CCollectAdapter::MarksCleared() {
  Queue([this] { emit marksCleared(); });
}
void CCollectAdapter::ResultMarked(int index) {
  Queue([this, index] { emit resultMarked(index); });
}

void CCollectAdapter::ShowStatus(const std::string& text) {
  {
    std::lock_guard lock(m_StatusMutex);
    m_LatestStatus = text;
    // A flush is already queued and will read the text just stored, so nothing more is queued. For
    // example, three calls before the event loop runs produce one emission, which shows the third
    // text.
    if (m_StatusQueued) return;
    m_StatusQueued = true;
  }
  Queue([this] {
    QString latest;
    {
      std::lock_guard lock(m_StatusMutex);
      latest = QString::fromStdString(m_LatestStatus);
      // Cleared under the lock, so a call arriving after the text was read queues a new flush.
      m_StatusQueued = false;
    }
    emit statusText(latest);
  });
}
