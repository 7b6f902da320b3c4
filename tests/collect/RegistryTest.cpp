// The settings walk: files named in the user's configuration files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "FakeApps.h"
#include "FakeHome.h"
#include "collect/CCoRegistry.h"
#include "collect/CollectConstants.h"
#include "document/CKORDEXDoc.h"

namespace {

// Collects each status text the collector shows, in order, so stop messages can be checked.
class StatusLog : public ICollectSink {
 public:
  void ShowStatus(const std::string& text) override { m_Texts.push_back(text); }
  std::vector<std::string> m_Texts;
};

// Each test starts from the default sources with collect position 4; the between test edits item
// state 4.
struct RegistryFixture : ::testing::Test {
  FakeHome home;
  CKORDEXDoc doc{std::string{}};
  void SetUp() override {
    doc.AddDefaultSources();
    doc.m_CollectPos = 4;
  }
  // Paths of the listed results, sorted so the comparison does not depend on the order of
  // collection.
  std::vector<std::string> Results() {
    std::vector<std::string> out;
    for (int i = 0; i < doc.m_ResultCount; ++i) out.push_back(doc.m_Results[i]->m_Path);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

TEST_F(RegistryFixture, FilesNamedInSettingsAreCollectedByTheirProgram) {
  std::string notes = home.File("work/notes.txt", kNow);
  std::string data = home.File("work/data.bin-qq", kNow - kDay / 2);
  std::string old = home.File("work/old.txt", kNow - 5 * kDay);
  std::string dir = home.Dir().MakeDir("home/work/dir");
  std::string longName(300, 'n');
  home.Dir().Write("home/.config/editor/settings.ini",
                   "[Recent]\nfile1=" + notes + "\nfile2=file://" + data + "\nfile3=\"" + old +
                       "\"\nmissing=" + home / "work/missing.txt" + "\nfolder=" + dir + "\nnet=//server/share/x.txt\n" +
                       longName + "=" + notes + "\nshort=/a\n");
  home.Dir().Write("home/.config/other/app.conf", "last=" + notes + "\n");
  CCoRegistry reg;
  reg.SetDocument(&doc);
  ASSERT_TRUE(reg.Prepare());
  // Run counts records in the time window: notes from both files and data, half a day old. The
  // file named old is found five days back but falls outside the window.
  EXPECT_EQ(reg.Run(), 3);  // notes is named twice: two records, one result
  EXPECT_EQ(Results(), (std::vector<std::string>{data, notes}));
  EXPECT_EQ(reg.FoundCount(), 5);  // notes twice, data, old, the folder
  // Grouped by the program that opens them.
  ASSERT_EQ(doc.m_Groups.size(), 2u);
  // Each group's first entry is its key, and sorting makes the check independent of group order.
  std::vector<std::string> keys{doc.m_Groups[0][0], doc.m_Groups[1][0]};
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{FakeEditorPath(), "UnKnow Files"}));
  for (int i = 0; i < doc.m_ResultCount; ++i) {
    const CFileInfo& r = *doc.m_Results[i];
    if (r.m_Path == data) {
      // The record's second path is the settings file spelled as a registry key, with the section
      // name last.
      EXPECT_EQ(r.m_SecondPath, "HKEY_CURRENT_USER\\Software\\editor\\settings.ini\\Recent");
    }
  }
}

TEST_F(RegistryFixture, PatternsBringTheirOwnWindows) {
  std::string a = home.File("proj/a.txt", kNow - 20 * kDay);
  std::string b = home.File("misc/b.txt", kNow);
  std::string c = home.File("misc/c.txt", kNow - 20 * kDay);
  home.Dir().Write("home/.config/app/rc", "a=" + a + "\nb=" + b + "\nc=" + c + "\n");
  // A special item with flag 0 and a path prefix on line 1: "From" 30 days ago.
  auto item = std::make_unique<SItem>();
  item->m_Kind = 7;
  item->m_Lines = {"proj", home / "proj"};
  item->m_Criterion.m_Period = 5;
  item->m_Criterion.m_TimeBasis = 1;
  item->m_Criterion.m_FirstDate = qplat::FileTimeFromUnix(kNow - 30 * kDay);
  doc.m_Items.push_back(std::move(item));
  CCoRegistry reg;
  reg.SetDocument(&doc);
  ASSERT_TRUE(reg.Prepare());
  // Prepare takes the prefix from the item's second line as the only pattern.
  EXPECT_EQ(reg.Patterns(), (std::vector<std::string>{home / "proj"}));
  // b passes the default window by being newest. a, 20 days old, passes only through the pattern's
  // window, and c, as old but outside the prefix, is dropped.
  EXPECT_EQ(reg.Run(), 2);
  EXPECT_EQ(Results(), (std::vector<std::string>{b, a}));
  // a was taken by the pattern's window: tag 1 plus the prefix mark.
  bool tagged = false;
  for (int i = 0; i < reg.Used(); ++i)
    if (reg.Items()[i]->m_Path == a) tagged = reg.Items()[i]->m_Tag == 65537;
  EXPECT_TRUE(tagged);
}

TEST_F(RegistryFixture, BetweenCriterionKeepsItsEnd) {
  std::string inside = home.File("x/in.txt", kNow - 5 * kDay);
  std::string later = home.File("x/later.txt", kNow);
  home.Dir().Write("home/.config/app/rc", "a=" + inside + "\nb=" + later + "\n");
  doc.m_ItemStates[4].m_Period = 6;
  doc.m_ItemStates[4].m_FirstDate = qplat::FileTimeFromUnix(kNow - 6 * kDay);
  doc.m_ItemStates[4].m_SecondDate = qplat::FileTimeFromUnix(kNow - 4 * kDay);
  CCoRegistry reg;
  reg.SetDocument(&doc);
  ASSERT_TRUE(reg.Prepare());
  // Only inside, five days back, lies between six and four days ago. later, though newest, does
  // not move the end of a between window.
  EXPECT_EQ(reg.Run(), 1);
  EXPECT_EQ(Results(), (std::vector<std::string>{inside}));
}

TEST_F(RegistryFixture, LoopsLargeAndBinaryFilesAndStop) {
  std::string f = home.File("w/f.txt", kNow);
  home.Dir().Write("home/.config/app/rc", "a=" + f + "\n");
  std::string cfg = home.Config();
  // Two symlinks make cycles back into the configuration tree, yet f is still found only once.
  ASSERT_EQ(symlink(cfg.c_str(), (cfg + "/app/loop").c_str()), 0);
  ASSERT_EQ(symlink((cfg + "/app").c_str(), (cfg + "/again").c_str()), 0);
  std::string binary("a=" + f + "\n");
  binary.push_back('\0');
  home.Dir().Write("home/.config/bin/blob", binary);
  // 2 << 20 adds 2097152 bytes after the line, and FoundCount of 1 shows that neither this file
  // nor the blob with its NUL byte adds a record.
  home.Dir().Write("home/.config/big/huge", "a=" + f + "\n" + std::string(2 << 20, '#'));
  CCoRegistry reg;
  reg.SetDocument(&doc);
  ASSERT_TRUE(reg.Prepare());
  EXPECT_EQ(reg.Run(), 1);
  EXPECT_EQ(reg.FoundCount(), 1);

  // A stop asked for before the walk: each key still to visit says so once.
  CEvent stop(true);
  stop.Set();
  StatusLog status;
  CCoRegistry stopped;
  stopped.SetDocument(&doc);
  stopped.SetStopEvent(&stop);
  stopped.SetStatusSink(&status);
  ASSERT_TRUE(stopped.Prepare());
  stopped.Run();
  // With the stop already set, one status line is shown and nothing is found.
  EXPECT_EQ(status.m_Texts, (std::vector<std::string>{"Stopping Registry 0"}));
  EXPECT_EQ(stopped.FoundCount(), 0);
}

TEST_F(RegistryFixture, NoWindowsWithoutTheBuiltInCriteria) {
  // Cutting the item states to three removes the built-in criteria, so Prepare fails and Run then
  // collects nothing.
  doc.m_ItemStates.resize(3);
  CCoRegistry reg;
  reg.SetDocument(&doc);
  EXPECT_FALSE(reg.Prepare());
  EXPECT_EQ(reg.Run(), 0);
  EXPECT_TRUE(CCoRegistry::LooksLikePath("/a/b"));
  EXPECT_FALSE(CCoRegistry::LooksLikePath("//h/s"));
  EXPECT_FALSE(CCoRegistry::LooksLikePath("relative/x"));
  // Paths starting with two slashes, relative paths and the short absolute /ab are all rejected.
  EXPECT_FALSE(CCoRegistry::LooksLikePath("/ab"));
}
