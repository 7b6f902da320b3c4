// The scanners over real folders and lists in a fake home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "FakeHome.h"
#include "RecordingSink.h"
#include "collect/CFilterFiles.h"
#include "collect/CFilterLinks.h"
#include "collect/CollectConstants.h"
#include "collect/TimeCriteria.h"
#include "document/CKORDEXDoc.h"

namespace {

SItemState Criterion(int period, std::int64_t first = 0, std::int64_t second = 0, int basis = 1) {
  SItemState c;
  c.m_Period = period;
  c.m_TimeBasis = basis;
  c.m_FirstDate = first ? qplat::FileTimeFromUnix(first) : 0;
  c.m_SecondDate = second ? qplat::FileTimeFromUnix(second) : 0;
  return c;
}

std::vector<std::string> Paths(const CKORDEXDoc& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.m_ResultCount; ++i) out.push_back(doc.m_Results[i]->m_Path);
  std::sort(out.begin(), out.end());
  return out;
}

class StatusLog : public ICollectSink {
 public:
  void ShowStatus(const std::string& text) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Texts.push_back(text);
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Texts;
  }

 private:
  std::mutex m_Mutex;
  std::vector<std::string> m_Texts;
};

struct FilterFixture : ::testing::Test {
  FakeHome home;
  CKORDEXDoc doc{std::string{}};
  void SetUp() override {
    doc.AddDefaultSources();
    doc.m_ArchivePath = "/data/tallow.zip";
  }
  int CollectLinks(const std::string& list, const SItemState& c) {
    CFilterLinks f;
    f.SetDocument(&doc);
    f.SetCondition(c);
    f.SetPath(list);
    return f.Apply(f.Bound());
  }
};

}  // namespace

TEST_F(FilterFixture, RecentKeepsTheDayBeforeTheNewestTarget) {
  std::string newest = home.File("docs/newest.txt", kNow);
  std::string edge = home.File("docs/edge.txt", kNow - kDay);
  std::string inside = home.File("docs/inside.txt", kNow - kDay + 1);
  std::string old = home.File("docs/old.txt", kNow - 2 * kDay);
  std::string folder = home.Dir().MakeDir("home/docs/sub");
  home.Xbel(
      {{old, kNow}, {edge, kNow}, {newest, kNow}, {inside, kNow}, {home / "docs/missing.txt", kNow}, {folder, kNow}});
  doc.m_CollectPos = 0;
  EXPECT_EQ(CollectLinks(home.Data() + "/recently-used.xbel", Criterion(1)), 2);
  EXPECT_EQ(Paths(doc), (std::vector<std::string>{inside, newest}));
  ASSERT_EQ(doc.m_Groups.size(), 1u);
  EXPECT_EQ(doc.m_Groups[0][0], "Recent Fields");
  EXPECT_EQ(doc.m_Results[0]->m_SecondPath, home.Data() + "/recently-used.xbel");
}

TEST_F(FilterFixture, LatestTimeOfALinkIsTheEntrysOwnTime) {
  std::string a = home.File("a.txt", kNow - 10 * kDay);
  std::string b = home.File("b.txt", kNow);
  // a was used recently (its entry is new), b long ago.
  home.Xbel({{a, kNow}, {b, kNow - 10 * kDay}});
  doc.m_CollectPos = 0;
  CFilterLinks f;
  f.SetDocument(&doc);
  f.SetCondition(Criterion(1, 0, 0, 0));
  f.SetPath(home.Data() + "/recently-used.xbel");
  EXPECT_EQ(f.Used(), 1);
  EXPECT_EQ(f.Items()[0]->m_Path, a);
}

