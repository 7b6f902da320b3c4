#pragma once
// A settable event for worker threads: manual reset (a stop request stays set) or
// auto reset (one waiter takes the signal). A wait with time-out 0 is a plain test.
#include <condition_variable>
#include <mutex>

class CEvent {
 public:
  explicit CEvent(bool manualReset) : m_Manual(manualReset) {}
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void Reset();
  // True when the event is (or becomes) signalled within the time; an auto-reset event is then cleared.
  bool Wait(int milliseconds);
  // Test without waiting and without clearing.
  bool IsSet() const;

 private:
  const bool m_Manual;
  mutable std::mutex m_Mutex;
  std::condition_variable m_Cond;
  bool m_Signalled = false;
};
