// The document store: byte layout in both directions, loading rules and hostile input.
#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "support/TmpfsVolume.h"

using qtest::ByteBuilder;
using namespace qdoc;

namespace {

// A complete store: 6 criteria (one more than the predefined five), two sources with
// icon data and lines, two change records, recent files, backups, histories, marks.
ByteBuilder FullStore() {
  ByteBuilder b;
  b.storeHeader(6, 2, 2, 1);
  b.s[4] = 0x11;  // reserved bytes must come back unchanged
  b.s[79] = 0x22;
  b.u32(kTagDriveBar).i32(1);
  b.u32(kTagPanePaths).str("/home/u/left/").str("/home/u/right/");
  b.u32(kTagItemStates);
  for (int id = 1; id <= 5; ++id) b.criterion(id, id == 2 ? 6 : 1, 1, id == 2 ? 111 : 0, id == 2 ? 222 : 0);
  b.criterion(7, 5, 3, 123456789, 0);
  b.u32(kTagItems);
  // source 1: special folder with icon data and three lines
  b.u32(0xDEADBEEF).u32(7).criterion(7, 5, 3, 123456789).i32(-2).u32(5).u32(0xCAFEF00D).raw("ICON\x01");
  b.u32(3).str("Special Folder A").str("Special Folder A").str("+/home/u/docs");
  // source 2: registry source without icon data
  b.u32(0).u32(5 | 0x20).criterion(5, 2, 0).i32(-2).u32(0).u32(0).u32(2).str("/usr/bin/app").str("App");
  b.u32(kTagTransfer).u32(kTransferMagic).u32(4242).u32(9).u32(2).i64(1700000000);
  b.str("[pathn]/home/u/a.txt").str("[pathd]/home/u/b.txt");
  b.u32(kTagRecentFiles).str("/home/u/b.txt").str("/home/u/a.txt");
  b.u32(kTagBackups).u32(4242).i64(1700000100).str("/home/u/a.txt.tw20231114");
  b.u32(kTagDataFolder).str("/home/u/.local/share/Quillet");
  b.u32(kTagDestinations).u32(2).str("/media/usb/").str("/tmp/x/");
  b.u32(kTagLeftHistory).u32(2).u32(1).str("/home/u").u32(3).str("/home/u/left").str("a.txt").str("b.txt");
  b.u32(kTagRightHistory).u32(0);
  b.u32(kTagMarkedDirs).u32(2).str("/srv/one").str("/srv/two");
  return b;
}

// Change records enough for a store image of about `bytes`, with one stamped file among them.
void RecordMany(CKORDEXDoc& doc, const std::string& stamped, std::size_t bytes) {
  doc.RecordChange(stamped, 1);
  const std::string folder = "/home/u/" + std::string(200, 'f') + "/";
  for (std::size_t i = 0; doc.m_ChangeRecords.size() * (folder.size() + 20) < bytes; ++i)
    doc.RecordChange(folder + "file " + std::to_string(i) + ".txt", 1);
}

struct Doc {
  qtest::TempDir dir;
  CKORDEXDoc doc{dir.path()};
  Doc() { doc.AddDefaultSources(); }
};

}  // namespace

