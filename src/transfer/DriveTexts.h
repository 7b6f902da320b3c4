#pragma once
// Size texts and the capacity bar's arithmetic of the drive bar.
#include <cstdint>
#include <string>

namespace qtransfer {

// "1.5 KB    1,536 bytes": one decimal, groups of three digits, the unit (bytes, KB, MB, GB),
// and with exact the byte count after four blanks (not for plain bytes).
std::string FormatSize(std::uint64_t bytes, bool exact);
// The capacity bar's form: no separators, no exact count.
std::string FormatSizePlain(std::uint64_t bytes);
// Digits with ',' between groups of three.
std::string GroupDigits(std::uint64_t n);

// What the capacity bar paints for a drive of capacity C with F free and S bytes to transfer.
struct SCapacityBar {
  std::uint64_t capacity = 0, used = 0, planned = 0;  // planned = used + bytes to transfer
  bool overSize = false;
  std::string caption;
  // Ends of the segments as parts of the bar's width (0 to 1): used, planned, and in the
  // over-size form the capacity mark.
  double usedEnd = 0, plannedEnd = 0, capacityMark = 1;
  // Position and range for a control that holds only 31 bits: the values divided by this.
  std::uint64_t divisor = 1;
};
SCapacityBar ComputeCapacityBar(std::uint64_t capacity, std::uint64_t freeBytes, std::uint64_t toTransfer);

// Info text of a drive: its name, then free space and capacity with exact counts.
std::string DriveInfoText(const std::string& name, std::uint64_t freeBytes, std::uint64_t capacity);

}  // namespace qtransfer
