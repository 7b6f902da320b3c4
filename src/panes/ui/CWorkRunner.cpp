/*
 * Runs each operation's work on its own thread and keeps every queued or running job in one
 * process-wide list. Start finds the volume, appends the job and calls Schedule, which launches
 * queued jobs whose volume no running job holds; when the work returns, the worker posts Finish to
 * the window's thread, which joins the thread, removes the job, schedules waiting jobs, calls done
 * and deletes the runner later. A question from the worker travels through a shared SSlot: Ask and
 * AskText post the dialog's opening to the window's thread and block in WaitAnswer until the
 * dialog, its destruction or a cancel sets the answer.
 */
#include "panes/ui/CWorkRunner.h"

#include <QApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

// In milliseconds; the panel compares it with Age.
int CWorkRunner::s_ShowDelayMs = 400;

namespace {

// The operations of this process, queued and running; touched on the window's thread only.
std::vector<CWorkRunner*>& JobList() {
  static std::vector<CWorkRunner*> jobs;
  return jobs;
}

CWorkNotifier* TheNotifier() {
  // Made on first use as a child of the application; the QPointer lets a deleted notifier be made
  // again on the next call.
  static QPointer<CWorkNotifier> n;
  if (!n) n = new CWorkNotifier(qApp);
  return n;
}

void Notify() { emit TheNotifier()->changed(); }

// The volume a path lies on (its nearest existing folder's device); 0 when none is found.
std::uint64_t VolumeOf(const QString& path) {
  std::string p = path.toStdString();
  // Climbs to parent folders until an existing entry is found; the walk stops at an empty path, at
  // a path that is its own parent, or after 4096 steps.
  for (int guard = 0; !p.empty() && guard < 4096; ++guard) {
    qplat::SFileData d;
    // Adding 1 keeps 0 free for "not found": a device number of 0 becomes volume 1.
    if (qplat::GetFileData(p, d) == 0) return d.device + 1;
    std::string up = qplat::ParentOf(p);
    if (up == p) break;
    p = up;
  }
  return 0;
}

}  // namespace

// One question on its way to the user: answered once, by the dialog or by a cancel.
struct CWorkRunner::SSlot {
  std::mutex m;
  std::condition_variable cv;
  std::optional<int> answer;
  std::string text;
  QPointer<QWidget> dialog;  // window's thread only

  // The first answer wins: a later call returns false and leaves the answer and text unchanged;
  // waiters are woken after the lock is released.
  bool Set(int a, std::string t = {}) {
    {
      std::lock_guard lock(m);
      if (answer) return false;
      answer = a;
      text = std::move(t);
    }
    cv.notify_all();
    return true;
  }
};

CWorkNotifier* CWorkRunner::Notifier() { return TheNotifier(); }

// The notifier is the runner's parent; m_HadOwner tells an operation started without an owner from
// one whose owner has since been destroyed.
CWorkRunner::CWorkRunner(QWidget* owner, const QString& title, std::uint64_t volume, Work work, Done done)
    : QObject(TheNotifier()),
      m_Owner(owner),
      m_HadOwner(owner != nullptr),
      m_Title(title),
      m_Volume(volume),
      m_Work(std::move(work)),
      m_Done(std::move(done)),
      m_Started(QDateTime::currentMSecsSinceEpoch()) {
  setObjectName(QStringLiteral("CWorkRunner"));
}

CWorkRunner::~CWorkRunner() {
  // a worker still waiting for an answer gets the safe one
  m_Cancelled.store(true);
  if (m_Thread.joinable()) m_Thread.join();
}

CWorkRunner* CWorkRunner::Start(QWidget* owner, const QString& title, const QString& writesTo, Work work, Done done) {
  auto* job = new CWorkRunner(owner, title, VolumeOf(writesTo), std::move(work), std::move(done));
  JobList().push_back(job);
  Schedule();
  Notify();
  return job;
}

std::vector<CWorkRunner*> CWorkRunner::Jobs() { return JobList(); }

// busy starts with the running jobs' volumes and gains each launched job's volume, so within one
// pass only the first queued job per volume starts; with A running on volume 5 and B (volume 5)
// and C (volume 7) queued, C starts and B waits for A's Finish to schedule again.
void CWorkRunner::Schedule() {
  std::vector<std::uint64_t> busy;
  for (CWorkRunner* j : JobList())
    if (j->m_State == kRunning) busy.push_back(j->m_Volume);
  for (CWorkRunner* j : JobList()) {
    if (j->m_State != kQueued) continue;
    // volume 0 (nothing found to write to) runs at once; the work fails with its own message
    if (j->m_Volume != 0 && std::find(busy.begin(), busy.end(), j->m_Volume) != busy.end()) continue;
    busy.push_back(j->m_Volume);
    j->Launch();
  }
}

