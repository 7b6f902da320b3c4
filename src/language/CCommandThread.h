#pragma once
// The command runner: one worker thread that runs the texts handed to it, one after another in
// the order they were posted, with the panel's interpreter, and hands each finished text's
// output records to the panel through ICommandOutputSink.
//
// Post never waits for a running text. Interrupt stops the running text before its next
// statement (and wakes a SLEEP); Stop drops the waiting texts and ends the worker after the
// running one. The destructor stops, interrupts and joins.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "language/SOutputLine.h"

class CCommandH;

class ICommandOutputSink {
 public:
  virtual ~ICommandOutputSink() = default;
  // Called on the worker after each text, with the text and the records it left; the worker
  // waits until the call returns. An implementation that hands the call to another thread
  // must return (dropping the records) when that thread is shutting down, or the destructor
  // of CCommandThread, which joins the worker, would wait for ever.
  virtual void TextFinished(const std::string& text, std::vector<SOutputLine>& records) = 0;
};

class CCommandThread {
 public:
  CCommandThread() = default;
  ~CCommandThread();
  CCommandThread(const CCommandThread&) = delete;
  CCommandThread& operator=(const CCommandThread&) = delete;

  void SetInterpreter(CCommandH* interpreter) { m_Interpreter = interpreter; }
  void SetSink(ICommandOutputSink* sink) { m_NotifyWindow = sink; }
  // Starts the worker (once).
  void Start();
  void Post(const std::string& text);
  // Ends the running text before its next statement.
  void Interrupt();
  // Drops the waiting texts; the worker ends after the running text and its hand-off.
  void Stop();
  // Stop, then wait for the worker to end.
  void Join();

  bool Running() const;
  std::size_t Waiting() const;

 private:
  void Loop();

  mutable std::mutex m_Lock;        // guards m_Queue and m_Signals
  std::condition_variable m_Event;  // an auto-reset event: one remembered signal, one wake-up
  bool m_Signalled = false;
  bool m_Stop = false;
  std::deque<std::string> m_Queue;
  CCommandH* m_Interpreter = nullptr;
  ICommandOutputSink* m_NotifyWindow = nullptr;
  std::thread m_Thread;
};
