/*
 * Exercises the zip code end to end: CZipTool packs and unpacks whole trees, CZipWriter and
 * CZipReader are driven directly, and the results are cross-checked with unzip, bsdtar and
 * Python's zipfile through the ZipTestTools helpers. Each test builds its inputs in a TempDir, so
 * paths are relative to that directory unless a test links or mounts elsewhere. CAnswers stands in
 * for the user: it hands out queued passwords, records prompts and listed entries, and asks for a
 * stop once progress reaches a byte count. The later tests extract one python-made archive with
 * zero and with two writer threads and require identical per-entry reports and files, also after a
 * full volume or a stop.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "copyengine/ArchiveCodes.h"
#include "copyengine/CZipCrypto.h"
#include "copyengine/CZipReader.h"
#include "copyengine/CZipTool.h"
#include "copyengine/CZipWriter.h"
#include "copyengine/ZipFormat.h"
#include "support/TempDir.h"
#include "ZipTestTools.h"

using qtest::TempDir;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Seeded Mersenne Twister output cut to bytes, so one seed gives the same hard-to-compress data on
// every run; the stored-versus-deflated tests depend on it not shrinking.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

// Repeats a numbered line until at least n characters exist, then cuts to exactly n, so a size
// like 3 << 20 (3 MiB) is exact and the text deflates very well.
std::string Text(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "line " + std::to_string(s.size()) + " of some fairly repetitive text\n";
  s.resize(n);
  return s;
}

// A tree with the kinds of files that trip archivers up.
void MakeTree(const TempDir& d, const std::string& root) {
  // A zero-length file, a non-ASCII name with a space, a dot file, a nested file and an empty
  // folder each need their own handling when packed and unpacked.
  d.Write(root + "/empty.txt", "");
  d.Write(root + "/small.txt", "hello\n");
  d.Write(root + "/random.bin", RandomBytes(200000, 7));
  d.Write(root + "/text.txt", Text(3 << 20));
  d.Write(root + "/Grüße ü.txt", "umlauts\n");
  d.Write(root + "/.hidden-file", "kept\n");
  d.Write(root + "/sub/deeper/leaf.txt", "leaf\n");
  d.MakeDir(root + "/emptydir");
  // Written so tests can check that a hidden subfolder stays out of archives made from the tree,
  // while the dot file above is kept; comparisons erase it from the expected snapshot.
  d.Write(root + "/.git/config", "left out\n");
}

// Every regular file below a folder, by relative path, with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> m;
  // Folders are keyed with a trailing slash and empty content, so empty folders take part in
  // comparisons and a folder never equals an empty file of the same name.
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    // Keys are relative to folder, so snapshots of source and extraction targets in different
    // places compare directly.
    std::string rel = fs::relative(e.path(), folder).string();
    if (e.is_directory()) m[rel + "/"] = "";
    else m[rel] = qtest::ReadFile(e.path().string());
  }
  return m;
}

// Scripted callback used in place of a user: passwords are used up in order, each prompt text is
// kept for assertions, and Entry collects what listing reports.
class CAnswers : public IArchiveCallback {
 public:
  std::vector<std::string> passwords;
  std::vector<std::string> prompts;
  std::vector<SZipEntry> entries;
  // Progress count at which a stop is asked for; the default maximum keeps a run from being
  // stopped in practice.
  std::uint64_t stopAfter = UINT64_MAX;
  // The prompt is recorded even when no password is left, so tests can count questions; returning
  // false with an empty queue is how the tests act out a cancel.
  bool AskPassword(const std::string& prompt, std::string& password) override {
    prompts.push_back(prompt);
    if (passwords.empty()) return false;
    password = passwords.front();
    passwords.erase(passwords.begin());
    return true;
  }
  // Returning true asks the caller to stop; the tests treat done as a running byte total, so with
  // stopAfter 1 the first report that counts any byte stops the run.
  bool Progress(std::uint64_t done) override { return done >= stopAfter; }
  void Entry(const SZipEntry& e) override { entries.push_back(e); }
};

}  // namespace

// SetRootFolder(src) makes entry names relative to src, so they read tree/...; the archive must
// pass unzip -t, bsdtar and Python, and both this code's and Info-ZIP's extraction must give back
// the source tree without .git.
TEST(ZipArchive, FolderPackedWithRelativeNamesPassesOtherToolsAndComesBack) {
  TempDir d;
  MakeTree(d, "src/tree");
  CZipTool tool;
  ASSERT_TRUE(tool.Start());
  tool.SetRootFolder(d / "src");
  std::string zip = d / "out.zip";
  ASSERT_EQ(tool.Zip(zip, {d / "src/tree"}), kZipOk) << tool.LastMessage();

  auto t = UnzipTest(zip);
  EXPECT_EQ(t.status, 0) << t.output;
  auto b = BsdtarList(zip);
  EXPECT_EQ(b.status, 0) << b.output;
  EXPECT_NE(b.output.find("tree/Grüße ü.txt"), std::string::npos) << b.output;
  EXPECT_NE(b.output.find("tree/emptydir/"), std::string::npos);
  EXPECT_EQ(b.output.find(".git"), std::string::npos) << "hidden subfolders stay out";
  auto p = PythonTest(zip);
  EXPECT_EQ(p.status, 0) << p.output;
  // Info-ZIP's own extraction gives the same files.
  auto x = Shell("cd " + Quote(d.path()) + " && mkdir infozip && cd infozip && unzip -q ../out.zip");
  ASSERT_EQ(x.status, 0) << x.output;

  // Extracts every entry below back; empty.txt and emptydir/ must come back too, since Snapshot
  // keeps empty files and folders.
  ASSERT_EQ(tool.Unzip(CZipTool::kUnzipAll, zip, d / "back"), kZipOk) << tool.LastMessage();
  auto expected = Snapshot(d / "src");
  // The source snapshot still lists the .git folder and its file, which the archive leaves out;
  // erasing a key that is absent does nothing.
  expected.erase(".git/");
  expected.erase("tree/.git/");
  expected.erase("tree/.git/config");
  EXPECT_EQ(Snapshot(d / "back"), expected);
  EXPECT_EQ(Snapshot(d / "infozip"), expected);
}

// Archives made by Info-ZIP zip, by zip with a password and by bsdtar must all extract to the same
// tree; bsdtar -a picks the zip format from the .zip suffix.
TEST(ZipArchive, ArchivesOfOtherToolsExtractCorrectly) {
  TempDir d;
  MakeTree(d, "src/tree");
  // A fixed folder time set after the files inside were written, so the extractor has to restore
  // it once it has written that folder's files, which would otherwise move it.
  qtest::SetMtime(d / "src/tree/sub", 1400000000);
  ASSERT_EQ(Shell("cd " + Quote(d / "src") + " && zip -qr ../zip.zip tree").status, 0);
  ASSERT_EQ(Shell("cd " + Quote(d / "src") + " && zip -qr -e -P 'sec ret' ../zipenc.zip tree").status, 0);
  ASSERT_EQ(Shell("cd " + Quote(d / "src") + " && bsdtar -a -cf ../tar.zip tree").status, 0);
  auto expected = Snapshot(d / "src");

  for (std::string name : {"zip", "zipenc", "tar"}) {
    SCOPED_TRACE(name);
    CAnswers answers;
    // Every run is given the password, but only the encrypted archive may ask for it.
    answers.passwords = {"sec ret"};
    CZipTool tool(&answers);
    tool.Start();
    ASSERT_EQ(tool.Unzip(CZipTool::kUnzipAll, d / (name + ".zip"), d / ("x-" + name)), kZipOk) << tool.LastMessage();
    EXPECT_EQ(Snapshot(d / ("x-" + name)), expected);
    // a folder keeps its time from the archive, though files were written in it afterwards
    if (name == "zip") {
      EXPECT_EQ(fs::last_write_time(d / "x-zip/tree/sub"), fs::last_write_time(d / "src/tree/sub"));
    }
    // one password question for the whole archive, then it is remembered
    EXPECT_EQ(answers.prompts.size(), name == "zipenc" ? 1u : 0u);
  }
}

// 6 MiB: 5 MiB of text then 1 MiB of random bytes, so one stream holds data that compresses well
// and data that does not; packed without and with a password.
TEST(ZipArchive, LargeEntriesStreamInChunksBothWays) {
  TempDir d;
  std::string big = Text(5 << 20) + RandomBytes(1 << 20, 3);
  d.Write("big.txt", big);
  for (std::string pw : {"", "pw"}) {
    SCOPED_TRACE(pw);
    std::string zip = d / ("big" + pw + ".zip");
    CZipWriter w;
    w.SetOneShotLimit(1 << 20);  // take the streaming path for this 6 MiB file
    ASSERT_EQ(w.Create(zip, pw), kZipOk);
    ASSERT_EQ(w.AddFile(d / "big.txt", "big.txt"), kZipOk);
    ASSERT_EQ(w.Close(), kZipOk);
    auto t = UnzipTest(zip, pw);
    EXPECT_EQ(t.status, 0) << t.output;
    CZipReader r;
    // The reader gets the same 1 MiB limit, so extracting the 6 MiB entry into memory goes the
    // streaming way as well.
    r.SetOneShotLimit(1 << 20);
    r.SetPassword(pw);
    ASSERT_EQ(r.Open(zip), kZipOk);
    std::string out;
    ASSERT_EQ(r.ExtractToMemory(0, out), kZipOk) << r.LastMessage();
    // A failing EXPECT_EQ would print both 6 MiB strings; EXPECT_TRUE reports only the expression.
    EXPECT_TRUE(out == big);
  }
}

TEST(ZipArchive, EncryptedArchivesOpenWithOtherToolsAndRefuseWrongPasswords) {
  TempDir d;
  d.Write("a.txt", Text(100000));
  d.Write("b.bin", RandomBytes(5000, 1));
  std::string zip = d / "enc.zip";
  // The header check byte lets one wrong password in 256 through, and the header is random:
  // the archive is made again until neither wrong password below passes it by chance.
  auto wrongPasswordPassesTheCheck = [&] {
    CZipReader r;
    if (r.Open(zip) != kZipOk) return true;
    const SZipEntry& e = r.Entries()[0];
    const std::string bytes = qtest::ReadFile(zip);
    // The local header is 30 fixed bytes followed by the name and extra field, whose lengths are
    // little-endian 16-bit values at offsets 26 and 28; the first entry's 12-byte encryption
    // header starts right after them.
    const std::size_t at = 30 + std::size_t(std::uint8_t(bytes[26]) | std::uint8_t(bytes[27]) << 8) +
                           std::size_t(std::uint8_t(bytes[28]) | std::uint8_t(bytes[29]) << 8);
    if (bytes.size() < at + CZipCrypto::kHeaderSize) return true;
    // The traditional check byte is the top byte of the CRC; with a data descriptor the CRC is not
    // known when the header is written, so check2 takes bits 8 to 15 of dosDateTime instead.
    const int check1 = int(e.crc >> 24);
    const int check2 = (e.flags & zipfmt::kFlagDataDescriptor) ? int((e.dosDateTime >> 8) & 0xFF) : check1;
    for (const char* wrong : {"nope", "still wrong"}) {
      CZipCrypto crypto;
      if (crypto.OpenHeader(wrong, reinterpret_cast<const unsigned char*>(bytes.data() + at), check1, check2))
        return true;
    }
    return false;
  };
  // tries == 0 forces the first build; after that the archive is built again while a wrong
  // password passes the check, about 2 chances in 256 per build, giving up after 50 builds.
  for (int tries = 0; tries == 0 || (tries < 50 && wrongPasswordPassesTheCheck()); ++tries) {
    CZipWriter w;
    ASSERT_EQ(w.Create(zip, "Pa55 wörd"), kZipOk);
    ASSERT_EQ(w.AddFile(d / "a.txt", "a.txt"), kZipOk);
    ASSERT_EQ(w.AddFile(d / "b.bin", "dir/b.bin"), kZipOk);
    ASSERT_EQ(w.Close(), kZipOk);
  }
  auto t = UnzipTest(zip, "Pa55 wörd");
  EXPECT_EQ(t.status, 0) << t.output;
  EXPECT_NE(UnzipTest(zip, "wrong").status, 0);
  auto p = PythonTest(zip, "Pa55 wörd");
  EXPECT_EQ(p.status, 0) << p.output;

  {
    CAnswers answers;
    // Two wrong answers then the right one: the reader is expected to ask again after each wrong
    // password, three prompts in all, the first starting with Enter and the retries with
    // Incorrect.
    answers.passwords = {"nope", "still wrong", "Pa55 wörd"};
    CZipReader r;
    r.SetCallback(&answers);
    ASSERT_EQ(r.Open(zip), kZipOk);
    EXPECT_TRUE(r.Entries()[0].encrypted);
    ASSERT_EQ(r.ExtractToFile(0, d / "a.out", false), kZipOk);
    EXPECT_EQ(d.Read("a.out"), d.Read("a.txt"));
    ASSERT_EQ(answers.prompts.size(), 3u);
    EXPECT_EQ(answers.prompts[0].rfind("Enter", 0), 0u);
    EXPECT_EQ(answers.prompts[1].rfind("Incorrect", 0), 0u);
    ASSERT_EQ(r.ExtractToFile(1, d / "b.out", false), kZipOk);  // remembered
    EXPECT_EQ(answers.prompts.size(), 3u);
  }
  {
    CAnswers none;  // cancels
    CZipReader r;
    r.SetCallback(&none);
    ASSERT_EQ(r.Open(zip), kZipOk);
    // With the queue empty AskPassword returns false, which the reader must report as a cancel,
    // not as a bad password.
    EXPECT_EQ(r.ExtractToFile(0, d / "c.out", false), kZipPasswordCancelled);
    // With no callback to ask, a wrong preset password ends in kZipBadPassword, and neither
    // failure may leave c.out behind.
    r.SetPassword("wrong");
    r.SetCallback(nullptr);
    EXPECT_EQ(r.ExtractToFile(0, d / "c.out", false), kZipBadPassword);
    EXPECT_FALSE(fs::exists(d / "c.out"));
  }
}

TEST(ZipArchive, HostileNamesNeverWriteOutsideTheTarget) {
  TempDir d;
  d.MakeDir("outside");
  d.MakeDir("target");
  // target/escape points at outside, so writing escape/through-link.txt would land outside target
  // unless links on the path are refused.
  fs::create_directory_symlink(d / "outside", d / "target/escape");
  std::string zip = d / "evil.zip";
  // Traversal, absolute, drive-letter and backslash names (the doubled escapes give Python one
  // backslash after the dots), a name through the symlinked folder, and 'link', which
  // create_system 3 with mode 0o120777 in the upper half of external_attr makes a Unix symlink
  // whose data '../outside' is its target.
  std::string script = d.Write("mk.py",
                               "import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                               "for n in ['../up.txt', '/abs.txt', 'a/../../x.txt', 'C:/drive.txt', '..\\\\back.txt',\n"
                               "          'escape/through-link.txt', 'ok/fine.txt']:\n"
                               "    z.writestr(n, 'data')\n"
                               "i = zipfile.ZipInfo('link')\n"
                               "i.create_system = 3\n"
                               "i.external_attr = (0o120777 << 16)\n"
                               "z.writestr(i, '../outside')\n"
                               "z.close()\n");
  auto mk = Shell("python3 " + Quote(script) + " " + Quote(zip));
  ASSERT_EQ(mk.status, 0) << mk.output;
  CZipTool tool;
  tool.Start();
  EXPECT_EQ(tool.Unzip(CZipTool::kUnzipAll, zip, d / "target"), kZipWarning);
  // Seven of the eight entries are hostile: the five odd paths, escape/through-link.txt and the
  // link entry; the run ends with a warning, not an error.
  EXPECT_EQ(tool.SkippedCount(), 7);
  EXPECT_EQ(d.Read("target/ok/fine.txt"), "data");
  EXPECT_TRUE(fs::is_empty(d / "outside"));
  EXPECT_FALSE(fs::exists(d / "up.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
  EXPECT_FALSE(fs::exists(d / "target/link"));

  std::string rel;
  // SafeRelativePath drops dot components and empty segments, turning a/./b//c.txt into a/b/c.txt,
  // and refuses empty, root, parent, backslash and dot-only names.
  EXPECT_TRUE(CZipReader::SafeRelativePath("a/./b//c.txt", rel));
  EXPECT_EQ(rel, "a/b/c.txt");
  for (const char* bad : {"", "/", "..", "a/..", "\\x", "./"})
    EXPECT_FALSE(CZipReader::SafeRelativePath(bad, rel)) << bad;
}

TEST(ZipArchive, DamagedEntryLeavesNoFileBehind) {
  TempDir d;
  d.Write("t.txt", Text(50000));
  std::string zip = d / "t.zip";
  CZipWriter w;
  ASSERT_EQ(w.Create(zip), kZipOk);
  ASSERT_EQ(w.AddFile(d / "t.txt", "t.txt"), kZipOk);
  ASSERT_EQ(w.Close(), kZipOk);
  std::string bytes = d.Read("t.zip");
  bytes[200] = static_cast<char>(bytes[200] ^ 0x55);  // inside the deflated data
  qtest::WriteFile(zip, bytes);
  d.MakeDir("out");
  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  int rc = r.ExtractToFolder(0, d / "out", false);
  // Depending on the bits flipped, either inflating fails or the CRC differs, so both results are
  // accepted.
  EXPECT_TRUE(rc == kZipCrcError || rc == kZipBadArchive) << rc;
  // out was created empty, so any partial file left by the failed extraction would show here.
  EXPECT_TRUE(fs::is_empty(d / "out"));

  EXPECT_EQ(r.Open(d / "missing.zip"), kZipArchiveNotFound);
  // A plain text file has no zip structure and must be refused as a bad archive, which is a
  // different result from a missing path.
  EXPECT_EQ(r.Open(d / "t.txt"), kZipBadArchive);
}

TEST(ZipArchive, OverlongNamesAreRefusedAndManyEntriesGetZip64) {
  TempDir d;
  std::string zip = d / "many.zip";
  CZipWriter w;
  ASSERT_EQ(w.Create(zip), kZipOk);
  // Zip name lengths are 16-bit fields, so a 70000-byte name (over 65535) is refused, and the
  // writer stays usable for the entries after it.
  EXPECT_EQ(w.AddData(std::string(70000, 'n'), "x"), kZipNameTooLong);
  // 65540 entries exceed the 65535 that the 16-bit count of the classic end record can hold, so
  // Close has to write Zip64 records.
  for (int i = 0; i < 65540; ++i) ASSERT_EQ(w.AddData("f" + std::to_string(i), "x", 0), kZipOk);
  // The archive comment length is 16-bit too; after this refused Close the writer is still open,
  // so the plain Close next succeeds.
  EXPECT_EQ(w.Close(std::string(70000, 'c')), kZipNameTooLong);
  ASSERT_EQ(w.Close(), kZipOk);
  auto p = PythonTest(zip);
  EXPECT_EQ(p.status, 0) << p.output;
  auto t = UnzipTest(zip);
  // Only the last 500 characters of unzip's output are printed, since that output grows with the
  // entry count.
  EXPECT_EQ(t.status, 0) << t.output.substr(t.output.size() > 500 ? t.output.size() - 500 : 0);
  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  EXPECT_EQ(r.Count(), 65540);
  // FindEntry ignores case: F65539 finds f65539, the last entry added, at index 65539.
  EXPECT_EQ(r.FindEntry("F65539"), 65539);
}

TEST(ZipArchive, ZipAddsToAnExistingArchiveReplacingEqualNames) {
  TempDir d;
  d.Write("s/a.txt", "first");
  d.Write("s/b.txt", "bee");
  CZipTool tool;
  tool.Start();
  std::string zip = d / "u.zip";
  ASSERT_EQ(tool.Zip(zip, {d / "s/a.txt", d / "s/b.txt"}), kZipOk);
  d.Write("s/a.txt", "second");
  d.Write("s/c.txt", "sea");
  // a.txt is packed again with new content and c.txt is new; the archive must keep b.txt, replace
  // a.txt instead of adding a second one, and end with three entries.
  ASSERT_EQ(tool.Zip(zip, {d / "s/a.txt", d / "s/c.txt"}), kZipOk);
  EXPECT_EQ(UnzipTest(zip).status, 0);
  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  EXPECT_EQ(r.Count(), 3);
  std::string out;
  // Looking up A.TXT also relies on FindEntry ignoring case.
  ASSERT_EQ(r.ExtractToMemory(r.FindEntry("A.TXT"), out), kZipOk);
  EXPECT_EQ(out, "second");
  ASSERT_EQ(r.ExtractToMemory(r.FindEntry("b.txt"), out), kZipOk);
  EXPECT_EQ(out, "bee");
  // A source that does not exist leaves nothing to pack; the tool says so and creates no archive
  // file.
  EXPECT_EQ(tool.Zip(d / "none.zip", {d / "nothing-here"}), kZipNothingToDo);
  EXPECT_FALSE(fs::exists(d / "none.zip"));
}

TEST(ZipArchive, ListNamedAndSingleEntryExtraction) {
  TempDir d;
  MakeTree(d, "src/tree");
  CAnswers answers;
  CZipTool tool(&answers);
  tool.Start();
  tool.SetRootFolder(d / "src");
  std::string zip = d / "l.zip";
  ASSERT_EQ(tool.Zip(zip, {d / "src/tree"}), kZipOk);

  // Listing needs no target folder; each entry is reported through the callback's Entry, which
  // collects them.
  ASSERT_EQ(tool.Unzip(CZipTool::kUnzipList, zip, {}), kZipOk);
  ASSERT_FALSE(answers.entries.empty());
  bool sawSmall = false;
  for (const auto& e : answers.entries) {
    if (e.name == "tree/small.txt") {
      sawSmall = true;
      EXPECT_EQ(e.size, 6u);
      // The file was written during the test run, so the year listed for it must be recent.
      EXPECT_GE(e.Year(), 2020);
    }
  }
  EXPECT_TRUE(sawSmall);

  // Named extraction ignores case, and a folder name like TREE/SUB takes everything below it,
  // while text.txt stays out.
  ASSERT_EQ(tool.Unzip(CZipTool::kUnzipNamed, zip, d / "named", {"TREE/SUB", "tree/small.txt"}), kZipOk);
  EXPECT_EQ(d.Read("named/tree/sub/deeper/leaf.txt"), "leaf\n");
  EXPECT_EQ(d.Read("named/tree/small.txt"), "hello\n");
  EXPECT_FALSE(fs::exists(d / "named/tree/text.txt"));
  EXPECT_EQ(tool.Unzip(CZipTool::kUnzipNamed, zip, d / "named", {"no/such"}), kZipEntryNotFound);
  // existing files are kept unless overwriting was asked for
  d.Write("named/tree/small.txt", "mine");
  // Without overwriting, an existing target gives kZipTargetExists and its content is kept.
  EXPECT_EQ(tool.Unzip(CZipTool::kUnzipNamed, zip, d / "named", {"tree/small.txt"}), kZipTargetExists);
  EXPECT_EQ(d.Read("named/tree/small.txt"), "mine");

  d.MakeDir("one");
  // A single file entry, matched ignoring case, is written to the given path under a new name.
  ASSERT_EQ(tool.ExtractEntry(zip, "Tree/Small.TXT", d / "one/renamed.txt"), kZipOk);
  EXPECT_EQ(d.Read("one/renamed.txt"), "hello\n");
  // For a folder entry the test expects the entry's archive path below the parent of the given
  // target, so leaf.txt lands in folder/tree/sub/deeper.
  ASSERT_EQ(tool.ExtractEntry(zip, "tree/sub/", d / "folder/sub"), kZipOk);
  EXPECT_EQ(d.Read("folder/tree/sub/deeper/leaf.txt"), "leaf\n");
}

TEST(ZipArchive, StopFromProgressLeavesNoArchive) {
  TempDir d;
  d.Write("a.txt", Text(1 << 20));
  d.Write("b.txt", Text(1 << 20));
  CAnswers answers;
  // stopAfter 1 makes the first progress report with any bytes done answer stop, early in the
  // first 1 MiB file.
  answers.stopAfter = 1;
  CZipTool tool(&answers);
  tool.Start();
  EXPECT_EQ(tool.Zip(d / "s.zip", {d / "a.txt", d / "b.txt"}), kZipStopped);
  EXPECT_EQ(Snapshot(d.path()).size(), 2u);  // neither the archive nor its temporary file
}

TEST(ZipArchive, ResultTexts) {
  // An unknown code gets a generic text rather than an empty one.
  EXPECT_EQ(ZipResultText(12345), "unknown zip result code");
  for (int c : {kZipOk, kZipBadArchive, kZipWriteError, kZipUnsafeName, kZipBadPassword})
    EXPECT_FALSE(ZipResultText(c).empty());
}

TEST(ZipArchive, TheArchiveNeverPacksItselfNorItsTemporaryFile) {
  // Packing a folder into an archive inside it, with and without folder names, again over the
  // archive made before, and with a link to the archive in the folder: the archive's own files
  // are never sources, compared by identity.
  for (bool withRoot : {true, false}) {
    SCOPED_TRACE(withRoot);
    TempDir d;
    d.Write("folder/a.txt", "aaa");
    d.Write("folder/sub/b.txt", Text(300000));
    const std::string zip = d / "folder/x.zip";
    // sub/link.zip points at the archive path: before the first run it dangles, on the second it
    // leads to the archive, and neither time may it be packed.
    fs::create_symlink(zip, d / "folder/sub/link.zip");
    // Run 1 creates x.zip inside the folder being packed; run 2 packs again over the archive from
    // run 1.
    for (int run = 0; run < 2; ++run) {
      CZipTool tool;
      tool.Start();
      if (withRoot) tool.SetRootFolder(d.path());
      // The archive is also named as a source; the tool still returns kZipOk and leaves it out.
      ASSERT_EQ(tool.Zip(zip, {d / "folder", zip}), kZipOk) << tool.LastMessage();
      CZipReader r;
      ASSERT_EQ(r.Open(zip), kZipOk);
      std::vector<std::string> names;
      for (const auto& e : r.Entries()) names.push_back(e.name);
      std::sort(names.begin(), names.end());
      // With a root folder, names keep the folder path and folders get entries; without one the
      // test expects just the two file names.
      const std::vector<std::string> expected =
          withRoot ? std::vector<std::string>{"folder/", "folder/a.txt", "folder/sub/", "folder/sub/b.txt"}
                   : std::vector<std::string>{"a.txt", "b.txt"};
      EXPECT_EQ(names, expected);
      EXPECT_EQ(UnzipTest(zip).status, 0);
    }
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(d / "folder")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the sources and the archive remain in folder, so neither run left a temporary file
    // there.
    EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "sub", "x.zip"}));
  }
  // The streaming path too, where reading the growing temporary file never ended.
  TempDir d;
  d.Write("f/big.txt", Text(3 << 20));
  CZipWriter w;
  // A 64 KiB one-shot limit sends the 3 MiB file down the streaming path.
  w.SetOneShotLimit(1 << 16);
  ASSERT_EQ(w.Create(d / "f/y.zip"), kZipOk);
  ASSERT_EQ(w.AddTree(d / "f", "f"), kZipOk);
  ASSERT_EQ(w.Close(), kZipOk);
  CZipReader r;
  ASSERT_EQ(r.Open(d / "f/y.zip"), kZipOk);
  // A count of 2 leaves no room for y.zip or its temporary file among the entries.
  EXPECT_EQ(r.Count(), 2);
  // asked for by name, the archive is refused
  ASSERT_EQ(w.Create(d / "f/y.zip", {}, true), kZipOk);
  // Given to the writer by name, the archive's own path is refused as a bad parameter rather than
  // skipped.
  EXPECT_EQ(w.AddFile(d / "f/y.zip", "y.zip"), kZipBadParameter);
  w.Abort();
}

TEST(ZipArchive, AnEntryThatCannotBeWrittenIsReportedWithItsReasonAndTheRestIsExtracted) {
  TempDir d;
  const std::string zip = d / "mixed.zip";
  const std::string longName(300, 'n');  // longer than any file system's name limit
  {
    CZipWriter w;
    ASSERT_EQ(w.Create(zip), kZipOk);
    ASSERT_EQ(w.AddData("first.txt", "1"), kZipOk);
    ASSERT_EQ(w.AddData(longName + ".txt", "long"), kZipOk);
    ASSERT_EQ(w.AddData("blocked/inside.txt", "in"), kZipOk);
    ASSERT_EQ(w.AddData("last.txt", "2"), kZipOk);
    ASSERT_EQ(w.Close(), kZipOk);
  }
  // A regular file named blocked sits where blocked/inside.txt needs a folder, so that entry
  // cannot be written either.
  d.Write("out/blocked", "a file where the archive has a folder");
  CZipTool tool;
  tool.Start();
  const int rc = tool.Unzip(CZipTool::kUnzipAll, zip, d / "out");
  // Two of four entries fail, so the overall result is kZipNotWritten, while first.txt and
  // last.txt are still extracted and the blocking file is untouched.
  EXPECT_EQ(rc, kZipNotWritten);
  EXPECT_EQ(tool.FailedCount(), 2);
  EXPECT_EQ(d.Read("out/first.txt"), "1");
  EXPECT_EQ(d.Read("out/last.txt"), "2");
  EXPECT_EQ(d.Read("out/blocked"), "a file where the archive has a folder");
  const std::string& m = tool.LastMessage();
  EXPECT_NE(m.find("2 of 4 entries failed"), std::string::npos) << m;
  EXPECT_NE(m.find("too long"), std::string::npos) << m;
  // The long name's reason must say the name is too long, and no text about something being too
  // large may appear.
  EXPECT_EQ(m.find("too large"), std::string::npos) << m;

  // one entry by itself
  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  // Index 2 is blocked/inside.txt, the third entry added; by itself it fails with a message about
  // the file in the way.
  EXPECT_EQ(r.ExtractToFolder(2, d / "out", false), kZipNotWritten);
  EXPECT_NE(r.LastMessage().find("in the way"), std::string::npos) << r.LastMessage();
  EXPECT_EQ(ZipResultText(kZipNotWritten).find("too large"), std::string::npos);
}

TEST(ZipArchive, NamesThatAreNotUtf8GoWithoutTheUtf8FlagAndComeBackByteForByte) {
  TempDir d;
  const std::string raw = "caf\xe9 \xff.txt";  // Latin-1 bytes: not UTF-8
  d.Write("src/" + raw, "latin");
  d.Write("src/Grüße.txt", "utf8");
  CZipTool tool;
  tool.Start();
  tool.SetRootFolder(d.path());
  const std::string zip = d / "names.zip";
  ASSERT_EQ(tool.Zip(zip, {d / "src"}), kZipOk) << tool.LastMessage();
  auto p = Shell(
      "PYTHONIOENCODING=utf-8 python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is "
      "None; "
      "print(sorted((i.filename, bool(i.flag_bits & 0x800)) for i in z.infolist()))\" " +
      Quote(zip));
  ASSERT_EQ(p.status, 0) << p.output;
  // The UTF-8 name must carry flag 0x800, the zip language-encoding bit, while the Latin-1 name
  // prints False for it.
  EXPECT_NE(p.output.find("('src/Grüße.txt', True)"), std::string::npos) << p.output;
  EXPECT_NE(p.output.find("False"), std::string::npos) << p.output;
  EXPECT_EQ(UnzipTest(zip).status, 0);
  EXPECT_EQ(BsdtarList(zip).status, 0);

  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  // The raw bytes are kept as the entry name, so lookup by the same bytes succeeds and extraction
  // writes the same bytes back.
  EXPECT_GE(r.FindEntry("src/" + raw), 0);
  ASSERT_EQ(tool.Unzip(CZipTool::kUnzipAll, zip, d / "back"), kZipOk) << tool.LastMessage();
  EXPECT_EQ(d.Read("back/src/" + raw), "latin");
  EXPECT_EQ(d.Read("back/src/Grüße.txt"), "utf8");

  // Without the flag, a name from a FAT, HPFS or NTFS file system is code page 437.
  std::string bytes = d.Read("names.zip");
  // Byte 0x82 is é in code page 437, so the reader must turn this name into café.txt once the
  // entry is marked as made on MS-DOS.
  const std::string dosName = "caf\x82.txt";
  {
    CZipWriter w;
    ASSERT_EQ(w.Create(d / "dos.zip"), kZipOk);
    ASSERT_EQ(w.AddData(dosName, "dos"), kZipOk);
    ASSERT_EQ(w.Close(), kZipOk);
  }
  bytes = d.Read("dos.zip");
  // The central directory header starts with the PK 01 02 signature; the 2-byte version-made-by
  // follows, and its high byte, at offset 5, names the host system.
  const std::size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  bytes[central + 5] = 0;  // made by MS-DOS
  qtest::WriteFile(d / "dos.zip", bytes);
  ASSERT_EQ(r.Open(d / "dos.zip"), kZipOk);
  EXPECT_EQ(r.Entries()[0].name, "café.txt");
}

TEST(ZipArchive, DataThatDoesNotShrinkIsStoredOnBothPaths) {
  TempDir d;
  // 3 << 19 is 1.5 MiB for both inputs, so a limit of 1 << 19 (512 KiB) lies below the size and 8
  // << 20 (8 MiB) above it.
  d.Write("random.bin", RandomBytes(3 << 19, 11));
  d.Write("text.txt", Text(3 << 19));
  struct SCase {
    const char* file;
    std::uint64_t limit;  // below the file's size: the streamed path
    const char* password;
    bool stored;
  };
  const SCase cases[] = {
      {"random.bin", 1 << 19, "", true},   {"random.bin", 1 << 19, "pw", true}, {"random.bin", 8 << 20, "", true},
      {"random.bin", 8 << 20, "pw", true}, {"text.txt", 1 << 19, "", false},    {"text.txt", 1 << 19, "pw", false},
      {"text.txt", 8 << 20, "", false},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " limit " + std::to_string(c.limit) + " pw '" + c.password + "'");
    const std::string zip = d / ("c" + std::to_string(n++) + ".zip");
    CZipWriter w;
    w.SetOneShotLimit(c.limit);
    ASSERT_EQ(w.Create(zip, c.password), kZipOk);
    ASSERT_EQ(w.AddFile(d / c.file, c.file), kZipOk) << w.LastMessage();
    ASSERT_EQ(w.Close(), kZipOk);
    CZipReader r;
    r.SetPassword(c.password);
    ASSERT_EQ(r.Open(zip), kZipOk);
    const SZipEntry& e = r.Entries()[0];
    // Encrypted entry data begins with the 12-byte encryption header, so a stored encrypted
    // entry's compressed size is its size plus 12.
    const std::uint64_t header = *c.password ? 12 : 0;
    if (c.stored) {
      // Method 0 is stored, 8 is deflated.
      EXPECT_EQ(e.method, 0);
      EXPECT_EQ(e.compressedSize, e.size + header);
    } else {
      EXPECT_EQ(e.method, 8);
      // Repetitive text must at least halve; random data that would grow under deflate must be
      // stored instead, on both paths.
      EXPECT_LT(e.compressedSize, e.size / 2);
    }
    std::string out;
    ASSERT_EQ(r.ExtractToMemory(0, out), kZipOk) << r.LastMessage();
    EXPECT_TRUE(out == d.Read(c.file));
    EXPECT_EQ(UnzipTest(zip, c.password).status, 0);
    if (!*c.password) {  // Python decrypts too slowly for a test
      EXPECT_EQ(PythonTest(zip).status, 0);
    }
  }
}

namespace {

// What one extraction did: every entry's report in order (index, result, message or path
// written) and the files and folders it left.
struct SOutcome {
  std::vector<std::string> reports;
  std::map<std::string, std::string> files;
};

// Extracts every entry into a fresh out folder pre-filled with before, on the given number of
// writer threads, collecting reports in callback order and the final tree; 0 writers is the
// one-thread reference.
SOutcome ExtractWithWriters(int writers, const std::string& zip, const std::string& out, bool replace,
                            const std::map<std::string, std::string>& before, std::uint64_t stopAfter) {
  fs::remove_all(out);
  fs::create_directories(out);
  for (const auto& [name, content] : before) qtest::WriteFile(out + "/" + name, content);
  CAnswers answers;
  answers.stopAfter = stopAfter;
  CZipReader r;
  r.SetCallback(&answers);
  r.SetWriters(writers);
  SOutcome o;
  // A failed open gives an empty outcome, which then differs from any expected report list.
  if (r.Open(zip) != kZipOk) return o;
  std::vector<std::int64_t> all;
  for (const auto& e : r.Entries()) all.push_back(e.index);
  // Returning false after kZipStopped is what the tests expect to end the run once the stop has
  // been reported.
  r.ExtractEntries(all, out, replace, [&](std::int64_t index, int rc, const std::string& written) {
    o.reports.push_back(std::to_string(index) + " " + std::to_string(rc) + " " +
                        (rc == kZipOk ? written : r.LastMessage()));
    return rc != kZipStopped;
  });
  o.files = Snapshot(out);
  return o;
}

// A python zipfile script making an archive of 200 small deflated files (so that the writers
// have work queued), then the given entries, then 50 more files. An entry whose data is
// "DAMAGE-ME" is stored and damaged afterwards.
std::string MakeArchive(const TempDir& d, const std::string& zip, const std::string& entries) {
  // Entries are pasted into the python list as written, so each must be a tuple literal; stored
  // DAMAGE-ME data appears literally in the file, so the final replace changes its bytes and its
  // CRC no longer matches.
  const std::string script =
      d.Write("mk.py",
              "import sys, zipfile, warnings\n"
              "warnings.simplefilter('ignore')\n"
              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
              "for i in range(200):\n"
              "    z.writestr('pad/%03d.txt' % i, ('line %d\\n' % i) * (i % 40 + 1))\n"
              "for n, data in [" +
                  entries +
                  "]:\n"
                  "    z.writestr(n, data, zipfile.ZIP_STORED if data == 'DAMAGE-ME' else None)\n"
                  "for i in range(50):\n"
                  "    z.writestr('tail/%02d.txt' % i, 'tail %d' % i)\n"
                  "z.close()\n"
                  "b = open(sys.argv[1], 'rb').read().replace(b'DAMAGE-ME', b'DAMAGE-MX')\n"
                  "open(sys.argv[1], 'wb').write(b)\n");
  // The script's output is returned for diagnostics; callers check that the archive exists.
  return Shell("python3 " + Quote(script) + " " + Quote(zip)).output;
}

}  // namespace

TEST(ZipArchive, WritingOnSeveralThreadsGivesTheSameReportsAndFilesAsOneThread) {
  const std::string longName(300, 'n');
  // The cases make writers race: folders and files below them, a file and a folder of one name,
  // duplicates kept or replaced, names equal but for case, blocked targets, an unwritable and a
  // damaged entry, and unsafe names.
  struct SCase {
    const char* what;
    std::string entries;  // python list items: (name, data)
    bool replace;
    std::map<std::string, std::string> before;
  } cases[] = {
      {"a folder entry, then files inside it",
       "('f/', ''), ('f/a.txt', 'a'), ('f/sub/', ''), ('f/sub/b.txt', 'b'), ('pad/new/', '')",
       false,
       {}},
      {"a file, then a folder or file below the same name",
       "('x', 'file x'), ('x/y.txt', 'y'), ('z', 'file z'), ('z/', ''), ('pad/000.txt/q', 'q')",
       false,
       {}},
      {"one name twice, kept", "('dup.txt', 'one'), ('dup.txt', 'two'), ('pad/001.txt', 'again')", false, {}},
      {"one name twice, replaced", "('dup.txt', 'one'), ('dup.txt', 'two'), ('pad/001.txt', 'again')", true, {}},
      {"names that differ in case only", "('Case.txt', 'upper'), ('case.txt', 'lower')", false, {}},
      {"targets already there",
       "('exists.txt', 'new'), ('blocked/in.txt', 'in'), ('folder', 'a file')",
       false,
       {{"exists.txt", "old"}, {"blocked", "a file"}, {"folder/keep.txt", "keep"}}},
      {"an entry that cannot be written and a damaged one among the others",
       "('" + longName + "', 'long'), ('ok1.txt', 'ok'), ('bad.txt', 'DAMAGE-ME'), ('ok2.txt', 'ok')",
       false,
       {}},
      {"unsafe names", "('../up.txt', 'up'), ('a/../../x.txt', 'x'), ('fine.txt', 'fine')", false, {}},
  };
  TempDir d;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = d / "case.zip";
    fs::remove(zip);
    MakeArchive(d, zip, c.entries);
    ASSERT_TRUE(fs::exists(zip));
    // 0 writers is the reference; 2 writers must give identical report lines, order and messages
    // included, and the same files.
    const SOutcome one = ExtractWithWriters(0, zip, d / "out", c.replace, c.before, UINT64_MAX);
    const SOutcome two = ExtractWithWriters(2, zip, d / "out", c.replace, c.before, UINT64_MAX);
    // Each python tuple has one opening parenthesis, so 250 padding and tail files plus the case's
    // entries give the report count, e.g. 255 for the first case; every entry must be reported.
    ASSERT_EQ(one.reports.size(), 250u + std::size_t(std::count(c.entries.begin(), c.entries.end(), '(')));
    EXPECT_EQ(two.reports, one.reports);
    EXPECT_EQ(two.files, one.files);
  }
  // The unsafe-names case must not have written up.txt next to out.
  EXPECT_FALSE(fs::exists(d / "up.txt"));
}

// A volume that fills up while writers have later files in hand: the run ends at the first
// file that did not fit, and every file left on the volume is one that was told as written,
// whole.
TEST(ZipArchive, AFullVolumeDuringWritingOnSeveralThreadsLeavesNoFileUntold) {
  TempDir d;
  const std::string zip = d / "many.zip";
  // Files of two pages and of one in turns, so that where two pages no longer fit, the file
  // after still does.
  std::string pairs;
  // 100 pairs of a 6000-byte file and a 1-byte file, placed after the 200 padding files.
  for (int i = 0; i < 100; ++i)
    pairs += "('two/" + std::to_string(i) + "', 'x' * 6000), ('one/" + std::to_string(i) + "', 'y'), ";
  MakeArchive(d, zip, pairs);
  const std::string mnt = d / "mnt";
  fs::create_directories(mnt);
  // room for the 200 files before them and a few of the pairs
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1000k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  // Five rounds, since where the volume fills depends on thread timing.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // ExtractWithWriters removes out first, so each round starts on an emptied volume.
    const SOutcome o = ExtractWithWriters(2, zip, mnt + "/out", false, {}, UINT64_MAX);
    CZipReader r;
    ASSERT_EQ(r.Open(zip), kZipOk);
    std::map<std::string, std::string> told;
    int full = 0;
    for (const std::string& report : o.reports) {
      // A report begins with the index and the result, separated by spaces; the index gives the
      // entry name.
      const std::size_t a = report.find(' '), b = report.find(' ', a + 1);
      const int rc = std::stoi(report.substr(a + 1, b - a - 1));
      const std::string& name = r.Entries()[std::stoul(report.substr(0, a))].name;
      if (rc == kZipWriteError) ++full;
      else if (rc == kZipOk && name.back() != '/') told[name] = "";
    }
    // Exactly one write error: the run must end at the first file that did not fit instead of
    // reporting more failures.
    EXPECT_EQ(full, 1);
    std::size_t files = 0;
    for (const auto& [name, content] : o.files) {
      if (name.back() == '/') continue;
      ++files;
      EXPECT_TRUE(told.count(name)) << name << " is there but was not told";
      std::string whole;
      // Each file present must equal the whole entry, so a partly written file fails here.
      ASSERT_EQ(r.ExtractToMemory(r.FindEntry(name), whole), kZipOk);
      EXPECT_EQ(content, whole) << name;
    }
    // Equal counts, together with every file having been told, mean the files on the volume and
    // the reported writes match one to one.
    EXPECT_EQ(files, told.size());
    // Fewer than 300 of the 450 files shows the volume really filled before the end.
    EXPECT_LT(files, 300u);
  }
  // MNT_DETACH unmounts lazily even if something still uses the mount.
  umount2(mnt.c_str(), MNT_DETACH);
}

TEST(ZipArchive, AStopDuringWritingOnSeveralThreadsLeavesOnlyWholeFilesOfTheEntriesBefore) {
  TempDir d;
  const std::string zip = d / "many.zip";
  MakeArchive(d, zip, "");
  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  // The stop comes with the progress of the 120th file.
  std::uint64_t stopAfter = 0;
  // The first 120 entries are pad/000.txt to pad/119.txt; summing their sizes makes progress reach
  // stopAfter only with the 120th, index 119.
  for (int i = 0; i < 120; ++i) stopAfter += r.Entries()[std::size_t(i)].size;
  const SOutcome one = ExtractWithWriters(0, zip, d / "out", false, {}, stopAfter);
  const SOutcome two = ExtractWithWriters(2, zip, d / "out", false, {}, stopAfter);
  EXPECT_EQ(two.reports, one.reports);
  EXPECT_EQ(two.files, one.files);
  // 120 reports: 119 written and the stop reported for index 119.
  ASSERT_EQ(two.reports.size(), 120u);
  EXPECT_EQ(two.reports.back().rfind("119 " + std::to_string(kZipStopped) + " ", 0), 0u) << two.reports.back();
  // pad/ and the 119 files before the stop, each whole; no file half written, none named later
  ASSERT_EQ(two.files.size(), 120u);
  for (int i = 0; i < 119; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pad/%03d.txt", i);
    std::string want;
    // Rebuilds what the script wrote for pad i: the line for i repeated i % 40 + 1 times, e.g.
    // pad/041.txt holds two lines.
    for (int k = 0; k < i % 40 + 1; ++k) want += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(two.files.at(name), want) << name;
  }
}
