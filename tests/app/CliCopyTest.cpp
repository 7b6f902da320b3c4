// "quillet --copy", "--undo": a transfer from the terminal replaces only what it was told to, and undo
// puts every replaced file back and removes what the transfer made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/FileSystem.h"
#include "support/ExfatVolume.h"
#include "support/TempDir.h"

namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class CliCopy : public ::testing::Test {
 protected:
  // out: where the program's output goes.
  int Run(const std::string& args, const std::string& out = "/dev/null") {
    std::string cmd = "XDG_DATA_HOME=" + Quote(dir / "xdg") + " HOME=" + Quote(dir.path()) + " " +
                      Quote(QUILLET_BINARY) + " " + args + " </dev/null >" + Quote(out) + " 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  qtest::TempDir dir;
};

// The conflicts are told with the decision dialog's information texts.
TEST_F(CliCopy, ConflictsShowTheComparison) {
  struct {
    const char* name;
    std::int64_t source, target;
    const char* text;
  } const cases[] = {{"older.txt", 1700000000, 1600000000, "| Overwrite | The older file exists."},
                     {"newer.txt", 1600000000, 1700000000, "| Ignore | The newer file exists."},
                     {"same.txt", 1600000000, 1600000000, "| Overwrite | The same file exists."}};
  std::string args = "--copy";
  for (const auto& c : cases) {
    qtest::SetMtime(dir.Write(std::string("src/") + c.name, "data"), c.source);
    qtest::SetMtime(dir.Write(std::string("dest/") + c.name, "data"), c.target);
    args += " " + Quote(dir / (std::string("src/") + c.name));
  }
  const std::string out = dir / "out.txt";
  EXPECT_EQ(Run(args + " " + Quote(dir / "dest"), out), 1);
  const std::string text = qtest::ReadFile(out);
  for (const auto& c : cases) EXPECT_NE(text.find(c.text), std::string::npos) << c.name << "\n" << text;
}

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

// The same round trip onto what a USB drive usually is: an exFAT volume (exfat-fuse here), whose
// names ignore case and whose times are coarse.
TEST_F(CliCopy, RoundTripOntoAnExfatVolume) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "exFAT volume not available: " << vol.Why();
  const std::string stick = vol.Path();
  dir.Write("src/docs/a.txt", "a");
  dir.Write("src/docs/sub/b.txt", "b");
  const std::string upper = dir.Write("src/C.TXT", "new c");
  qtest::WriteFile(stick + "/c.txt", "old c");

  // C.TXT is the stick's c.txt by another case: kept; the folder is copied whole
  EXPECT_EQ(Run("--copy " + Quote(dir / "src/docs") + " " + Quote(upper) + " " + Quote(stick)), 1);
  EXPECT_EQ(qtest::ReadFile(stick + "/c.txt"), "old c");
  EXPECT_EQ(qtest::ReadFile(stick + "/docs/a.txt"), "a");
  EXPECT_EQ(qtest::ReadFile(stick + "/docs/sub/b.txt"), "b");

  // undo takes away what the transfer made (into the volume's own Trash), and nothing else
  EXPECT_EQ(Run("--undo --yes"), 0);
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(stick, left);
  std::vector<std::string> names;
  for (const auto& e : left)
    if (e.name.rfind(".Trash-", 0) != 0) names.push_back(e.name);
  EXPECT_EQ(names, std::vector<std::string>{"c.txt"});
  EXPECT_EQ(qtest::ReadFile(stick + "/c.txt"), "old c");
}

// Ctrl+C in the middle of a copy: the program stops after the file in hand, says so, and what
// it copied is recorded, so undo takes it all back. strace slows each copy down so that the
// signal surely arrives in the middle.
TEST_F(CliCopy, InterruptStopsAfterTheCurrentFileAndUndoTakesItBack) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  for (int i = 0; i < 200; ++i) dir.Write("src/tree/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
  dir.MakeDir("dest");
  const std::string out = dir / "out.txt";
  const pid_t strace = fork();
  if (strace == 0) {
    // a group of its own, to which Ctrl+C goes as on a terminal (strace itself holds it off)
    setpgid(0, 0);
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    // the leak check of a sanitizer build cannot run under ptrace
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    if (!freopen(out.c_str(), "w", stdout)) _exit(126);
    execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=copy_file_range", "-e",
           "inject=copy_file_range:delay_exit=30000", QUILLET_BINARY, "--copy", (dir / "src/tree").c_str(),
           (dir / "dest").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(strace, 0);
  auto copied = [&] {
    int n = 0;
    for (int i = 0; i < 200; ++i) n += qplat::Exists(dir / ("dest/tree/f" + std::to_string(i) + ".txt"));
    return n;
  };
  for (int waited = 0; waited < 20000 && copied() < 5; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (copied() < 5) {
    kill(-strace, SIGKILL);
    waitpid(strace, nullptr, 0);
    FAIL() << "the copy did not start";
  }
  kill(-strace, SIGINT);
  int st = 0;
  waitpid(strace, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 130);
  EXPECT_LT(copied(), 200);
  EXPECT_NE(dir.Read("out.txt").find("stopped"), std::string::npos) << dir.Read("out.txt");
  EXPECT_EQ(Run("--undo --yes"), 0);
  EXPECT_FALSE(qplat::Exists(dir / "dest/tree"));
  EXPECT_TRUE(qplat::Exists(dir / "src/tree/f199.txt"));
}

}  // namespace
