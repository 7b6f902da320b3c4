/*
 * Counts visits per path in two maps shared with CHDocBHis: one keyed by path, and one ordered by
 * last visit that points into the first. Open points the file object at the data folder and loads
 * it; RecordVisit updates both maps and marks the file changed; the destructor saves once a path
 * was set.
 */
#include "document/CHistoryRecords.h"

#include "document/CShellLinkReader.h"
#include "document/DocConstants.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

CHistoryRecords::CHistoryRecords(const std::string& dataFolder) : m_File(m_ByPath, m_ByTime) {
  if (!dataFolder.empty()) Open(dataFolder);
}

CHistoryRecords::~CHistoryRecords() {
  if (!m_File.Path().empty()) m_File.Save();
}

void CHistoryRecords::Open(const std::string& dataFolder) {
  m_File.SetPath(qplat::JoinPath(dataFolder, qdoc::kHistoryFileName));
  m_File.Load();
}

std::string CHistoryRecords::LinkTarget(const std::string& path) {
  if (CShellLinkReader::IsLinkName(path)) {
    std::string target = CShellLinkReader::ReadTarget(path);
    if (!target.empty()) {
      m_LinkBuffer = std::move(target);
      return m_LinkBuffer;
    }
    return path;
  }
  qplat::SFileData d;
  if (qplat::GetLinkData(path, d) == 0 && (d.attributes & qplat::kAttrSymlink)) {
    std::string target = qplat::CanonicalPath(path);
    if (!target.empty()) {
      m_LinkBuffer = std::move(target);
      return m_LinkBuffer;
    }
  }
  return path;
}

void CHistoryRecords::RecordVisit(const std::string& path, int event) {
  // A call repeating the previous path and event is skipped, so a burst of identical notices
  // counts once.
  if (path.empty() || (path == m_LastPath && event == m_LastEvent)) return;
  m_LastPath = path;
  m_LastEvent = event;
  const std::string recorded = LinkTarget(path);
  const std::int64_t now = qplat::Now();
  auto it = m_ByPath.find(recorded);
  if (it == m_ByPath.end()) {
    auto added = m_ByPath.emplace(recorded, SVisit{now, now, event, 1}).first;
    m_ByTime.emplace(now, added);
  } else {
    // The old time entry is found among equal times by its target, removed and put back at now,
    // which keeps the time map in last-visit order.
    auto [lo, hi] = m_ByTime.equal_range(it->second.m_Last);
    for (auto t = lo; t != hi; ++t) {
      if (t->second == it) {
        m_ByTime.erase(t);
        break;
      }
    }
    m_ByTime.emplace(now, it);
    it->second.m_Count += 1;
    it->second.m_Last = now;
  }
  m_File.SetModified();
}
