// Collected results in the document: groups, memberships, slots, sources and criteria,
// and the child-selection list.
#include <gtest/gtest.h>

#include <mutex>

#include "RecordingSink.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

#include <unistd.h>

using namespace qdoc;

namespace {

CFileInfo Found(const std::string& path, std::uint64_t size = 10) {
  CFileInfo f;
  f.m_Path = path;
  f.SetSize(size);
  f.m_Listed = 1;
  return f;
}

struct DocFixture : ::testing::Test {
  CKORDEXDoc doc{std::string{}};
  void SetUp() override { doc.AddDefaultSources(); }
};

}  // namespace

TEST(ComparePaths, Table) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  };
  const Case windows[] = {{"C:\\A\\B", "c:\\a", kPathAInsideB},
                          {"C:\\A", "C:\\A\\B", kPathBInsideA},
                          {"C:\\AB", "C:\\A", kPathsDiffer},
                          {"", "C:\\A", kPathsDiffer},
                          {"C:\\a", "c:\\A", kPathsSame}};
  for (auto& c : windows)
    EXPECT_EQ(CKORDEXDoc::ComparePaths(c.a, c.b, qplat::PathStyle::DriveLetters()), c.result) << c.a << " " << c.b;
  const Case native[] = {{"/a/b", "/a", kPathAInsideB}, {"/a", "/a/b", kPathBInsideA}, {"/ab", "/a", kPathsDiffer},
                         {"/A", "/a", kPathsDiffer},    {"/a/b", "/", kPathAInsideB},  {"/", "/x", kPathBInsideA},
                         {"", "", kPathsDiffer},        {"/a", "/a", kPathsSame}};
  for (auto& c : native) EXPECT_EQ(CKORDEXDoc::ComparePaths(c.a, c.b), c.result) << c.a << " " << c.b;
  // Long local paths are still compared to the end.
  std::string deep(3000, 'x');
  EXPECT_EQ(CKORDEXDoc::ComparePaths("/" + deep, "/" + deep), kPathsSame);
}

TEST_F(DocFixture, SameFileFromTwoSourcesHasOneResultAndOneMembership) {
  doc.m_CollectPos = 0;  // "Recent Fields"
  EXPECT_EQ(doc.AddResult(Found("/w/a.txt"), -1), 0);
  doc.m_CollectPos = 2;  // "Favorites"
  EXPECT_EQ(doc.AddResult(Found("/w/a.txt"), -1), 0);
  ASSERT_EQ(doc.m_ResultCount, 1);
  ASSERT_EQ(doc.m_Groups.size(), 2u);
  EXPECT_EQ(doc.m_Groups[0][0], "Recent Fields");
  EXPECT_EQ(doc.m_Groups[1][0], "Favorites");
  const CFileInfo& r = *doc.m_Results[0];
  EXPECT_EQ(r.m_Group, 0);
  EXPECT_EQ(doc.m_Groups[0][r.m_FolderIndex], "/w");
  ASSERT_EQ(r.m_Membership, 1);
  ASSERT_EQ(doc.m_Memberships.size(), 1u);
  EXPECT_EQ(doc.m_Memberships[0].m_Group, 1);
  EXPECT_EQ(doc.m_Groups[1][doc.m_Memberships[0].m_FolderIndex], "/w");
  // A third time by the second source: nothing more.
  EXPECT_EQ(doc.AddResult(Found("/w/a.txt"), -1), 0);
  EXPECT_EQ(doc.m_Memberships.size(), 1u);
  EXPECT_EQ(doc.m_Results[0]->m_Membership, 1);
  // Found again by its first group: the chain of further groups stays.
  doc.m_CollectPos = 0;
  EXPECT_EQ(doc.AddResult(Found("/w/a.txt"), -1), 0);
  EXPECT_EQ(doc.m_Results[0]->m_Membership, 1);
  EXPECT_EQ(doc.m_ResultBytes, 10u);
}

