#pragma once
// Writes stored files by hand, byte by byte, so tests do not depend on the writer under test.
#include <cstdint>
#include <string>
#include <string_view>

namespace qtest {

struct ByteBuilder {
  std::string s;
  ByteBuilder& u8(std::uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  ByteBuilder& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  ByteBuilder& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  ByteBuilder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteBuilder& u64(std::uint64_t v) {
    return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32));
  }
  ByteBuilder& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
  ByteBuilder& raw(std::string_view b) {
    s.append(b);
    return *this;
  }
  ByteBuilder& zeros(std::size_t n) {
    s.append(n, '\0');
    return *this;
  }
  // Counted string in the short form (below 255 bytes).
  ByteBuilder& str(std::string_view t) { return u8(static_cast<std::uint8_t>(t.size())).raw(t); }
  ByteBuilder& criterion(std::int32_t id, std::int32_t period, std::int32_t basis, std::int64_t d1 = 0,
                         std::int64_t d2 = 0) {
    return i32(id).i32(period).i32(1).i32(basis).i64(d1).i64(d2);
  }
  // Store header with the given counts.
  ByteBuilder& storeHeader(std::uint32_t states, std::uint32_t items, std::uint32_t recent, std::uint32_t backups,
                           std::uint32_t magic = 0x00081101) {
    return u32(magic).zeros(8).u32(states).u32(items).u32(1).u32(recent).u32(backups).zeros(48);
  }
};

}  // namespace qtest
