// The way back from a drive: transfer sets are found, and a hostile "tallow.log" decides
// nothing on this computer: hidden places, places outside the home and places reached
// through a link start unticked and stay so in bulk; unknown places start unticked; a copy
// the manifest calls damaged is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TransferHelpers.h"
#include "copyengine/CCopyResults.h"
#include "copyengine/CZipWriter.h"
#include "document/CDataLogFile.h"
#include "support/TempDir.h"
#include "transfer/CHashManifest.h"
#include "transfer/CRestorePlan.h"
#include "transfer/TransferConstants.h"

using namespace qtransfer;
using qtest::TempDir;

namespace {

void WriteLog(const std::string& path, const std::vector<std::string>& sources) {
  CDataLogFile log;
  for (const auto& s : sources) {
    CFileInfo f;
    f.m_Path = s;
    log.AddItem(f);
  }
  ASSERT_TRUE(log.SaveToFile(path));
}

const SRestoreRow* RowOf(CRestorePlan& plan, const std::string& name) {
  for (const auto& r : plan.Rows())
    if (qplat::FileNameOf(qplat::StripTrailingSeparator(r.source)) == name) return &r;
  return nullptr;
}

}  // namespace

TEST(TransferSets, FoldersWithALogAndArchivesAreFoundElseTheParentIsSearched) {
  TempDir drive;
  drive.Write("set1/tallow.log", "");
  drive.Write("nolog/a.txt", "a");
  drive.Write("fake.zip", "not an archive");
  {
    CZipWriter w;
    ASSERT_EQ(w.Create(drive / "set2.zip", ""), 0);
    ASSERT_EQ(w.AddFolderEntry("d/"), 0);
    w.Close();
  }
  auto sets = FindTransferSets(drive.path());
  ASSERT_EQ(sets.size(), 2u);
  std::vector<std::string> paths{sets[0].path, sets[1].path};
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{drive / "set1", drive / "set2.zip"}));
  // from a folder holding no set, the sets beside it are listed
  sets = FindTransferSets(drive / "nolog");
  EXPECT_EQ(sets.size(), 2u);
}