TEST_F(DocFixture, AFileFoundAgainIsFoundAfterResultsWereTakenOutOrReset) {
  doc.m_CollectPos = 0;
  for (const char* p : {"/w/a.txt", "/w/b.txt", "/w/c.txt"}) doc.AddResult(Found(p), -1);
  // Taking a result out moves the ones after it: c.txt is now the second and is still found.
  doc.RemoveResults(0);
  doc.m_CollectPos = 2;
  doc.AddResult(Found("/w/c.txt"), -1);
  ASSERT_EQ(doc.m_ResultCount, 2);
  EXPECT_EQ(doc.m_Results[1]->m_Path, "/w/c.txt");
  EXPECT_EQ(doc.m_Results[1]->m_Membership, 1);
  // The one taken out comes back as a new result; so does everything after a reset.
  doc.AddResult(Found("/w/a.txt"), -1);
  ASSERT_EQ(doc.m_ResultCount, 3);
  EXPECT_EQ(doc.m_Results[2]->m_Path, "/w/a.txt");
  doc.RemoveResults(-1);
  doc.AddResult(Found("/w/b.txt"), -1);
  doc.AddResult(Found("/w/b.txt"), -1);
  ASSERT_EQ(doc.m_ResultCount, 1);
  EXPECT_EQ(doc.m_Results[0]->m_Path, "/w/b.txt");
}

TEST_F(DocFixture, FoundAgainInTheSameGroupAddsNothing) {
  doc.m_CollectPos = 0;
  doc.AddResult(Found("/w/a.txt"), -1);
  doc.AddResult(Found("/w/a.txt"), -1);
  EXPECT_EQ(doc.m_ResultCount, 1);
  EXPECT_EQ(doc.m_Results[0]->m_Membership, 0);
  EXPECT_TRUE(doc.m_Memberships.empty());
}

TEST_F(DocFixture, ThreeGroupsChainInOrder) {
  int g1 = doc.NewGroup(7, "one"), g2 = doc.NewGroup(7, "two"), g3 = doc.NewGroup(7, "three");
  doc.AddResult(Found("/w/a.txt"), g1);
  doc.AddResult(Found("/w/a.txt"), g2);
  doc.AddResult(Found("/w/a.txt"), g3);
  doc.AddResult(Found("/w/a.txt"), g2);
  ASSERT_EQ(doc.m_Memberships.size(), 2u);
  EXPECT_EQ(doc.m_Memberships[0].m_Group, g2);
  EXPECT_EQ(doc.m_Memberships[0].m_Next, 2);
  EXPECT_EQ(doc.m_Memberships[1].m_Group, g3);
  EXPECT_EQ(doc.m_Memberships[1].m_Next, 0);
}

TEST_F(DocFixture, UnlistedMatchIsListedAgainAndShownDuringAOneGroupRun) {
  RecordingSink view;
  doc.m_pResultView = &view;
  int g = doc.NewGroup(4, "Favorites");
  doc.AddResult(Found("/w/a.txt"), g);
  EXPECT_TRUE(view.Messages().empty());  // full runs do not announce single results
  doc.m_Results[0]->m_Listed = 0;
  doc.m_CollectIndex = g;
  doc.AddResult(Found("/w/a.txt"), g);
  EXPECT_EQ(doc.m_Results[0]->m_Listed, 1);
  EXPECT_EQ(view.Messages(), (Notices{"listed 0"}));
}

TEST_F(DocFixture, ResetKeepsAtMost200SpareRecords) {
  int g = doc.NewGroup(1, "x");
  for (int i = 0; i < 250; ++i) doc.AddResult(Found("/w/f" + std::to_string(i)), g);
  EXPECT_EQ(doc.m_Results.size(), 250u);
  doc.ResetResults();
  EXPECT_EQ(doc.m_Results.size(), 200u);
  EXPECT_EQ(doc.m_ResultCount, 0);
  EXPECT_EQ(doc.m_ResultBytes, 0u);
  EXPECT_TRUE(doc.m_Groups.empty());
  // Spare slots are reused.
  CFileInfo* first = doc.m_Results[0].get();
  g = doc.NewGroup(1, "x");
  doc.AddResult(Found("/w/new"), g);
  EXPECT_EQ(doc.m_Results[0].get(), first);
  EXPECT_EQ(first->m_Path, "/w/new");
  // Nothing is reset while a drive transfer runs.
  doc.m_Busy = 1;
  doc.ResetResults();
  EXPECT_EQ(doc.m_ResultCount, 1);
}

