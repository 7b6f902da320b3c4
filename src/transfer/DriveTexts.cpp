/*
 * Turns byte counts into the drive bar's size texts and works out the capacity bar's segments,
 * caption and scaling. FormatSize and FormatSizePlain both go through Scaled, and
 * ComputeCapacityBar builds its caption from FormatSizePlain.
 */
#include "transfer/DriveTexts.h"

#include <cstdio>

#include "transfer/TransferConstants.h"

namespace qtransfer {

namespace {

const char* const kUnits[] = {"bytes", "KB", "MB", "GB"};

// "%.1f " with the integer part grouped when separators are asked for.
std::string Scaled(std::uint64_t bytes, bool separators, int& unit) {
  double value = double(bytes);
  unit = 0;
  // Divides by 1024 only while the value is above 1024, stopping at GB: 1024 bytes stays "1024.0
  // bytes", 1536 gives "1.5 KB", and 5 TB gives "5,120.0 GB".
  while (value > 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f ", value);
  std::string text = buf;
  if (!separators) return text;
  const std::size_t dot = text.find('.');
  std::string intPart = text.substr(0, dot);
  std::string grouped;
  for (std::size_t i = 0; i < intPart.size(); ++i) {
    // A comma goes before each digit that starts a group of three counted from the right: "1024"
    // becomes "1,024".
    if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += ',';
    grouped += intPart[i];
  }
  return grouped + text.substr(dot);
}

}  // namespace

std::string GroupDigits(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FormatSize(std::uint64_t bytes, bool exact) {
  int unit = 0;
  std::string text = Scaled(bytes, true, unit);
  text += kUnits[unit];
  // Bytes are already exact, so the count is added only for KB and above: 1536 gives "1.5 KB
  // 1,536 bytes".
  if (exact && unit != 0) text += "    " + GroupDigits(bytes) + " bytes";
  return text;
}

std::string FormatSizePlain(std::uint64_t bytes) {
  int unit = 0;
  const std::string text = Scaled(bytes, false, unit);
  return text + kUnits[unit];
}

SCapacityBar ComputeCapacityBar(std::uint64_t capacity, std::uint64_t freeBytes, std::uint64_t toTransfer) {
  SCapacityBar b;
  b.capacity = capacity;
  // More free than capacity counts as nothing used, so used never wraps below zero.
  b.used = freeBytes > capacity ? 0 : capacity - freeBytes;
  b.planned = b.used + toTransfer;
  b.overSize = b.planned > capacity;
  // When over size the bar spans the planned total; the divisor then doubles until that end fits
  // 31 bits, so 2^33 bytes gives 8.
  const std::uint64_t end = b.overSize ? b.planned : capacity;
  while ((end / b.divisor) >= (std::uint64_t{1} << 31)) b.divisor <<= 1;
  // With a zero end the fractions keep their defaults.
  if (end > 0) {
    b.usedEnd = double(b.used) / double(end);
    b.plannedEnd = double(b.planned) / double(end);
    b.capacityMark = double(capacity) / double(end);
  }
  if (toTransfer == 0) {
    b.caption = FormatSizePlain(capacity) + kTextTotal + FormatSizePlain(capacity - b.used) + kTextFree;
  } else if (!b.overSize) {
    b.caption = FormatSizePlain(toTransfer) + kTextReady + FormatSizePlain(capacity - b.planned) + kTextAfter;
  } else {
    b.caption = FormatSizePlain(toTransfer) + kTextReady + FormatSizePlain(b.planned - capacity) + kTextOverSize;
  }
  return b;
}

std::string DriveInfoText(const std::string& name, std::uint64_t freeBytes, std::uint64_t capacity) {
  return name + kTextFreeSpace + FormatSize(freeBytes, true) + kTextCapacity + FormatSize(capacity, true);
}

}  // namespace qtransfer
