/*
 * Runs a private dbus-daemon as a child, takes the address it prints and points
 * DBUS_SYSTEM_BUS_ADDRESS at it for the object's life, and can start a fake disk service that
 * inherits that environment. Both children are started by SpawnUntilLine, which returns once
 * enough stdout lines have arrived, and ended by Kill. The service logs its calls to calls.log in
 * the object's temporary folder, which Calls splits into lines. The destructor stops the service,
 * restores the variable, then ends the daemon.
 */
#include "support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/ChildProcess.h"

extern char** environ;

namespace qtest {

namespace {

// Starts a program with its stdout on a pipe and reads until a line arrives (or 30 s pass).
int SpawnUntilLine(const std::vector<std::string>& argv, std::string& firstLines, int lines) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only stdout goes to the pipe; stderr stays shared with the test.
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> store(argv);
  std::vector<char*> args;
  for (auto& a : store) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  // The child gets the environment as it is now, so the fake service started after construction
  // already sees the private bus address.
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  // steady_clock keeps the 30 s limit unaffected by wall-clock changes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int seen = 0;
  while (seen < lines && std::chrono::steady_clock::now() < until) {
    pollfd p{fds[0], POLLIN, 0};
    // The 1 s poll timeout wakes the loop to recheck the deadline.
    if (poll(&p, 1, 1000) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    // End of file means the child closed stdout or exited; the pid is still returned, so callers
    // check the text.
    if (n <= 0) break;
    firstLines.append(buf, std::size_t(n));
    // Lines are recounted over all gathered text, since one read may bring several lines or part
    // of one.
    seen = 0;
    for (char c : firstLines) seen += c == '\n';
  }
  close(fds[0]);
  return pid;
}

// Waiting reaps the child; resetting pid to -1 makes later calls do nothing.
void Kill(int& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

PrivateSystemBus::PrivateSystemBus() {
  if (!HaveProgram("dbus-daemon")) {
    m_Why = "dbus-daemon is not installed";
    return;
  }
  std::string out;
  // --nofork keeps the daemon our child, so it is ended by its id
  m_DaemonPid = SpawnUntilLine({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, out, 1);
  // The daemon prints its address followed by a newline, so the first line is the address.
  const auto nl = out.find('\n');
  if (m_DaemonPid <= 0 || nl == std::string::npos) {
    m_Why = "dbus-daemon did not start";
    Kill(m_DaemonPid);
    return;
  }
  m_Address = out.substr(0, nl);
  // Held by unique_ptr so the destructor can restore the variable before the daemon is ended.
  m_Env = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", m_Address);
  m_Ok = true;
}

PrivateSystemBus::~PrivateSystemBus() {
  StopUDisks();
  m_Env.reset();
  Kill(m_DaemonPid);
}

bool PrivateSystemBus::StartUDisks(const std::vector<std::string>& blocks) {
  // Any fake service already running is ended first, so this also restarts it.
  StopUDisks();
  // The log path is the same file Calls reads back.
  std::vector<std::string> argv{FAKE_UDISKS2_BINARY, "--log", m_Dir / "calls.log"};
  for (const auto& b : blocks) {
    argv.push_back("--block");
    argv.push_back(b);
  }
  std::string out;
  m_FakePid = SpawnUntilLine(argv, out, 1);
  if (m_FakePid <= 0 || out.find("ready") == std::string::npos) {
    Kill(m_FakePid);
    return false;
  }
  return true;
}

void PrivateSystemBus::StopUDisks() { Kill(m_FakePid); }

std::vector<std::string> PrivateSystemBus::Calls() const {
  std::vector<std::string> lines;
  const std::string text = ReadFile(m_Dir / "calls.log");
  std::size_t pos = 0;
  // "a\nb\n" and "a\nb" both give {"a","b"}; a missing log gives an empty vector, since ReadFile
  // returns empty text.
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

}  // namespace qtest
