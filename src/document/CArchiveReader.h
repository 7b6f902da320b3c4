#pragma once
// Reads the archive byte stream shared by the document store, the history file and
// the transfer log: little-endian integers and counted strings. Input is untrusted:
// every length is checked against what remains before anything is allocated, and the
// first failure sticks (later reads fail too).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CArchiveReader {
 public:
  explicit CArchiveReader(std::string_view data) : m_Data(data) {}

  bool ReadU8(std::uint8_t& v);
  bool ReadU16(std::uint16_t& v);
  bool ReadU32(std::uint32_t& v);
  bool ReadI32(std::int32_t& v);
  bool ReadU64(std::uint64_t& v);
  bool ReadI64(std::int64_t& v);
  bool ReadBytes(void* out, std::size_t n);
  // A counted string; the wide form (UTF-16 code units) comes back as UTF-8.
  bool ReadString(std::string& out);
  bool Seek(std::size_t pos);

  std::size_t Position() const { return m_Pos; }
  std::size_t Remaining() const { return m_Failed ? 0 : m_Data.size() - m_Pos; }
  bool Failed() const { return m_Failed; }
  bool AtEnd() const { return m_Pos >= m_Data.size(); }

 private:
  bool ReadLength(std::uint32_t& len, bool& wide, bool allowWide);
  bool Fail() {
    m_Failed = true;
    return false;
  }

  std::string_view m_Data;
  std::size_t m_Pos = 0;
  bool m_Failed = false;
};