TEST_F(DocFixture, RemoveOneResult) {
  int g = doc.NewGroup(1, "x");
  doc.AddResult(Found("/w/a"), g);
  doc.AddResult(Found("/w/b"), g);
  EXPECT_EQ(doc.RemoveResults(0), 0);
  EXPECT_EQ(doc.m_ResultCount, 1);
  EXPECT_EQ(doc.m_Results[0]->m_Path, "/w/b");
  EXPECT_EQ(doc.m_ResultBytes, 20u);
  EXPECT_EQ(doc.RemoveResults(7), 0);
}

TEST_F(DocFixture, FolderKeys) {
  std::vector<std::string> group{"key"};
  EXPECT_EQ(doc.AddFolderToGroup("Mail:\\Inbox\\Message 1", group, true), 1);
  EXPECT_EQ(group[1], "Inbox");
  EXPECT_EQ(doc.AddFolderToGroup("noseparator", group, true), 2);
  EXPECT_EQ(group[2], "");
  EXPECT_EQ(doc.AddFolderToGroup("/w/x/a.txt", group, false), -1);
  EXPECT_EQ(doc.AddFolderToGroup("/w/x/a.txt", group, true), 3);
  EXPECT_EQ(doc.AddFolderToGroup("/w/x/b.txt", group, false), 3);
}

TEST_F(DocFixture, SpecialFolderNames) {
  EXPECT_EQ(doc.NextSpecialFolderName(), "Special Folder A");
  for (int i = 0; i < 26; ++i) {
    auto item = std::make_unique<SItem>();
    item->m_Kind = 7;
    item->m_Lines = {"s" + std::to_string(i)};
    doc.m_Items.push_back(std::move(item));
    if (i == 0) {
      EXPECT_EQ(doc.NextSpecialFolderName(), "Special Folder B");
    }
  }
  EXPECT_EQ(doc.NextSpecialFolderName(), "Special Folder A26");
}

TEST_F(DocFixture, AddFolderSourceMakesOneSpecialItemAndReusesIt) {
  int group = -1;
  EXPECT_EQ(doc.AddFolderSource("/data/one/a.txt", group), 1);
  ASSERT_EQ(doc.m_Items.size(), 1u);
  EXPECT_EQ(doc.m_Items[0]->m_Lines, (std::vector<std::string>{"Special Folder A", "Special Folder A"}));
  EXPECT_EQ(doc.m_Items[0]->m_Kind, 7u);
  EXPECT_EQ(doc.m_Items[0]->m_Criterion.m_Id, 6);
  EXPECT_EQ(doc.m_GroupKinds[group], 7);
  EXPECT_EQ(doc.m_Groups[group][1], "/data/one");
  // A folder equal to one of the group's strings is found there.
  int again = -1;
  EXPECT_EQ(doc.AddFolderSource("/data/one", again), 1);
  EXPECT_EQ(again, group);
  // A path inside a folder of the given group gives that folder.
  EXPECT_EQ(doc.AddFolderSource("/data/one/sub", group), 1);
  int other = -1;
  EXPECT_EQ(doc.AddFolderSource("/data/two/b.txt", other), 2);
  EXPECT_EQ(other, group);
  EXPECT_EQ(doc.m_Items.size(), 1u);
}

