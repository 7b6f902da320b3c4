#include "document/CHDocBHis.h"

#include <algorithm>

#include "document/CArchiveReader.h"
#include "document/CArchiveWriter.h"
#include "document/DocConstants.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

using namespace qdoc;

int CHDocBHis::LoadFromBytes(std::string_view data) {
  m_ByPath.clear();
  m_ByTime.clear();
  CArchiveReader ar(data);
  std::uint32_t magic = 0, version = 0;
  std::uint64_t reserved = 0, blockOffset = 0;
  std::int64_t saveTime = 0;
  if (!ar.ReadU32(magic) || !ar.ReadU32(version) || !ar.ReadU64(reserved) || !ar.ReadU64(blockOffset) ||
      !ar.ReadI64(saveTime))
    return kLoadTruncated;
  m_Magic = magic;
  if (magic != kHistoryMagic) return kLoadBadMagic;
  m_Version = version;
  m_Reserved = reserved;
  m_BlockOffset = blockOffset;
  m_SaveTime = saveTime;

  std::uint64_t blockReserved, blockOffsetAgain;
  std::int64_t blockTime;
  if (blockOffset > data.size() || !ar.Seek(static_cast<std::size_t>(blockOffset)) ||
      !ar.ReadU64(blockReserved) || !ar.ReadU64(blockOffsetAgain) || !ar.ReadI64(blockTime))
    return kLoadTruncated;
  std::uint32_t count;
  if (!ar.ReadU32(count)) return kLoadTruncated;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string path;
    if (!ar.ReadString(path)) return kLoadTruncated;
    if (path.empty()) break;  // an empty path ends the records
    SVisit v;
    if (!ar.ReadI64(v.m_First) || !ar.ReadI64(v.m_Last) || !ar.ReadI32(v.m_Event) || !ar.ReadI32(v.m_Count))
      return kLoadTruncated;
    if (m_ByPath.emplace(path, v).second) m_ByTime.emplace(v.m_Last, std::move(path));
  }
  return kLoadOk;
}

bool CHDocBHis::Load() {
  m_ByPath.clear();
  m_ByTime.clear();
  std::string data;
  if (m_Path.empty() || qplat::ReadWholeFile(m_Path, data) != 0) return false;
  m_Modified = true;
  const int r = LoadFromBytes(data);
  if (r != kLoadOk) return false;
  m_Modified = false;
  return true;
}

std::string CHDocBHis::ToBytes(std::int64_t saveTime, std::string_view existingHeader) const {
  CArchiveWriter ar;
  std::uint32_t version = kHistoryVersion;
  std::uint64_t reserved = 0;
  if (existingHeader.size() >= 16) {
    CArchiveReader hr(existingHeader);
    std::uint32_t magic;
    hr.ReadU32(magic);
    hr.ReadU32(version);
    hr.ReadU64(reserved);
  }
  // One block, always at offset 32, so the file never holds stale records of an earlier save.
  ar.Reserve(64 + m_ByTime.size() * 48);
  ar.WriteU32(kHistoryMagic);
  ar.WriteU32(version);
  ar.WriteU64(reserved);
  ar.WriteU64(kHistoryBlockOffset);
  ar.WriteI64(saveTime);
  ar.WriteU64(0);
  ar.WriteU64(kHistoryBlockOffset);
  ar.WriteI64(saveTime);
  ar.WriteU32(static_cast<std::uint32_t>(m_ByTime.size()));
  for (const auto& [time, path] : m_ByTime) {
    auto it = m_ByPath.find(path);
    if (it == m_ByPath.end()) continue;
    ar.WriteString(path);
    ar.WriteI64(it->second.m_First);
    ar.WriteI64(it->second.m_Last);
    ar.WriteI32(it->second.m_Event);
    ar.WriteI32(it->second.m_Count);
  }
  return ar.Take();
}

bool CHDocBHis::Save() {
  if (!m_Modified) return true;
  m_LastError = 0;
  if (m_Path.empty()) {
    m_LastError = qplat::kErrPathNotFound;
    return false;
  }
  std::string existing;
  if (qplat::Exists(m_Path)) {
    if (qplat::ReadWholeFile(m_Path, existing) != 0) {
      m_LastError = qplat::kErrAccessDenied;
      return false;
    }
    // Someone else's file under our name: leave it alone.
    CArchiveReader hr(existing);
    std::uint32_t magic = 0;
    if (!hr.ReadU32(magic) || magic != kHistoryMagic) return false;
    existing.resize(std::min<std::size_t>(existing.size(), kHistoryHeaderSize));
  }
  m_SaveTime = qplat::Now();
  const std::string data = ToBytes(m_SaveTime, existing);
  m_LastError = qplat::WriteFileAtomic(m_Path, data);
  if (m_LastError != 0) return false;
  m_Magic = kHistoryMagic;
  m_BlockOffset = kHistoryBlockOffset;
  m_Modified = false;
  return true;
}
