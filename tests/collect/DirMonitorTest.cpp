// The directory monitor over real inotify.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "collect/CDirMonitor.h"
#include "collect/CollectConstants.h"
#include "platform/DirWatch.h"
#include "support/TempDir.h"

namespace {

// Counts the change messages a pane receives.
class Pane : public IMessageSink {
 public:
  // Sent messages are ignored, and only posted folder-changed messages are counted.
  void SendMessage(unsigned, std::intptr_t, std::intptr_t) override {}
  void PostMessage(unsigned message, std::intptr_t, std::intptr_t) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (message == qcollect::kMsgFolderChanged) ++m_Count;
    // Waiters are woken on every message, but WaitFor checks the count again each time.
    m_Cond.notify_all();
  }
  // Waits until at least n messages came (true) or the time is up.
  bool WaitFor(int n, int ms = 3000) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate form covers spurious wakeups and messages that arrived before the wait began.
    return m_Cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_Count >= n; });
  }
  int Count() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Count;
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Cond;
  int m_Count = 0;
};

// Polls every 2 ms until the deadline, then calls f once more so that a condition that turns true
// right at the deadline still counts.
template <typename F>
bool Eventually(F f, int ms = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return f();
}

// Waits until the monitor has set up its watch.
void WaitWatching(CDirMonitor& m) {
  // A handle count of 2 is taken as the watch being set up. The other tests see 1 once the watch
  // has ended.
  ASSERT_TRUE(Eventually([&] { return m.HandleCount() == 2; }));
}

}  // namespace

TEST(DirMonitor, ReportsChangesInItsFolderOnly) {
  qtest::TempDir tmp;
  std::string sub = tmp.MakeDir("sub");
  Pane pane;
  CDirMonitor monitor(&pane);
  // Watch returns 1 when it starts watching a new folder.
  ASSERT_EQ(monitor.Watch(tmp.path()), 1);
  WaitWatching(monitor);
  // A change in a subfolder is not one of the folder's own.
  tmp.Write("sub/inner.txt", "x");
  tmp.Write("a.txt", "1");
  tmp.Write("b.txt", "2");
  tmp.Write("c.txt", "3");
  ASSERT_TRUE(pane.WaitFor(1));
  // Several writes may be reported as one change, so only at least one is required.
  EXPECT_GE(monitor.Changes(), 1);

  // Watching only the subfolder's parent: writes inside the subfolder give nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int before = pane.Count();
  tmp.Write("sub/inner2.txt", "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pane.Count(), before);
  // The first StopWatch ends the watch and returns 1. With nothing left to stop, the second
  // returns 0.
  EXPECT_EQ(monitor.StopWatch(), 1);
  EXPECT_EQ(monitor.StopWatch(), 0);
}

TEST(DirMonitor, SameFolderKeepsItsWatchNoneClosesIt) {
  qtest::TempDir a, b;
  Pane pane;
  CDirMonitor monitor(&pane);
  monitor.Watch(a.path());
  WaitWatching(monitor);
  EXPECT_EQ(monitor.NotificationsMade(), 1);
  monitor.Watch(a.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Watching the same folder again makes no new notification.
  EXPECT_EQ(monitor.NotificationsMade(), 1);
  // An empty path ends the watch, after which writes in the old folder are no longer reported.
  monitor.Watch("");
  ASSERT_TRUE(Eventually([&] { return monitor.HandleCount() == 1; }));
  a.Write("x.txt", "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pane.Count(), 0);
  monitor.Watch(b.path());
  // A new folder gives a second notification and a new watch.
  ASSERT_TRUE(Eventually([&] { return monitor.NotificationsMade() == 2 && monitor.HandleCount() == 2; }));
  b.Write("y.txt", "y");
  EXPECT_TRUE(pane.WaitFor(1));
}

TEST(DirMonitor, RemovedFolderEndsTheWatch) {
  qtest::TempDir tmp;
  std::string dir = tmp.MakeDir("gone");
  Pane pane;
  CDirMonitor monitor(&pane);
  monitor.Watch(dir);
  WaitWatching(monitor);
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  // Removing the watched folder ends the watch and clears the path, while the monitor itself keeps
  // running.
  EXPECT_TRUE(Eventually([&] { return monitor.HandleCount() == 1 && monitor.Path().empty(); }));
  EXPECT_TRUE(monitor.IsRunning());
}

TEST(DirMonitor, UnreadableFolderEndsTheWatch) {
  // root passes permission checks, so chmod 0 would not make the folder unreadable.
  if (geteuid() == 0) GTEST_SKIP() << "every folder stays readable for root";
  qtest::TempDir tmp;
  std::string dir = tmp.MakeDir("locked");
  Pane pane;
  CDirMonitor monitor(&pane);
  monitor.Watch(dir);
  WaitWatching(monitor);
  chmod(dir.c_str(), 0);
  EXPECT_TRUE(Eventually([&] { return monitor.HandleCount() == 1; }));
  // Restores the permissions so that TempDir can remove the folder.
  chmod(dir.c_str(), 0755);
}

TEST(DirMonitor, MonitorsShareOneInstance) {
  qtest::TempDir tmp;
  Pane p1, p2;
  // Counts are taken relative to base, so watches already present in the process do not matter.
  int base = qplat::DirWatchCount();
  {
    CDirMonitor m1(&p1), m2(&p2);
    m1.Watch(tmp.path());
    m2.Watch(tmp.path());
    WaitWatching(m1);
    WaitWatching(m2);
    // Two monitors on the same folder add two separate watches.
    EXPECT_EQ(qplat::DirWatchCount(), base + 2);
    // The same folder in two panes: ending one watch keeps the other.
    m1.Watch("");
    ASSERT_TRUE(Eventually([&] { return m1.HandleCount() == 1; }));
    tmp.Write("z.txt", "z");
    EXPECT_TRUE(p2.WaitFor(1));
    EXPECT_EQ(p1.Count(), 0);
  }
  // Destroying both monitors removes both watches.
  EXPECT_EQ(qplat::DirWatchCount(), base);
  int id = 0;
  // Adding a watch on a folder that does not exist returns a nonzero result.
  EXPECT_NE(qplat::AddDirWatch(
                tmp / "missing", [](qplat::DirWatchEvent) {}, id),
            0);
}
