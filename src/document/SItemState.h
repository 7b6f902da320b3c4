#pragma once
// A time criterion (32 bytes in the store): which files a collect source keeps.
#include <cstdint>

struct SItemState {
  std::int32_t m_Id = 0;          // 1..5 predefined kinds, 6 and up special-folder sources
  std::int32_t m_Period = 1;      // 1 Recent .. 6 Between
  std::int32_t m_Flag = 1;        // always 1
  std::int32_t m_TimeBasis = 0;   // 0 latest, 1 modified, 2 accessed, 3 created
  std::int64_t m_FirstDate = 0;   // file time, periods 5 and 6
  std::int64_t m_SecondDate = 0;  // file time, period 6

  // Equal when id, period and flag agree and the dates the period uses agree;
  // the time basis takes no part.
  bool SameCriterion(const SItemState& o) const {
    if (m_Id != o.m_Id || m_Period != o.m_Period || m_Flag != o.m_Flag) return false;
    if ((m_Period == 5 || m_Period == 6) && m_FirstDate != o.m_FirstDate) return false;
    if (m_Period == 6 && m_SecondDate != o.m_SecondDate) return false;
    return true;
  }
  bool operator==(const SItemState&) const = default;  // every field
};
