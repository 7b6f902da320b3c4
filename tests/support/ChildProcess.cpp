/*
 * Starts external programs with posix_spawnp, gathers their stdout and stderr through one pipe,
 * then waits for them and records how they ended. RunProgram does the work; HaveProgram asks a
 * shell through it whether a name resolves as a command, and ChildRc parses the last "rc=" marker
 * from a captured output.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace qtest {

std::string SelfExe() {
  char buf[4096];
  // readlink does not add a terminator, so at most size-1 bytes are read and the length comes from
  // n; an unreadable link gives an empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

SChildResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  SChildResult result;
  int pipefd[2];
  // O_CLOEXEC keeps the raw pipe ends out of the child, which gets only the copies on 1 and 2; on
  // failure the result keeps exitCode -1 and empty output.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Both streams share one write end, so their text is interleaved in the order the child wrote
  // it; stdin is /dev/null so a child that reads input sees end of file instead of waiting.
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> envStore;
  // The inherited environment is copied first and the extra "NAME=value" entries are appended
  // after it.
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  for (const auto& e : env) envStore.push_back(e);
  std::vector<char*> envp, args;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore(argv);
  for (auto& a : argStore) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or read below would never see end of file while the pipe
  // stays open.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    result.output = "spawn failed";
    return result;
  }
  char buf[4096];
  // Reading to end of file before waitpid keeps a chatty child from blocking on a full pipe.
  for (;;) {
    ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n <= 0) break;
    result.output.append(buf, std::size_t(n));
  }
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // exitCode is set only on a normal exit; a signal leaves it at -1 and fills signal instead.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool HaveProgram(const std::string& name) {
  SChildResult r = RunProgram({"sh", "-c", "command -v " + name});
  return r.exitCode == 0;
}

int ChildRc(const SChildResult& r) {
  // rfind takes the last marker: output "rc=1 ... rc=3\n" gives 3, and atoi stops at the first
  // non-digit.
  auto pos = r.output.rfind("rc=");
  if (pos == std::string::npos) return -1000;
  return std::atoi(r.output.c_str() + pos + 3);
}

}  // namespace qtest
