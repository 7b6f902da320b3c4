#include "document/CHDocBHis.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "document/CArchiveReader.h"
#include "document/CArchiveWriter.h"
#include "document/DocConstants.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

using namespace qdoc;

int CHDocBHis::LoadFromBytes(std::string_view data) {
  m_ByTime.clear();
  m_ByPath.clear();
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

  int status = kLoadOk;
  std::uint64_t blockReserved, blockOffsetAgain;
  std::int64_t blockTime;
  std::uint32_t count = 0;
  if (blockOffset > data.size() || !ar.Seek(static_cast<std::size_t>(blockOffset)) || !ar.ReadU64(blockReserved) ||
      !ar.ReadU64(blockOffsetAgain) || !ar.ReadI64(blockTime) || !ar.ReadU32(count))
    return kLoadTruncated;

  // Read every record first, then fill the maps from sorted runs: inserting 100,000
  // paths one by one into the ordered map costs far more than sorting them once.
  struct SRecord {
    std::string path;
    SVisit visit;
    ByPath::const_iterator entry;
    bool added = false;
  };
  std::vector<SRecord> records;
  for (std::uint32_t i = 0; i < count; ++i) {
    SRecord r;
    if (!ar.ReadString(r.path)) {
      status = kLoadTruncated;
      break;
    }
    if (r.path.empty()) break;  // an empty path ends the records
    if (!ar.ReadI64(r.visit.m_First) || !ar.ReadI64(r.visit.m_Last) || !ar.ReadI32(r.visit.m_Event) ||
        !ar.ReadI32(r.visit.m_Count)) {
      status = kLoadTruncated;
      break;
    }
    records.push_back(std::move(r));
  }
  std::vector<std::uint32_t> byName(records.size());
  for (std::uint32_t i = 0; i < byName.size(); ++i) byName[i] = i;
  // Stable: of several records of one path the first in the file wins.
  std::stable_sort(byName.begin(), byName.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return records[a].path < records[b].path; });
  for (std::uint32_t i : byName) {
    SRecord& r = records[i];
    if (!m_ByPath.empty() && std::prev(m_ByPath.end())->first == r.path) continue;
    r.entry = m_ByPath.emplace_hint(m_ByPath.end(), std::move(r.path), r.visit);
    r.added = true;
  }
  // Saved files list the records by last visit, so the hint makes each insertion constant.
  for (const SRecord& r : records)
    if (r.added) m_ByTime.emplace_hint(m_ByTime.end(), r.visit.m_Last, r.entry);
  return status;
}

bool CHDocBHis::Load() {
  m_ByTime.clear();
  m_ByPath.clear();
  std::string data;
  if (m_Path.empty() || qplat::ReadWholeFile(m_Path, data) != 0) return false;
  m_Modified = true;
  const int r = LoadFromBytes(data);
  // What was read stays and is written back at the next save: the whole file goes aside
  // first, so the records after the damage are not lost with it. (A file of another kind is
  // never written over.)
  if (r != kLoadOk && r != kLoadBadMagic) m_KeptAside = qplat::KeepAsideDamaged(m_Path);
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
  for (const auto& [time, entry] : m_ByTime) {
    ar.WriteString(entry->first);
    ar.WriteI64(entry->second.m_First);
    ar.WriteI64(entry->second.m_Last);
    ar.WriteI32(entry->second.m_Event);
    ar.WriteI32(entry->second.m_Count);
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