TEST_F(DocFixture, UnknownFileTypesGoToOneGroup) {
  int a = doc.GroupForApp("/w/file.zz-no-such-type", 5);
  int b = doc.GroupForApp("/w/other.qq-no-such-type", 5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(doc.m_Groups[a][0], "UnKnow Files");
  EXPECT_EQ(doc.m_GroupKinds[a], 5);
}

TEST_F(DocFixture, CriteriaForGroupsAndBack) {
  int favorites = doc.NewGroup(4, "Favorites");
  SItem item;
  item.m_Lines = {"Favorites"};
  ASSERT_EQ(doc.CriterionForGroup(favorites, item), 0);
  EXPECT_EQ(item.m_Criterion.m_Id, 3);
  item.m_Criterion.m_Period = 4;
  EXPECT_EQ(doc.StoreSourceCriterion(item), 0);
  EXPECT_EQ(doc.m_ItemStates[2].m_Period, 4);
  EXPECT_EQ(doc.CriterionForGroup(99, item), -1);

  // Registry groups: a criterion other than the default gets an item of its own,
  // the default again removes it.
  int app = doc.NewGroup(5, "/usr/bin/editor");
  SItem reg;
  reg.m_Lines = {"/usr/bin/editor"};
  ASSERT_EQ(doc.CriterionForGroup(app, reg), 0);
  EXPECT_EQ(reg.m_Criterion.m_Id, 5);
  reg.m_Criterion.m_Period = 5;
  EXPECT_EQ(doc.StoreSourceCriterion(reg), 0);
  ASSERT_EQ(doc.m_Items.size(), 1u);
  SItem back;
  back.m_Lines = {"/usr/bin/editor"};
  ASSERT_EQ(doc.CriterionForGroup(app, back), 0);
  EXPECT_EQ(back.m_Criterion.m_Period, 5);
  back.m_Criterion = doc.m_ItemStates[4];
  EXPECT_EQ(doc.StoreSourceCriterion(back), 0);
  EXPECT_TRUE(doc.m_Items.empty());
  EXPECT_EQ(doc.StoreSourceCriterion(back), -1);

  // A special-folder group without its item has no criterion.
  int special = doc.NewGroup(7, "Special Folder A");
  SItem s;
  s.m_Lines = {"Special Folder A"};
  EXPECT_EQ(doc.CriterionForGroup(special, s), -1);
}

TEST_F(DocFixture, PutSourceLooksUpByName) {
  SItem a;
  a.m_Kind = 7;
  a.m_Lines = {"S", "S", "+/x"};
  EXPECT_EQ(doc.PutSource(a, 0x100 | 1), -1);
  EXPECT_EQ(doc.PutSource(a, 1), 0);
  a.m_Lines.push_back("+/y");
  EXPECT_EQ(doc.PutSource(a, 1), 0);
  ASSERT_EQ(doc.m_Items.size(), 1u);
  EXPECT_EQ(doc.m_Items[0]->m_Lines.size(), 4u);
  EXPECT_EQ(doc.PutSource(a, 0x100 | 1), 0);
  EXPECT_EQ(doc.PutSource(*doc.m_Items[0], 1), 0);
  EXPECT_EQ(doc.SpecialItemForGroup(doc.GroupForSpecialItem(0)), 0);
  EXPECT_EQ(doc.SpecialItemForGroup(-1), -1);
}

TEST_F(DocFixture, CheckSourceKeepsOnlySourcesThatSaySomething) {
  auto add = [&](std::uint32_t kind, std::vector<std::string> lines, int period = 1, int id = 0) {
    auto item = std::make_unique<SItem>();
    item->m_Kind = kind;
    item->m_Lines = std::move(lines);
    item->m_Criterion.m_Period = period;
    item->m_Criterion.m_Id = id;
    doc.m_Items.push_back(std::move(item));
    return static_cast<int>(doc.m_Items.size()) - 1;
  };
  EXPECT_EQ(doc.CheckSource(add(7, {"S", "S", "+.doc", "+/folder"})), 1);
  EXPECT_EQ(doc.CheckSource(add(7, {"S", "S", ">Mail", "+/folder"})), 0);
  EXPECT_EQ(doc.CheckSource(add(5, {"R", "x", "y"})), 1);
  EXPECT_EQ(doc.CheckSource(add(5, {"R"}, 1, 5)), 0);  // the default criterion
  EXPECT_EQ(doc.CheckSource(add(5, {"R"}, 5, 5)), 1);
  EXPECT_EQ(doc.CheckSource(add(9, {"X"})), 0);
}

TEST_F(DocFixture, RemoveFolderFromGroupUnlistsAndUnlinks) {
  RecordingSink view, left;
  doc.m_pResultView = &view;
  doc.m_pLeftBar = &left;
  int g1 = doc.NewGroup(7, "one"), g2 = doc.NewGroup(7, "two");
  doc.AddResult(Found("/w/a"), g1);
  doc.AddResult(Found("/v/b"), g2);
  doc.AddResult(Found("/v/b"), g1);  // b also belongs to g1 under /v
  auto item = std::make_unique<SItem>();
  item->m_Kind = 7;
  item->m_Lines = {"one", "one", "+/w", "+/v"};
  doc.m_Items.push_back(std::move(item));

  EXPECT_EQ(doc.RemoveFolderFromGroup(g1, "/nope", 0), -1);
  EXPECT_EQ(doc.RemoveFolderFromGroup(g1, "/w", 0), 0);
  EXPECT_EQ(doc.m_Results[0]->m_Listed, 0);
  EXPECT_EQ(doc.m_Items[0]->m_Lines, (std::vector<std::string>{"one", "one", "+/v"}));
  EXPECT_EQ(view.Messages(), (Notices{"unlisted 0"}));
  EXPECT_EQ(left.Messages(), (Notices{"folder removed " + std::to_string(g1) + " 1"}));

  view.Clear();
  EXPECT_EQ(doc.RemoveFolderFromGroup(g1, "/v", 1), 0);  // mode 1 only reports
  EXPECT_EQ(view.Messages(), (Notices{"marks cleared", "marked 1"}));
  EXPECT_EQ(doc.m_Results[1]->m_Membership, 1);
  EXPECT_EQ(doc.RemoveFolderFromGroup(g1, "/v", 2), 0);
  EXPECT_EQ(doc.m_Results[1]->m_Membership, 0);
  EXPECT_EQ(doc.m_Results[1]->m_Listed, 1);
}

TEST_F(DocFixture, SelectingAFolderMarksItsResultsWithoutUnlistingThem) {
  // Mode 1 is what selecting a folder in the left bar does: the files stay ticked for the transfer.
  RecordingSink view;
  doc.m_pResultView = &view;
  int g = doc.NewGroup(7, "one");
  doc.AddResult(Found("/w/a"), g);
  doc.AddResult(Found("/w/b"), g);
  EXPECT_EQ(doc.RemoveFolderFromGroup(g, "/w", 1), 0);
  EXPECT_EQ(doc.m_Results[0]->m_Listed, 1);
  EXPECT_EQ(doc.m_Results[1]->m_Listed, 1);
  EXPECT_EQ(view.Messages(), (Notices{"marks cleared", "marked 0", "marked 1"}));
}

TEST(Selection, SetSelectionMergesAndDrops) {
  qtest::TempDir tmp;
  std::string dir = tmp.MakeDir("d");
  std::string f1 = tmp.Write("d/one.txt", "1"), f2 = tmp.Write("d/two.txt", "2");
  CKORDEXDoc doc{std::string{}};
  EXPECT_EQ(doc.SetSelection(tmp / "missing", 1), -1);
  EXPECT_EQ(doc.SetSelection(f1, 0), 0);
  EXPECT_EQ(doc.SetSelection(f2, 0), 1);
  // The folder's new tag replaces what was said below it.
  EXPECT_EQ(doc.SetSelection(dir, 1), 0);
  ASSERT_EQ(doc.m_Selection.size(), 1u);
  EXPECT_EQ(doc.m_Selection[0]->m_Path, dir);
  EXPECT_EQ(doc.m_Selection[0]->m_Tag, 1);
  // Below a folder that says the same, the entry is not kept.
  doc.SetSelection(f1, 0);
  EXPECT_EQ(doc.m_Selection.size(), 2u);
  doc.SetSelection(f1, 1);
  EXPECT_EQ(doc.m_Selection.size(), 1u);
  // Tag 0 on the entry itself removes it.
  EXPECT_GE(doc.SetSelection(dir, 0), 0);
  EXPECT_TRUE(doc.m_Selection.empty());
}

TEST(Selection, RulesForAFolderAndChildTags) {
  qtest::TempDir tmp;
  std::string dir = tmp.MakeDir("d");
  std::string sub = tmp.MakeDir("d/sub");
  std::string f1 = tmp.Write("d/one.txt", "1"), f2 = tmp.Write("d/sub/two.txt", "2");
  CKORDEXDoc doc{std::string{}};
  int tag = 7;
  EXPECT_TRUE(doc.SelectionRulesFor(dir, tag).empty());
  doc.SetSelection(dir, 1);
  tag = 7;
  EXPECT_TRUE(doc.SelectionRulesFor(dir, tag).empty());  // the folder's own entry is no rule below it
  EXPECT_EQ(tag, 1);
  doc.SetSelection(f1, 0);
  doc.SetSelection(f2, 0);
  tag = 7;
  auto rules = doc.SelectionRulesFor(dir, tag);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], (SSelectionRule{-1, 1}));
  EXPECT_EQ(doc.ChildTag(rules, f1), 0);
  EXPECT_EQ(doc.ChildTag(rules, f2), 0);
  EXPECT_EQ(doc.ChildTag(rules, tmp / "d/other"), -1);
  // The nearest folder above gives the tag of a folder without its own entry.
  tag = 7;
  rules = doc.SelectionRulesFor(sub, tag);
  EXPECT_EQ(tag, 1);
  ASSERT_EQ(rules.size(), 2u);
  // With tag 32 only the left-out entries are rules.
  doc.SetSelection(tmp.Write("d/sub/three.txt", "3"), 5);
  tag = 32;
  rules = doc.SelectionRulesFor(sub, tag);
  EXPECT_EQ(rules.size(), 2u);
}

