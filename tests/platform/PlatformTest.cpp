/*
 * Exercises the platform layer on real temporary folders. It covers file metadata with attributes
 * and nanosecond times, listing through links, atomic writes, creating and removing trees, and
 * path normalisation. It also covers errno mapping, the clock with its fixed override and ISO
 * text, per-user folders from XDG variables, and the settings tree read from configuration files.
 * The last tests cover path comparison in both styles and the check whether a path resolves inside
 * a folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/SettingsTree.h"
#include "platform/SpecialFolders.h"
#include "platform/Text.h"
#include "support/TempDir.h"

using namespace qplat;
using qtest::TempDir;

TEST(FileSystem, FileDataCarriesTimesSizeAndAttributes) {
  // A leading dot sets kAttrHidden and mode 0444 sets kAttrReadOnly. lastWriteTime converts both
  // ways with the Unix seconds set on the file, and a missing path gives kErrFileNotFound.
  TempDir dir;
  std::string f = dir.Write(".hidden", "12345");
  qtest::SetMtime(f, 1700000000);
  SFileData d;
  ASSERT_EQ(GetFileData(f, d), 0);
  EXPECT_EQ(d.name, ".hidden");
  EXPECT_EQ(d.size, 5u);
  EXPECT_EQ(d.lastWriteTime, FileTimeFromUnix(1700000000));
  EXPECT_EQ(UnixFromFileTime(d.lastWriteTime), 1700000000);
  EXPECT_TRUE(d.attributes & kAttrHidden);
  EXPECT_FALSE(d.IsFolder());
  chmod(f.c_str(), 0444);
  ASSERT_EQ(GetFileData(f, d), 0);
  EXPECT_TRUE(d.attributes & kAttrReadOnly);
  ASSERT_EQ(GetFileData(dir.path(), d), 0);
  EXPECT_TRUE(d.IsFolder());
  EXPECT_EQ(GetFileData(dir / "missing", d), kErrFileNotFound);
}

TEST(FileSystem, NanosecondsAreKept) {
  TempDir dir;
  std::string f = dir.Write("a", "x");
  // FileTimeToIso writes seven fractional digits, which are 100 ns steps. 123456700 ns lies on
  // that grid, so the time written and the time read back can compare equal.
  FileTime t = FileTimeFromUnix(1600000000, 123456700);
  ASSERT_EQ(SetFileTimes(f, t, t), 0);
  SFileData d;
  ASSERT_EQ(GetFileData(f, d), 0);
  EXPECT_EQ(d.lastWriteTime, t);
}

TEST(FileSystem, ListsFolderAndFollowsLinks) {
  TempDir dir;
  dir.Write("a.txt", "a");
  dir.MakeDir("sub");
  ASSERT_EQ(symlink((dir / "sub").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nothing").c_str(), (dir / "dangling").c_str()), 0);
  std::vector<SFileData> entries;
  // All four entries are listed, the dangling link included, and the link to sub is a folder that
  // also carries kAttrSymlink. Exists is true for the dangling link, so it looks at the link
  // itself, while IsFolder follows the link to its target.
  ASSERT_EQ(ListFolder(dir.path(), entries), 0);
  ASSERT_EQ(entries.size(), 4u);
  for (auto& e : entries) {
    if (e.name == "link") {
      EXPECT_TRUE(e.IsFolder() && (e.attributes & kAttrSymlink));
    }
    if (e.name == "dangling") {
      EXPECT_TRUE(e.attributes & kAttrSymlink);
    }
  }
  EXPECT_EQ(ListFolder(dir / "missing", entries), kErrFileNotFound);
  EXPECT_TRUE(Exists(dir / "dangling"));
  EXPECT_FALSE(IsFolder(dir / "a.txt"));
  EXPECT_TRUE(IsFolder(dir / "link"));
}

TEST(FileSystem, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  std::string f = dir / "store";
  ASSERT_EQ(WriteFileAtomic(f, "first"), 0);
  ASSERT_EQ(WriteFileAtomic(f, "second"), 0);
  EXPECT_EQ(qtest::ReadFile(f), "second");
  std::vector<SFileData> entries;
  ListFolder(dir.path(), entries);
  // After two writes, the folder holds only the target file, so no temporary is left behind. A
  // write into a missing folder fails rather than creating it.
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_NE(WriteFileAtomic(dir / "no/such/folder/x", "y"), 0);
}

TEST(FileSystem, FolderTreeRenameAndRemove) {
  TempDir dir;
  ASSERT_EQ(CreateFolderTree(dir / "a/b/c"), 0);
  EXPECT_TRUE(IsFolder(dir / "a/b/c"));
  // CreateFolder refuses a folder that exists, and RenameNoReplace refuses an existing target and
  // leaves y's content as it was. Removing a path that is already gone reports kErrFileNotFound.
  EXPECT_EQ(CreateFolder(dir / "a"), kErrAlreadyExists);
  dir.Write("x", "1");
  dir.Write("y", "2");
  EXPECT_EQ(RenameNoReplace(dir / "x", dir / "y"), kErrAlreadyExists);
  EXPECT_EQ(qtest::ReadFile(dir / "y"), "2");
  EXPECT_EQ(RenameNoReplace(dir / "x", dir / "z"), 0);
  EXPECT_EQ(RemoveTree(dir / "a"), 0);
  EXPECT_FALSE(Exists(dir / "a"));
  EXPECT_EQ(RemoveFile(dir / "a"), kErrFileNotFound);
}

TEST(FileSystem, AbsolutePathNamesTheFileTheSystemWouldReach) {
  TempDir dir;
  dir.Write("real/sub/x", "x");
  ASSERT_EQ(symlink((dir / "real/sub").c_str(), (dir / "link").c_str()), 0);
  const std::string here = CurrentFolder();
  // Relative paths are joined to the current folder, repeated and trailing separators and "."
  // disappear, and ".." above the root stays at the root. A ".." after an existing link goes to
  // the parent of the link's target, while a "." after a link keeps the link in the path. A path
  // with nothing behind it is handled by its names alone.
  const std::pair<std::string, std::string> cases[] = {
      {"rel/a.txt", here + "/rel/a.txt"},
      {"./rel//b/", here + "/rel/b"},
      {"/w/./b//c/", "/w/b/c"},
      {"/w/x/../d", "/w/d"},  // nothing there to resolve: by the names
      {"/..", "/"},
      {"/", "/"},
      {"", ""},
      // through a link, ".." is the parent of its target, as the system goes
      {dir / "link/../f", CanonicalPath(dir / "real") + "/f"},
      {dir / "link/./x", dir / "link/x"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(AbsolutePath(in), want) << in;
}

TEST(Errors, MapsErrnoToDesignCodes) {
  EXPECT_EQ(ErrorFromErrno(ENOENT), kErrFileNotFound);
  EXPECT_EQ(ErrorFromErrno(EACCES), kErrAccessDenied);
  EXPECT_EQ(ErrorFromErrno(ENOSPC), kErrDiskFull);
  EXPECT_EQ(ErrorFromErrno(EEXIST), kErrAlreadyExists);
  // ErrorText gives a non-empty message, checked here for kErrDiskFull.
  EXPECT_FALSE(ErrorText(kErrDiskFull).empty());
}

TEST(Clock, FixedClockAndLocalTime) {
  // SetFixedClock pins Now and NowFileTime to one Unix second; nullopt returns to the real clock,
  // which reads later than the pinned value.
  SetFixedClock(1706659200);  // 2024-01-31 00:00 UTC
  EXPECT_EQ(Now(), 1706659200);
  EXPECT_EQ(NowFileTime(), FileTimeFromUnix(1706659200));
  SetFixedClock(std::nullopt);
  EXPECT_GT(Now(), 1706659200);
  qtest::ScopedEnv tz("TZ", "UTC");
  // tzset makes the C library read TZ again after the change, so the local-time calls below use
  // UTC.
  tzset();
  SLocalTime t = ToLocalTime(1706659200);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(FromLocalTime(t), 1706659200);
  EXPECT_EQ(FileTimeToIso(FileTimeFromUnix(1706659200, 500)), "2024-01-31T00:00:00.0000005Z");
}

// The text of a file time agrees with gmtime's calendar across its turns: leap days, century
// years, the day before 1970, the first and last four-digit years, and the years beyond.
TEST(Clock, FileTimeIsoAtCalendarTurns) {
  struct SCase {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    const char* iso;
  };
  // A negative seconds value with a positive nanosecond part is a moment inside the second before,
  // so -1 s plus 999999900 ns prints as 23:59:59.9999999 on the previous day.
  const SCase cases[] = {
      {0, 0, "1970-01-01T00:00:00.0000000Z"},
      {-1, 999999900, "1969-12-31T23:59:59.9999999Z"},
      {951782400, 0, "2000-02-29T00:00:00.0000000Z"},
      {4107542399, 0, "2100-02-28T23:59:59.0000000Z"},
      {4107542400, 100, "2100-03-01T00:00:00.0000001Z"},
      {-11644473600, 0, "1601-01-01T00:00:00.0000000Z"},
      {-62167219200, 0, "0000-01-01T00:00:00.0000000Z"},
      {253402300799, 0, "9999-12-31T23:59:59.0000000Z"},
      {253402300800, 0, "10000-01-01T00:00:00.0000000Z"},
      {-62167219201, 0, "-001-12-31T23:59:59.0000000Z"},
  };
  for (const SCase& c : cases) {
    const FileTime t = FileTimeFromUnix(c.seconds, c.nanoseconds);
    EXPECT_EQ(FileTimeToIso(t), c.iso) << c.seconds;
    std::string appended = "at ";
    // AppendFileTimeIso must add exactly the same text after whatever the string already holds.
    AppendFileTimeIso(appended, t);
    EXPECT_EQ(appended, std::string("at ") + c.iso) << c.seconds;
  }
}

TEST(SpecialFolders, DataFolderIsCreatedUnderXdgDataHome) {
  TempDir dir;
  qtest::ScopedEnv data("XDG_DATA_HOME", dir / "data");
  // DataFolder creates the program's folder under XDG_DATA_HOME as it returns the path; ConfigHome
  // is read from XDG_CONFIG_HOME.
  std::string folder = DataFolder();
  EXPECT_EQ(folder, dir / "data/Quillet");
  EXPECT_TRUE(IsFolder(folder));
  qtest::ScopedEnv cfg("XDG_CONFIG_HOME", dir / "cfg");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::ConfigHome), dir / "cfg");
}

TEST(SettingsTree, FoldersFilesAndSectionsAreKeys) {
  TempDir dir;
  qtest::ScopedEnv cfg("XDG_CONFIG_HOME", dir.path());
  // The tree maps registry-style key paths onto the files under XDG_CONFIG_HOME. Folders and files
  // are subkeys, and within a file its bracketed sections are subkeys in file order. Values come
  // from name=value lines, file URLs come back as plain paths, lines without '=' are skipped, and
  // a file holding zero bytes yields no values. A path that climbs out with ".." fails, and so
  // does a missing key.
  dir.Write("app/app.conf", "top=1\n[Recent]\nfile1=file:///home/a%20b.txt\nbad line\n[Other]\nx = \"y\"\n");
  dir.Write("app/blob.bin", std::string("a=b\0\0\0", 6));
  ISettingsTree& tree = UserSettingsTree();
  std::vector<std::string> keys;
  ASSERT_TRUE(tree.SubKeys("HKEY_CURRENT_USER\\Software\\app", keys));
  EXPECT_EQ(keys.size(), 2u);
  keys.clear();
  ASSERT_TRUE(tree.SubKeys("HKEY_CURRENT_USER\\Software\\app\\app.conf", keys));
  EXPECT_EQ(keys, (std::vector<std::string>{"Recent", "Other"}));
  std::vector<SSettingsValue> values;
  ASSERT_TRUE(tree.Values("HKEY_CURRENT_USER\\Software\\app\\app.conf\\Recent", values));
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "file1");
  EXPECT_EQ(values[0].data, "/home/a b.txt");
  values.clear();
  ASSERT_TRUE(tree.Values("HKEY_CURRENT_USER\\Software\\app\\blob.bin", values));
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(tree.SubKeys("HKEY_CURRENT_USER\\Software\\..\\etc", keys));
  EXPECT_FALSE(tree.SubKeys("HKEY_CURRENT_USER\\Software\\missing", keys));
}

TEST(PathStyle, BothStyles) {
  PathStyle win = PathStyle::DriveLetters();
  // Only the drive-letter style ignores case. The default style is case-sensitive but ignores a
  // trailing slash. PathIsWithin compares whole components, so /a/bc is not within /a/b.
  // ExtensionOf looks only at the last component and its final dot, and a literal '%' survives the
  // round trip through a file URL.
  EXPECT_TRUE(SamePath("C:\\Docs\\A.txt", "c:\\docs\\a.TXT", win));
  EXPECT_FALSE(SamePath("/a/B", "/a/b"));
  EXPECT_TRUE(SamePath("/a/b/", "/a/b"));
  EXPECT_TRUE(PathIsWithin("/a/b/c", "/a/b"));
  EXPECT_FALSE(PathIsWithin("/a/bc", "/a/b"));
  EXPECT_EQ(ParentOf("C:\\x", win), "C:\\");
  EXPECT_EQ(ParentOf("/x"), "/");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(ExtensionOf("/a.b/c"), "");
  EXPECT_EQ(ExtensionOf("/a/c.tar.gz"), ".gz");
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("\xC3\xA9\xF0\x9F\x98\x80"), u"\u00e9\U0001F600");
  EXPECT_EQ(FileUrlToPath(PathToFileUrl("/a b/%c")), "/a b/%c");
}

// Whether a path lies in a folder is judged by what both are, not by their text.
TEST(FileSystem, PathResolvesWithinSeesThroughLinksAndDots) {
  TempDir d;
  d.MakeDir("p/sub/deeper");
  d.MakeDir("other");
  symlink((d / "p/sub").c_str(), (d / "via").c_str());
  symlink((d / "p").c_str(), (d / "top").c_str());
  symlink("nowhere", (d / "dangling").c_str());
  d.Write("file", "f");
  struct {
    std::string path, folder;
    bool within;
  } cases[] = {
      {d / "p", d / "p", true},
      {d / "p/sub/deeper", d / "p", true},
      {d / "via", d / "p", true},
      {d / "via/new/more", d / "p", true},  // missing parts count as folders to be made
      {d / "p/sub/..", d / "p", true},
      {d / "p/sub/new/../..", d / "p", true},      // ".." in the missing part
      {d / "p/sub/new/../../..", d / "p", false},  // ... climbing above it
      {d / "top/sub", d / "via", true},
      {d / "other/x", d / "p", false},
      {d / "p/../other", d / "p", false},
      {d / "px", d / "p", false},  // a name that only starts the same
      {d / "p", d / "p/sub", false},
      {d / "p/sub", d / "top", true},  // the folder given through a link
      {d / "file/x", d / "p", false},
      {d / "p/x", d / "dangling", false},
      {d / "p/x", d / "file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.folder);
    // Links and dots are resolved in the part of the path that exists, and the missing tail counts
    // as folders still to be made. The result is then compared by whole components. A file or a
    // dangling link used as the folder contains nothing.
    EXPECT_EQ(PathResolvesWithin(c.path, c.folder), c.within);
  }
  // ItemPath resolves everything except a final component that is a link, so the item keeps its
  // own name. A final "." or ".." is resolved, and a path whose parent is missing gives an empty
  // string.
  EXPECT_EQ(ItemPath(d / "p/sub/.."), CanonicalPath(d / "p"));
  EXPECT_EQ(ItemPath(d / "top/sub/."), CanonicalPath(d / "p/sub"));
  EXPECT_EQ(ItemPath(d / "top/sub"), CanonicalPath(d / "p") + "/sub");
  EXPECT_EQ(ItemPath(d / "via"), CanonicalPath(d.path()) + "/via");  // a final link stays the link
  EXPECT_EQ(ItemPath(d / "missing/x"), "");
  EXPECT_EQ(ItemPath("/"), "/");
}