void CWorkRunner::Launch() {
  // Marked running on both paths, so a later Schedule before Finish does not launch the job a
  // second time.
  m_State = kRunning;
  if (m_Cancelled.load()) {
    // cancelled while it waited: it ends without having started
    QMetaObject::invokeMethod(
        this, [this] { Finish(-1); }, Qt::QueuedConnection);
    return;
  }
  // The worker runs the work, then posts Finish to the runner's thread, so Finish and done run on
  // the window's thread.
  m_Thread = std::thread([this] {
    const int result = m_Work(*this);
    QMetaObject::invokeMethod(
        this, [this, result] { Finish(result); }, Qt::QueuedConnection);
  });
}

void CWorkRunner::Finish(int result) {
  // A second Finish for the same job does nothing, as when CancelAll has finished a job before the
  // worker's posted call arrives.
  if (m_State == kFinished) return;
  // The worker has posted its result by now; joining leaves the thread object ready for
  // destruction.
  if (m_Thread.joinable()) m_Thread.join();
  m_State = kFinished;
  m_Result = result;
  auto& jobs = JobList();
  jobs.erase(std::remove(jobs.begin(), jobs.end(), this), jobs.end());
  // The finished job's volume is free, so a job waiting on it can start now.
  Schedule();
  // the owner may have closed meanwhile: then nobody is told
  if (m_Done && (!m_HadOwner || m_Owner)) m_Done(result);
  emit finished(result);
  Notify();
  // Deleted later, not at once, because slots connected to finished may still hold this runner.
  deleteLater();
}

void CWorkRunner::CancelAll() {
  // A copy, because Finish removes jobs from the list during the last loop.
  const std::vector<CWorkRunner*> jobs = JobList();
  // Every job is cancelled first so all workers stop side by side before any join waits.
  for (CWorkRunner* j : jobs) j->Cancel();
  for (CWorkRunner* j : jobs)
    if (j->m_Thread.joinable()) j->m_Thread.join();
  // nothing is told of operations cut short by the end of the program
  for (CWorkRunner* j : jobs) {
    j->m_Done = nullptr;
    j->Finish(-1);
  }
}

void CWorkRunner::Cancel() {
  // The flag is set before the dialog is closed, so a waiting worker sees the cancel within one
  // poll even when no dialog is open.
  m_Cancelled.store(true);
  std::shared_ptr<SSlot> open;
  {
    std::lock_guard lock(m_Mutex);
    // Copied under the lock because the worker resets m_Open when its question ends.
    open = m_Open;
  }
  if (open && open->dialog) open->dialog->close();  // the dialog's close answers the safe way
}

void CWorkRunner::Report(const QString& current, quint64 done, quint64 total) {
  std::lock_guard lock(m_Mutex);
  m_Progress.current = current;
  m_Progress.done = done;
  m_Progress.total = total;
}

CWorkRunner::SProgress CWorkRunner::Progress() const {
  std::lock_guard lock(m_Mutex);
  return m_Progress;
}

qint64 CWorkRunner::Age() const { return QDateTime::currentMSecsSinceEpoch() - m_Started; }

// Cancel never notifies the slot, so the wait polls the flag every 100 ms; the safe answer is
// written under the slot's lock, so a dialog answering later finds it set and changes nothing.
int CWorkRunner::WaitAnswer(const std::shared_ptr<SSlot>& slot, int safe) {
  std::unique_lock lock(slot->m);
  // the wait ends with the dialog's answer, or with a cancel of the operation
  while (!slot->answer) {
    if (m_Cancelled.load()) {
      slot->answer = safe;
      break;
    }
    slot->cv.wait_for(lock, std::chrono::milliseconds(100));
  }
  return *slot->answer;
}

int CWorkRunner::Ask(const SQuestion& q) {
  if (m_Cancelled.load()) return q.safeAnswer;
  auto slot = std::make_shared<SSlot>();
  {
    std::lock_guard lock(m_Mutex);
    // Published before the dialog is posted, so Cancel can close a dialog opened for it.
    m_Open = slot;
  }
  // The slot is shared, so it outlives this call when the dialog answers after a cancel.
  QMetaObject::invokeMethod(
      this, [this, slot, q] { OpenQuestion(slot, q); }, Qt::QueuedConnection);
  const int answer = WaitAnswer(slot, q.safeAnswer);
  std::lock_guard lock(m_Mutex);
  m_Open.reset();
  return answer;
}