// A drive's files are anybody's: a set's log that is a link, a pipe or a device, or that is
// larger than the limit, is not read (nothing hangs or fills the memory) and the set says why,
// while the other sets still list; an archive that is a pipe or a link is no set.
TEST(TransferSets, HostileLogsAreRefusedAndTheOtherSetsStillList) {
  TempDir drive, home, data, elsewhere;
  CKORDEXDoc doc(data.path());
  const std::vector<std::string> logged{home / "Docs/a.txt"};
  drive.Write("good/a.txt", "a");
  WriteLog(drive / "good/tallow.log", logged);
  WriteLog(elsewhere / "tallow.log", logged);
  ASSERT_EQ(::symlink("/dev/zero", (drive.MakeDir("zero") + "/tallow.log").c_str()), 0);
  ASSERT_EQ(::mkfifo((drive.MakeDir("fifo") + "/tallow.log").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((elsewhere / "tallow.log").c_str(), (drive.MakeDir("linked") + "/tallow.log").c_str()), 0);
  drive.MakeDir("huge");
  WriteLog(drive / "huge/tallow.log", logged);  // well formed, but past the limit
  ASSERT_EQ(::truncate((drive / "huge/tallow.log").c_str(), off_t(qdoc::kMaxTransferLogBytes) + 1), 0);
  {
    CZipWriter w;
    ASSERT_EQ(w.Create(drive / "real.zip", ""), 0);
    ASSERT_EQ(w.AddFolderEntry("d/"), 0);
    w.Close();
  }
  ASSERT_EQ(::mkfifo((drive / "pipe.zip").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((drive / "real.zip").c_str(), (drive / "link.zip").c_str()), 0);

  std::vector<std::string> names;
  for (const auto& s : FindTransferSets(drive.path())) names.emplace_back(qplat::FileNameOf(s.path));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fifo", "good", "huge", "linked", "real.zip", "zero"}));
  const struct {
    const char* set;
    int outcome;
  } cases[] = {{"good", kSetLoaded},
               {"zero", kSetLogNotPlain},
               {"fifo", kSetLogNotPlain},
               {"linked", kSetLogNotPlain},
               {"huge", kSetLogTooLarge}};
  for (const auto& c : cases) {
    CRestorePlan plan(doc, home.path());
    EXPECT_EQ(plan.Load({drive / c.set, 0, false}), c.outcome) << c.set;
    EXPECT_EQ(plan.Rows().size(), c.outcome == kSetLoaded ? 1u : 0u) << c.set;
  }
}

// The manifest names files below the set. A link folder inside a row's folder, or a pipe, is
// never read through (the check could read a device without end or wait forever), and the row
// is refused.
TEST(RestorePlan, DamageCheckReadsOnlyPlainFilesBelowTheSet) {
  TempDir home, drive, data;
  CKORDEXDoc doc(data.path());
  const std::string set = drive.MakeDir("set");
  std::vector<std::string> logged;
  for (const char* r : {"dev", "ok", "pipe"}) {
    drive.Write(std::string("set/") + r + "/keep.txt", "kept");
    logged.push_back(home / "Docs" + "/" + r);
    qtest::AddResult(doc, logged.back());
  }
  WriteLog(set + "/tallow.log", logged);
  ASSERT_EQ(::symlink("/dev", (set + "/dev/in").c_str()), 0);
  ASSERT_EQ(::mkfifo((set + "/pipe/p").c_str(), 0600), 0);
  CHashManifest m;
  SManifestEntry kept;
  ASSERT_EQ(qplat::HashFile(set + "/ok/keep.txt", kept.hash, kept.size), 0);
  m.Add("ok/keep.txt", kept);
  m.Add("dev/in/zero", kept);
  m.Add("pipe/p", kept);
  ASSERT_EQ(m.Save(set + "/" + kManifestName), 0);

  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load({set, 0, false}), kSetLoaded);
  for (const auto& r : plan.Rows()) ASSERT_TRUE(r.ticked) << r.source;
  // a check that reads without end is stopped after a while, and then fails
  std::atomic<bool> stop{false};
  std::jthread watchdog([&](std::stop_token ended) {
    std::mutex gate;
    std::condition_variable_any cv;
    std::unique_lock lock(gate);
    cv.wait_for(lock, ended, std::chrono::seconds(20), [] { return false; });
    if (!ended.stop_requested()) stop.store(true);
  });
  EXPECT_EQ(plan.CheckDamage(stop), 2);
  EXPECT_FALSE(stop.load());
  EXPECT_TRUE(RowOf(plan, "ok")->damaged.empty());
  EXPECT_TRUE(RowOf(plan, "ok")->ticked);
  for (const char* r : {"dev", "pipe"}) {
    EXPECT_NE(RowOf(plan, r)->damaged.find("link or is no plain file"), std::string::npos) << RowOf(plan, r)->damaged;
    EXPECT_FALSE(RowOf(plan, r)->ticked) << r;
  }
}

TEST(RestorePlan, HostileLogDecidesNothingOnThisComputer) {
  TempDir home, drive, data, outside;
  CKORDEXDoc doc(data.path());
  home.MakeDir("Docs");
  home.MakeDir(".config/autostart");
  home.MakeDir(".local/share/applications");
  ASSERT_EQ(::symlink(outside.path().c_str(), (home / "Docs/escape").c_str()), 0);
  home.Write("Docs/inside/keep.txt", "k");
  ASSERT_EQ(::symlink((home / "Docs/inside").c_str(), (home / "Docs/near").c_str()), 0);
  // this computer knows report.txt: it collected it
  home.Write("Docs/report.txt", "old");
  qtest::AddResult(doc, home / "Docs/report.txt");

  const std::string set = drive.MakeDir("set");
  const char* names[] = {"report.txt", "x.desktop", ".bashrc",  "evil.desktop", "passwd",
                         "loot.txt",   "new.txt",   "near.txt", "dots.txt"};
  for (const char* n : names) drive.Write(std::string("set/") + n, std::string("payload ") + n);
  WriteLog(set + "/tallow.log",
           {home / "Docs/report.txt", home / ".config/autostart/x.desktop", home / ".bashrc",
            home / ".local/share/applications/evil.desktop", "/etc/passwd", home / "Docs/escape/loot.txt",
            home / "Docs/new.txt", home / "Docs/near/near.txt", home / "Docs/../.profile/dots.txt"});
  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load({set, 0, false}), 0);
  ASSERT_EQ(plan.Rows().size(), 8u);  // .bashrc is a hidden entry of the set: no row
  const struct {
    const char* name;
    bool ticked, guarded, unknown;
  } expect[] = {
      {"report.txt", true, false, false}, {"x.desktop", false, true, true}, {"evil.desktop", false, true, true},
      {"passwd", false, true, true},      {"loot.txt", false, true, true},  {"new.txt", false, false, true},
      {"near.txt", false, false, true},   {"dots.txt", false, true, true},
  };
  for (const auto& e : expect) {
    const SRestoreRow* r = RowOf(plan, e.name);
    ASSERT_TRUE(r) << e.name;
    EXPECT_EQ(r->ticked, e.ticked) << e.name;
    EXPECT_EQ(!r->guard.empty(), e.guarded) << e.name << ": " << r->guard;
    EXPECT_EQ(r->unknown, e.unknown) << e.name;
  }
  // "Sellect Newer" ticks in bulk everything but the guarded rows, then unticks all
  plan.ToggleAll();
  for (const auto& r : plan.Rows()) EXPECT_EQ(r.ticked, r.guard.empty()) << r.source;
  plan.ToggleAll();
  for (const auto& r : plan.Rows()) EXPECT_FALSE(r.ticked) << r.source;

  // only the rows ticked are restored; a guarded row only when ticked on purpose
  plan.ToggleAll();
  CCopyResults results;
  qtest::IgnoringView view;
  auto worker = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(worker);
  std::vector<std::string> targets;
  for (const auto& i : worker->Items()) targets.push_back(i->m_SecondPath);
  for (const auto& t : targets)
    EXPECT_TRUE(t.find("/.") == std::string::npos && t.find(outside.path()) == std::string::npos) << t;
  EXPECT_EQ(targets.size(), 3u);  // report, new, near

  std::size_t autostart = 0;
  for (std::size_t i = 0; i < plan.Rows().size(); ++i)
    if (qplat::FileNameOf(plan.Rows()[i].source) == "x.desktop") autostart = i;
  plan.SetTicked(autostart, true);
  auto deliberate = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(deliberate);
  EXPECT_EQ(deliberate->Items().size(), 4u);
  // nothing was written yet
  EXPECT_FALSE(qplat::Exists(home / ".config/autostart/x.desktop"));
}

