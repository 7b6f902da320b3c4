// Visit history and its file "hisrec.sur"; shortcut targets.
#include <gtest/gtest.h>

#include <filesystem>

#include "ByteBuilder.h"
#include "document/CHistoryRecords.h"
#include "document/CShellLinkReader.h"
#include "document/DocConstants.h"
#include "platform/Clock.h"
#include "support/TempDir.h"

using qtest::ByteBuilder;

namespace {

// The first bytes of a shortcut file: header size 0x4C, the drive entry at 101, and the
// local base path further on.
std::string LinkBytes(const std::string& drive, const std::string& base, std::size_t size = 300) {
  std::string b(size, '\0');
  b[0] = 0x4C;
  b.replace(101, drive.size(), drive);
  b.replace(180, base.size(), base);
  return b;
}

struct FixedClock {
  explicit FixedClock(std::int64_t t) { qplat::SetFixedClock(t); }
  ~FixedClock() { qplat::SetFixedClock(std::nullopt); }
};

}  // namespace

TEST(ShellLink, TargetFromTheBytes) {
  EXPECT_EQ(CShellLinkReader::TargetFromBytes(LinkBytes("D:\\", "D:\\Work\\a.doc")), "D:\\Work\\a.doc");
  EXPECT_EQ(CShellLinkReader::TargetFromBytes(LinkBytes("D:\\", "D:\\Work\\a.doc").substr(0, 103)), "");
  std::string wrongSize = LinkBytes("D:\\", "D:\\x");
  wrongSize[0] = 0x4D;
  EXPECT_EQ(CShellLinkReader::TargetFromBytes(wrongSize), "");
  EXPECT_EQ(CShellLinkReader::TargetFromBytes(LinkBytes("D:\\", "C:\\other")), "");  // no base path on D:
  // a partial match restarts with the next byte; the text may run to the end of the data read
  std::string tricky = LinkBytes("C:\\", "C:C:\\tail");
  tricky.resize(180 + 9);
  EXPECT_EQ(CShellLinkReader::TargetFromBytes(tricky), "C:\\tail");
  // only the first 1024 bytes count
  std::string far = LinkBytes("E:\\", "", 2000);
  far.replace(1100, 6, "E:\\far");
  EXPECT_EQ(CShellLinkReader::TargetFromBytes(far), "");
}

