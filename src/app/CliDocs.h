#pragma once
// Texts made from the verb table for the installed tree: the manual page and the bash
// completion. The switches that are not verbs (start-up switches, --help, --version) are
// listed here once, for them and for --help.
#include <string>
#include <vector>

struct SCliSwitch {
  const char* usage;
  const char* help;
};

// The switches handled by main() itself, in the order --help shows them.
const std::vector<SCliSwitch>& BuiltinCliSwitches();

// The manual page, quillet(1), in man(7) markup.
std::string CliManPage(const std::string& version, const std::string& date);
// A bash completion script for quillet.
std::string CliBashCompletion();