TEST(Selection, SetPathListedTicksResultsBelowAndAddsTreePaths) {
  qtest::TempDir tmp;
  std::string dir = tmp.MakeDir("d");
  std::string inner = tmp.MakeDir("d/inner");
  std::string f1 = tmp.Write("d/one.txt", "1");
  CKORDEXDoc doc{std::string{}};
  doc.AddDefaultSources();
  RecordingSink view;
  doc.m_pResultView = &view;
  int g = doc.NewGroup(7, "S");
  doc.m_Groups[g].push_back(tmp.path());
  doc.m_Groups[g].push_back(dir);
  CFileInfo file = Found(f1);
  doc.AddResult(file, g);
  CFileInfo folder = Found(inner);
  folder.m_Attributes = qplat::kAttrDirectory;
  doc.AddResult(folder, g);

  EXPECT_EQ(doc.SetPathListed(tmp / "missing", 1, g, 0), -1);
  // Unticking the folder: its files are listed for themselves, its folders not.
  EXPECT_EQ(doc.SetPathListed(dir, 0, g, 0), 3);
  EXPECT_EQ(doc.m_Results[0]->m_Listed, 1);
  EXPECT_EQ(doc.m_Results[1]->m_Listed, 0);
  const CFileInfo& added = *doc.m_Results[2];
  EXPECT_EQ(added.m_Path, dir);
  EXPECT_EQ(added.m_Tag, kTagFromTree);
  EXPECT_EQ(added.m_FolderIndex, 2);  // the longest group folder that holds it
  EXPECT_EQ(view.Messages(), (Notices{"unlisted 1", "listed 2"}));
  // The same path again changes the existing result.
  view.Clear();
  EXPECT_EQ(doc.SetPathListed(dir, 1, g, 0), 2);
  EXPECT_EQ(doc.m_Results[2]->m_Listed, 1);
}

