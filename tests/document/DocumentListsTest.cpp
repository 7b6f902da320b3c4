// Change records, recent lists, backups look-up, transfers, criteria and the shortcut table.
#include <gtest/gtest.h>

#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

using namespace qdoc;

// The letter follows the lowest set bit: 6 is binary 110, so bit 2 gives 'o'; 255 has bit 1 set
// and gives 'n'; 0 has no set bit and gives 'N'.
TEST(ChangeRecords, LetterFollowsTheLowestSetBit) {
  const std::pair<int, char> cases[] = {{0, 'N'},  {1, 'n'},  {2, 'o'},  {6, 'o'},   {4, 'b'},  {8, 'd'},
                                        {16, 'p'}, {32, 'B'}, {64, 'P'}, {128, 'D'}, {255, 'n'}};
  for (auto [code, letter] : cases)
    EXPECT_EQ(CKORDEXDoc::ChangeRecordFor("/a/x", code), std::string("[path") + letter + "]/a/x") << code;
}

TEST(ChangeRecords, SamePathIsReplacedInPlaceAndListedOnceInRecentFiles) {
  CKORDEXDoc doc{std::string{}};
  // RecordChange returns the number of change records after the call.
  EXPECT_EQ(doc.RecordChange("/w/a.txt", 1), 1);
  EXPECT_EQ(doc.RecordChange("/w/b.txt", 1), 2);
  // A path that is already listed gets its record replaced in place, so index 0 becomes [pathd]
  // and the count stays 2, and the path moves to the front of the recent files.
  EXPECT_EQ(doc.RecordChange("/w/a.txt", 8), 2);
  EXPECT_EQ(doc.m_ChangeRecords[0], "[pathd]/w/a.txt");
  EXPECT_EQ(doc.m_RecentFiles, (std::deque<std::string>{"/w/b.txt", "/w/a.txt"}));
  // Codes outside 0 to 255, here 256 and -1, are refused with -1 and add no record.
  EXPECT_EQ(doc.RecordChange("/w/c.txt", 256), -1);
  EXPECT_EQ(doc.RecordChange("/w/c.txt", -1), -1);
  EXPECT_EQ(doc.m_ChangeRecords.size(), 2u);
  // Local paths are compared by the file system's rule: exact on this platform.
  EXPECT_EQ(doc.RecordChange("/w/A.txt", 1), 3);
}

TEST(ChangeRecords, LocalPathsAreRecordedAbsolute) {
  CKORDEXDoc doc{std::string{}};
  const std::string here = qplat::CurrentFolder();
  // A relative path is joined to the current folder. "." parts, doubled slashes and a trailing
  // slash are dropped before recording, and FindRecords reduces its query the same way.
  doc.RecordChange("rel/a.txt", 1);
  doc.RecordChange("/w/./b//c/", 8);
  EXPECT_EQ(doc.m_ChangeRecords.Texts(), (std::vector<std::string>{"[pathn]" + here + "/rel/a.txt", "[pathd]/w/b/c"}));
  EXPECT_EQ(doc.m_RecentFiles.front(), "/w/b/c");
  EXPECT_EQ(doc.FindRecords("./rel/a.txt", kFindChange).m_Position, 0);
  EXPECT_EQ(doc.FindRecords("/w/b/c", kFindChange).m_Position, 1);
}

TEST(ChangeRecords, DriveLetterStyleComparesIgnoringCase) {
  CKORDEXDoc doc{std::string{}};
  doc.m_PathStyle = qplat::PathStyle::DriveLetters();
  doc.RecordChange("C:\\a.txt", 1);
  // Under drive-letter style, a path that differs only in case replaces the first record, which
  // takes the newer spelling. Code 2 gives 'o'.
  EXPECT_EQ(doc.RecordChange("c:\\A.TXT", 2), 1);
  EXPECT_EQ(doc.m_ChangeRecords[0], "[patho]c:\\A.TXT");
  EXPECT_EQ(doc.m_RecentFiles.size(), 1u);
}