TEST_F(FilterFixture, FromAndBetweenAndAccessTime) {
  std::string f1 = home.File("f1.txt", kNow - 10 * kDay);
  std::string f2 = home.File("f2.txt", kNow - 5 * kDay);
  std::string f3 = home.File("f3.txt", kNow - 1 * kDay);
  home.Bookmarks({f1, f2, f3});
  std::string list = home.Config() + "/gtk-3.0/bookmarks";
  doc.m_CollectPos = 2;
  // Between: both ends included.
  CFilterFiles between;
  between.SetDocument(&doc);
  between.SetCondition(Criterion(6, kNow - 10 * kDay, kNow - 5 * kDay));
  between.SetPath(list);
  EXPECT_EQ(between.Apply(between.Bound()), 2);
  EXPECT_EQ(Paths(doc), (std::vector<std::string>{f1, f2}));
  EXPECT_EQ(doc.m_Groups[0][0], "Favorites");
  // From: later than the first date.
  doc.ResetResults();
  CFilterFiles from;
  from.SetDocument(&doc);
  from.SetCondition(Criterion(5, kNow - 6 * kDay));
  from.SetPath(list);
  EXPECT_EQ(from.Apply(from.Bound()), 2);
  EXPECT_EQ(Paths(doc), (std::vector<std::string>{f2, f3}));
  // Accessed time: f1 was read just now.
  SetTimes(f1, kNow - 10 * kDay, kNow + 60);
  doc.ResetResults();
  CFilterFiles accessed;
  accessed.SetDocument(&doc);
  accessed.SetCondition(Criterion(1, 0, 0, 2));
  accessed.SetPath(list);
  EXPECT_EQ(accessed.Apply(accessed.Bound()), 1);
  EXPECT_EQ(Paths(doc), (std::vector<std::string>{f1}));
}

TEST_F(FilterFixture, OfficeListAndLinkFolders) {
  std::string r = home.File("report.odt", kNow);
  home.OfficeRecent({r, home / "gone.odt"});
  doc.m_CollectPos = 1;
  EXPECT_EQ(CollectLinks(home.Config() + "/libreoffice/4/user/registrymodifications.xcu", Criterion(1)), 1);
  EXPECT_EQ(doc.m_Groups[0][0], "Office Documents");
  // A folder of symbolic links and ".lnk" files (unreadable ones give nothing).
  std::string links = home.Dir().MakeDir("home/links");
  std::string t = home.File("t.txt", kNow);
  ASSERT_EQ(symlink(t.c_str(), (links + "/t").c_str()), 0);
  home.Dir().Write("home/links/broken.lnk", "not a shortcut");
  home.Dir().Write("home/links/.hidden.lnk", "x");
  CFilterLinks f;
  f.SetDocument(&doc);
  f.SetCondition(Criterion(1));
  EXPECT_EQ(f.SetPath(links), 1);
  EXPECT_EQ(f.Items()[0]->m_Path, t);
  EXPECT_EQ(f.Items()[0]->m_SecondPath, links + "/t");
  EXPECT_EQ(f.SetPath(home / "no-such-folder"), -1);
}

TEST_F(FilterFixture, TheTransferArchiveIsNotCollected) {
  std::string zip = home.File("out/tallow.zip", kNow);
  std::string other = home.File("out/other.txt", kNow);
  home.Bookmarks({zip, other});
  doc.m_CollectPos = 2;
  CFilterFiles f;
  f.SetDocument(&doc);
  f.SetCondition(Criterion(1));
  f.SetPath(home.Config() + "/gtk-3.0/bookmarks");
  EXPECT_EQ(f.Apply(f.Bound()), 1);
  EXPECT_EQ(Paths(doc), (std::vector<std::string>{other}));
  EXPECT_EQ(f.Items()[0]->m_Listed, 1);
}

TEST_F(FilterFixture, SpecialItemLines) {
  std::string root = home.Dir().MakeDir("home/special");
  home.File("special/x.tmp", kNow);
  std::string keep = home.File("special/new.txt", kNow);
  std::string doc1 = home.File("special/old.doc", kNow - 100 * kDay);
  home.File("special/stale.txt", kNow - 100 * kDay);
  std::string mail = home.Dir().MakeDir("home/special/Mail");
  home.File("special/Mail/inner.txt", kNow);
  home.File("special/skipme/inner.txt", kNow);
  auto item = std::make_unique<SItem>();
  item->m_Kind = 7;
  item->m_Lines = {"Special Folder A", "Special Folder A", "-.tmp", "+.doc", ">Mail", "-skipme", "+" + root};
  doc.m_Items.push_back(std::move(item));

  CFilterSpecial f;
  f.SetDocument(&doc);
  f.SetSpecial(doc.m_Items[0]->m_Lines);
  // The stale file is met before the newer ones have moved the window past it: the scan
  // keeps it, the hand-over leaves it out.
  EXPECT_EQ(f.Collect(0), 3);
  EXPECT_EQ(Paths(doc), (std::vector<std::string>{mail, keep, doc1}));
  EXPECT_EQ(doc.m_Items[0]->m_Group, 0);
  EXPECT_EQ(doc.m_Groups[0][0], "Special Folder A");
  EXPECT_EQ(doc.m_GroupKinds[0], 7);
}

