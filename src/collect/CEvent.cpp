/*
 * Builds the event from a flag guarded by a mutex and a condition variable: Set raises the flag
 * and wakes all waiters or one, and a successful auto-reset Wait lowers it.
 */
#include "collect/CEvent.h"

#include <chrono>

void CEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = true;
  }
  if (m_Manual) m_Cond.notify_all();
  else m_Cond.notify_one();
}

void CEvent::Reset() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Signalled = false;
}

bool CEvent::Wait(int milliseconds) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // A negative time waits without limit.
  if (milliseconds < 0) m_Cond.wait(lock, [&] { return m_Signalled; });
  else if (!m_Cond.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_Signalled; })) return false;
  if (!m_Manual) m_Signalled = false;
  return true;
}

bool CEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Signalled;
}
