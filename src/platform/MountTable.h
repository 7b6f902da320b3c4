#pragma once
// The mount table: which volumes are mounted where. Drives that come and go (USB sticks,
// memory cards, disks mounted by hand) show up here; the frame watches it for changes.
#include <string>
#include <string_view>
#include <vector>

namespace qplat {

struct SMount {
  std::string mountPoint;
  std::string device;
  std::string fsType;
};

// Parses the text of /proc/self/mountinfo; the octal escapes of blanks and the like are undone.
// Lines that do not have the expected shape are passed over.
std::vector<SMount> ParseMountInfo(std::string_view text);
// The mounts of this process, or none when the table cannot be read.
std::vector<SMount> ReadMounts();
// Volumes a user thinks of as drives: a block device mounted below /media, /run/media or /mnt.
bool IsUserVolume(const SMount& m);
// Path of the table, which reports a change by an urgent-data event on poll().
inline constexpr const char* kMountTablePath = "/proc/self/mountinfo";

}  // namespace qplat
