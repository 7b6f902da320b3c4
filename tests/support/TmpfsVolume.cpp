#include "support/TmpfsVolume.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace qtest {

TmpfsVolume::TmpfsVolume(const std::string& options, const std::string& source) {
  const std::string all = "size=4m" + (options.empty() ? std::string() : "," + options);
  m_Ok = ::mount(source.c_str(), m_Dir.path().c_str(), "tmpfs", 0, all.c_str()) == 0;
  if (!m_Ok) m_Why = std::string("no tmpfs of the test's own (root is needed): ") + std::strerror(errno);
}

TmpfsVolume::~TmpfsVolume() {
  // it may have been unmounted already (a disk service's real Unmount)
  if (m_Ok) ::umount2(m_Dir.path().c_str(), MNT_DETACH);
}

}  // namespace qtest
