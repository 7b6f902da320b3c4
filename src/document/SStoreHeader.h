#pragma once
// Header of the document store (80 bytes). Reserved bytes are written back as read; the first
// eight hold the start of the current transfer at full precision (see CKORDEXDoc::TransferStart).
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

  // The start of the current transfer as a file time (little-endian in the first reserved bytes).
  std::int64_t TransferStart() const {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | m_Reserved1[std::size_t(i)];
    return static_cast<std::int64_t>(v);
  }
  void SetTransferStart(std::int64_t fileTime) {
    std::uint64_t v = static_cast<std::uint64_t>(fileTime);
    for (std::size_t i = 0; i < 8; ++i, v >>= 8) m_Reserved1[i] = static_cast<std::uint8_t>(v & 0xFF);
  }

  // Fresh header: magic set, counts 0, version 1 (reserved bytes untouched).
  void Reset() {
    m_Magic = qdoc::kStoreMagic;
    m_ItemStateCount = m_ItemCount = m_RecentCount = m_BackupCount = 0;
    m_Version = qdoc::kStoreVersion;
  }
};