TEST(Selection, ResolveShortcutFollowsSymbolicLinks) {
  qtest::TempDir tmp;
  std::string target = tmp.Write("t.txt", "x");
  std::string link = tmp / "l";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  CKORDEXDoc doc{std::string{}};
  EXPECT_EQ(doc.ResolveShortcut(link), qplat::CanonicalPath(target));
  EXPECT_EQ(doc.ResolveShortcut(target), "");
  EXPECT_EQ(doc.ResolveShortcut(""), "");
}

TEST(UserPaths, DroppedFilesAndFoldersJoinTheCollectionWithoutMovingARunsPosition) {
  qtest::TempDir tmp;
  std::string folder = tmp.MakeDir("project");
  std::string file = tmp.Write("elsewhere/notes.qq-unknown", "x");
  std::string link = tmp / "link-to-notes";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  CKORDEXDoc doc{std::string{}};
  doc.AddDefaultSources();
  doc.m_CollectPos = 2;  // a run is collecting the favorites meanwhile

  int group = -1, fi = -1;
  EXPECT_EQ(doc.AddUserPath(tmp / "missing", group, fi), -1);
  // A link counts as its target, filed under the program that opens it (none here).
  ASSERT_EQ(doc.AddUserPath(link, group, fi), 0);
  EXPECT_EQ(doc.m_Groups[group][0], "UnKnow Files");
  EXPECT_EQ(doc.m_Groups[group][fi], tmp / "elsewhere");
  EXPECT_EQ(doc.m_CollectPos, 2);
  // A folder becomes a special folder and is listed itself.
  group = fi = -1;
  ASSERT_EQ(doc.AddUserPath(folder, group, fi), 0);
  EXPECT_EQ(doc.m_GroupKinds[group], 7);
  std::vector<std::string> listed;
  for (const CFileInfo& r : doc.ListedResults()) listed.push_back(r.m_Path);
  EXPECT_EQ(listed, (std::vector<std::string>{file, folder}));
  EXPECT_EQ(doc.SelectionEntries().size(), 1u);  // the folder, taken along whole
}
