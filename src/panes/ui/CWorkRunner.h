#pragma once
// A long file operation started from the window (copy, move, paste, drop, delete, rename,
// zip): it runs on a worker thread in the background while the window stays usable; its
// progress and a Cancel button show in the operations panel. Operations that write to the
// same volume run one after another (one writer per volume: parallel writes to one USB stick
// are slower and can stall it); operations on different volumes run side by side.
//
// The worker never waits for the window's thread to run code for it. A question is handed over
// as data (SQuestion); the window opens a dialog with open() and the answer it gets fulfils
// the slot the worker waits on. When nobody can answer (the job was cancelled, the window is
// closing), the worker gets the question's safe answer at once.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QWidget;

// A question a worker asks the user.
struct SQuestion {
  enum EIcon { kQuestion, kWarning, kCritical };
  EIcon icon = kQuestion;
  QString title;
  QString text;
  std::vector<std::pair<QString, int>> buttons;  // button text, answer
  int defaultAnswer = 0;                         // the button that Enter presses
  int safeAnswer = 0;                            // Escape, closing the box, a cancelled job, nobody there to ask
};

// Tells the operations panel that an operation was added, started or ended.
class CWorkNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  void changed();
};

class CWorkRunner : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<int(CWorkRunner&)>;
  using Done = std::function<void(int)>;
  enum EState { kQueued, kRunning, kFinished };

  // Starts work in the background, or queues it behind the operations that write to the
  // volume holding writesTo (the nearest existing folder of it is asked). done runs on the
  // window's thread with the work's result once the worker has ended, unless owner is gone.
  static CWorkRunner* Start(QWidget* owner, const QString& title, const QString& writesTo, Work work, Done done = {});
  // Every operation, queued or running, in the order they were started.
  static std::vector<CWorkRunner*> Jobs();
  // Cancels every operation and waits for their workers (the window is closing).
  static void CancelAll();
  static CWorkNotifier* Notifier();

  // A message shown without waiting for it to be read (opened with open()).
  static void ShowNotice(QWidget* owner, const QString& title, const QString& text, bool warning = true);

  // ---- called from the worker ----
  bool Cancelled() const { return m_Cancelled.load(); }
  // Progress; total 0 when unknown. Cheap: the panel reads it a few times a second.
  void Report(const QString& current, quint64 done, quint64 total);
  // Asks the user and waits for the answer (the question's safe answer when cancelled).
  int Ask(const SQuestion& q);
  // Asks for a line of text (secret: shown as dots, never kept). False when refused.
  bool AskText(const QString& title, const QString& label, bool secret, std::string& text);

  // ---- window's thread ----
  void Cancel();
  QString Title() const { return m_Title; }
  EState State() const { return m_State; }
  int Result() const { return m_Result; }
  struct SProgress {
    QString current;
    quint64 done = 0, total = 0;
  };
  SProgress Progress() const;
  // Milliseconds since the operation was started (queued time included).
  qint64 Age() const;
  // How long an operation runs before the panel shows it (tests set it to 0).
  static int s_ShowDelayMs;

 signals:
  void finished(int result);

 private:
  struct SSlot;
  CWorkRunner(QWidget* owner, const QString& title, std::uint64_t volume, Work work, Done done);
  ~CWorkRunner() override;
  static void Schedule();
  void Launch();
  void Finish(int result);
  int WaitAnswer(const std::shared_ptr<SSlot>& slot, int safe);
  void OpenQuestion(const std::shared_ptr<SSlot>& slot, const SQuestion& q);
  void OpenTextQuestion(const std::shared_ptr<SSlot>& slot, const QString& title, const QString& label, bool secret);

  QPointer<QWidget> m_Owner;
  bool m_HadOwner;
  QString m_Title;
  std::uint64_t m_Volume;
  Work m_Work;
  Done m_Done;
  EState m_State = kQueued;
  int m_Result = 0;
  std::thread m_Thread;
  std::atomic<bool> m_Cancelled{false};
  mutable std::mutex m_Mutex;  // progress and the open question
  SProgress m_Progress;
  std::shared_ptr<SSlot> m_Open;
  qint64 m_Started = 0;
};
