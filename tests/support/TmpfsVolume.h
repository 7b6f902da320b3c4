#pragma once
// A small volume of its own for a test (tmpfs mounted on a temporary folder): one that fills
// up after so many files, or one that a disk service can really unmount. Needs root; tests
// skip when it cannot be had.
#include <string>

#include "support/TempDir.h"

namespace qtest {

class TmpfsVolume {
 public:
  // options: tmpfs options ("nr_inodes=8" holds eight files and folders, its root included);
  // source: what the mount table names as its device.
  explicit TmpfsVolume(const std::string& options = {}, const std::string& source = "quillet-test");
  ~TmpfsVolume();
  TmpfsVolume(const TmpfsVolume&) = delete;
  TmpfsVolume& operator=(const TmpfsVolume&) = delete;
  bool Ok() const { return m_Ok; }
  const std::string& Why() const { return m_Why; }
  const std::string& Path() const { return m_Dir.path(); }

 private:
  TempDir m_Dir;
  std::string m_Why;
  bool m_Ok = false;
};

}  // namespace qtest
