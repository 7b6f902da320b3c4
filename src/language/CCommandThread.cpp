/*
 * A single worker thread drains a queue of posted texts, running each with the interpreter outside
 * the lock and handing its records to the sink before it takes the next. Post, Stop, Waiting and
 * the worker share the queue, m_Stop and m_Signalled under m_Lock. m_Signalled remembers a
 * wake-up, so a Post made before the worker first waits is not lost. Texts posted while no
 * interpreter is set stay queued.
 */
#include "language/CCommandThread.h"

#include "language/CCommandH.h"

CCommandThread::~CCommandThread() {
  // Interrupting first ends the running text before its next statement, so Join waits only for
  // that statement and the hand-off.
  Interrupt();
  Join();
}

void CCommandThread::Start() {
  std::lock_guard lock(m_Lock);
  // A runner that already has a thread, or has been stopped, is never started again.
  if (m_Thread.joinable() || m_Stop) return;
  m_Thread = std::thread([this] { Loop(); });
}

void CCommandThread::Post(const std::string& text) {
  std::lock_guard lock(m_Lock);
  m_Queue.push_back(text);
  m_Signalled = true;
  m_Event.notify_one();
}

void CCommandThread::Interrupt() {
  if (m_Interpreter) m_Interpreter->Interrupt();
}

void CCommandThread::Stop() {
  std::lock_guard lock(m_Lock);
  m_Queue.clear();
  m_Stop = true;
  m_Signalled = true;
  m_Event.notify_one();
}

void CCommandThread::Join() {
  Stop();
  // The worker itself may reach Join, for instance through the sink; joining its own thread would
  // throw.
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

bool CCommandThread::Running() const {
  std::lock_guard lock(m_Lock);
  return m_Thread.joinable() && !m_Stop;
}

std::size_t CCommandThread::Waiting() const {
  std::lock_guard lock(m_Lock);
  return m_Queue.size();
}

void CCommandThread::Loop() {
  std::unique_lock lock(m_Lock);
  m_Event.wait(lock, [this] { return m_Signalled; });
  m_Signalled = false;
  while (!m_Stop) {
    while (m_Interpreter && !m_Queue.empty() && !m_Stop) {
      std::string text = std::move(m_Queue.front());
      m_Queue.pop_front();
      // Unlocked while the text runs, so Post, Stop and Waiting never wait for it.
      lock.unlock();
      // An interruption asked for while nothing ran belongs to no text.
      m_Interpreter->ResetInterrupt();
      m_Interpreter->Execute(text, 0);
      std::vector<SOutputLine> records = m_Interpreter->TakeOutput();
      if (m_NotifyWindow) m_NotifyWindow->TextFinished(text, records);
      lock.lock();
    }
    // A Stop made during the text ends the loop without waiting for another signal.
    if (m_Stop) break;
    m_Event.wait(lock, [this] { return m_Signalled; });
    m_Signalled = false;
  }
}
