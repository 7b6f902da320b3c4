#include "document/CArchiveWriter.h"

void CArchiveWriter::WriteU16(std::uint16_t v) {
  m_Out.push_back(static_cast<char>(v & 0xFF));
  m_Out.push_back(static_cast<char>(v >> 8));
}

void CArchiveWriter::WriteU32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) m_Out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void CArchiveWriter::WriteU64(std::uint64_t v) {
  WriteU32(static_cast<std::uint32_t>(v));
  WriteU32(static_cast<std::uint32_t>(v >> 32));
}

void CArchiveWriter::WriteBytes(const void* data, std::size_t n) {
  m_Out.append(static_cast<const char*>(data), n);
}

void CArchiveWriter::WriteString(std::string_view s) {
  const std::size_t n = s.size();
  if (n < 0xFF) {
    WriteU8(static_cast<std::uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<std::uint16_t>(n));
  } else {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<std::uint32_t>(n));
  }
  m_Out.append(s.data(), n);
}

void CArchiveWriter::PatchU32(std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) m_Out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
