#pragma once
// A small exFAT volume (loop image mounted with exfat-fuse), the nearest thing to a USB
// drive here: case-insensitive names, coarse times. Tests skip when it cannot be had.
#include <string>

#include "support/TempDir.h"

namespace qtest {

class ExfatVolume {
 public:
  ExfatVolume();
  ~ExfatVolume();
  bool Ok() const { return m_Ok; }
  const std::string& Why() const { return m_Why; }
  const std::string& Path() const { return m_Mount; }

 private:
  TempDir m_Dir;
  std::string m_Mount, m_Loop, m_Why;
  bool m_Ok = false;
};

}  // namespace qtest
