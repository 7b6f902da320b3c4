#pragma once
// Runs a long file operation on a worker thread while the window stays responsive: a
// cancellable progress dialog appears when the work takes longer than a moment, and the
// worker asks its questions on the user-interface thread and waits for the answer.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QWidget;

class CWorkRunner : public QObject {
  Q_OBJECT
 public:
  // Runs work and returns its result; the caller's event loop keeps running meanwhile.
  static int Run(QWidget* owner, const QString& title, const std::function<int(CWorkRunner&)>& work);

  // ---- called from the worker ----
  bool Cancelled() const { return m_Cancelled.load(); }
  // Progress; total 0 when unknown. Cheap: the dialog reads it a few times a second.
  void Report(const QString& current, quint64 done, quint64 total);
  // Runs fn on the user-interface thread and waits for its result.
  int AskOnUi(const std::function<int()>& fn);
  QWidget* Owner() const { return m_Owner; }

  // How long the work may take before the dialog shows (tests set it to 0).
  static int s_ShowDelayMs;

 private:
  explicit CWorkRunner(QWidget* owner) : m_Owner(owner) {}
  QWidget* m_Owner;
  std::atomic<bool> m_Cancelled{false};
  std::mutex m_Mutex;
  QString m_Current;
  quint64 m_Done = 0;
  quint64 m_Total = 0;
};
