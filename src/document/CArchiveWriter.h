#pragma once
// Builds the archive byte stream: little-endian integers and counted strings
// (1-byte length below 255; 0xFF + 2-byte length below 0xFFFE; else 0xFF 0xFFFF + 4 bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class CArchiveWriter {
 public:
  void WriteU8(std::uint8_t v) { m_Out.push_back(static_cast<char>(v)); }
  void WriteU16(std::uint16_t v);
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
  void WriteU64(std::uint64_t v);
  void WriteI64(std::int64_t v) { WriteU64(static_cast<std::uint64_t>(v)); }
  void WriteBytes(const void* data, std::size_t n);
  void WriteString(std::string_view s);
  // Overwrites 4/8 bytes at an earlier position.
  void PatchU32(std::size_t pos, std::uint32_t v);

  std::size_t Size() const { return m_Out.size(); }
  const std::string& Data() const { return m_Out; }
  std::string Take() { return std::move(m_Out); }
  void Reserve(std::size_t n) { m_Out.reserve(n); }

 private:
  std::string m_Out;
};
