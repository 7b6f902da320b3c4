#pragma once
// Command-line verbs ("quillet --dump FILE" ...). Each verb lives in its own file
// and registers itself with QUILLET_CLI_VERB, so main() needs no list of them.
#include <string>
#include <vector>

struct SCliVerb {
  const char* name;   // "--dump"
  const char* usage;  // "--dump FILE"
  const char* help;   // one line
  // Arguments after the verb; returns the exit status.
  int (*run)(const std::vector<std::string>& args);
};

bool RegisterCliVerb(const SCliVerb& verb);
const std::vector<SCliVerb>& CliVerbs();

#define QUILLET_CLI_CONCAT2(a, b) a##b
#define QUILLET_CLI_CONCAT(a, b) QUILLET_CLI_CONCAT2(a, b)
#define QUILLET_CLI_VERB(name, usage, help, fn) \
  static const bool QUILLET_CLI_CONCAT(g_cliVerb_, __LINE__) = RegisterCliVerb(SCliVerb{name, usage, help, fn})