TEST(HistoryRecords, VisitsAreCountedAndOrderedByTime) {
  qtest::TempDir dir;
  CHistoryRecords h(dir.path());
  {
    FixedClock c(1000);
    h.RecordVisit("/a", 1);
    h.RecordVisit("/a", 1);  // same path and event in a row: one visit
  }
  ASSERT_EQ(h.ByPath().at("/a").m_Count, 1);
  {
    FixedClock c(1001);
    h.RecordVisit("/a", 2);
  }
  EXPECT_EQ(h.ByPath().at("/a").m_Count, 2);
  EXPECT_EQ(h.ByPath().at("/a").m_Event, 1);  // event of the first visit stays
  {
    FixedClock c(1002);
    h.RecordVisit("/b", 1);
  }
  {
    FixedClock c(1003);
    h.RecordVisit("/a", 1);
  }
  std::vector<std::string> newestFirst;
  for (auto it = h.ByTime().rbegin(); it != h.ByTime().rend(); ++it) newestFirst.push_back(it->second->first);
  EXPECT_EQ(newestFirst, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(h.ByPath().at("/a").m_First, 1000);
  EXPECT_EQ(h.ByPath().at("/a").m_Last, 1003);
  h.RecordVisit("", 1);
  EXPECT_EQ(h.ByPath().size(), 2u);
}

TEST(HistoryRecords, ShortcutsAndSymbolicLinksAreRecordedUnderTheirTargets) {
  qtest::TempDir dir;
  const std::string lnk = dir.Write("report.LNK", LinkBytes("D:\\", "D:\\Docs\\report.txt"));
  const std::string real = dir.Write("real/file.txt", "x");
  std::filesystem::create_symlink(real, dir / "link.txt");
  CHistoryRecords h(dir.path());
  h.RecordVisit(lnk, 1);
  h.RecordVisit(dir / "link.txt", 1);
  EXPECT_EQ(h.ByPath().count("D:\\Docs\\report.txt"), 1u);
  EXPECT_EQ(h.ByPath().count(real), 1u);
  const std::string broken = dir.Write("broken.lnk", "tiny");
  EXPECT_EQ(h.LinkTarget(broken), broken);
}

TEST(HistoryFile, SavedLayoutIsOneBlockWhateverTheEarlierSaves) {
  qtest::TempDir dir;
  FixedClock c(5000);
  {
    CHistoryRecords h(dir.path());
    h.RecordVisit("/x", 3);
    h.RecordVisit("/y", 4);
    ASSERT_TRUE(h.File().Save());
    h.RecordVisit("/x", 4);
  }  // saved again at destruction
  const std::string bytes = dir.Read("hisrec.sur");
  ByteBuilder want;
  want.u32(0x5524).u32(2).u64(0).u64(32).i64(5000).u64(0).u64(32).i64(5000).u32(2);
  want.str("/y").i64(5000).i64(5000).i32(4).i32(1);
  want.str("/x").i64(5000).i64(5000).i32(3).i32(2);
  EXPECT_EQ(bytes, want.s);

  CHistoryRecords again(dir.path());
  EXPECT_EQ(again.ByPath().size(), 2u);
  EXPECT_FALSE(again.File().IsModified());
}

TEST(HistoryFile, DamagedAndForeignFiles) {
  qtest::TempDir dir;
  // An empty path ends the records; those before it stay.
  ByteBuilder b;
  b.u32(0x5524).u32(2).u64(0).u64(32).i64(1).u64(0).u64(32).i64(1).u32(3);
  b.str("/first").i64(10).i64(20).i32(1).i32(5).str("").str("/never").i64(1).i64(2).i32(1).i32(1);
  dir.Write("hisrec.sur", b.s);
  {
    CHistoryRecords h(dir.path());
    ASSERT_EQ(h.ByPath().size(), 1u);
    EXPECT_EQ(h.ByPath().at("/first").m_Count, 5);
  }
  // Truncated records: what was read stays and the history is written back whole.
  ByteBuilder t;
  t.u32(0x5524).u32(2).u64(0).u64(32).i64(1).u64(0).u64(32).i64(1).u32(1000000);
  t.str("/one").i64(10).i64(20).i32(1).i32(5).str("/two").i64(1);
  dir.Write("hisrec.sur", t.s);
  {
    CHistoryRecords h(dir.path());
    EXPECT_EQ(h.ByPath().size(), 1u);
    EXPECT_TRUE(h.File().IsModified());
    // the whole file went aside before the shorter history is written
    ASSERT_FALSE(h.File().KeptAside().empty());
    EXPECT_EQ(qtest::ReadFile(h.File().KeptAside()), t.s);
  }
  CHistoryRecords reread(dir.path());
  EXPECT_EQ(reread.ByPath().size(), 1u);
  EXPECT_FALSE(reread.File().IsModified());

  // A foreign file (wrong magic) is never written over, and a hostile block offset is harmless.
  const std::string foreign = "not a history file at all, not at all";
  dir.Write("hisrec.sur", foreign);
  {
    CHistoryRecords h(dir.path());
    h.RecordVisit("/z", 1);
  }
  EXPECT_EQ(dir.Read("hisrec.sur"), foreign);
  ByteBuilder hostile;
  hostile.u32(0x5524).u32(2).u64(0).u64(0xFFFFFFFFFFFFull).i64(1);
  dir.Write("hisrec.sur", hostile.s);
  CHistoryRecords h(dir.path());
  EXPECT_TRUE(h.ByPath().empty());
}
