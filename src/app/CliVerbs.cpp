/*
 * Holds the registered command-line verbs in one function-local static vector, in registration
 * order.
 */
#include "app/CliVerbs.h"

namespace {
std::vector<SCliVerb>& Registry() {
  static std::vector<SCliVerb> verbs;
  return verbs;
}
}  // namespace

bool RegisterCliVerb(const SCliVerb& verb) {
  Registry().push_back(verb);
  return true;
}

const std::vector<SCliVerb>& CliVerbs() { return Registry(); }
