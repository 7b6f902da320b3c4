// Whole collect runs over a fake home: every source, the run protocol, stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "FakeApps.h"
#include "FakeHome.h"
#include "RecordingSink.h"
#include "collect/CCollectThread.h"
#include "collect/CollectConstants.h"
#include "document/CKORDEXDoc.h"

namespace {

// Status texts; optionally asks a worker to stop when a given text shows.
class StatusLog : public ICollectSink {
 public:
  // Runs on the worker thread, so the mutex guards m_Texts against Texts() being called from the
  // test thread. When the trigger text shows, the worker's stop event is set from inside the
  // worker's own status call.
  void ShowStatus(const std::string& text) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Texts.push_back(text);
    if (m_StopOn && text == m_Trigger) m_StopOn->Set();
  }
  // Returns a copy, so the caller reads it without holding the lock.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Texts;
  }
  CEvent* m_StopOn = nullptr;
  std::string m_Trigger;

 private:
  std::mutex m_Mutex;
  std::vector<std::string> m_Texts;
};

// Builds a fake home holding one file known to each source: the recent list, office recent files,
// GTK bookmarks, a config file naming a path, and a kind-7 special item pointing at special/.
// specialOld is 30 days older and is expected to be left out.
struct RunFixture : ::testing::Test {
  FakeHome home;
  CKORDEXDoc doc{std::string{}};
  RecordingSink topBar, leftBar, listView;
  std::string recent, shared, office, favFile, setting, special, specialOld;

  void SetUp() override {
    doc.AddDefaultSources();
    doc.m_pTopBar = &topBar;
    doc.m_pLeftBar = &leftBar;
    doc.m_pResultView = &listView;
    recent = home.File("docs/recent.txt", kNow);
    shared = home.File("docs/shared.pdf-qq", kNow);
    office = home.File("docs/report.odt", kNow);
    favFile = home.File("fav/trigger.txt", kNow);
    setting = home.File("notes/setting.txt", kNow);
    special = home.File("special/new.txt", kNow);
    specialOld = home.File("special/old.txt", kNow - 30 * kDay);
    // shared is in both the recent list and the bookmarks. This is used to check that it becomes a
    // single result with one membership.
    home.Xbel({{recent, kNow}, {shared, kNow}});
    home.OfficeRecent({office});
    home.Bookmarks({shared, home / "fav"});
    home.Dir().Write("home/.config/app/rc", "last=" + setting + "\n");
    auto item = std::make_unique<SItem>();
    item->m_Kind = 7;
    // The third line, a plus sign followed by the folder, is the only line of the special item
    // that names the special folder.
    item->m_Lines = {"Special Folder A", "Special Folder A", "+" + home / "special"};
    doc.m_Items.push_back(std::move(item));
  }

  std::vector<std::string> GroupKeys() {
    std::vector<std::string> keys;
    for (auto& g : doc.m_Groups) keys.push_back(g[0]);
    return keys;
  }
  int Group(const std::string& key) {
    for (std::size_t i = 0; i < doc.m_Groups.size(); ++i)
      if (doc.m_Groups[i][0] == key) return static_cast<int>(i);
    return -1;
  }
  // Only the first m_ResultCount entries of m_Results are searched.
  const CFileInfo* Result(const std::string& path) {
    for (int i = 0; i < doc.m_ResultCount; ++i)
      if (doc.m_Results[i]->m_Path == path) return doc.m_Results[i].get();
    return nullptr;
  }
  // Creates the thread, waits for it to end and checks that it finished. An index of -1 runs every
  // source, and a group index collects only that group.
  void RunWorker(int group, ICollectSink* status) {
    CCollectThread worker(&doc, status);
    worker.SetCollectIndex(group);
    ASSERT_TRUE(worker.CreateThread());
    worker.Join();
    EXPECT_TRUE(worker.Finished());
  }
};

}  // namespace