bool CWorkRunner::AskText(const QString& title, const QString& label, bool secret, std::string& text) {
  if (m_Cancelled.load()) return false;
  auto slot = std::make_shared<SSlot>();
  {
    std::lock_guard lock(m_Mutex);
    m_Open = slot;
  }
  QMetaObject::invokeMethod(
      this, [this, slot, title, label, secret] { OpenTextQuestion(slot, title, label, secret); }, Qt::QueuedConnection);
  // 0 is the refusal: a cancel or a closed dialog gives false.
  const int answer = WaitAnswer(slot, 0);
  std::lock_guard lock(m_Mutex);
  m_Open.reset();
  if (answer == 1) text = std::move(slot->text);
  // the typed text leaves no copy behind in the slot
  slot->text.assign(slot->text.size(), '\0');
  return answer == 1;
}

void CWorkRunner::OpenQuestion(const std::shared_ptr<SSlot>& slot, const SQuestion& q) {
  // Answered or cancelled before this posted call ran: no dialog opens and the safe answer is set.
  if (slot->answer || m_Cancelled.load()) {
    slot->Set(q.safeAnswer);
    return;
  }
  // Indexed by EIcon, whose order is question, warning, critical.
  static const QMessageBox::Icon icons[] = {QMessageBox::Question, QMessageBox::Warning, QMessageBox::Critical};
  // The owner's top-level window parents the dialog; without an owner it has no parent.
  QWidget* parent = m_Owner ? m_Owner->window() : nullptr;
  auto* box = new QMessageBox(icons[q.icon], q.title, q.text, QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("CWorkQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* escape = nullptr;
  for (const auto& [text, answer] : q.buttons) {
    QPushButton* b = box->addButton(text, QMessageBox::ActionRole);
    b->setProperty("answer", answer);
    if (answer == q.defaultAnswer) box->setDefaultButton(b);
    // When several buttons carry the safe answer, the last of them becomes the escape button.
    if (answer == q.safeAnswer) escape = b;
  }
  if (escape) box->setEscapeButton(escape);
  QObject::connect(box, &QMessageBox::buttonClicked, box, [slot, safe = q.safeAnswer](QAbstractButton* b) {
    const QVariant a = b->property("answer");
    slot->Set(a.isValid() ? a.toInt() : safe);
  });
  // closed any other way (Escape without an escape button, the window going): the safe answer
  QObject::connect(box, &QObject::destroyed, [slot, safe = q.safeAnswer] { slot->Set(safe); });
  // Kept so Cancel can close the dialog from the window's thread.
  slot->dialog = box;
  // open() returns at once, so the window's thread never blocks on the dialog.
  box->open();
}

void CWorkRunner::OpenTextQuestion(const std::shared_ptr<SSlot>& slot, const QString& title, const QString& label,
                                   bool secret) {
  if (slot->answer || m_Cancelled.load()) {
    slot->Set(0);
    return;
  }
  QWidget* parent = m_Owner ? m_Owner->window() : nullptr;
  auto* dlg = new QInputDialog(parent);
  dlg->setObjectName(QStringLiteral("CWorkTextQuestion"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(title);
  dlg->setLabelText(label);
  if (secret) dlg->setTextEchoMode(QLineEdit::Password);
  // Accepted gives answer 1 with the typed text; any other result gives 0 and no text.
  QObject::connect(dlg, &QInputDialog::finished, dlg, [slot, dlg](int r) {
    QString typed = dlg->textValue();
    slot->Set(r == QDialog::Accepted ? 1 : 0, r == QDialog::Accepted ? typed.toStdString() : std::string());
    // The local copy and the dialog's text are wiped once the text has been handed to the slot.
    typed.fill(QChar(0));
    dlg->setTextValue(QString());
  });
  QObject::connect(dlg, &QObject::destroyed, [slot] { slot->Set(0); });
  slot->dialog = dlg;
  dlg->open();
}

// Returns at once; the box deletes itself when closed and nothing waits for it.
void CWorkRunner::ShowNotice(QWidget* owner, const QString& title, const QString& text, bool warning) {
  auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok,
                              owner ? owner->window() : nullptr);
  box->setObjectName(QStringLiteral("CWorkNotice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