TEST(Store, HandWrittenStoreLoadsEveryFieldAndWritesBackTheSameBytes) {
  Doc d;
  const std::string bytes = FullStore().s;
  ASSERT_EQ(d.doc.LoadStoreBytes(bytes), kLoadOk);
  CKORDEXDoc& doc = d.doc;
  EXPECT_EQ(doc.m_DriveBarState, 1);
  EXPECT_EQ(doc.m_LeftPath, "/home/u/left/");
  EXPECT_EQ(doc.m_RightPath, "/home/u/right/");
  ASSERT_EQ(doc.m_ItemStates.size(), 6u);  // one more than the predefined five
  EXPECT_EQ(doc.m_ItemStates[1].m_Period, 6);
  EXPECT_EQ(doc.m_ItemStates[1].m_SecondDate, 222);
  EXPECT_EQ(doc.m_ItemStates[5].m_Id, 7);
  ASSERT_EQ(doc.m_Items.size(), 2u);
  EXPECT_EQ(doc.m_Items[0]->m_IconData, std::string("ICON\x01", 5));
  EXPECT_EQ(doc.m_Items[0]->m_Lines,
            (std::vector<std::string>{"Special Folder A", "Special Folder A", "+/home/u/docs"}));
  EXPECT_EQ(doc.m_Items[0]->m_Group, -2);
  EXPECT_EQ(doc.m_Items[1]->KindOnly(), 5u);
  EXPECT_EQ(doc.m_Items[1]->Flags(), 2u);
  EXPECT_EQ(doc.m_TransferHeader.m_TransferId, 4242u);
  EXPECT_EQ(doc.m_TransferHeader.m_Reserved, 9u);
  EXPECT_EQ(doc.m_ChangeRecords.size(), 2u);
  EXPECT_EQ(doc.m_RecentFiles.front(), "/home/u/b.txt");
  ASSERT_EQ(doc.m_BackupItems.size(), 1u);
  EXPECT_EQ(doc.m_BackupItems[0]->m_Time, 1700000100);
  EXPECT_EQ(doc.m_DataFolder, "/home/u/.local/share/Quillet");
  EXPECT_EQ(doc.m_RecentDestinations.size(), 2u);
  ASSERT_EQ(doc.m_LeftHistory.Entries().size(), 2u);
  EXPECT_EQ(doc.m_LeftHistory.Entries()[1].size(), 3u);
  EXPECT_TRUE(doc.m_RightHistory.Entries().empty());
  EXPECT_EQ(doc.m_MarkedDirs, (std::vector<std::string>{"/srv/one", "/srv/two"}));

  EXPECT_EQ(doc.StoreBytes(), bytes);
}

TEST(Store, FewerCriteriaThanPredefinedLeavesExactlyTheStoredNumber) {
  Doc d;
  ByteBuilder b;
  b.storeHeader(2, 0, 0, 0).u32(kTagDriveBar).i32(2).u32(kTagPanePaths).str("").str("");
  b.u32(kTagItemStates).criterion(1, 3, 1).criterion(2, 4, 2);
  ASSERT_EQ(d.doc.m_ItemStates.size(), 5u);
  EXPECT_EQ(d.doc.LoadStoreBytes(b.s), kLoadTruncated);  // ends after the criteria
  ASSERT_EQ(d.doc.m_ItemStates.size(), 2u);
  EXPECT_EQ(d.doc.m_ItemStates[0].m_Period, 3);
  EXPECT_EQ(d.doc.m_ItemStates[1].m_TimeBasis, 2);
}

TEST(Store, StringPrefixFormsAndTheWideForm) {
  Doc d;
  const std::string mid(300, 'm'), big(70000, 'b');
  d.doc.m_LeftPath = mid;
  d.doc.m_RightPath = big;
  const std::string bytes = d.doc.StoreBytes();
  // header 80, drive bar tag+value 8, pane tag 4, then the 2-byte form and the 4-byte form
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(92, 3), std::string("\xFF\x2C\x01", 3));
  EXPECT_EQ(bytes.substr(95 + 300, 7), std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7));
  CKORDEXDoc other(d.dir.path());
  ASSERT_EQ(other.LoadStoreBytes(bytes), kLoadOk);
  EXPECT_EQ(other.m_LeftPath, mid);
  EXPECT_EQ(other.m_RightPath, big);

  // The wide form: 0xFF, 0xFFFE, a length in UTF-16 units, the units. Stored as UTF-8.
  ByteBuilder w;
  w.storeHeader(0, 0, 0, 0).u32(kTagDriveBar).i32(2).u32(kTagPanePaths);
  w.u8(0xFF).u16(0xFFFE).u8(3).u16(u'/').u16(0x00E9).u16(0x4E2D);
  w.u8(0xFF).u16(0xFFFE).u8(0xFF).u16(2).u16(0xD83D).u16(0xDE00);  // nested 2-byte length
  EXPECT_EQ(other.LoadStoreBytes(w.s), kLoadTruncated);
  EXPECT_EQ(other.m_LeftPath, "/\xC3\xA9\xE4\xB8\xAD");
  EXPECT_EQ(other.m_RightPath, "\xF0\x9F\x98\x80");
}

