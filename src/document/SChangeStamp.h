#pragma once
#include <cstdint>

#include "platform/FileTypes.h"

// The size and last-write time a file had when the transfer recorded it.
struct SChangeStamp {
  std::uint64_t m_Size = 0;
  qplat::FileTime m_Time = 0;
};