TEST(ChangeRecords, LookupFollowsEditsOfTheList) {
  CKORDEXDoc doc{std::string{}};
  for (const char* p : {"/a", "/b", "/c"}) doc.RecordChange(p, 1);
  // A record edited in place to another path of the same length: found by its new path only.
  doc.m_ChangeRecords.Set(0, "[pathn]/q");
  EXPECT_EQ(doc.FindRecords("/a", kFindChange).m_Position, -1);
  EXPECT_EQ(doc.FindRecords("/q", kFindChange).m_Position, 0);
  // Same length again after one is taken out: the new record is found, the dropped one is gone.
  std::size_t n = 0;
  // The predicate is true only for the first record it is shown, so /q is removed and /b and /c
  // move up to 0 and 1. The /z pushed next lands at 2.
  EXPECT_EQ(doc.m_ChangeRecords.RemoveIf([&n](std::string_view) { return n++ == 0; }), 1u);
  doc.m_ChangeRecords.push_back("[pathn]/z");
  EXPECT_EQ(doc.FindRecords("/z", kFindChange).m_Position, 2);
  EXPECT_EQ(doc.FindRecords("/q", kFindChange).m_Position, -1);
  // /b is at index 0 and is replaced there; 3 is the size of the list.
  EXPECT_EQ(doc.RecordChange("/b", 8), 3);
  EXPECT_EQ(doc.m_ChangeRecords[0], "[pathd]/b");
  // A store read back holds the same records at the same places.
  CKORDEXDoc copy{std::string{}};
  // Writing with StoreBytes and reading back with LoadStoreBytes leaves /c at position 1.
  ASSERT_EQ(copy.LoadStoreBytes(doc.StoreBytes()), kLoadOk);
  EXPECT_EQ(copy.FindRecords("/c", kFindChange).m_Position, 1);
  // Changing the path style changes how the index folds names.
  doc.m_PathStyle = qplat::PathStyle::DriveLetters();
  // With drive-letter style the index folds case, so /Z finds /z.
  EXPECT_EQ(doc.FindRecords("/Z", kFindChange).m_Position, 2);
}

TEST(RecentFiles, StayAtMost201NewestFirst) {
  CKORDEXDoc doc{std::string{}};
  for (int i = 0; i < 201; ++i) doc.RecordChange("/f" + std::to_string(i), 1);
  ASSERT_EQ(doc.m_RecentFiles.size(), 201u);
  EXPECT_EQ(doc.m_RecentFiles.back(), "/f0");
  // Once the list holds 201 entries, a new path goes to the front and the oldest, /f0, drops off
  // the back.
  doc.RecordChange("/new", 1);
  EXPECT_EQ(doc.m_RecentFiles.size(), 201u);
  EXPECT_EQ(doc.m_RecentFiles.front(), "/new");
  EXPECT_EQ(doc.m_RecentFiles.back(), "/f1");
}

TEST(FindRecords, ModesOneToFive) {
  CKORDEXDoc doc{std::string{}};
  // The "junk" record at 0 moves the real records to 1 and 2.
  doc.m_ChangeRecords.push_back("junk");  // records that are no change records are skipped
  doc.RecordChange("/w/a.txt", 1);
  doc.RecordChange("/x/Report.DOC", 1);
  EXPECT_EQ(doc.FindRecords("/x/Report.DOC", kFindChange).m_Position, 2);
  // kFindRecent gives an index into the recent files, newest first, so the earlier /w/a.txt is at
  // 1.
  EXPECT_EQ(doc.FindRecords("/w/a.txt", kFindRecent).m_Position, 1);
  EXPECT_EQ(doc.FindRecords("/nothing", kFindBackupPath).m_Position, -1);
  EXPECT_FALSE(doc.FindRecords("/nothing", kFindBackupsOf).Found());
  // Mode 9 is not one of the named modes and finds nothing.
  EXPECT_FALSE(doc.FindRecords("/x", 9).Found());

  // mode 5: the same name in any folder, ignoring case; a longer name does not match
  doc.RecordChange("/y/report.doc", 1);
  doc.RecordChange("/y/myreport.doc", 1);
  // Only names equal to REPORT.doc, ignoring case, match, and they come in recent-files order with
  // the newest first.
  EXPECT_EQ(doc.FindRecords("/media/usb/REPORT.doc", kFindRecentName).m_Names,
            (std::vector<std::string>{"/y/report.doc", "/x/Report.DOC"}));
}

TEST(FindRecords, BackupsOfAPathNewestFirstWithTheirOwnDate) {
  CKORDEXDoc doc{std::string{}};
  // A backup name is the record path, ".tw", the local date of the backup's own time as eight
  // digits, and an optional suffix.
  auto add = [&](std::int64_t time, const std::string& suffix) {
    auto b = std::make_unique<SBackupItem>();
    b->m_Time = time;
    const qplat::SLocalTime t = qplat::ToLocalTime(time);
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", t.year, t.month, t.day);
    b->m_Path = "/w/report.txt.tw" + std::string(date) + suffix;
    doc.m_BackupItems.push_back(std::move(b));
  };
  const std::int64_t day = 1709640000;  // 5 March 2024
  add(day, "");
  add(day + 300, "1");
  add(day - 86400 * 3, "");
  add(day + 100, "2");
  auto other = std::make_unique<SBackupItem>();
  other->m_Time = day;
  other->m_Path = "/w/report.txt.tw19990101";  // date of another day: not a backup of this record
  doc.m_BackupItems.push_back(std::move(other));
  // Results are sorted by time with the newest first, whatever their order in m_BackupItems.
  auto found = doc.FindRecords("/w/report.txt", kFindBackupsOf).m_Backups;
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0]->m_Time, day + 300);
  EXPECT_EQ(found[1]->m_Time, day + 100);
  EXPECT_EQ(found[2]->m_Time, day);
  EXPECT_EQ(found[3]->m_Time, day - 86400 * 3);
  // kFindBackupPath gives the index of that exact path in m_BackupItems.
  EXPECT_EQ(doc.FindRecords(doc.m_BackupItems[2]->m_Path, kFindBackupPath).m_Position, 2);
  // This check fails only if the shorter path finds backups and their number is other than four.
  EXPECT_FALSE(doc.FindRecords("/w/report", kFindBackupsOf).Found() &&
               doc.FindRecords("/w/report", kFindBackupsOf).m_Backups.size() != 4u);
}