TEST(Store, WrongMagicOrFirstTagIsIgnoredLaterTagMismatchKeepsWhatWasRead) {
  // Wrong magic: nothing changes, and the header saved afterwards is a valid one.
  {
    Doc d;
    d.doc.m_RecentDestinations.push_back("/keep");
    std::string bytes = FullStore().s;
    bytes[0] = 0x02;
    EXPECT_EQ(d.doc.LoadStoreBytes(bytes), kLoadBadMagic);
    EXPECT_EQ(d.doc.m_ItemStates.size(), 5u);
    EXPECT_TRUE(d.doc.m_Items.empty());
    EXPECT_EQ(d.doc.m_RecentDestinations.size(), 1u);
    EXPECT_EQ(d.doc.StoreBytes().substr(0, 4), std::string("\x01\x11\x08\x00", 4));
  }
  // Wrong first tag: the document stays reset.
  {
    Doc d;
    std::string bytes = FullStore().s;
    bytes[80] = 0x21;
    EXPECT_EQ(d.doc.LoadStoreBytes(bytes), kLoadBadFirstTag);
    EXPECT_EQ(d.doc.m_DriveBarState, kDriveBarHidden);
    EXPECT_TRUE(d.doc.m_ChangeRecords.empty());
  }
  // A wrong recent-files tag: what came before stays, the later lists keep their values.
  {
    Doc d;
    d.doc.m_MarkedDirs = {"/before"};
    std::string bytes = FullStore().s;
    const std::string tag("\x05\x11\x08\x00", 4);
    const std::size_t at = bytes.find(tag);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 0x55;
    EXPECT_EQ(d.doc.LoadStoreBytes(bytes), kLoadTagMismatch);
    EXPECT_EQ(d.doc.m_Items.size(), 2u);
    EXPECT_EQ(d.doc.m_ChangeRecords.size(), 2u);
    EXPECT_TRUE(d.doc.m_RecentFiles.empty());
    EXPECT_TRUE(d.doc.m_BackupItems.empty());
    EXPECT_EQ(d.doc.m_MarkedDirs, std::vector<std::string>{"/before"});
  }
}

TEST(Store, StoreEndingBeforeTheMarkedDirectoriesIsUnreadableButKeepsTheRest) {
  Doc d;
  std::string bytes = FullStore().s;
  // cut after the marked-directory count
  const std::size_t at = bytes.find(std::string("\x12\x11\x08\x00", 4));
  ASSERT_NE(at, std::string::npos);
  bytes.resize(at + 8);
  d.doc.m_MarkedDirs = {"/old"};
  EXPECT_EQ(d.doc.LoadStoreBytes(bytes), kLoadTruncated);
  EXPECT_EQ(d.doc.m_LeftHistory.Entries().size(), 2u);
  EXPECT_EQ(d.doc.m_BackupItems.size(), 1u);
  EXPECT_TRUE(d.doc.m_MarkedDirs.empty());  // cleared before its strings were read
}

