#pragma once
// Threads that do the system's part of writing many small files (create, write, set mode and
// times, link) while the thread that hands them on keeps every decision in order: extraction
// of an archive and the copy of a folder. Jobs are started in the order they were handed on;
// the handing thread waits for a job when its turn to be reported comes.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qcopy {

// Writers to start for a request: -1 takes one per core where there are at least two.
inline int WriterCount(int asked) {
  if (asked >= 0) return asked;
  constexpr int kMaxWriters = 4;
  const int cores = int(std::thread::hardware_concurrency());
  return cores >= 2 ? std::min(cores, kMaxWriters) : 0;
}

// Job has a `bool done`, set under the pool's lock while the job is handed on.
template <class Job>
class CWriterPool {
 public:
  struct SHooks {
    std::function<void(Job&)> work;                // on a writer, outside the lock
    std::function<void(Job&)> abandon;             // a job given up before it started
    std::function<bool(const Job&)> endsRun = {};  // after work: true gives up those waiting
  };

  // Idle writers are woken for `wakeBatch` jobs at a time: waking one per job costs more than
  // a small file's writing.
  CWriterPool(int writers, std::size_t wakeBatch, SHooks hooks) : m_WakeBatch(wakeBatch), m_Hooks(std::move(hooks)) {
    for (int i = 0; i < writers; ++i) m_Threads.emplace_back([this] { Run(); });
  }
  ~CWriterPool() {
    {
      std::lock_guard lock(m_Mutex);
      m_Quit = true;
      AbandonLocked();
    }
    m_Work.notify_all();
    for (auto& t : m_Threads) t.join();
  }
  CWriterPool(const CWriterPool&) = delete;
  CWriterPool& operator=(const CWriterPool&) = delete;

  void Push(Job* job) {
    std::lock_guard lock(m_Mutex);
    m_Pending.push_back(job);
    if (m_Idle > 0 && m_Pending.size() >= m_WakeBatch) m_Work.notify_all();
  }
  bool IsDone(const Job* job) {
    std::lock_guard lock(m_Mutex);
    return job->done;
  }
  void Wait(const Job* job) {
    std::unique_lock lock(m_Mutex);
    if (job->done) return;
    if (m_Idle > 0) m_Work.notify_all();
    ++m_Waiting;
    m_Finished.wait(lock, [job] { return job->done; });
    --m_Waiting;
  }
  // Jobs not started yet are given up; those being written are finished.
  void Abandon() {
    std::lock_guard lock(m_Mutex);
    AbandonLocked();
  }

 private:
  void AbandonLocked() {
    for (Job* j : m_Pending) {
      m_Hooks.abandon(*j);
      j->done = true;
    }
    m_Pending.clear();
    m_Finished.notify_all();
  }
  void Run() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
      if (!m_Quit && m_Pending.empty()) {
        ++m_Idle;
        m_Work.wait(lock, [this] { return m_Quit || !m_Pending.empty(); });
        --m_Idle;
      }
      if (m_Pending.empty()) return;
      Job* job = m_Pending.front();
      m_Pending.pop_front();
      lock.unlock();
      m_Hooks.work(*job);
      lock.lock();
      job->done = true;
      if (m_Hooks.endsRun && m_Hooks.endsRun(*job)) AbandonLocked();
      if (m_Waiting) m_Finished.notify_all();
    }
  }

  const std::size_t m_WakeBatch;
  const SHooks m_Hooks;
  std::mutex m_Mutex;
  std::condition_variable m_Work, m_Finished;
  std::deque<Job*> m_Pending;
  int m_Idle = 0;     // writers waiting for work
  int m_Waiting = 0;  // the handing thread waiting for a result
  bool m_Quit = false;
  std::vector<std::thread> m_Threads;
};

}  // namespace qcopy
