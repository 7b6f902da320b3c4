/*
 * Appends little-endian bytes to m_Out, and after each write Spill passes a full piece to the
 * sink; m_Sent counts the bytes already sent, so positions stay counted from the start of the
 * stream.
 */
#include "document/CArchiveWriter.h"

void CArchiveWriter::WriteU16(std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  m_Out.append(b, 2);
  Spill();
}

void CArchiveWriter::WriteU32(std::uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  m_Out.append(b, 4);
  Spill();
}

void CArchiveWriter::WriteU64(std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  m_Out.append(b, 8);
  Spill();
}

void CArchiveWriter::WriteBytes(const void* data, std::size_t n) {
  m_Out.append(static_cast<const char*>(data), n);
  Spill();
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
  Spill();
}

void CArchiveWriter::PatchU32(std::size_t pos, std::uint32_t v) {
  pos -= m_Sent;
  for (int i = 0; i < 4; ++i) m_Out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool CArchiveWriter::Flush() {
  if (!m_Sink || m_SinkFailed) return !m_SinkFailed;
  if (!m_Out.empty() && !m_Sink(m_Out)) m_SinkFailed = true;
  // Bytes count as sent even when the sink failed, so Size stays the total written.
  m_Sent += m_Out.size();
  m_Out.clear();
  return !m_SinkFailed;
}
