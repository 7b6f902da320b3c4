// The change records' list: order, stamps and look-up, in memory and past the bound where the
// older blocks live in a scratch file, edits on either side, and a scratch file that fails.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>

#include "ByteBuilder.h"
#include "document/CChangeRecords.h"
#include "document/CKORDEXDoc.h"
#include "support/TempDir.h"

using namespace qdoc;

namespace {

std::string PathNo(int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "/data/Folder%03d/file%05d.txt", i % 100, i);
  // now and then a long one, and one longer than a block
  if (i == 77) return buf + std::string(CChangeRecords::kBlockBytes + 100, 'x');
  if (i % 50 == 0) return buf + std::string(3000, 'y');
  return buf;
}

std::optional<SChangeStamp> StampNo(int i) {
  if (i % 3 != 0) return std::nullopt;
  return SChangeStamp{std::uint64_t(i) * 7, qplat::FileTime(i) * 1000 - 5};
}

// What a list of `n` records made by PathNo/StampNo must hold.
void ExpectRecords(const CChangeRecords& list, int n, const std::map<int, std::string>& changed = {}) {
  ASSERT_EQ(list.size(), std::size_t(n));
  std::vector<std::string> want;
  for (int i = 0; i < n; ++i) want.push_back(changed.count(i) ? changed.at(i) : "[pathn]" + PathNo(i));
  EXPECT_TRUE(list.Texts() == want);
  int i = 0;
  list.ForEach([&](std::string_view text, const SChangeStamp* stamp) {
    EXPECT_EQ(text, want[std::size_t(i)]) << i;
    const auto s = changed.count(i) ? std::nullopt : StampNo(i);
    EXPECT_EQ(stamp != nullptr, s.has_value()) << i;
    if (stamp && s) EXPECT_TRUE(stamp->m_Size == s->m_Size && stamp->m_Time == s->m_Time) << i;
    ++i;
    return true;
  });
  // out of order, and looked up by path
  for (int k = n - 1; k >= 0; k -= 37) {
    EXPECT_EQ(list[std::size_t(k)], want[std::size_t(k)]) << k;
    if (!changed.count(k)) EXPECT_EQ(list.Find(PathNo(k), false), k) << k;
  }
}

CChangeRecords Filled(int n, std::vector<std::string> folders, std::size_t bound) {
  CChangeRecords list;
  list.SetSpill(std::move(folders), bound);
  for (int i = 0; i < n; ++i) list.push_back("[pathn]" + PathNo(i), StampNo(i));
  return list;
}

}  // namespace