TEST(FindRecords, OnlyExactBackupNamesAreBackupsOfAPath) {
  CKORDEXDoc doc{std::string{}};
  const std::int64_t day = 1709640000;  // 5 March 2024
  const qplat::SLocalTime t = qplat::ToLocalTime(day);
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", t.year, t.month, t.day);
  const std::string d = date;
  // What the table shows: the suffixes 1, 9, 117, 201 and 3201 pass, while 0, 01, 9202, 12345,
  // ".bak" and "x" fail. Another base name, ".TW" and a date missing a digit fail too.
  const std::pair<std::string, bool> names[] = {
      {"/w/a.txt.tw" + d, true},
      {"/w/a.txt.tw" + d + "1", true},
      {"/w/a.txt.tw" + d + "9", true},
      {"/w/a.txt.tw" + d + "201", true},  // a counter
      {"/w/a.txt.tw" + d + "3201", true},
      {"/w/a.txt.tw" + d + "117", true},  // day digit and counter
      {"/w/a.txt.old.tw" + d, false},
      {"/w/a.txt.old.tw" + d + "1", false},  // another file's backups
      {"/w/a.txtx.tw" + d, false},
      {"/w/a.txt.tw" + d + "0", false},
      {"/w/a.txt.tw" + d + "9202", false},
      {"/w/a.txt.tw" + d + "01", false},
      {"/w/a.txt.tw" + d + "12345", false},
      {"/w/a.txt.tw" + d + ".bak", false},
      {"/w/a.txt.tw" + d.substr(1), false},
      {"/w/a.txt.TW" + d, false},
      {"/w/a.txt/x.tw" + d, false},
      {"/w/a.txt.tw" + d + "x", false},
  };
  for (const auto& [name, backup] : names) {
    auto b = std::make_unique<SBackupItem>();
    b->m_Time = day;
    b->m_Path = name;
    doc.m_BackupItems.push_back(std::move(b));
  }
  std::vector<std::string> found;
  // Every entry has the same time, so the found order follows the table.
  for (SBackupItem* b : doc.FindRecords("/w/a.txt", kFindBackupsOf).m_Backups) found.push_back(b->m_Path);
  std::vector<std::string> want;
  for (const auto& [name, backup] : names)
    if (backup) want.push_back(name);
  EXPECT_EQ(found, want);
  // the backed-up path is found again from a backup's name
  EXPECT_EQ(CKORDEXDoc::OriginalOfBackup("/w/a.txt.old.tw" + d + "12"), "/w/a.txt.old");
  EXPECT_EQ(CKORDEXDoc::OriginalOfBackup("/w/x.tw" + d + ".tw" + d), "/w/x.tw" + d);
  EXPECT_EQ(CKORDEXDoc::OriginalOfBackup("/w/a.txt.tw" + d + "x"), "");
}

TEST(RecentDestinations, ExistingKeepsOrderSeventhDropsOldest) {
  CKORDEXDoc doc{std::string{}};
  // Each new destination returns 0.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(doc.AddRecentDestination("/d" + std::to_string(i)), 0);
  // A destination that is already held returns 1 and leaves the order unchanged, so /d6 stays in
  // front.
  EXPECT_EQ(doc.AddRecentDestination("/d5"), 1);
  EXPECT_EQ(doc.m_RecentDestinations.front(), "/d6");
  // Case makes /D5 new, and as the seventh entry it pushes out the oldest, /d1.
  EXPECT_EQ(doc.AddRecentDestination("/D5"), 0);  // case matters
  EXPECT_EQ(doc.m_RecentDestinations.size(), 6u);
  EXPECT_EQ(doc.m_RecentDestinations.back(), "/d2");
}

