#pragma once
// A collect source. The first 52 bytes of its stored form are the fields up to the
// icon data pointer; the icon data and the lines follow in the store.
#include <cstdint>
#include <string>
#include <vector>

#include "document/SItemState.h"

struct SItem {
  // Icon handle as read from the store: meaningless, kept only so a store is written back as read.
  std::uint32_t m_StoredIconHandle = 0;
  std::uint32_t m_Kind = 0;  // low four bits kind, next four bits flags
  SItemState m_Criterion;
  std::int32_t m_Group = -2;  // index into m_Groups, -2 when not yet resolved
  // Icon data pointer as read from the store: meaningless, kept for the same reason.
  std::uint32_t m_StoredIconPointer = 0;
  std::string m_IconData;            // icon image bytes (resource format), kept unchanged
  std::vector<std::string> m_Lines;  // 0 name, 1 second line, 2.. definition lines

  std::uint32_t KindOnly() const { return m_Kind & 0x0F; }
  std::uint32_t Flags() const { return (m_Kind >> 4) & 0x0F; }
  const std::string& Name() const {
    static const std::string kEmpty;
    return m_Lines.empty() ? kEmpty : m_Lines[0];
  }
};
