#pragma once
// A further group membership of a result (results may belong to several groups).
#include <cstdint>

class CFileExpandPath {
 public:
  CFileExpandPath() = default;
  CFileExpandPath(std::int32_t group, std::int32_t folderIndex, std::int32_t next)
      : m_Group(group), m_FolderIndex(folderIndex), m_Next(next) {}
  std::int32_t m_Group = 0;
  std::int32_t m_FolderIndex = 0;
  std::int32_t m_Next = 0;  // 1-based index of the next further group, 0 at the end
};
