/*
 * Watches folders through one inotify instance for the whole process, which the first AddDirWatch
 * creates and a background thread reads; the destructor stops that thread through an eventfd. Each
 * watch id maps to its kernel descriptor, folder and callback. Callbacks run on the reader thread
 * with the hub's mutex held, so they must not call AddDirWatch, RemoveDirWatch or DirWatchCount.
 */
#include "platform/DirWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Errors.h"

namespace qplat {

namespace {

// What counts as a change of the folder's listing: names, sizes, times, attributes.
constexpr std::uint32_t kChangeMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
// The folder itself going away.
constexpr std::uint32_t kGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

struct SWatch {
  int wd = -1;
  std::string folder;
  DirWatchCallback callback;
};

// One inotify instance for the whole process, read by one thread.
class CInotifyHub {
 public:
  ~CInotifyHub() {
    std::thread t;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (m_WakeFd >= 0) {
        std::uint64_t one = 1;
        (void)!write(m_WakeFd, &one, sizeof one);
      }
      // The thread is moved out under the lock but joined after the lock is released, because the
      // reader takes the same mutex to dispatch and could not finish otherwise.
      t = std::move(m_Reader);
    }
    if (t.joinable()) t.join();
    if (m_Fd >= 0) close(m_Fd);
    if (m_WakeFd >= 0) close(m_WakeFd);
  }

  int Add(const std::string& folder, DirWatchCallback cb, int& id) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (int rc = StartLocked(); rc != kErrNone) return rc;
    // IN_ONLYDIR makes a path that is not a folder fail with ENOTDIR, which becomes
    // kErrPathNotFound.
    int wd = inotify_add_watch(m_Fd, folder.c_str(), kChangeMask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) return ErrorFromErrno(errno);
    // Ids start at 1, which leaves 0 as the value AddDirWatch reports on failure.
    id = ++m_NextId;
    m_Watches[id] = SWatch{wd, folder, std::move(cb)};
    return kErrNone;
  }

  void Remove(int id) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Watches.find(id);
    if (it == m_Watches.end()) return;
    int wd = it->second.wd;
    m_Watches.erase(it);
    // The same folder watched twice shares one descriptor: drop it with its last user.
    for (auto& [otherId, w] : m_Watches)
      if (w.wd == wd) return;
    inotify_rm_watch(m_Fd, wd);
  }

  int Count() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Watches.size());
  }

 private:
  int StartLocked() {
    // Start is lazy and happens under the caller's lock; a failed start leaves m_Fd at -1, so the
    // next Add tries again.
    if (m_Fd >= 0) return kErrNone;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
      int rc = ErrorFromErrno(errno);
      close(fd);
      return rc;
    }
    m_Fd = fd;
    m_WakeFd = wake;
    m_Reader = std::thread([this] { ReadLoop(); });
    return kErrNone;
  }

  void ReadLoop() {
    alignas(struct inotify_event) char buf[64 * 1024];
    for (;;) {
      struct pollfd fds[2] = {{m_Fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // A readable wake descriptor means the hub is being destroyed, and any pending inotify
      // events are left unread.
      if (fds[1].revents) return;
      ssize_t n = read(m_Fd, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(m_Mutex);
      // Each record is the fixed header plus ev->len name bytes. For example, a 16-byte header
      // with len 16 puts the next record at offset 32.
      for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
        const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + off);
        off += sizeof(struct inotify_event) + ev->len;
        DispatchLocked(*ev);
      }
    }
  }

  void DispatchLocked(const struct inotify_event& ev) {
    // The overflow event belongs to no watch, so every callback learns that events were lost.
    if (ev.mask & IN_Q_OVERFLOW) {
      for (auto& [id, w] : m_Watches) w.callback(DirWatchEvent::Overflow);
      return;
    }
    bool gone = (ev.mask & kGoneMask) != 0;
    // A change of the folder's own mode may take away our right to list it.
    if (!gone && (ev.mask & IN_ATTRIB) && ev.len == 0) {
      for (auto& [id, w] : m_Watches)
        if (w.wd == ev.wd && access(w.folder.c_str(), R_OK | X_OK) != 0) gone = true;
    }
    std::vector<int> ended;
    for (auto& [id, w] : m_Watches) {
      if (w.wd != ev.wd) continue;
      if (gone) {
        w.callback(DirWatchEvent::Gone);
        ended.push_back(id);
      } else if (ev.mask & kChangeMask) {
        w.callback(DirWatchEvent::Changed);
      }
    }
    for (int id : ended) m_Watches.erase(id);
    // With IN_IGNORED the kernel has already dropped the descriptor. A deleted or moved folder's
    // descriptor is removed here, since every id sharing it was just erased.
    if (gone && !(ev.mask & IN_IGNORED) && !ended.empty()) inotify_rm_watch(m_Fd, ev.wd);
  }

  std::mutex m_Mutex;
  int m_Fd = -1;
  int m_WakeFd = -1;
  int m_NextId = 0;
  std::map<int, SWatch> m_Watches;
  std::thread m_Reader;
};

CInotifyHub& Hub() {
  static CInotifyHub hub;
  return hub;
}

}  // namespace

int AddDirWatch(const std::string& folder, DirWatchCallback callback, int& watchId) {
  // watchId stays 0 on every failure, including an empty folder, which is refused before the hub
  // starts.
  watchId = 0;
  if (folder.empty()) return kErrPathNotFound;
  return Hub().Add(folder, std::move(callback), watchId);
}

void RemoveDirWatch(int watchId) { Hub().Remove(watchId); }

int DirWatchCount() { return Hub().Count(); }

}  // namespace qplat
