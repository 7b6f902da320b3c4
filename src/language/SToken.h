#pragma once
// One token of an expression being evaluated.
#include <cstdint>
#include <string>

#include "language/LanguageConstants.h"

struct SToken {
  int kind = qlang::kTkNone;
  std::int32_t value = 0;  // number; operator or function code
  std::string text;        // string; variable name with its '%'; number as written
};
