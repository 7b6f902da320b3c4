#pragma once
// A small volume on a loop device made from an image file: exFAT mounted with exfat-fuse (the
// nearest thing to a USB drive here: case-insensitive names, coarse times), or ext4 mounted by
// the kernel. The image stays reachable, so a test can change the bytes behind the mount.
// Tests skip when such a volume cannot be had (Why() says why).
#include <string>

#include "support/TempDir.h"

namespace qtest {

class LoopVolume {
 public:
  enum class Kind { Exfat, Ext4 };
  explicit LoopVolume(Kind kind);
  ~LoopVolume();
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;
  bool Ok() const { return m_Ok; }
  const std::string& Why() const { return m_Why; }
  const std::string& Path() const { return m_Mount; }
  const std::string& Image() const { return m_Image; }
  const std::string& Device() const { return m_Loop; }

 private:
  TempDir m_Dir;
  std::string m_Mount, m_Image, m_Loop, m_Why;
  bool m_Ok = false;
};

}  // namespace qtest
