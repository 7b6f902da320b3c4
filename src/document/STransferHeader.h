#pragma once
// Header of a transfer (24 bytes); also the header of the transfer log.
#include <cstdint>

struct STransferHeader {
  std::uint32_t m_Magic = 0;  // kTransferMagic once a transfer was adopted
  std::uint32_t m_TransferId = 0;
  std::uint32_t m_Reserved = 0;
  std::uint32_t m_Count = 0;  // number of change records / log lines
  std::int64_t m_Time = 0;    // seconds since 1970
  bool operator==(const STransferHeader&) const = default;
};
