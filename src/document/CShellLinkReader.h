#pragma once
// Reads the target of a ".lnk" shortcut file from its bytes (such files arrive on drives
// from other computers): the local base path that follows the drive entry.
#include <cstddef>
#include <string>
#include <string_view>

class CShellLinkReader {
 public:
  // The target of the shortcut file at the path, or empty when it cannot be read.
  static std::string ReadTarget(const std::string& path);
  // The target found in the first bytes of a shortcut file, or empty.
  static std::string TargetFromBytes(std::string_view data);
  // True when the path names a ".lnk" file (the extension ignoring case).
  static bool IsLinkName(std::string_view path);

  static constexpr std::size_t kReadLimit = 1024;
  static constexpr std::size_t kFileCap = 1 << 20;
  static constexpr std::size_t kMinimumSize = 104;
  static constexpr std::size_t kDriveOffset = 101;
};
