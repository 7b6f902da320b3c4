/*
 * Decodes little-endian integers by putting bytes together one at a time, so results do not depend
 * on the host's byte order, and decodes the three forms of the string length prefix.
 */
#include "document/CArchiveReader.h"

#include <cstring>

#include "platform/Text.h"

bool CArchiveReader::ReadBytes(void* out, std::size_t n) {
  // m_Pos never passes the size, so the subtraction cannot wrap, and comparing with the remainder
  // avoids overflowing m_Pos + n.
  if (m_Failed || n > m_Data.size() - m_Pos) return Fail();
  if (n) std::memcpy(out, m_Data.data() + m_Pos, n);
  m_Pos += n;
  return true;
}

bool CArchiveReader::ReadU8(std::uint8_t& v) { return ReadBytes(&v, 1); }

bool CArchiveReader::ReadU16(std::uint16_t& v) {
  std::uint8_t b[2];
  if (!ReadBytes(b, 2)) return false;
  v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool CArchiveReader::ReadU32(std::uint32_t& v) {
  std::uint8_t b[4];
  if (!ReadBytes(b, 4)) return false;
  v = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
  return true;
}

bool CArchiveReader::ReadI32(std::int32_t& v) {
  std::uint32_t u;
  if (!ReadU32(u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}

bool CArchiveReader::ReadU64(std::uint64_t& v) {
  std::uint32_t lo, hi;
  if (!ReadU32(lo) || !ReadU32(hi)) return false;
  // The low word comes first: bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001.
  v = (std::uint64_t{hi} << 32) | lo;
  return true;
}

bool CArchiveReader::ReadI64(std::int64_t& v) {
  std::uint64_t u;
  if (!ReadU64(u)) return false;
  v = static_cast<std::int64_t>(u);
  return true;
}

bool CArchiveReader::Seek(std::size_t pos) {
  if (m_Failed || pos > m_Data.size()) return Fail();
  m_Pos = pos;
  return true;
}

bool CArchiveReader::ReadLength(std::uint32_t& len, bool& wide, bool allowWide) {
  std::uint8_t b;
  if (!ReadU8(b)) return false;
  if (b < 0xFF) {
    len = b;
    return true;
  }
  std::uint16_t w;
  if (!ReadU16(w)) return false;
  // Example: FF FE FF 05 reads as the wide marker and then a 1-byte length of 5 code units; the
  // recursion passes allowWide false, so a second marker fails.
  if (w == 0xFFFE) {
    // Marker of the wide form; the real length prefix follows.
    if (!allowWide) return Fail();
    wide = true;
    return ReadLength(len, wide, false);
  }
  if (w < 0xFFFF) {
    len = w;
    return true;
  }
  // FF followed by FF FF means a 4-byte length follows.
  return ReadU32(len);
}

bool CArchiveReader::ReadString(std::string& out) {
  std::uint32_t len = 0;
  bool wide = false;
  if (!ReadLength(len, wide, true)) return false;
  if (!wide) {
    if (len > m_Data.size() - m_Pos) return Fail();
    out.assign(m_Data.data() + m_Pos, len);
    m_Pos += len;
    return true;
  }
  // Each code unit takes 2 bytes, so this check guarantees that every ReadU16 below succeeds.
  if (len > (m_Data.size() - m_Pos) / 2) return Fail();
  std::u16string units(len, u'\0');
  for (std::uint32_t i = 0; i < len; ++i) {
    std::uint16_t u = 0;
    ReadU16(u);
    units[i] = static_cast<char16_t>(u);
  }
  out = qplat::Utf16ToUtf8(units);
  return true;
}
