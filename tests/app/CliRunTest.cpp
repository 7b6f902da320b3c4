// "quillet --run": the built program runs texts of the command language on real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace {

struct SRun {
  int status = -1;
  std::string out;
};

// Wraps s in single quotes for sh and replaces each quote inside it with '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Each test gets its own TempDir. XDG_DATA_HOME points inside it, so the program's data folder
// (used by the alias file test) lives there, and QUILLET_FIXED_TIME pins the clock, which is why
// backup names carry 20240131.
class CliRun : public ::testing::Test {
 protected:
  // 31 January 2024, noon, local time.
  std::string Env() const {
    // The result is variable assignments ending in a space, meant to be put in front of a shell
    // command.
    return "XDG_DATA_HOME=" + Quote(dir.path() + "/xdg") +
           " QUILLET_FIXED_TIME=" + std::to_string(qplat::FromLocalTime(qplat::SLocalTime{2024, 1, 31, 12, 0, 0, 3})) +
           " ";
  }
  // When input is not empty, text is ignored and the program reads its text from standard input
  // via "--run -". printf %s passes input through literally, so its newlines, backslashes and
  // percent signs are not interpreted. Standard error is discarded.
  SRun Run(const std::string& text, const std::string& input = {}) {
    std::string cmd = Env() + Quote(QUILLET_BINARY) + " --run ";
    if (!input.empty()) cmd = "printf %s " + Quote(input) + " | " + cmd + "-";
    else cmd += Quote(text);
    SRun r;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }
  qtest::TempDir dir;
};

