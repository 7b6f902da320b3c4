#pragma once
// Runs this test program again as a child (optionally under strace or as another
// user), so that one test can kill, starve or restrict a copy in a real process.
#include <string>
#include <vector>

namespace qtest {

struct SChildResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string output;  // stdout and stderr
};

// Path of the running test program.
std::string SelfExe();
// Runs argv (argv[0] searched on PATH) with extra environment entries "NAME=value".
SChildResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
bool HaveProgram(const std::string& name);
// "rc=N" printed by a child test, or -1000 when none was printed.
int ChildRc(const SChildResult& r);

}  // namespace qtest