TEST(RestorePlan, GuardRules) {
  TempDir home;
  const struct {
    std::string dest;
    bool guarded;
  } cases[] = {
      {home / "Docs/a.txt", false},      {home / ".profile", true},     {home / ".config/autostart/x", true},
      {home / "Docs/.git/config", true}, {"/etc/cron.d/x", true},       {home.path(), true},
      {"relative/path", true},           {home / "Docs/../../x", true}, {home / "a//b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(!CRestorePlan::GuardReason(c.dest, home.path()).empty(), c.guarded) << c.dest;
}

TEST(RestorePlan, NewerSideAndDamagedCopiesAreShown) {
  TempDir home, drive, data;
  CKORDEXDoc doc(data.path());
  home.Write("Docs/older.txt", "computer");
  home.Write("Docs/newer.txt", "computer");
  qtest::AddResult(doc, home / "Docs/older.txt");
  qtest::AddResult(doc, home / "Docs/newer.txt");
  qtest::AddResult(doc, home / "Docs/gone.txt");
  qtest::AddResult(doc, home / "Docs/bad.txt");
  const std::string set = drive.MakeDir("set");
  drive.Write("set/older.txt", "drive");
  drive.Write("set/newer.txt", "drive");
  drive.Write("set/gone.txt", "drive");
  drive.Write("set/bad.txt", "drive copy");
  qtest::SetMtime(home / "Docs/older.txt", 1700000000);
  qtest::SetMtime(set + "/older.txt", 1700001000);  // the drive's copy is newer
  qtest::SetMtime(home / "Docs/newer.txt", 1700005000);
  qtest::SetMtime(set + "/newer.txt", 1700000000);  // the computer's file is newer
  WriteLog(set + "/tallow.log",
           {home / "Docs/older.txt", home / "Docs/newer.txt", home / "Docs/gone.txt", home / "Docs/bad.txt"});
  CHashManifest m;
  SManifestEntry good;
  std::uint64_t size = 0;
  qplat::HashFile(set + "/gone.txt", good.hash, size);
  good.size = size;
  m.Add("gone.txt", good);
  SManifestEntry bad = good;  // the hash of another content: the drive's bad.txt is damaged
  m.Add("bad.txt", bad);
  ASSERT_EQ(m.Save(set + "/" + kManifestName), 0);

  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load({set, 0, false}), 0);
  EXPECT_EQ(RowOf(plan, "older.txt")->newer, kNewerDrive);
  EXPECT_EQ(RowOf(plan, "newer.txt")->newer, kNewerComputer);
  EXPECT_EQ(RowOf(plan, "gone.txt")->newer, kNewerMissing);
  EXPECT_NE(RowOf(plan, "newer.txt")->destinationTime, 0);
  std::atomic<bool> stop{false};
  EXPECT_EQ(plan.CheckDamage(stop), 1);
  EXPECT_FALSE(RowOf(plan, "bad.txt")->damaged.empty());
  EXPECT_FALSE(RowOf(plan, "bad.txt")->ticked);
  EXPECT_TRUE(RowOf(plan, "gone.txt")->damaged.empty());
  plan.TickNewer();
  std::vector<std::string> ticked;
  for (const auto& r : plan.Rows())
    if (r.ticked) ticked.push_back(std::string(qplat::FileNameOf(r.source)));
  std::sort(ticked.begin(), ticked.end());
  EXPECT_EQ(ticked, (std::vector<std::string>{"gone.txt", "older.txt"}));
}

TEST(HashManifest, UntrustedLinesArePassedOver) {
  const std::string h(32, 'a');
  CHashManifest m;
  const std::string text = std::string(kManifestHeader) + "\n" + h + " 5 10 ok/file name.txt\n" + h +
                           " 5 10 ../escape\n" + h + " 5 10 /abs\n" + "zz 5 10 short-hash\n" + h +
                           " 99999999999999999999999 10 huge\n" + h + " 5 10 a//b\n" + h + " 5 10 \n";
  EXPECT_EQ(m.Parse(text), 1);
  ASSERT_TRUE(m.Find("ok/file name.txt"));
  EXPECT_EQ(m.Find("ok/file name.txt")->size, 5u);
  CHashManifest back;
  EXPECT_EQ(back.Parse(m.Text()), 1);
}

// A row sent somewhere else by the user: the restore writes there and nowhere else; a new
// place the guards refuse unticks the row, as a logged one would start.
TEST(RestorePlan, RowSentElsewhereIsRestoredThere) {
  TempDir home, drive, data;
  CKORDEXDoc doc(data.path());
  const std::string logged = home / "Docs/a.txt";
  const std::string other = home / "Old/a.txt";
  home.MakeDir("Old");
  qtest::AddResult(doc, logged);
  qtest::AddResult(doc, other);  // the store knows a second a.txt
  const std::string set = drive.MakeDir("set");
  drive.Write("set/a.txt", "from the drive");
  WriteLog(set + "/tallow.log", {logged});

  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load({set, 0, false}), 0);
  ASSERT_EQ(plan.Rows().size(), 1u);
  EXPECT_EQ(plan.Rows()[0].destination, logged);
  EXPECT_TRUE(plan.Rows()[0].ticked);

  plan.SetDestination(0, home / ".config/autostart/a.txt");
  EXPECT_FALSE(plan.Rows()[0].guard.empty());
  EXPECT_FALSE(plan.Rows()[0].ticked);
  plan.SetDestination(0, other);
  EXPECT_TRUE(plan.Rows()[0].guard.empty());
  EXPECT_FALSE(plan.Rows()[0].unknown);
  plan.SetTicked(0, true);

  CCopyResults results;
  qtest::IgnoringView view;
  auto worker = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(worker);
  view.worker = [&] { return worker.get(); };
  worker->Start();
  worker->Join();
  EXPECT_EQ(qtest::ReadFile(other), "from the drive");
  EXPECT_FALSE(qplat::Exists(logged));
  EXPECT_FALSE(qplat::Exists(home / ".config/autostart/a.txt"));
}

