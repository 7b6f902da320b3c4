// "quillet --copy", "--undo": a transfer from the terminal replaces only what it was told to, and undo
// puts every replaced file back and removes what the transfer made.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class CliCopy : public ::testing::Test {
 protected:
  int Run(const std::string& args) {
    std::string cmd = "XDG_DATA_HOME=" + Quote(dir / "xdg") + " HOME=" + Quote(dir.path()) + " " +
                      Quote(QUILLET_BINARY) + " " + args + " </dev/null >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  qtest::TempDir dir;
};

TEST_F(CliCopy, FirstPassKeepsConflictsThenRestorableOverwriteIsUndone) {
  std::string src = dir.Write("src/a.txt", "new contents");
  std::string fresh = dir.Write("src/b.txt", "b");
  dir.Write("dest/a.txt", "old contents");
  std::string dest = dir / "dest";

  // not on a terminal and without --decide: the conflict is reported, nothing is replaced
  EXPECT_EQ(Run("--copy " + Quote(src) + " " + Quote(dest)), 1);
  EXPECT_EQ(dir.Read("dest/a.txt"), "old contents");

  EXPECT_EQ(Run("--copy --decide=restorable " + Quote(src) + " " + Quote(fresh) + " " + Quote(dest)), 0);
  EXPECT_EQ(dir.Read("dest/a.txt"), "new contents");
  EXPECT_EQ(dir.Read("dest/b.txt"), "b");

  EXPECT_EQ(Run("--undo --yes"), 0);
  EXPECT_EQ(dir.Read("dest/a.txt"), "old contents");
  EXPECT_FALSE(qplat::Exists(dir / "dest/b.txt"));
  EXPECT_EQ(dir.Read("src/a.txt"), "new contents");
}

}  // namespace
