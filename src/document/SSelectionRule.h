#pragma once
// One pair of a child-selection rule list: an index into m_Selection and its tag.
#include <cstdint>

struct SSelectionRule {
  std::int32_t m_Index = -1;
  std::int32_t m_Tag = 0;
  bool operator==(const SSelectionRule&) const = default;
};