// What stands in for the Favorites rule: a file logged in another user's home is offered the
// same place in this home first, ahead of the other home's place; the guards judge the place
// offered as they judge any other, and nothing else is mapped.
TEST(RestorePlan, AFileFromAnotherHomeComesBackToTheSamePlaceInThisOne) {
  TempDir home, drive, data;
  CKORDEXDoc doc(data.path());
  const struct {
    const char* name;
    std::string logged;
    std::vector<std::string> candidates;
    bool guarded;
  } cases[] = {
      {"a.txt", "/home/alice/Docs/a.txt", {home / "Docs/a.txt", "/home/alice/Docs/a.txt"}, false},
      {"b.desktop",
       "/home/alice/.config/autostart/b.desktop",
       {home / ".config/autostart/b.desktop", "/home/alice/.config/autostart/b.desktop"},
       true},
      {"c.txt", "/home/alice/../../etc/c.txt", {home / "../../etc/c.txt", "/home/alice/../../etc/c.txt"}, true},
      {"d.txt", home / "Docs/d.txt", {home / "Docs/d.txt"}, false},
      {"e.txt", "/srv/share/e.txt", {"/srv/share/e.txt"}, true},
      {"f.txt", "/homework/f.txt", {"/homework/f.txt"}, true},
      {"g.txt", "/home//g.txt", {"/home//g.txt"}, true},
  };
  const std::string set = drive.MakeDir("set");
  std::vector<std::string> logged;
  for (const auto& c : cases) {
    drive.Write(std::string("set/") + c.name, std::string("from the drive: ") + c.name);
    logged.push_back(c.logged);
  }
  WriteLog(set + "/tallow.log", logged);
  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load({set, 0, false}), 0);
  for (const auto& c : cases) {
    const SRestoreRow* r = RowOf(plan, c.name);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->candidates, c.candidates) << c.name;
    EXPECT_EQ(r->destination, c.candidates.front()) << c.name;
    EXPECT_EQ(!r->guard.empty(), c.guarded) << c.name << ": " << r->guard;
    EXPECT_TRUE(r->unknown) << c.name;  // this computer recorded none of them
  }
  // "Sellect Newer" ticks the places the guards let through; only those are restored
  plan.ToggleAll();
  CCopyResults results;
  qtest::IgnoringView view;
  auto worker = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(worker);
  view.worker = [&] { return worker.get(); };
  worker->Start();
  worker->Join();
  EXPECT_EQ(qtest::ReadFile(home / "Docs/a.txt"), "from the drive: a.txt");
  EXPECT_EQ(qtest::ReadFile(home / "Docs/d.txt"), "from the drive: d.txt");
  EXPECT_FALSE(qplat::Exists(home / ".config"));
}

