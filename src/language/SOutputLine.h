#pragma once
// One record of the interpreter's output log.
#include <string>

struct SOutputLine {
  int type = 0;
  std::string text;
};