TEST(Store, EveryTruncationAndHostileCountsLoadSafely) {
  Doc d;
  const std::string full = FullStore().s;
  for (std::size_t n = 0; n < full.size(); ++n) {
    CKORDEXDoc doc(std::string{});
    doc.AddDefaultSources();
    const int r = doc.LoadStoreBytes(std::string_view(full).substr(0, n));
    EXPECT_NE(r, kLoadOk) << n;
  }
  struct Case {
    const char* what;
    ByteBuilder bytes;
  };
  auto base = [] { return ByteBuilder().storeHeader(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF); };
  std::vector<Case> cases;
  cases.push_back(
      {"huge criteria count", base().u32(kTagDriveBar).i32(1).u32(kTagPanePaths).str("").str("").u32(kTagItemStates)});
  cases.push_back(
      {"huge string length", base().u32(kTagDriveBar).i32(1).u32(kTagPanePaths).u8(0xFF).u16(0xFFFF).u32(0xFFFFFFF0)});
  cases.push_back(
      {"huge wide length",
       base().u32(kTagDriveBar).i32(1).u32(kTagPanePaths).u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFFF)});
  cases.push_back({"nested wide marker",
                   base().u32(kTagDriveBar).i32(1).u32(kTagPanePaths).u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFE)});
  cases.push_back({"huge icon and line counts", ByteBuilder()
                                                    .storeHeader(0, 3, 0, 0)
                                                    .u32(kTagDriveBar)
                                                    .i32(1)
                                                    .u32(kTagPanePaths)
                                                    .str("")
                                                    .str("")
                                                    .u32(kTagItemStates)
                                                    .u32(kTagItems)
                                                    .u32(0)
                                                    .u32(7)
                                                    .criterion(6, 1, 1)
                                                    .i32(0)
                                                    .i32(0x7FFFFFFF)
                                                    .u32(0)});
  cases.push_back({"negative icon length", ByteBuilder()
                                               .storeHeader(0, 1, 0, 0)
                                               .u32(kTagDriveBar)
                                               .i32(1)
                                               .u32(kTagPanePaths)
                                               .str("")
                                               .str("")
                                               .u32(kTagItemStates)
                                               .u32(kTagItems)
                                               .u32(0)
                                               .u32(7)
                                               .criterion(6, 1, 1)
                                               .i32(0)
                                               .i32(-5)
                                               .u32(0)
                                               .u32(0xFFFFFFFF)});
  for (auto& c : cases) {
    CKORDEXDoc doc(std::string{});
    EXPECT_EQ(doc.LoadStoreBytes(c.bytes.s), kLoadTruncated) << c.what;
  }
}

TEST(Store, SaveAtExitAndLoadAtStart) {
  qtest::TempDir dir;
  {
    CKORDEXDoc doc(dir.path());
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.LastLoadStatus(), kLoadNoFile);
    EXPECT_EQ(doc.m_Loaded, 1);
    doc.m_LeftHistory.Push("/home/u/one");
    doc.m_RightHistory.Push("/srv");
    doc.RecordChange("/home/u/one/x.txt", 1);
    doc.m_DriveBarState = 1;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(doc.LastSaveError(), 0);
    EXPECT_EQ(doc.m_LeftPath, "/home/u/one/");  // a saved folder ends with a separator
  }
  CKORDEXDoc doc(dir.path());
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.LastLoadStatus(), kLoadOk);
  EXPECT_EQ(doc.m_DriveBarState, 1);
  EXPECT_EQ(doc.m_LeftPath, "/home/u/one/");
  EXPECT_EQ(doc.m_RightPath, "/srv/");
  EXPECT_EQ(doc.m_ItemStates.size(), 5u);
  EXPECT_EQ(doc.m_ChangeRecords[0], "[pathn]/home/u/one/x.txt");
  EXPECT_EQ(doc.m_KindNames, (std::vector<std::string>{"Recent Fields", "Office Documents", "Favorites", "Mail"}));
  EXPECT_EQ(doc.m_KindList, (std::vector<std::int32_t>{1, 2, 4, 3, 5}));

  // A damaged store: start-up goes on with what was read.
  std::string bytes = qtest::ReadFile(dir / "data.sur");
  qtest::WriteFile(dir / "data.sur", bytes.substr(0, bytes.size() - 3));
  CKORDEXDoc damaged(dir.path());
  EXPECT_TRUE(damaged.OnNewDocument());
  EXPECT_EQ(damaged.LastLoadStatus(), kLoadTruncated);
  EXPECT_EQ(damaged.m_DriveBarState, 1);
}

