#pragma once
// One backup copy of a file or folder made before it was replaced.
#include <cstdint>
#include <string>

struct SBackupItem {
  std::uint32_t m_Transfer = 0;  // transfer id current when the backup was made
  std::uint32_t m_Spare = 0;     // not stored
  std::int64_t m_Time = 0;       // seconds since 1970
  std::string m_Path;            // full path of the backup
};