TEST(PatternLines, Table) {
  using P = CFilterFiles::EPattern;
  const std::vector<std::string> lines = {"n", "n", "-.tmp", "+.doc", ">Mail", "+Docs", "x.weird", "+"};
  struct Case {
    const char* name;
    bool folder;
    P expect;
  };
  const Case cases[] = {{"x.tmp", false, P::Skip}, {".tmp", false, P::Skip},    {"old.doc", false, P::Take},
                        {"Mail", true, P::Take},   {"Docs", true, P::None},     {"Docs", false, P::Take},
                        {"MyDocs", true, P::Take}, {"a.weird", false, P::None}, {"plain", false, P::None}};
  for (auto& c : cases) EXPECT_EQ(CFilterFiles::MatchPatterns(lines, c.name, c.folder), c.expect) << c.name;
  EXPECT_EQ(CFilterFiles::MatchPatterns({"n", "n"}, "x.tmp", false), P::None);
}

TEST_F(FilterFixture, LinkLoopsAreWalkedOnceAndUnreadableFoldersPassedOver) {
  std::string root = home.Dir().MakeDir("home/tree");
  home.File("tree/a/one.txt", kNow);
  home.File("tree/b/two.txt", kNow);
  ASSERT_EQ(symlink((root).c_str(), (root + "/a/up").c_str()), 0);          // link to a parent
  ASSERT_EQ(symlink((root + "/b").c_str(), (root + "/a/tob").c_str()), 0);  // second way to b
  ASSERT_EQ(symlink((root + "/l2").c_str(), (root + "/l1").c_str()), 0);    // dangling loop
  ASSERT_EQ(symlink((root + "/l1").c_str(), (root + "/l2").c_str()), 0);
  std::string locked = home.Dir().MakeDir("home/tree/locked");
  home.File("tree/locked/secret.txt", kNow);
  chmod(locked.c_str(), 0);
  CFilterFiles f;
  f.SetDocument(&doc);
  f.SetCondition(Criterion(5, kNow - kDay));
  int n = f.SetPath(root);
  chmod(locked.c_str(), 0755);
  // As root the locked folder can still be read.
  EXPECT_EQ(n, geteuid() == 0 ? 3 : 2);
}

TEST_F(FilterFixture, StopEndsAScanAtOnce) {
  std::string root = home.Dir().MakeDir("home/big");
  for (int i = 0; i < 50; ++i) home.File("big/d" + std::to_string(i) + "/f.txt", kNow);
  CEvent stop(true);
  StatusLog status;
  stop.Set();
  CFilterFiles f;
  f.SetDocument(&doc);
  f.SetStopEvent(&stop);
  f.SetStatusSink(&status);
  EXPECT_EQ(f.SetPath(root), 0);
  EXPECT_EQ(f.Used(), 0);
  EXPECT_EQ(status.Texts(), (std::vector<std::string>{qcollect::kTextStoppingFilterFiles}));
}

TEST_F(FilterFixture, ClearedFilterReusesItsRecords) {
  std::string a = home.File("r/a.txt", kNow), b = home.File("r/b.txt", kNow);
  CFilterFiles f;
  f.SetCondition(Criterion(1));
  f.SetPath(home / "r");
  ASSERT_EQ(f.Used(), 2);
  const CFileInfo* first = f.Items()[0].get();
  f.SetPath(home / "r");  // a second scan without Clear goes on after the used records
  EXPECT_EQ(f.Used(), 4);
  f.Clear();
  EXPECT_EQ(f.Used(), 0);
  f.SetPath(home / "r");
  EXPECT_EQ(f.Used(), 2);
  (void)first;
}