TEST(Transfers, AdoptingANewTransferEmptiesTheChangeRecords) {
  CKORDEXDoc doc{std::string{}};
  qplat::SetFixedClock(1700000000);
  doc.RecordChange("/a", 1);
  STransferHeader h;
  h.m_TransferId = 5;
  // A header without kTransferMagic is refused with 1 and changes nothing.
  EXPECT_EQ(doc.AdoptTransfer(h), 1);  // wrong magic: ignored
  h.m_Magic = kTransferMagic;
  h.m_Count = 99;
  h.m_Reserved = 3;
  // A new transfer keeps its id and reserved field, resets the count to 0 and takes its time from
  // the fixed clock.
  EXPECT_EQ(doc.AdoptTransfer(h), 0);
  EXPECT_EQ(doc.m_TransferHeader.m_TransferId, 5u);
  EXPECT_EQ(doc.m_TransferHeader.m_Count, 0u);
  EXPECT_EQ(doc.m_TransferHeader.m_Reserved, 3u);
  EXPECT_EQ(doc.m_TransferHeader.m_Time, 1700000000);
  doc.RecordChange("/b", 1);
  // Adopting the same header again returns 1 and keeps /b.
  EXPECT_EQ(doc.AdoptTransfer(h), 1);  // the same transfer keeps its records
  qplat::SetFixedClock(std::nullopt);
}

TEST(Criteria, DefaultsAndNewIds) {
  CKORDEXDoc doc{std::string{}};
  EXPECT_EQ(doc.SetCriterion(0, 1), 0);
  EXPECT_EQ(doc.m_ItemStates[0].m_Id, 6);  // no record yet
  doc.m_ItemStates.clear();
  // Five states are added with ids 1 to 5, period 1 and time basis 1.
  doc.AddDefaultSources();
  ASSERT_EQ(doc.m_ItemStates.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(doc.m_ItemStates[i].m_Id, i + 1);
    EXPECT_EQ(doc.m_ItemStates[i].m_Period, 1);
    EXPECT_EQ(doc.m_ItemStates[i].m_TimeBasis, 1);
  }
  // Id 0 appends a criterion with the next id, 6 and then 7, and returns its index.
  EXPECT_EQ(doc.SetCriterion(0, 5, 1000), 5);
  EXPECT_EQ(doc.m_ItemStates[5].m_Id, 6);
  EXPECT_EQ(doc.SetCriterion(0, 6, 1, 2), 6);
  EXPECT_EQ(doc.m_ItemStates[6].m_Id, 7);
  // Giving id 6 updates the state at index 5 in place, so its first date of 1000 survives.
  EXPECT_EQ(doc.SetCriterion(6, 2), 5);  // updates in place, keeps the date
  EXPECT_EQ(doc.m_ItemStates[5].m_FirstDate, 1000);

  SItemState a{1, 5, 1, 0, 10, 20}, b{1, 5, 1, 3, 10, 99};
  EXPECT_TRUE(a.SameCriterion(b));  // basis and unused second date take no part
  b.m_Period = 6;
  // With period 6 the second date counts, so 20 and 99 no longer match.
  a.m_Period = 6;
  EXPECT_FALSE(a.SameCriterion(b));
}

TEST(HotKeys, FindAndName) {
  CKORDEXDoc doc{std::string{}};
  // The return is the table index for a key and modifier set, or -1 when no entry fits. Ctrl
  // together with Shift resolves to the Shift entry, 13.
  EXPECT_EQ(doc.FindHotKey(116, 0), 5);
  EXPECT_EQ(doc.FindHotKey(116, kHotAlt), 5);  // modifiers the code does not name are ignored
  EXPECT_EQ(doc.FindHotKey(116, kHotCtrl), 14);
  EXPECT_EQ(doc.FindHotKey(116, kHotShift), 13);
  EXPECT_EQ(doc.FindHotKey(116, kHotCtrl | kHotShift), 13);
  EXPECT_EQ(doc.FindHotKey(70, kHotCtrl | kHotAlt), 1);
  EXPECT_EQ(doc.FindHotKey(70, 0), -1);
  EXPECT_EQ(doc.FindHotKey(200, 0), -1);

  EXPECT_EQ(CKORDEXDoc::HotKeyName(123), "F12");
  EXPECT_EQ(CKORDEXDoc::HotKeyName(65645), "Ctrl + Num -");
  EXPECT_EQ(CKORDEXDoc::HotKeyName(262245), "Shift + Num 5");
  EXPECT_EQ(CKORDEXDoc::HotKeyName(46), "Delete");
  // Modifier names come in a fixed order, Ctrl first and Menu last, each followed by " + ", and
  // the key's own name comes last.
  EXPECT_EQ(CKORDEXDoc::HotKeyName(13 | kHotCtrl | kHotAlt | kHotShift | kHotLeftSuper | kHotRightSuper | kHotMenu),
            "Ctrl + Alt + Shift + Left Super + Right Super + Menu + Enter");
}
