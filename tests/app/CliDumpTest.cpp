// "quillet --dump": runs the built program on stored files written by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "../document/ByteBuilder.h"
#include "document/DocConstants.h"
#include "support/TempDir.h"

using qtest::ByteBuilder;
using namespace qdoc;

namespace {

struct SRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built program with --dump on one file through sh. Standard output is read from the
// pipe, and standard error goes to a file in dir that is read back after the program ends. The
// status is the exit code, or -1 when the program did not exit normally, for example when it was
// killed by a signal.
SRun Dump(const qtest::TempDir& dir, const std::string& file) {
  SRun r;
  const std::string errPath = dir / "stderr.txt";
  const std::string cmd = std::string("'") + QUILLET_BINARY + "' --dump '" + file + "' 2>'" + errPath + "'";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = qtest::ReadFile(errPath);
  return r;
}

// Builds a store with one item and every tagged section after the header. Each call returns the
// same bytes, so a fresh call serves as the reference when checking that the dumped file was left
// unchanged.
ByteBuilder SmallStore() {
  ByteBuilder b;
  b.storeHeader(1, 1, 1, 1).u32(kTagDriveBar).i32(1).u32(kTagPanePaths).str("/l\xC3\xA9/").str("/r/");
  b.u32(kTagItemStates).i32(1).i32(5).i32(1).i32(0).i64(0x01DA6F2B8F7E0000).i64(0);
  // One item record whose criterion id is 6, followed by two icon bytes. The test expects those
  // bytes as the hex text "01ff", and the item's two lines follow on the next line.
  b.u32(kTagItems).u32(0).u32(7).i32(6).i32(1).i32(1).i32(1).i64(0).i64(0).i32(-2).u32(2).u32(0).raw("\x01\xFF");
  b.u32(2).str("Special Folder A").str("second");
  // A transfer time of 86400 seconds is exactly one day after the epoch, which the dump shows as
  // 1970-01-02T00:00:00Z.
  b.u32(kTagTransfer).u32(kTransferMagic).u32(7).u32(0).u32(1).i64(86400).str("[pathn]/a");
  b.u32(kTagRecentFiles).str("/a");
  b.u32(kTagBackups).u32(7).i64(0).str("/a.tw19700101");
  b.u32(kTagDataFolder).str("/data");
  b.u32(kTagDestinations).u32(1).str("/dest");
  b.u32(kTagLeftHistory).u32(1).u32(2).str("/x").str("f");
  // An empty right history, written before the sections that the truncated-file test cuts into.
  b.u32(kTagRightHistory).u32(0);
  b.u32(kTagMarkedDirs).u32(1).str("/mark");
  return b;
}

}  // namespace

TEST(CliDump, StoreEveryFieldAsJsonAndNothingWritten) {
  qtest::TempDir dir;
  const std::string store = dir.Write("data.sur", SmallStore().s);
  SRun r = Dump(dir, store);
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["kind"], "store");
  EXPECT_EQ(j["leftPath"], "/l\xC3\xA9/");
  EXPECT_EQ(j["header"]["itemCount"], 1);
  EXPECT_EQ(j["items"][0]["iconData"], "01ff");
  EXPECT_EQ(j["items"][0]["lines"][1], "second");
  EXPECT_EQ(j["items"][0]["criterion"]["id"], 6);
  EXPECT_EQ(j["transfer"]["timeIso"], "1970-01-02T00:00:00Z");
  // Only the date part of the ISO text is compared, so the time of day does not matter.
  EXPECT_EQ(j["itemStates"][0]["firstDateIso"].get<std::string>().substr(0, 10), "2024-03-05");
  EXPECT_EQ(j["backups"][0]["path"], "/a.tw19700101");
  EXPECT_EQ(j["leftHistory"][0][1], "f");
  EXPECT_EQ(j["markedDirs"][0], "/mark");
  EXPECT_FALSE(j.contains("error"));
  // Comparing the file on disk with freshly built bytes shows that --dump wrote nothing to the
  // file.
  EXPECT_EQ(qtest::ReadFile(store), SmallStore().s);
}

TEST(CliDump, DamagedAndUnknownFiles) {
  qtest::TempDir dir;
  std::string cut = SmallStore().s;
  // Dropping the last two bytes cuts into the final marked-dirs section. The dump still prints
  // every section read before the cut, adds an error field and exits with 1.
  cut.resize(cut.size() - 2);
  SRun r = Dump(dir, dir.Write("cut.sur", cut));
  EXPECT_EQ(r.status, 1);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_TRUE(j.contains("error"));
  EXPECT_EQ(j["rightHistory"].size(), 0u);
  EXPECT_EQ(j["leftHistory"].size(), 1u);

  // invalid UTF-8 is shown replaced, not refused
  ByteBuilder bad;
  // A bare transfer log whose single line ends in a byte that is not valid UTF-8. The dump
  // succeeds and still lists that one line.
  bad.u32(kTransferMagic).u32(1).u32(0).u32(1).i64(0).str("[path]/\xFF");
  r = Dump(dir, dir.Write("tallow.log", bad.s));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["lines"].size(), 1u);

  // The length 11 is given explicitly because the literal starts with a NUL byte, at which the
  // const char* constructor would stop.
  r = Dump(dir, dir.Write("other.bin", std::string("\x00\x01\x02\x03garbage", 11)));
  // Content that matches no known kind gives status 2 with no JSON output. Standard error then
  // holds exactly one line containing "is not a".
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("is not a"), std::string::npos);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  // A path that does not exist also gives status 2.
  EXPECT_EQ(Dump(dir, dir / "missing").status, 2);
}

TEST(CliDump, HistoryTransferLogAndAliases) {
  qtest::TempDir dir;
  ByteBuilder h;
  h.u32(0x5524).u32(2).u64(0).u64(32).i64(60).u64(0).u64(32).i64(60).u32(2);
  h.str("/old").i64(1).i64(2).i32(3).i32(4).str("/new").i64(5).i64(3600).i32(7).i32(8);
  SRun r = Dump(dir, dir.Write("hisrec.sur", h.s));
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["kind"], "history");
  EXPECT_EQ(j["records"][1]["path"], "/new");
  EXPECT_EQ(j["records"][1]["lastVisitIso"], "1970-01-01T01:00:00Z");
  EXPECT_EQ(j["header"]["saveTime"], 60);

  ByteBuilder log;
  log.u32(kTransferMagic).u32(99).u32(0).u32(2).i64(0).str("[path]/a").str("[reg]HKEY_CURRENT_USER\\Software\\x");
  r = Dump(dir, dir.Write("tallow.log", log.s));
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["kind"], "transferLog");
  EXPECT_EQ(j["header"]["transferId"], 99);
  EXPECT_EQ(j["lines"][1], "[reg]HKEY_CURRENT_USER\\Software\\x");

  r = Dump(dir, dir.Write("twrestory.log", "A\r\r\nECHO 1;\r\r\nB\r\nECHO 2;\r\nA\nECHO 3;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["kind"], "aliases");
  ASSERT_EQ(j["aliases"].size(), 3u);
  EXPECT_EQ(j["aliases"][1]["script"], "ECHO 2;");
  EXPECT_TRUE(j["aliases"][2]["ignored"].get<bool>());
}
