#pragma once
// A drive facility that reports the drives a test sets, for the drive bar's logic: drives
// come and go, devices stay attached or not, and ejecting answers as the test says.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Drives.h"
#include "platform/FileSystem.h"

namespace qtest {

class FakeDrives : public qplat::IDriveFacility {
 public:
  std::vector<qplat::SDriveInfo> Drives() override {
    std::lock_guard lock(m_Lock);
    return m_Drives;
  }
  bool DeviceAttached(const std::string& id) override {
    std::lock_guard lock(m_Lock);
    auto it = m_Attached.find(id);
    return it != m_Attached.end() && it->second;
  }
  int Space(const std::string& root, std::uint64_t& freeBytes, std::uint64_t& totalBytes) override {
    std::lock_guard lock(m_Lock);
    for (const auto& d : m_Drives)
      if (d.root == root) {
        freeBytes = d.free;
        totalBytes = d.total;
        return 0;
      }
    // the data folder and other plain folders: their real volume
    return qplat::VolumeSpace(root, freeBytes, totalBytes);
  }
  int Eject(const qplat::SDriveInfo& d, bool powerOff, std::string& message) override {
    std::lock_guard lock(m_Lock);
    m_Calls.push_back((powerOff ? "eject+power " : "eject ") + d.root);
    message = m_EjectMessage;
    if (m_EjectResult == qplat::kDriveOk) {
      // the volume goes; the device stays unless it was switched off
      for (auto it = m_Drives.begin(); it != m_Drives.end(); ++it)
        if (it->root == d.root) {
          m_Ejected[d.root] = *it;
          m_Drives.erase(it);
          break;
        }
      if (powerOff) m_Attached[d.deviceId] = false;
    }
    return m_EjectResult;
  }
  int Remount(const qplat::SDriveInfo& d, std::string& root, std::string& message) override {
    std::lock_guard lock(m_Lock);
    m_Calls.push_back("remount " + d.root);
    message.clear();
    auto it = m_Ejected.find(d.root);
    if (it == m_Ejected.end()) return qplat::kDriveNotFound;
    m_Drives.push_back(it->second);
    root = d.root;
    m_Ejected.erase(it);
    return qplat::kDriveOk;
  }
  void SetDeclaredRoots(const std::vector<std::string>& roots) override {
    std::lock_guard lock(m_Lock);
    m_Declared = roots;
  }
  // The real watch of the folder's volume, unless the test makes the drive fail its writes.
  std::function<int()> WatchWrites(const std::string& path) override {
    auto real = qplat::WatchVolumeWrites(path);
    return [this, real] {
      const int rc = real();
      std::lock_guard lock(m_Lock);
      return m_WriteError != 0 ? m_WriteError : rc;
    };
  }

  // ---- the test's side ----
  void Plug(const std::string& root, std::uint64_t total, std::uint64_t free, const std::string& fs = "vfat") {
    std::lock_guard lock(m_Lock);
    qplat::SDriveInfo d;
    d.root = root;
    d.device = "/dev/fake" + std::to_string(m_Drives.size());
    d.deviceId = "usb:" + root;
    d.label = root.substr(root.rfind('/') + 1);
    d.fsType = fs;
    d.total = total;
    d.free = free;
    m_Drives.push_back(d);
    m_Attached[d.deviceId] = true;
  }
  // The volume goes; the device stays attached (ejected) or not (pulled out).
  void Unplug(const std::string& root, bool deviceStays) {
    std::lock_guard lock(m_Lock);
    for (auto it = m_Drives.begin(); it != m_Drives.end(); ++it)
      if (it->root == root) {
        m_Attached[it->deviceId] = deviceStays;
        m_Drives.erase(it);
        return;
      }
  }
  void SetLabel(const std::string& root, const std::string& label) {
    std::lock_guard lock(m_Lock);
    for (auto& d : m_Drives)
      if (d.root == root) d.label = label;
  }
  void SetFree(const std::string& root, std::uint64_t free) {
    std::lock_guard lock(m_Lock);
    for (auto& d : m_Drives)
      if (d.root == root) d.free = free;
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(m_Lock);
    return m_Calls;
  }

  int m_EjectResult = qplat::kDriveOk;
  int m_WriteError = 0;  // what the drive's flush reports (an errno-mapped code), 0: the real outcome
  std::string m_EjectMessage;
  std::vector<std::string> m_Declared;

 private:
  std::mutex m_Lock;
  std::vector<qplat::SDriveInfo> m_Drives;
  std::map<std::string, bool> m_Attached;
  std::map<std::string, qplat::SDriveInfo> m_Ejected;
  std::vector<std::string> m_Calls;
};

}  // namespace qtest
