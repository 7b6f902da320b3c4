#include "collect/CDirMonitor.h"

#include "collect/CollectConstants.h"
#include "platform/DirWatch.h"

CDirMonitor::CDirMonitor(IMessageSink* owner) : m_Owner(owner) {}

CDirMonitor::~CDirMonitor() {
  StopWatch();
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    t = std::move(m_Thread);
  }
  if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lock(m_Mutex);
  CloseWatchLocked();
}

void CDirMonitor::SetOwner(IMessageSink* owner) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Owner = owner;
}

std::string CDirMonitor::Path() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Path;
}

int CDirMonitor::Watch(const std::string& folder) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Path = folder;
  if (m_Started) {
    m_Wake = true;
    m_Cond.notify_all();
    return 1;
  }
  // Counted as running from here, so that a StopWatch right after Watch is not lost.
  m_Running = 1;
  try {
    m_Thread = std::thread([this] { Loop(); });
  } catch (...) {
    m_Running = 0;
    return 0;
  }
  m_Started = true;
  return 1;
}

int CDirMonitor::StopWatch() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_Running.load()) return 0;
  m_Running = 0;
  m_Path.clear();
  m_Wake = true;
  m_Cond.notify_all();
  return 1;
}

void CDirMonitor::OpenWatchLocked() {
  std::uint64_t serial = ++m_WatchSerial;
  std::string path = m_Path;
  int id = 0;
  // The platform calls back on its own thread, holding its own lock: never wait for it
  // while holding ours. The serial keeps a late call of an ended watch from being
  // taken for the new one.
  m_Mutex.unlock();
  int rc = qplat::AddDirWatch(
      path,
      [this, serial](qplat::DirWatchEvent ev) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (serial != m_WatchSerial) return;
        if (ev == qplat::DirWatchEvent::Gone) m_Gone = true;
        else m_Changed = true;  // an overflow also means "list the folder again"
        m_Cond.notify_all();
      },
      id);
  m_Mutex.lock();
  if (rc != 0) return;
  m_WatchId = id;
  m_WatchedPath = path;
  // Counted before the handle count shows the watch, so whoever sees two handles also
  // sees the watch counted.
  ++m_Made;
  m_HandleCount = 2;
}

void CDirMonitor::CloseWatchLocked() {
  if (m_WatchId != 0) {
    int id = m_WatchId;
    m_WatchId = 0;
    ++m_WatchSerial;
    // RemoveDirWatch waits for a running callback, which takes m_Mutex: release it meanwhile.
    m_Mutex.unlock();
    qplat::RemoveDirWatch(id);
    m_Mutex.lock();
  }
  m_WatchedPath.clear();
  m_Changed = m_Gone = false;
  m_HandleCount = 1;
}

void CDirMonitor::Loop() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_HandleCount = 1;
  while (m_Running.load()) {
    if (m_Path.empty()) CloseWatchLocked();
    else if (m_HandleCount.load() == 1) OpenWatchLocked();
    m_Cond.wait(lock, [&] { return m_Wake || m_Changed || m_Gone; });
    if (m_Wake) {
      m_Wake = false;
      if (m_Path.empty()) CloseWatchLocked();
      else if (m_HandleCount.load() > 1 && m_Path != m_WatchedPath) CloseWatchLocked();
    } else if (m_Changed) {
      m_Changed = false;
      ++m_Changes;
      IMessageSink* owner = m_Owner;
      lock.unlock();
      if (owner) owner->PostMessage(qcollect::kMsgFolderChanged, 0, 0);
      lock.lock();
    } else if (m_Gone) {
      m_Gone = false;
      m_Path.clear();
      CloseWatchLocked();
    }
    m_LastPath = m_Path;
  }
  if (!m_Path.empty()) m_Path.clear();
  CloseWatchLocked();
}
