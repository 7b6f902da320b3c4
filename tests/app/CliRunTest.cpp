// "quillet --run": the built program runs texts of the command language on real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace {

struct SRun {
  int status = -1;
  std::string out;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class CliRun : public ::testing::Test {
 protected:
  // 31 January 2024, noon, local time.
  std::string Env() const {
    return "XDG_DATA_HOME=" + Quote(dir.path() + "/xdg") + " QUILLET_FIXED_TIME=" +
           std::to_string(qplat::FromLocalTime(qplat::SLocalTime{2024, 1, 31, 12, 0, 0, 3})) + " ";
  }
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
  EXPECT_EQ(r.out, "ECHO 1; ECHO 2   ...\n        --> 1\n        --> 2\n");
  r = Run("%x = -5");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "%x = -5   ...\n   -> Fail!\n                --> Error message: the '-' Syntax error. \n");
  r = Run("", "%i = 0;\nFOR(;%i < 2; %i++){\n  ECHO %i;\n}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("        --> %i = 0\n        --> %i = 1\n"), std::string::npos);
  r = Run(dir.path());
  EXPECT_EQ(r.out, dir.path() + "   ...\n        --> Left directory go to \"" + dir.path() + "/\"\n");
}

TEST_F(CliRun, BackupAndZipBackupOnRealFiles) {
  const std::string a = dir.Write("docs/a.txt", "alpha");
  dir.Write("docs/b.txt", "beta");
  SRun r = Run("BACKUP " + a);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(qtest::ReadFile(a + ".BAK20240131"), "alpha");
  EXPECT_NE(r.out.find("        --> BACKUP   %D1 = DATE("), std::string::npos);
  EXPECT_NE(r.out.find("        --> COPY " + a + " " + a + ".BAK20240131 -> Completed.\n"), std::string::npos) << r.out;
  ASSERT_EQ(Run("BACKUP " + a).status, 0);
  EXPECT_EQ(qtest::ReadFile(a + ".BAK20240131_01"), "alpha");

  r = Run("ZIPBACKUP " + dir.path() + "/docs/*");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string zip = dir.path() + "/docs/docs.BAK20240131.zip";
  ASSERT_TRUE(qplat::IsFile(zip)) << r.out;
  // Another zip tool reads it and finds the folder's files.
  std::string list;
  FILE* p = popen(("unzip -Z1 " + Quote(zip) + " 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) list.append(buf, n);
  pclose(p);
  EXPECT_NE(list.find("a.txt\n"), std::string::npos) << list;
  EXPECT_NE(list.find("b.txt\n"), std::string::npos) << list;
  ASSERT_EQ(Run("ZIPBACKUP " + dir.path() + "/docs/*").status, 0);
  EXPECT_TRUE(qplat::IsFile(dir.path() + "/docs/docs.BAK20240131_01.zip"));
}

TEST_F(CliRun, AliasFileIsTheDocumentsAndFailuresExitWithOne) {
  const std::string data = dir.MakeDir("xdg/Quillet");
  qtest::WriteFile(data + "/twrestory.log", "HELLO\r\n%g = \"hi \" + %1; ECHO %g;\r\n");
  SRun r = Run("HELLO you");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("        --> %g = hi you\n"), std::string::npos) << r.out;
  r = Run("COPY " + dir.path() + "/missing.txt " + dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
}

TEST_F(CliRun, CtrlCInterruptsAnEndlessLoop) {
  const std::string out = dir / "out.txt";
  const std::string cmd = Env() + "exec " + Quote(QUILLET_BINARY) + " --run 'FOR(;;){ %x = 1; }' >" + Quote(out);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait for the pending line, which is printed before the text starts.
  for (int i = 0; i < 200 && qtest::ReadFile(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  kill(pid, SIGINT);
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_NE(qtest::ReadFile(out).find("Error message: the command was interrupted. "), std::string::npos);
}

}  // namespace
