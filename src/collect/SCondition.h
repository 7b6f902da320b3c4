#pragma once
// A time window: which file times pass a collect scan.
#include <cstdint>

struct SCondition {
  bool m_Between = false;  // the window is the closed interval [mark, bound]
  std::int32_t m_TimeBasis = 1;
  bool m_Fixed = false;         // the window does not slide with newer files
  std::int64_t m_Mark = 0;      // newest time seen (sliding) or the window's start
  std::int64_t m_Bound = 0;     // oldest time that passes, or the window's end (between)
  std::int64_t m_Span = 86400;  // width in seconds
};
