#pragma once
// One open IF or FOR of the interpreter's control stack.
#include <cstddef>
#include <string>

struct SControlFrame {
  int status = 0;
  int phase = 0;
  int body = 0;       // 1 braced block, 2 one statement
  int overFiles = 0;  // FOR over a file list (a saved list belongs to the frame)
  std::size_t start = 0;
  std::size_t lastSemicolon = 0;
  std::size_t bodyStart = 0;
  std::size_t after = 0;
  // IF: the then-part as it stood in its statement
  std::string thenText;
  // FOR: the parts of the header it needs on every repeat
  std::string condition;
  std::string step;
  std::string variable;  // loop over files: the variable named first in the header
};