TEST_F(CliRun, PrintsThePanelLinesAndExitStatus) {
  SRun r = Run("ECHO 1; ECHO 2");
  EXPECT_EQ(r.status, 0);
  // The expected output is the text followed by "   ...", then one "-->" line per result, indented
  // by eight spaces.
  EXPECT_EQ(r.out, "ECHO 1; ECHO 2   ...\n        --> 1\n        --> 2\n");
  r = Run("%x = -5");
  EXPECT_EQ(r.status, 1);
  // A text that fails exits with 1 and prints "-> Fail!" followed by the error message line.
  EXPECT_EQ(r.out, "%x = -5   ...\n   -> Fail!\n                --> Error message: the '-' Syntax error. \n");
  r = Run("", "%i = 0;\nFOR(;%i < 2; %i++){\n  ECHO %i;\n}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("        --> %i = 0\n        --> %i = 1\n"), std::string::npos);
  // A bare directory path as the whole text moves the left directory there, reported with a
  // trailing slash.
  r = Run(dir.path());
  EXPECT_EQ(r.out, dir.path() + "   ...\n        --> Left directory go to \"" + dir.path() + "/\"\n");
}

TEST_F(CliRun, BackupAndZipBackupOnRealFiles) {
  const std::string a = dir.Write("docs/a.txt", "alpha");
  dir.Write("docs/b.txt", "beta");
  SRun r = Run("BACKUP " + a);
  ASSERT_EQ(r.status, 0) << r.out;
  // The backup takes the file name plus .BAK and the pinned date, and keeps the original content.
  EXPECT_EQ(qtest::ReadFile(a + ".BAK20240131"), "alpha");
  EXPECT_NE(r.out.find("        --> BACKUP   %D1 = DATE("), std::string::npos);
  EXPECT_NE(r.out.find("        --> COPY " + a + " " + a + ".BAK20240131 -> Completed.\n"), std::string::npos) << r.out;
  ASSERT_EQ(Run("BACKUP " + a).status, 0);
  // A second backup on the same day gets the suffix _01 instead of replacing the first one.
  EXPECT_EQ(qtest::ReadFile(a + ".BAK20240131_01"), "alpha");

  r = Run("ZIPBACKUP " + dir.path() + "/docs/*");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string zip = dir.path() + "/docs/docs.BAK20240131.zip";
  ASSERT_TRUE(qplat::IsFile(zip)) << r.out;
  // Another zip tool reads it and finds the folder's files.
  std::string list;
  // unzip -Z1 prints one entry name per line, which the "a.txt\n" and "b.txt\n" searches rely on.
  FILE* p = popen(("unzip -Z1 " + Quote(zip) + " 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) list.append(buf, n);
  pclose(p);
  EXPECT_NE(list.find("a.txt\n"), std::string::npos) << list;
  EXPECT_NE(list.find("b.txt\n"), std::string::npos) << list;
  ASSERT_EQ(Run("ZIPBACKUP " + dir.path() + "/docs/*").status, 0);
  // As with BACKUP, a second archive on the same day gets the _01 suffix.
  EXPECT_TRUE(qplat::IsFile(dir.path() + "/docs/docs.BAK20240131_01.zip"));
}

TEST_F(CliRun, AliasFileIsTheDocumentsAndFailuresExitWithOne) {
  const std::string data = dir.MakeDir("xdg/Quillet");
  // The alias file holds a name line, then the script line, with CRLF endings. In the script, %1
  // stands for the first word after the alias name, so "HELLO you" sets %g to "hi you".
  qtest::WriteFile(data + "/twrestory.log", "HELLO\r\n%g = \"hi \" + %1; ECHO %g;\r\n");
  SRun r = Run("HELLO you");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("        --> %g = hi you\n"), std::string::npos) << r.out;
  // Copying a file that does not exist fails, and the run exits with 1.
  r = Run("COPY " + dir.path() + "/missing.txt " + dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
}

TEST_F(CliRun, CtrlCInterruptsAnEndlessLoop) {
  const std::string out = dir / "out.txt";
  // exec makes sh replace itself with the program, so pid is the program's own process and the
  // SIGINT reaches it rather than the shell.
  const std::string cmd = Env() + "exec " + Quote(QUILLET_BINARY) + " --run 'FOR(;;){ %x = 1; }' >" + Quote(out);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait for the pending line, which is printed before the text starts.
  for (int i = 0; i < 200 && qtest::ReadFile(out).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  kill(pid, SIGINT);
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  // An interrupted run exits with 1 and prints the interrupted error message.
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_NE(qtest::ReadFile(out).find("Error message: the command was interrupted. "), std::string::npos);
}

}  // namespace

namespace {

// The program's whole output, standard error included.
SRun RunAll(const std::string& command) {
  SRun r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  // As in Run, -1 means the program did not exit normally.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Every byte of every file below a folder, to look for a secret in.
std::string AllBytes(const std::string& folder) {
  std::string all;
  std::vector<qplat::SFileData> children;
  qplat::ListFolder(folder, children);
  for (const auto& c : children) {
    const std::string path = folder + "/" + c.name;
    // Recurses into subfolders, so the bytes of nested files are included too.
    all += c.IsFolder() ? AllBytes(path) : qtest::ReadFile(path);
  }
  return all;
}

TEST_F(CliRun, ZipAndUnzipTakeTheirPasswordFromAFileOrTheTerminalAndNeverShowIt) {
  const std::string secret = "Sw0rdf1sh-secret";
  dir.Write("docs/a.txt", "alpha");
  dir.Write("docs/sub/b.txt", "beta");
  dir.Write("pw", secret + "\nsecond line is not used\n");
  const std::string zip = dir / "enc.zip";
  // The password file holds the secret on its first line. The second line is there to show that it
  // is not taken as part of the password.
  const std::string env = Env() + "QUILLET_ZIP_PASSWORD_FILE=" + Quote(dir / "pw") + " ";
  SRun r = RunAll(env + Quote(QUILLET_BINARY) + " --run " + Quote("ZIP /P " + (dir / "docs") + " " + zip));
  ASSERT_EQ(r.status, 0) << r.out;
  // unzip -t only tests the archive. It succeeds with the right password and fails with a wrong
  // one, which proves the archive is encrypted with the secret.
  EXPECT_EQ(RunAll("unzip -tq -P " + Quote(secret) + " " + Quote(zip)).status, 0);
  EXPECT_NE(RunAll("unzip -tq -P wrong " + Quote(zip)).status, 0);
  SRun u = RunAll(env + Quote(QUILLET_BINARY) + " --run " + Quote("UNZIP " + zip + " " + (dir / "out")));
  ASSERT_EQ(u.status, 0) << u.out;
  // Extraction keeps the archived folder name docs and its subfolder.
  EXPECT_EQ(dir.Read("out/docs/sub/b.txt"), "beta");
  // Without a password an encrypted archive fails plainly and writes nothing.
  SRun none =
      RunAll(Env() + Quote(QUILLET_BINARY) + " --run " + Quote("UNZIP " + zip + " " + (dir / "none")) + " </dev/null");
  EXPECT_EQ(none.status, 1) << none.out;
  EXPECT_FALSE(qplat::Exists(dir / "none/docs/a.txt"));
  SRun noZip = RunAll(Env() + Quote(QUILLET_BINARY) + " --run " +
                      Quote("ZIP /P " + (dir / "docs") + " " + (dir / "x.zip")) + " </dev/null");
  EXPECT_EQ(noZip.status, 1) << noZip.out;
  EXPECT_FALSE(qplat::Exists(dir / "x.zip"));

  // On a terminal the password is asked with echo off, twice for a new archive.
  const std::string tty = dir / "tty.zip";
  SRun t;
  {
    int master = -1;
    // forkpty gives the child a new pseudo-terminal as its standard input, output and error, so
    // the program sees a terminal and prompts for the password there.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Only XDG_DATA_HOME is set for the child, and the password file variable exists only in the
      // shell command strings above, so the password has to come from the terminal.
      setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
      execl(QUILLET_BINARY, QUILLET_BINARY, "--run", ("ZIP /P " + (dir / "docs") + " " + tty).c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Reads what the program shows until the text appears (or it ends); no tight limit.
    auto readUntil = [&](const std::string& what) {
      while (t.out.find(what) == std::string::npos) {
        pollfd pfd{master, POLLIN, 0};
        // Waits up to 60 seconds for each read. A timeout or a poll error ends the wait with
        // false.
        if (poll(&pfd, 1, 60000) <= 0) return false;
        char buf[512];
        ssize_t n = read(master, buf, sizeof buf);
        // Once the child has exited and the terminal is closed, read on the master side returns 0
        // or fails, which ends the loop.
        if (n <= 0) return false;
        t.out.append(buf, std::size_t(n));
      }
      return true;
    };
    const std::string line = secret + "\n";
    EXPECT_TRUE(readUntil("Enter password for")) << t.out;
    // The password is typed once here and once more at the verify prompt, since a new archive asks
    // twice.
    EXPECT_EQ(write(master, line.data(), line.size()), ssize_t(line.size()));
    EXPECT_TRUE(readUntil("Verify password: ")) << t.out;
    EXPECT_EQ(write(master, line.data(), line.size()), ssize_t(line.size()));
    // Waits for a byte that is not expected in the output, so this in effect reads until the child
    // closes the terminal, collecting the whole transcript.
    readUntil("\x01");  // to the end
    close(master);
    int st = 0;
    waitpid(pid, &st, 0);
    t.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  EXPECT_EQ(t.status, 0) << t.out;
  EXPECT_EQ(RunAll("unzip -tq -P " + Quote(secret) + " " + Quote(tty)).status, 0);

  // None of the captured outputs contains the secret, including the terminal transcript, which
  // would show it if echo were on.
  for (const SRun* run : {&r, &u, &none, &noZip, &t}) EXPECT_EQ(run->out.find(secret), std::string::npos) << run->out;
  // Nor in the store, the history, the alias file or anything else the program wrote.
  EXPECT_EQ(AllBytes(dir / "xdg").find(secret), std::string::npos);
}

}  // namespace
