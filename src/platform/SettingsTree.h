#pragma once
// A read-only tree of keys and values that stands for the user's registry branch.
// On Linux it is $XDG_CONFIG_HOME: folders and files are keys, "name=value" lines
// are values. Key paths have the form "HKEY_CURRENT_USER\Software\<folder>\<file>\<section>",
// with '\' between key names.
#include <cstdint>
#include <string>
#include <vector>

namespace qplat {

struct SSettingsValue {
  std::string name;
  std::string data;  // text; file:// URLs already turned into paths
};

class ISettingsTree {
 public:
  virtual ~ISettingsTree() = default;
  // Sub-key names of a key; false when the key does not exist.
  virtual bool SubKeys(const std::string& keyPath, std::vector<std::string>& out) const = 0;
  // Values of a key; false when the key does not exist.
  virtual bool Values(const std::string& keyPath, std::vector<SSettingsValue>& out) const = 0;
  // Identity of the folder or file behind a key (keys inside a file have none), so that a
  // walk can tell a key it reached twice through links; false when there is none.
  virtual bool KeyIdentity(const std::string& keyPath, std::uint64_t& device, std::uint64_t& inode) const {
    (void)keyPath, (void)device, (void)inode;
    return false;
  }
};

// The tree over $XDG_CONFIG_HOME (read when asked, never written).
ISettingsTree& UserSettingsTree();

// Root key path that maps onto the configuration folder.
inline constexpr const char* kSettingsRoot = "HKEY_CURRENT_USER\\Software";

}  // namespace qplat
