// "quillet --copy", "--undo": a transfer from the terminal replaces only what it was told to, and undo
// puts every replaced file back and removes what the transfer made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  // out: where the program's output goes (the file "out.txt" of the test's folder by default).
  int Run(const std::string& args, const std::string& out = "") { return RunIn(dir.path(), args, out); }
  // Runs in the given folder.
  int RunIn(const std::string& folder, const std::string& args, const std::string& out = "") {
    std::string cmd = "cd " + Quote(folder) + " && XDG_DATA_HOME=" + Quote(dir / "xdg") + " HOME=" + Quote(dir.path()) +
                      " " + Quote(QUILLET_BINARY) + " " + args + " </dev/null >" +
                      Quote(out.empty() ? dir / "out.txt" : out) + " 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string Output() { return dir.Read("out.txt"); }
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

// Paths given relative to the folder the copy ran in name the same files when undo runs elsewhere.
TEST_F(CliCopy, UndoFromAnotherFolderTouchesOnlyWhatTheCopyMade) {
  dir.Write("work/src/a.txt", "new a");
  dir.Write("work/src/b.txt", "new b");
  dir.Write("work/dest/b.txt", "old b");
  dir.Write("other/dest/a.txt", "someone else's a");
  dir.Write("other/dest/b.txt", "someone else's b");
  EXPECT_EQ(RunIn(dir / "work", "--copy --decide=restorable src/a.txt ./src/b.txt dest/"), 0) << Output();
  EXPECT_EQ(dir.Read("work/dest/a.txt"), "new a");
  EXPECT_EQ(dir.Read("work/dest/b.txt"), "new b");
  EXPECT_EQ(RunIn(dir / "other", "--undo --yes"), 0) << Output();
  EXPECT_EQ(dir.Read("other/dest/a.txt"), "someone else's a");
  EXPECT_EQ(dir.Read("other/dest/b.txt"), "someone else's b");
  EXPECT_FALSE(qplat::Exists(dir / "work/dest/a.txt"));
  EXPECT_EQ(dir.Read("work/dest/b.txt"), "old b");
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(dir / "other/dest", left);
  EXPECT_EQ(left.size(), 2u);
}

// A conflict row reads as the decision dialog's does, with both sides' size and time.
TEST_F(CliCopy, ConflictRowsSayWhichFileIsNewerAndShowBothSides) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"older.txt", 1500000000}, {"same.txt", 1600000000}, {"newer.txt", 1700000000}};
  std::string sources;
  for (const auto& [name, targetTime] : cases) {
    const std::string s = dir.Write(std::string("src/") + name, "source");
    qtest::SetMtime(s, 1600000000);
    qtest::SetMtime(dir.Write(std::string("dest/") + name, "target"), targetTime);
    sources += Quote(s) + " ";
  }
  EXPECT_EQ(Run("--copy --decide=ignore " + sources + Quote(dir / "dest")), 1);
  const std::string out = Output();
  for (const char* text : {"The older file exists.", "The same file exists.", "The newer file exists."})
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  EXPECT_EQ(out.find("File exists"), std::string::npos) << out;
  EXPECT_NE(out.find("source: 6 bytes, "), std::string::npos) << out;
  EXPECT_NE(out.find("; target: 6 bytes, "), std::string::npos) << out;
}

// "--decide=restorable" onto a full volume: the copy fails and the old file is back under its
// own name; a backup whose file the user deleted later is kept by cleaning unless forced.
TEST_F(CliCopy, RestorableOntoAFullVolumeLosesNothing) {
  const std::string mnt = dir.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  dir.Write("src/a.bin", std::string(1 << 20, 'n'));
  qtest::WriteFile(mnt + "/a.bin", "old");
  EXPECT_EQ(Run("--copy --decide=restorable " + Quote(dir / "src/a.bin") + " " + Quote(mnt)), 1) << Output();
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(mnt, left);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(qtest::ReadFile(mnt + "/a.bin"), "old");
  EXPECT_EQ(Run("--clean-backups --yes"), 0);
  EXPECT_EQ(qtest::ReadFile(mnt + "/a.bin"), "old");
  umount2(mnt.c_str(), MNT_DETACH);

  dir.Write("src/b.txt", "new b");
  dir.Write("dest/b.txt", "old b");
  EXPECT_EQ(Run("--copy --decide=restorable " + Quote(dir / "src/b.txt") + " " + Quote(dir / "dest")), 0);
  qplat::RemoveFile(dir / "dest/b.txt");
  EXPECT_EQ(Run("--clean-backups --yes"), 0);
  EXPECT_NE(Output().find("only copy"), std::string::npos) << Output();
  left.clear();
  qplat::ListFolder(dir / "dest", left);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(dir.Read("dest/" + left[0].name), "old b");
  EXPECT_EQ(Run("--clean-backups --yes --force"), 0);
  left.clear();
  qplat::ListFolder(dir / "dest", left);
  EXPECT_TRUE(left.empty());
}