TEST_F(RunFixture, FullRunCollectsEverySourceInOrder) {
  StatusLog status;
  RunWorker(-1, &status);
  EXPECT_EQ(GroupKeys(), (std::vector<std::string>{"Recent Fields", "Office Documents", "Favorites", FakeEditorPath(),
                                                   "Special Folder A"}));
  // The six results are recent, shared, office, favFile, setting and special. shared counts once
  // even though two sources list it, and specialOld is excluded.
  EXPECT_EQ(doc.m_ResultCount, 6);
  // The shared file: first group "Recent Fields", a membership of "Favorites".
  const CFileInfo* s = Result(shared);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Group, 0);
  ASSERT_EQ(s->m_Membership, 1);
  // The membership records the shared file's second group, Favorites, at index 2.
  EXPECT_EQ(doc.m_Memberships[0].m_Group, 2);
  EXPECT_NE(Result(favFile), nullptr);
  EXPECT_EQ(Result(specialOld), nullptr);
  // A path found in a config file below .config gets a registry-style second path built from the
  // config's relative path.
  EXPECT_EQ(Result(setting)->m_SecondPath, "HKEY_CURRENT_USER\\Software\\app\\rc");
  EXPECT_EQ(doc.m_Items[0]->m_Group, 4);

  EXPECT_EQ(topBar.Messages(), (Notices{"started", "ended"}));
  // Sources 0, 1, 2 and 4 yielded files; mail (3) did not; then the special item's group.
  EXPECT_EQ(leftBar.Messages(), (Notices{"source 0", "source 1", "source 2", "source 4", "group 4 -1"}));
  EXPECT_EQ(listView.Messages().size(), 5u);
  EXPECT_EQ(status.Texts().back(), "Collect completed");
  // After the run, the index is back to -1, the worker pointer is cleared and the position has
  // passed all five sources.
  EXPECT_EQ(doc.m_CollectIndex, -1);
  EXPECT_EQ(doc.m_CollectWorker, nullptr);
  EXPECT_EQ(doc.m_CollectPos, 5);
}

TEST_F(RunFixture, FlatpakRecentListsAndKdePlacesAreSources) {
  std::string sandboxed = home.File("docs/sandboxed.txt", kNow);
  std::string placed = home.File("places/inside.txt", kNow);
  home.Xbel({{sandboxed, kNow}}, ".var/app/org.example.Editor/data/recently-used.xbel");
  home.Xbel({{home / "places", kNow}}, ".local/share/user-places.xbel");
  RunWorker(-1, nullptr);
  ASSERT_NE(Result(sandboxed), nullptr);
  EXPECT_EQ(doc.m_Groups[Result(sandboxed)->m_Group][0], "Recent Fields");
  EXPECT_NE(Result(recent), nullptr);  // the desktop's own list still counts
  ASSERT_NE(Result(placed), nullptr);
  EXPECT_EQ(doc.m_Groups[Result(placed)->m_Group][0], "Favorites");
  EXPECT_NE(Result(favFile), nullptr);  // and so do the GTK bookmarks
}

TEST_F(RunFixture, StopDuringTheThirdSource) {
  StatusLog status;
  CCollectThread worker(&doc, &status);
  // The stop event is set from the status callback as soon as the favorites scan shows "fav".
  status.m_StopOn = &worker.StopEvent();
  status.m_Trigger = "fav";  // the favorites scan shows each entry's name
  worker.SetCollectIndex(-1);
  ASSERT_TRUE(worker.CreateThread());
  worker.Join();
  std::vector<std::string> texts = status.Texts();
  ASSERT_GE(texts.size(), 4u);
  // The last four texts show the worker stopping at source position 2, so the later groups are
  // never created.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
            (std::vector<std::string>{"Collect stop message", "Stop num is 2", "Collect stop", "Stop end at 2"}));
  EXPECT_EQ(Group("Special Folder A"), -1);
  EXPECT_EQ(Group(FakeEditorPath()), -1);
  EXPECT_EQ(topBar.Messages().back(), "ended");
}

