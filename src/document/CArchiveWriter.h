#pragma once
// Builds the archive byte stream: little-endian integers and counted strings
// (1-byte length below 255; 0xFF + 2-byte length below 0xFFFE; else 0xFF 0xFFFF + 4 bytes).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class CArchiveWriter {
 public:
  // Without a sink the whole stream stays in memory (Data, Take). With one, it goes out to the
  // sink in pieces of about kPieceBytes as it is written, so that a large store is never held
  // whole; Flush sends the rest. A sink returns false when it failed, and nothing more is sent.
  using Sink = std::function<bool(std::string_view)>;
  static constexpr std::size_t kPieceBytes = 1u << 20;
  CArchiveWriter() = default;
  explicit CArchiveWriter(Sink sink) : m_Sink(std::move(sink)) {}
  // True unless the sink failed.
  bool Flush();

  void WriteU8(std::uint8_t v) {
    m_Out.push_back(static_cast<char>(v));
    Spill();
  }
  void WriteU16(std::uint16_t v);
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
  void WriteU64(std::uint64_t v);
  void WriteI64(std::int64_t v) { WriteU64(static_cast<std::uint64_t>(v)); }
  void WriteBytes(const void* data, std::size_t n);
  void WriteString(std::string_view s);
  // Overwrites 4 bytes at an earlier position that has not gone to a sink yet.
  void PatchU32(std::size_t pos, std::uint32_t v);

  // Bytes written so far, those already sent to a sink included.
  std::size_t Size() const { return m_Sent + m_Out.size(); }
  const std::string& Data() const { return m_Out; }
  std::string Take() { return std::move(m_Out); }
  void Reserve(std::size_t n) { m_Out.reserve(n); }

 private:
  void Spill() {
    if (m_Sink && m_Out.size() >= kPieceBytes) Flush();
  }
  Sink m_Sink;
  bool m_SinkFailed = false;
  std::size_t m_Sent = 0;
  std::string m_Out;
};
