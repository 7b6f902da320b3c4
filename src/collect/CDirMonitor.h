#pragma once
// Keeps a file pane up to date: watches the folder the pane shows (its own entries, not
// its subfolders) and posts message 1735 to the pane after each reported change. The
// watch ends by itself when the folder is removed, unmounted or can no longer be read.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "document/IMessageSink.h"

class CDirMonitor {
 public:
  explicit CDirMonitor(IMessageSink* owner = nullptr);
  ~CDirMonitor();
  CDirMonitor(const CDirMonitor&) = delete;
  CDirMonitor& operator=(const CDirMonitor&) = delete;

  // The pane that receives the change messages (none until set).
  void SetOwner(IMessageSink* owner);
  // Watches a folder, or none for an empty path. Starts the monitor's thread the first
  // time. Returns 0 when the thread cannot be created, else 1.
  int Watch(const std::string& folder);
  // Ends the watch loop; 1 when it was running, else 0. A stopped monitor does not resume.
  int StopWatch();

  // For panes and tests.
  std::string Path() const;
  int HandleCount() const { return m_HandleCount.load(); }  // 1 idle, 2 watching
  int Changes() const { return m_Changes.load(); }
  int NotificationsMade() const { return m_Made.load(); }  // how often a folder watch was set up
  bool IsRunning() const { return m_Running.load() != 0; }

 private:
  void Loop();
  void OpenWatchLocked();
  void CloseWatchLocked();

  mutable std::mutex m_Mutex;
  std::condition_variable m_Cond;
  IMessageSink* m_Owner = nullptr;
  std::string m_Path;      // folder to watch; empty = none
  std::string m_LastPath;  // folder the current watch was made for
  std::string m_WatchedPath;
  bool m_Wake = false;     // the wake event (auto reset)
  bool m_Changed = false;  // the change notification
  bool m_Gone = false;     // the folder went away
  int m_WatchId = 0;
  std::uint64_t m_WatchSerial = 0;  // tells callbacks of an ended watch from the current one
  std::atomic<int> m_Running{0};
  std::atomic<int> m_HandleCount{1};
  std::atomic<int> m_Changes{0};
  std::atomic<int> m_Made{0};
  std::thread m_Thread;
  bool m_Started = false;
};