// A store that cannot be read whole goes aside before anything writes a new one, and the user
// is told once; what was read stays.
TEST(Store, ADamagedStoreIsKeptAsideBeforeANewOneIsWritten) {
  qtest::TempDir dir;
  std::string good;
  {
    CKORDEXDoc doc(dir.path());
    doc.OnNewDocument();
    doc.m_DriveBarState = 1;
    auto b = std::make_unique<SBackupItem>();
    b->m_Path = "/w/a.txt.tw20240305";
    doc.m_BackupItems.push_back(std::move(b));
    doc.SaveModified();
    good = qtest::ReadFile(dir / "data.sur");
  }
  std::string badMagic = good, badTag = good;
  badMagic[0] ^= 0x55;
  badTag[80] ^= 0x55;
  const std::pair<const char*, std::string> cases[] = {
      {"ends early", good.substr(0, good.size() - 3)}, {"wrong magic", badMagic}, {"wrong first tag", badTag}};
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    qtest::WriteFile(dir / "data.sur", bytes);
    CKORDEXDoc doc(dir.path());
    doc.OnNewDocument();
    const std::string kept = doc.DamagedStoreCopy();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.rfind(dir / "data.sur.damaged-", 0), 0u) << kept;
    EXPECT_EQ(qtest::ReadFile(kept), bytes);
    const auto notices = doc.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(kept), std::string::npos) << notices[0];
    EXPECT_TRUE(doc.TakeNotices().empty());  // said once
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(qtest::ReadFile(kept), bytes);
    qplat::RemoveFile(kept);
  }
  // a store read whole is left where it is, with nothing to say
  qtest::WriteFile(dir / "data.sur", good);
  CKORDEXDoc doc(dir.path());
  doc.OnNewDocument();
  EXPECT_EQ(doc.DamagedStoreCopy(), "");
  EXPECT_TRUE(doc.TakeNotices().empty());
  EXPECT_EQ(doc.m_BackupItems.size(), 1u);
}

// A store larger than a piece of the writer goes to the file as it is made, never held whole:
// the file holds the bytes of the image, the stamps included.
TEST(Store, ALargeStoreIsWrittenInPiecesAsTheSameBytes) {
  qtest::TempDir dir;
  CKORDEXDoc doc(dir.path());
  doc.OnNewDocument();
  qtest::WriteFile(dir / "stamped", "abc");
  RecordMany(doc, dir / "stamped", 2 * CArchiveWriter::kPieceBytes);
  ASSERT_TRUE(doc.ChangeStampOf(dir / "stamped").has_value());
  ASSERT_EQ(doc.WriteStore(dir / "data.sur"), 0);
  const std::string bytes = qtest::ReadFile(dir / "data.sur");
  EXPECT_GT(bytes.size(), 2 * CArchiveWriter::kPieceBytes);
  EXPECT_TRUE(bytes == doc.StoreBytes());
  CKORDEXDoc again(dir.path());
  ASSERT_EQ(again.LoadStore(dir / "data.sur"), kLoadOk);
  EXPECT_EQ(again.m_ChangeRecords.Texts(), doc.m_ChangeRecords.Texts());
  EXPECT_EQ(again.ChangeStampOf(dir / "stamped")->m_Size, 3u);
}

// A volume that fills up while the store is written leaves the old store as it was, with no
// piece of the new one beside it, and says so.
TEST(Store, AStoreThatDoesNotFitLeavesTheOldOneWhole) {
  qtest::TmpfsVolume volume("size=1m");  // smaller than the image below
  if (!volume.Ok()) GTEST_SKIP() << volume.Why();
  const std::string store = volume.Path() + "/data.sur";
  CKORDEXDoc doc(volume.Path());
  doc.OnNewDocument();
  qtest::WriteFile(volume.Path() + "/stamped", "abc");
  doc.RecordChange(volume.Path() + "/stamped", 1);
  ASSERT_EQ(doc.WriteStore(store), 0);
  const std::string old = qtest::ReadFile(store);
  RecordMany(doc, volume.Path() + "/stamped", CArchiveWriter::kPieceBytes + (200u << 10));
  EXPECT_EQ(doc.WriteStore(store), qplat::kErrDiskFull);
  EXPECT_EQ(qtest::ReadFile(store), old);
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(volume.Path(), entries);
  EXPECT_EQ(entries.size(), 2u);  // the store and the stamped file
}

TEST(Store, WithoutDataFolderNothingIsReadOrWritten) {
  CKORDEXDoc doc{std::string{}};
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_TRUE(doc.m_StorePath.empty());
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_NE(doc.LastSaveError(), 0);
}
