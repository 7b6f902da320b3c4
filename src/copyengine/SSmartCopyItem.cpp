/*
 * Reads the source's and target's attributes, sizes and write times from the file system and
 * records how the two times compare. SetSource must run before SetTarget, since SetTarget compares
 * against m_SourceTime.
 */
#include "copyengine/SSmartCopyItem.h"

#include "platform/FileSystem.h"
#include "platform/FileTypes.h"

// A target that is not older counts as the same minute when it lies within the minute that began
// at target time minus its seconds; e.g. source 120, target 170: s is 50 and d is 50, giving
// kSameMinute, while target 185 gives s 5 and d 65, so kTargetNewer.
int SSmartCopyItem::Compare(std::int64_t sourceTime, std::int64_t targetTime) {
  if (sourceTime > targetTime) return kSourceNewer;
  const std::int64_t d = targetTime - sourceTime;
  // The C++ remainder keeps the sign, so a negative time such as -10 gives -10 here and 50 after
  // the correction.
  std::int64_t s = targetTime % 60;
  if (s < 0) s += 60;
  return d > s ? kTargetNewer : kSameMinute;
}

bool SSmartCopyItem::SetSource(const std::string& path) {
  m_SourcePath = path;
  qplat::SFileData d;
  if (qplat::GetFileData(path, d) != 0) return false;
  m_SourceAttributes = d.attributes;
  m_SourceSize = d.size;
  m_SourceTime = qplat::UnixFromFileTime(d.lastWriteTime);
  return true;
}

void SSmartCopyItem::SetTarget(const std::string& path) {
  m_TargetPath = path;
  m_State = kNoTarget;
  qplat::SFileData d;
  if (path.empty() || qplat::GetFileData(path, d) != 0) {
    m_TargetAttributes = 0;
    m_TargetSize = 0;
    m_TargetTime = 0;
    return;
  }
  // A target with no attribute bits still gets a nonzero value, so 0 keeps meaning a missing
  // target.
  m_TargetAttributes = d.attributes ? d.attributes : 0x80;
  m_TargetSize = d.size;
  m_TargetTime = qplat::UnixFromFileTime(d.lastWriteTime);
  m_State = Compare(m_SourceTime, m_TargetTime);
}