TEST_F(RunFixture, OneGroupRunsAndSourcesWithoutCollector) {
  // Kind 7 runs at the end even when the source list does not hold it, and kinds 3 and 6 give nothing.
  doc.m_KindList = {3, 6, 4};
  doc.m_KindNames = {"Mail", "None", "Favorites"};
  RunWorker(-1, nullptr);
  EXPECT_EQ(GroupKeys(), (std::vector<std::string>{"Favorites", "Special Folder A"}));
  EXPECT_EQ(leftBar.Messages().front(), "source 2");

  // The built-in list again; the favorites group collected once more.
  doc.m_KindList = {1, 2, 4, 3, 5};
  doc.m_KindNames = {"Recent Fields", "Office Documents", "Favorites", "Mail"};
  std::string added = home.File("fav/added.txt", kNow);
  leftBar.Clear();
  doc.m_CollectIndex = -1;
  // Group 0 is now Favorites, so only that source runs. The position ends at 2, which is where
  // kind 4 sits in the new list.
  RunWorker(0, nullptr);
  EXPECT_EQ(doc.m_CollectPos, 2);
  const CFileInfo* r = Result(added);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(doc.m_Groups[r->m_Group][0], "Favorites");
  EXPECT_EQ(leftBar.Messages(), (Notices{"group 0 -1"}));
  // During a one-group run each newly listed result is announced to the list view.
  bool announced = false;
  // rfind with start 0 matches only at the beginning, so this is a prefix test for "listed ".
  for (auto& m : listView.Messages()) announced = announced || m.rfind("listed ", 0) == 0;
  EXPECT_TRUE(announced);

  // A special item's group again; then one whose item is gone ends at once, telling the top bar.
  topBar.Clear();
  // Group 1 is the special item's group.
  RunWorker(1, nullptr);
  EXPECT_EQ(topBar.Messages().back(), "ended");
  doc.m_Items.clear();
  CCollectThread worker(&doc, nullptr);
  worker.SetCollectIndex(1);
  // The worker is run directly on the test thread. With the items removed its group has no item,
  // so it returns -1.
  EXPECT_EQ(worker.Run(), -1);
  // SetCollectIndex registered this worker. Clearing the pointer spares the next worker the wait
  // on a registered worker that the last test measures.
  doc.m_CollectWorker = nullptr;
  CCollectThread gone(&doc, nullptr);
  gone.SetCollectIndex(99);
  // An index with no matching group also returns -1.
  EXPECT_EQ(gone.Run(), -1);
}

TEST_F(RunFixture, StopCollectEndsARunningWorkerQuickly) {
  // 40 folders of 50 files each, 2000 entries in total, so the run lasts long enough to be stopped
  // midway.
  for (int d = 0; d < 40; ++d)
    for (int f = 0; f < 50; ++f) home.File("special/d" + std::to_string(d) + "/f" + std::to_string(f), kNow);
  CCollectThread::CollectFinished().Reset();
  // With an empty kind list, only the kind-7 special item runs, which means the large special
  // folder.
  doc.m_KindList = {};
  CCollectThread* worker = CCollectThread::StartCollect(&doc, -1);
  ASSERT_NE(worker, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  CCollectThread::StopCollect(&doc, false);
  auto waited = std::chrono::steady_clock::now() - t0;
  // The worker ends between two entries; StopCollect's own limit is one second.
  EXPECT_LT(waited, std::chrono::milliseconds(900));
  // Releases the finished state of the stopped run, after which the document no longer points to a
  // worker.
  CCollectThread::ReleaseFinished(true);
  EXPECT_EQ(doc.m_CollectWorker, nullptr);
  CCollectThread::StopCollect(&doc);  // no worker: nothing happens
}

TEST_F(RunFixture, ASecondWorkerWaitsOnceAndTakesThePlace) {
  // Neither worker is started as a thread. Only their registration with the document is tested.
  CCollectThread first(&doc, nullptr), second(&doc, nullptr);
  first.SetCollectIndex(-1);
  EXPECT_EQ(doc.m_CollectWorker, &first);
  auto t0 = std::chrono::steady_clock::now();
  second.SetCollectIndex(-1);
  // The second worker waits at least 900 ms for the first to go away, then takes its place as the
  // document's worker.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
  EXPECT_EQ(doc.m_CollectWorker, &second);
}
