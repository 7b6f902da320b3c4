#pragma once
// One entry found by a file list.
#include <cstdint>
#include <string>

#include "platform/FileTypes.h"

struct SFoundEntry {
  std::string name;  // path below the list's base, without a leading separator
  qplat::FileTime lastWrite = 0;
  std::uint32_t sizeLow = 0;
  std::uint32_t sizeHigh = 0;
  std::uint32_t attributes = 0;  // 0x10 marks a folder
  int sortMode = 0;

  std::uint64_t Size() const { return (std::uint64_t(sizeHigh) << 32) | sizeLow; }
  bool IsFolder() const { return (attributes & qplat::kAttrDirectory) != 0; }
};
