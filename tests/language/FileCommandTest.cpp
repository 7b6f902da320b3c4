// The file commands on real folders: a failed one ends its list, and the commands refuse what
// would harm the system or lose data.
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>

#include "LanguageFixture.h"
#include "platform/FileSystem.h"

namespace qtest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class FileCommandTest : public LanguageTest {
 protected:
  FileCommandTest() : home("HOME", tmp.MakeDir("home")), data("XDG_DATA_HOME", tmp / "home/.local/share") {}
  ScopedEnv home, data;
};

// "COPY a b; DELETE a" must not delete a when the copy failed: every failed file command
// ends its list, also inside an IF and inside a batch command.
TEST_F(FileCommandTest, AFailedFileCommandEndsItsList) {
  const std::string a = tmp.Write("work/a.txt", "a");
  const std::string blocked = tmp.Write("work/blocker", "a file where a folder should be");
  const std::string into = blocked + "/sub";
  const std::vector<std::string> texts = {
      "COPY " + a + " " + into + "; DELETE " + a + ";",
      "MOVE " + tmp / "work/none.txt" + " " + tmp / "work/x" + "; DELETE " + a + ";",
      "IF(1) COPY " + a + " " + into + "; DELETE " + a + ";",
      "%i = 0; FOR(; %i < 2; %i++){ COPY " + a + " " + into + "; DELETE " + a + "; }",
      "MKDIR " + blocked + "/m; DELETE " + a,
      "SAFE " + a + "; DELETE " + a + ";",
  };
  interp->SetAlias(std::string("SAFE"), std::string("COPY %1 " + into + ";"));
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    Lines out = Out(t);
    EXPECT_EQ(lastStatus, -1);
    EXPECT_TRUE(fs::exists(a));
    for (const std::string& line : out) EXPECT_EQ(line.find("DELETE"), std::string::npos) << line;
  }
  // a list whose commands succeed runs to its end
  Out("COPY " + a + " " + tmp / "work/copy" + "; DELETE " + a + ";");
  EXPECT_EQ(lastStatus, 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(tmp.Read("work/copy"), "a");
}

TEST_F(FileCommandTest, TheRootSystemFoldersAndHomeAreNeverDeletedOrMoved) {
  tmp.Write("home/keep.txt", "k");
  const std::string refused =
      E("The root folder, a folder right below it and the home folder cannot be deleted or moved.");
  for (const std::string& t : Lines{"DELETE /usr", "DEL /usr/lib/../../etc", "DELETE /us*", "DELETE " + tmp / "home",
                                    "DELETE " + tmp / "home/", "MOVE " + tmp / "home" + " " + tmp / "elsewhere",
                                    "DELETE /*", "MOVE /e* " + tmp / "elsewhere"}) {
    SCOPED_TRACE(t);
    Lines out = Out(t);
    EXPECT_EQ(lastStatus, -1);
    ASSERT_GE(out.size(), 2u);
    EXPECT_NE(out.back().find("cannot be deleted or moved"), std::string::npos) << out.back();
  }
  for (const std::string& t : Lines{"DELETE /", "DELETE /tmp/..", "MOVE / " + tmp / "elsewhere"}) {
    SCOPED_TRACE(t);
    Lines out = Out(t);
    EXPECT_EQ(lastStatus, -1);
    EXPECT_NE(out.back().find("root directory"), std::string::npos) << out.back();
  }
  EXPECT_EQ(tmp.Read("home/keep.txt"), "k");
  EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
  // a pattern at the root names "/etc", never "etc" of the current folder
  const std::string cwd = fs::current_path().string();
  tmp.Write("cwd/etc", "not the system's");
  fs::current_path(tmp / "cwd");
  Lines out = Out("DELETE /e*");
  fs::current_path(cwd);
  EXPECT_EQ(lastStatus, -1);
  EXPECT_EQ(tmp.Read("cwd/etc"), "not the system's");
  EXPECT_TRUE(fs::exists("/usr") && fs::exists("/etc"));
}

// DELETE moves to the Trash; a volume without a usable one (a tmpfs) is reported and keeps the file.
TEST_F(FileCommandTest, DeleteWhereTheVolumeHasNoUsableTrashFailsAndKeepsTheFile) {
  const std::string mnt = tmp.MakeDir("vol");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string a = tmp.Write("vol/a.txt", "a");
  Lines out = Out("DELETE " + a + "; ECHO after");
  umount2(mnt.c_str(), MNT_DETACH);
  EXPECT_EQ(lastStatus, -1);
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.back().find("no Trash that can be used"), std::string::npos) << out.back();
  for (const std::string& line : out) EXPECT_EQ(line.find("after"), std::string::npos) << line;
}

TEST_F(FileCommandTest, RenameRefusesTakenAndImpossibleNames) {
  const std::string a = tmp.Write("f/a.txt", "a");
  tmp.Write("f/b.txt", "b");
  struct {
    std::string newName, message;
  } cases[] = {
      {"b.txt", "The destination path is an existing file."},
      {".", "A new name cannot be empty, \".\" or \"..\", and cannot hold \"/\"."},
      {"..", "A new name cannot be empty, \".\" or \"..\", and cannot hold \"/\"."},
      {"\"\"", "the command parameter is invalid. "},
      {"sub/c.txt",
       "Rename operation was specified but the destination path is a different directory. Use the move operation "
       "instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newName);
    Lines out = Out("RENAME " + a + " " + c.newName);
    EXPECT_EQ(lastStatus, -1);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), Err(c.message));
  }
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(tmp / "f")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Lines{"a.txt", "b.txt"}));
  Out("RENAME " + a + " c.txt");
  EXPECT_EQ(lastStatus, 0);
  EXPECT_EQ(tmp.Read("f/c.txt"), "a");
}

}  // namespace
}  // namespace qtest