// A link inside a folder of a set could lead to any file of this computer: the restore does
// not follow it (the file it shows is not copied into the restored folder) and says so.
TEST(RestorePlan, LinkInsideARestoredFolderIsNotFollowed) {
  TempDir home, drive, data, elsewhere;
  CKORDEXDoc doc(data.path());
  const std::string secret = elsewhere.Write("secret.txt", "this computer's own");
  const std::string set = drive.MakeDir("set");
  drive.Write("set/F/carried.txt", "carried");
  ASSERT_EQ(::symlink(secret.c_str(), (set + "/F/peek.txt").c_str()), 0);
  const std::string dest = home / "Docs/F";
  qtest::AddResult(doc, dest);
  WriteLog(set + "/tallow.log", {dest});

  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load({set, 0, false}), kSetLoaded);
  ASSERT_EQ(plan.Rows().size(), 1u);
  ASSERT_TRUE(plan.Rows()[0].ticked);
  CCopyResults results;
  qtest::IgnoringView view;
  auto worker = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(worker);
  view.worker = [&] { return worker.get(); };
  worker->Start();
  worker->Join();
  EXPECT_EQ(qtest::ReadFile(dest + "/carried.txt"), "carried");
  EXPECT_FALSE(qplat::Exists(dest + "/peek.txt"));
  bool reported = false;
  for (std::size_t i = 0; i < results.Count(); ++i) {
    const SCopyResult* r = results.At(i);
    reported |= r && r->m_Item && r->m_Item->m_Path == set + "/F/peek.txt" && r->m_State != qcopy::kStateDone;
  }
  EXPECT_TRUE(reported);
}
