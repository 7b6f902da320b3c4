#pragma once
// One path of the visit history.
#include <cstdint>

struct SVisit {
  std::int64_t m_First = 0;  // seconds since 1970
  std::int64_t m_Last = 0;
  std::int32_t m_Event = 0;  // change event of the first visit
  std::int32_t m_Count = 0;
  bool operator==(const SVisit&) const = default;
};
