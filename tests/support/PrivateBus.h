#pragma once
// A private D-Bus bus that serves as the system bus for a test (DBUS_SYSTEM_BUS_ADDRESS),
// and the fake UDisks2 service running on it.
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qtest {

class PrivateSystemBus {
 public:
  PrivateSystemBus();
  ~PrivateSystemBus();
  bool Ok() const { return m_Ok; }
  const std::string& Why() const { return m_Why; }
  const std::string& Address() const { return m_Address; }

  // Starts the fake disk service with the given --block specifications (see fake_udisks2);
  // false when it did not come up. Its calls are read back with Calls().
  bool StartUDisks(const std::vector<std::string>& blocks);
  void StopUDisks();
  std::vector<std::string> Calls() const;

 private:
  TempDir m_Dir;
  std::string m_Address, m_Why;
  int m_DaemonPid = -1, m_FakePid = -1;
  bool m_Ok = false;
  std::unique_ptr<ScopedEnv> m_Env;
};

}  // namespace qtest
