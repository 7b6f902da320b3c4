/*
 * Writes the manifest's entries as lines of hash, size, time and path, sorted by path as the map
 * keeps them. It also reads such text back, passing over any line whose fields or path fail the
 * checks below. Load reads the text from a drive, within the transfer log's size limit, before
 * parsing it.
 */
#include "transfer/CHashManifest.h"

#include <cstdlib>

#include "document/CDataLogFile.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "transfer/TransferConstants.h"

namespace qtransfer {

namespace {
// Exactly 32 characters of 0-9 and a-f; an uppercase digit makes the whole line a bad line.
bool IsHex(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Unsigned decimal digits only, no sign or blank. The division test catches a wrap past 2^64:
// 1844674407370955161 followed by 6 gives 0, whose tenth is not the old value.
bool ToNumber(std::string_view s, std::uint64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t next = out * 10 + std::uint64_t(c - '0');
    if (next / 10 != out) return false;
    out = next;
  }
  return true;
}
}  // namespace

// Splits at each '/' and checks every part, the last one included. Because the loop runs while pos
// <= size, "a/b/" ends with an empty part and "a//b" holds one, so both are refused.
bool SafeRelative(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string_view::npos) return false;
  std::size_t pos = 0;
  while (pos <= rel.size()) {
    std::size_t end = rel.find('/', pos);
    if (end == std::string_view::npos) end = rel.size();
    const std::string_view part = rel.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..") return false;
    pos = end + 1;
  }
  return true;
}

const SManifestEntry* CHashManifest::Find(const std::string& relative) const {
  auto it = m_Entries.find(relative);
  return it == m_Entries.end() ? nullptr : &it->second;
}

std::string CHashManifest::Text() const {
  std::string out = std::string(kManifestHeader) + "\n";
  for (const auto& [rel, e] : m_Entries)
    out += e.hash + " " + std::to_string(e.size) + " " + std::to_string(e.time) + " " + rel + "\n";
  return out;
}

// Earlier entries are dropped first. A later line for the same path replaces the earlier one, yet
// both count in the number returned.
int CHashManifest::Parse(std::string_view text) {
  m_Entries.clear();
  int taken = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty() || line.front() == '#') continue;
    // hash size time path (the path may hold blanks: it is the rest of the line)
    const std::size_t a = line.find(' ');
    if (a == std::string_view::npos) continue;
    const std::size_t b = line.find(' ', a + 1);
    if (b == std::string_view::npos) continue;
    const std::size_t c = line.find(' ', b + 1);
    if (c == std::string_view::npos) continue;
    SManifestEntry e;
    std::uint64_t size = 0, time = 0;
    if (!IsHex(line.substr(0, a)) || !ToNumber(line.substr(a + 1, b - a - 1), size) ||
        !ToNumber(line.substr(b + 1, c - b - 1), time) || time > std::uint64_t(INT64_MAX))
      continue;
    const std::string_view rel = line.substr(c + 1);
    if (!SafeRelative(rel)) continue;
    e.hash = std::string(line.substr(0, a));
    e.size = size;
    e.time = std::int64_t(time);
    m_Entries[std::string(rel)] = e;
    ++taken;
  }
  return taken;
}

int CHashManifest::Save(const std::string& path) const { return qplat::WriteFileAtomic(path, Text()); }

bool CHashManifest::Load(const std::string& path) {
  std::string text;
  m_Entries.clear();
  // the manifest lies on a drive: a regular file of bounded size, not a link, pipe or device
  if (qplat::ReadPlainFile(qplat::ParentOf(path), qplat::FileNameOf(path), text, qdoc::kMaxTransferLogBytes) != 0)
    return false;
  return Parse(text) > 0;
}

}  // namespace qtransfer
