#pragma once
// The collect engine's and the document's notices as queued Qt signals: the one road from
// the collect worker (and the document's result operations) to the collect view's windows.
// Every call returns at once; the signal is emitted later on the user-interface thread, in
// the order of the calls. The adapter lives for the whole process, so a worker that still
// holds it after its view has gone calls into a live object.
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

#include "collect/ICollectSink.h"
#include "document/ICollectNotices.h"

class CCollectAdapter : public QObject, public ICollectNotices, public ICollectSink {
  Q_OBJECT
 public:
  static CCollectAdapter* Instance();

  void RunStarted() override;
  void RunEnded() override;
  void SourceYielded(int position) override;
  void GroupYielded(int group, int folder) override;
  void FolderRemoved(int group, int folder) override;
  void ResultListed(int index) override;
  void ResultUnlisted(int index) override;
  void ResultsReload() override;
  void MarksCleared() override;
  void ResultMarked(int index) override;
  // Status texts come many times a second while a scan runs: only the latest is shown.
  void ShowStatus(const std::string& text) override;

 signals:
  void runStarted();
  void runEnded();
  void sourceYielded(int position);
  void groupYielded(int group, int folder);
  void folderRemoved(int group, int folder);
  void resultListed(int index);
  void resultUnlisted(int index);
  void resultsReload();
  void marksCleared();
  void resultMarked(int index);
  void statusText(const QString& text);

 private:
  CCollectAdapter() = default;
  template <class F>
  void Queue(F&& f) {
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
  }

  std::mutex m_StatusMutex;
  std::string m_LatestStatus;
  bool m_StatusQueued = false;
};