TEST(ChangeRecordList, KeepsOrderStampsAndLookupAcrossTheBound) {
  qtest::TempDir dir;
  for (std::size_t bound : {std::size_t(0), 4 * CChangeRecords::kBlockBytes, CChangeRecords::kDefaultMemoryBytes}) {
    SCOPED_TRACE(bound);
    CChangeRecords list = Filled(3000, {dir.path()}, bound);
    ExpectRecords(list, 3000);
    if (bound < CChangeRecords::kDefaultMemoryBytes) {
      EXPECT_GT(list.SpilledBlocks(), 0u);
      // the newest block and the oldest under the bound stay; a block of one long record may be larger
      EXPECT_LE(list.MemoryBytes(), bound + 3 * CChangeRecords::kBlockBytes);
    } else {
      EXPECT_EQ(list.SpilledBlocks(), 0u);
    }
    // the scratch file has no name: nothing shows in the folder
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(ChangeRecordList, NamesCompareByTheRuleGiven) {
  qtest::TempDir dir;
  CChangeRecords list = Filled(2000, {dir.path()}, 0);
  list.push_back("junk");
  list.push_back("[pathn]");
  const struct {
    const char* path;
    bool ignoreCase;
    int found;
  } cases[] = {
      {"/data/Folder005/file00005.txt", false, 5},
      {"/data/folder005/FILE00005.txt", false, -1},
      {"/data/folder005/FILE00005.txt", true, 5},
      {"/data/Folder005/file00005.tx", true, -1},
      {"", false, 2001},
      {"junk", false, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Find(c.path, c.ignoreCase), c.found) << c.path << c.ignoreCase;
  // two records of one path: the first is found, both take a stamp given to the path
  list.push_back("[pathd]/data/Folder005/file00005.txt");
  EXPECT_EQ(list.Find("/data/Folder005/file00005.txt", false), 5);
  list.SetStamps("/data/Folder005/file00005.txt", false, SChangeStamp{1, 2});
  EXPECT_EQ(list.StampAt(5)->m_Time, 2);
  EXPECT_EQ(list.StampAt(list.size() - 1)->m_Time, 2);
  EXPECT_EQ(list.StampOf("/data/Folder005/file00005.txt", false)->m_Size, 1u);
  EXPECT_FALSE(list.StampOf("/data/folder005/FILE00005.txt", true).has_value());
}

TEST(ChangeRecordList, EditsInMemoryAndOnDisk) {
  qtest::TempDir dir;
  CChangeRecords list = Filled(3000, {dir.path()}, 0);
  ASSERT_GT(list.SpilledBlocks(), 0u);
  std::map<int, std::string> changed;
  // the same length, on disk and in memory: written where it is; another path drops the stamp
  for (int i : {3, 2998}) {
    changed[i] = "[pathq]" + PathNo(i).substr(0, PathNo(i).size() - 1) + "Q";
    list.Set(std::size_t(i), changed[i]);
  }
  // the same path with another letter keeps its stamp
  list.Set(6, "[pathd]" + PathNo(6));
  EXPECT_EQ(list.StampAt(6)->m_Size, 42u);
  list.Set(6, "[pathn]" + PathNo(6));
  // another length: the list is written anew
  changed[10] = "[pathn]/a/much/longer/path/than/before/of/record/ten.txt";
  list.Set(10, changed[10]);
  list.SetStamp(1500, std::nullopt);
  list.SetStamp(1500, StampNo(1500));
  ExpectRecords(list, 3000, changed);
  EXPECT_EQ(list.Find(changed[3].substr(kChangePathOffset), false), 3);
  EXPECT_EQ(list.Find(PathNo(3), false), -1);

  // every record is shown to `drop` once, in order; positions move up behind the removed ones
  const std::vector<std::string> before = list.Texts();
  std::vector<std::string> seen;
  EXPECT_EQ(list.RemoveIf([&](std::string_view t) {
    seen.emplace_back(t);
    return t.find("Folder001/") != std::string_view::npos;
  }),
            30u);
  EXPECT_TRUE(seen == before);
  EXPECT_EQ(list.size(), 2970u);
  EXPECT_EQ(list.Find(PathNo(101), false), -1);
  EXPECT_EQ(list.Find(PathNo(102), false), 100);
  EXPECT_EQ(list[100], "[pathn]" + PathNo(102));
  EXPECT_EQ(list.StampAt(100)->m_Size, 102u * 7);
  EXPECT_FALSE(list.StampAt(101).has_value());
  // nothing to remove: nothing changes
  EXPECT_EQ(list.RemoveIf([](std::string_view) { return false; }), 0u);
  EXPECT_EQ(list.size(), 2970u);
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.Find(PathNo(102), false), -1);
}

TEST(ChangeRecordList, AScratchFileThatCannotBeMadeOrWrittenLosesNothing) {
  qtest::TempDir dir;
  std::vector<std::string> told;
  {
    CChangeRecords list;
    list.SetErrorHandler([&](const std::string& t) { told.push_back(t); });
    list.SetSpill({dir / "missing"}, 0);
    for (int i = 0; i < 3000; ++i) list.push_back("[pathn]" + PathNo(i), StampNo(i));
    ExpectRecords(list, 3000);
    EXPECT_EQ(list.SpilledBlocks(), 0u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(
        told[0].rfind(
            "The undo records of the transfer cannot be written to a temporary file in " + (dir / "missing") + " (", 0),
        0u)
        << told[0];
    EXPECT_NE(told[0].find("they are kept in memory."), std::string::npos);
  }
  // a volume that fills up on the way (a file size limit stands in for it): what went out is
  // read back, what did not stays in memory
  told.clear();
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 2 * CChangeRecords::kBlockBytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  CChangeRecords list;
  list.SetErrorHandler([&](const std::string& t) { told.push_back(t); });
  list.SetSpill({dir.path()}, 0);
  for (int i = 0; i < 3000; ++i) list.push_back("[pathn]" + PathNo(i), StampNo(i));
  const std::size_t spilled = list.SpilledBlocks();
  // an edit of a block on disk that cannot be written there brings the block back
  small.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  list.SetStamp(0, SChangeStamp{5, 6});
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_GT(spilled, 0u);
  EXPECT_GT(list.MemoryBytes(), 3 * CChangeRecords::kBlockBytes);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("they are kept in memory."), std::string::npos);
  EXPECT_EQ(list.StampAt(0)->m_Time, 6);
  list.SetStamp(0, StampNo(0));
  ExpectRecords(list, 3000);
}

// A store of many stamped records, most of them held on disk, is written back byte for byte.
TEST(ChangeRecordList, AStoreOfRecordsOnDiskWritesBackTheSameBytes) {
  qtest::TempDir dir;
  qtest::ByteBuilder b;
  b.storeHeader(0, 0, 0, 0);
  b.u32(kTagDriveBar).i32(0);
  b.u32(kTagPanePaths).str("").str("");
  b.u32(kTagItemStates).u32(kTagItems);
  b.u32(kTagTransfer).u32(kTransferMagic).u32(7).u32(0).u32(4000).i64(1700000000);
  for (int i = 0; i < 4000; ++i) b.str("[pathn]/d" + std::to_string(i % 40) + "/f" + std::to_string(i));
  b.u32(kTagRecentFiles).u32(kTagBackups);
  b.u32(kTagDataFolder).str("/d");
  b.u32(kTagDestinations).u32(0);
  b.u32(kTagLeftHistory).u32(0).u32(kTagRightHistory).u32(0);
  b.u32(kTagMarkedDirs).u32(0);
  b.u32(kTagChangeStamps).u32(2000);
  for (int i = 0; i < 4000; i += 2)
    b.str("/d" + std::to_string(i % 40) + "/f" + std::to_string(i)).u64(std::uint64_t(i)).i64(-i);
  CKORDEXDoc doc(dir.path());
  doc.m_ChangeRecords.SetSpill({dir.path()}, 0);
  ASSERT_EQ(doc.LoadStoreBytes(b.s), kLoadOk);
  EXPECT_GT(doc.m_ChangeRecords.SpilledBlocks(), 0u);
  EXPECT_EQ(doc.ChangeStampOf("/d2/f3002")->m_Time, -3002);
  EXPECT_FALSE(doc.ChangeStampOf("/d1/f3001").has_value());
  ASSERT_EQ(doc.WriteStore(dir / "data.sur"), 0);
  EXPECT_TRUE(qtest::ReadFile(dir / "data.sur") == b.s);
}