// A store that cannot be read whole is kept aside before a verb writes a new one, and the
// terminal says so once: the next run finds the new store and says nothing.
TEST_F(CliCopy, ADamagedStoreIsKeptAsideAndSaidOnce) {
  const std::string damaged("\x01\x11\x08\x00 damaged", 12);
  const std::string store = dir.Write("xdg/Quillet/data.sur", damaged);
  EXPECT_EQ(Run("--clean-backups"), 0);
  const std::string first = Output();
  const std::string said = "quillet: The store " + store + " could not be read whole; it was kept as ";
  ASSERT_EQ(first.rfind(said, 0), 0u) << first;
  EXPECT_EQ(first.find(said, 1), std::string::npos) << first;
  const std::size_t end = first.find(" and a new one", said.size());
  ASSERT_NE(end, std::string::npos) << first;
  const std::string kept = first.substr(said.size(), end - said.size());
  EXPECT_EQ(kept.rfind(store + ".damaged-", 0), 0u) << kept;
  EXPECT_EQ(qtest::ReadFile(kept), damaged);
  EXPECT_EQ(Run("--clean-backups"), 0);
  EXPECT_EQ(Output(), "no backups\n");
}

// A destination folder that is not there yet is made, as the engine makes missing folders; a
// folder is never copied into itself, also not through a link to it.
TEST_F(CliCopy, MakesAMissingDestinationAndRefusesACopyIntoItself) {
  dir.Write("src/tree/a.txt", "a");
  EXPECT_EQ(Run("--copy " + Quote(dir / "src/tree") + " " + Quote(dir / "new/deeper")), 0);
  EXPECT_EQ(dir.Read("new/deeper/tree/a.txt"), "a");
  ASSERT_EQ(symlink((dir / "src/tree").c_str(), (dir / "link").c_str()), 0);
  EXPECT_NE(Run("--copy " + Quote(dir / "src/tree") + " " + Quote(dir / "link/inner")), 0);
  EXPECT_FALSE(qplat::Exists(dir / "src/tree/inner"));
  dir.Write("src/a.txt", "x");
  EXPECT_NE(Run("--copy " + Quote(dir / "src/tree") + " " + Quote(dir / "src/a.txt")), 0);  // a file, not a folder
}

// The same round trip onto what a USB drive usually is: an exFAT volume (exfat-fuse here), whose
// names ignore case and whose times are coarse.
TEST_F(CliCopy, RoundTripOntoAnExfatVolume) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "exFAT volume not available: " << vol.Why();
  const std::string stick = vol.Path();
  // sources older than the transfer: a copy with a time in the transfer's own second would
  // count as changed on a volume of whole seconds
  qtest::SetMtime(dir.Write("src/docs/a.txt", "a"), 1600000000);
  qtest::SetMtime(dir.Write("src/docs/sub/b.txt", "b"), 1600000000);
  const std::string upper = dir.Write("src/C.TXT", "new c");
  qtest::WriteFile(stick + "/c.txt", "old c");

  // C.TXT is the stick's c.txt by another case: kept; the folder is copied whole
  EXPECT_EQ(Run("--copy " + Quote(dir / "src/docs") + " " + Quote(upper) + " " + Quote(stick)), 1);
  EXPECT_EQ(qtest::ReadFile(stick + "/c.txt"), "old c");
  EXPECT_EQ(qtest::ReadFile(stick + "/docs/a.txt"), "a");
  EXPECT_EQ(qtest::ReadFile(stick + "/docs/sub/b.txt"), "b");

  // undo takes away what the transfer made, and nothing else; untouched copies are deleted for
  // good (their sources hold the data), so no Trash on the stick keeps them
  EXPECT_EQ(Run("--undo --yes"), 0);
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(stick, left);
  std::vector<std::string> names;
  for (const auto& e : left) names.push_back(e.name);
  EXPECT_EQ(names, std::vector<std::string>{"c.txt"});
  EXPECT_EQ(qtest::ReadFile(stick + "/c.txt"), "old c");

  // a copy changed after the transfer goes, when forced, to the stick's own Trash; the stick
  // keeps whole seconds, and edits right after the copy (one of another size, one of the same
  // size) are told from it by the size and time recorded at the copy
  EXPECT_EQ(Run("--copy " + Quote(dir / "src/docs") + " " + Quote(stick)), 0);
  qtest::WriteFile(stick + "/docs/a.txt", "edited on the stick");
  qtest::WriteFile(stick + "/docs/sub/b.txt", "B");
  EXPECT_EQ(Run("--undo --yes"), 1);
  EXPECT_EQ(qtest::ReadFile(stick + "/docs/a.txt"), "edited on the stick");
  EXPECT_EQ(qtest::ReadFile(stick + "/docs/sub/b.txt"), "B");
  EXPECT_EQ(Run("--undo --yes --force"), 0) << Output();
  EXPECT_FALSE(qplat::Exists(stick + "/docs"));
  const std::string trash = stick + "/.Trash-" + std::to_string(getuid());
  EXPECT_EQ(qtest::ReadFile(trash + "/files/a.txt"), "edited on the stick");
  EXPECT_EQ(qtest::ReadFile(trash + "/files/b.txt"), "B");

  // the backups kept on the stick are cleaned for good: a Trash there would free nothing
  EXPECT_EQ(Run("--copy --decide=restorable " + Quote(upper) + " " + Quote(stick)), 0) << Output();
  EXPECT_EQ(qtest::ReadFile(stick + "/C.TXT"), "new c") << Output();  // the name it was copied under
  EXPECT_EQ(Run("--clean-backups --yes"), 0) << Output();
  EXPECT_EQ(Run("--clean-backups"), 0);
  EXPECT_EQ(Output(), "no backups\n");
  left.clear();
  qplat::ListFolder(stick, left);
  EXPECT_EQ(left.size(), 2u);  // the file and the Trash of the forced undo
  left.clear();
  qplat::ListFolder(trash + "/files", left);
  names.clear();
  for (const auto& e : left) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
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
