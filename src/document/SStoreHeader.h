#pragma once
// Header of the document store (80 bytes). Reserved bytes are written back as read.
#include <array>
#include <cstdint>

#include "document/DocConstants.h"

struct SStoreHeader {
  std::uint32_t m_Magic = qdoc::kStoreMagic;
  std::array<std::uint8_t, 8> m_Reserved1{};
  std::uint32_t m_ItemStateCount = 0;
  std::uint32_t m_ItemCount = 0;
  std::uint32_t m_Version = qdoc::kStoreVersion;
  std::uint32_t m_RecentCount = 0;
  std::uint32_t m_BackupCount = 0;
  std::array<std::uint8_t, 48> m_Reserved2{};

  // Fresh header: magic set, counts 0, version 1 (reserved bytes untouched).
  void Reset() {
    m_Magic = qdoc::kStoreMagic;
    m_ItemStateCount = m_ItemCount = m_RecentCount = m_BackupCount = 0;
    m_Version = qdoc::kStoreVersion;
  }
};
