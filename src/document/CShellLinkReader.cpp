#include "document/CShellLinkReader.h"

#include <cstdint>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

bool CShellLinkReader::IsLinkName(std::string_view path) {
  return path.size() >= 4 && qplat::EqualNoCase(path.substr(path.size() - 4), ".lnk");
}

std::string CShellLinkReader::TargetFromBytes(std::string_view data) {
  if (data.size() > kReadLimit) data = data.substr(0, kReadLimit);
  if (data.size() < kMinimumSize) return std::string();
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  const std::uint32_t headerSize = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (std::uint32_t{byte(3)} << 24);
  if (headerSize != 0x4C || data[102] != ':' || data[103] != '\\') return std::string();
  // The drive root of the item list, e.g. "C:\", zero-terminated.
  std::size_t end = data.find('\0', kDriveOffset);
  if (end == std::string_view::npos) end = data.size();
  const std::string_view root = data.substr(kDriveOffset, end - kDriveOffset);
  // The local base path begins with the same root further on.
  const std::size_t at = data.find(root, kDriveOffset + 4);
  if (at == std::string_view::npos) return std::string();
  std::size_t stop = data.find('\0', at);
  if (stop == std::string_view::npos) stop = data.size();
  return std::string(data.substr(at, stop - at));
}

std::string CShellLinkReader::ReadTarget(const std::string& path) {
  std::string data;
  // Only the first kReadLimit bytes count; real shortcut files are a few kilobytes, and
  // anything beyond the cap is no shortcut.
  if (qplat::ReadWholeFile(path, data, kFileCap) != 0) return std::string();
  return TargetFromBytes(data);
}
