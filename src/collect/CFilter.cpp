/*
 * Implements the scanner base: SetPath wraps the subclass's Run with a nesting depth, records come
 * from a reusable pool, and Apply judges each used record against the window before handing it to
 * the document.
 */
#include "collect/CFilter.h"

#include "collect/TimeCriteria.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

CFilter::CFilter() : m_Window(qcollect::InitialWindow()) {}

CFilter::~CFilter() = default;

void CFilter::SetCondition(const SItemState& criterion) { qcollect::SetFilterWindow(m_Window, criterion); }

// Run may call SetPath again for subfolders. Only the outermost call clears the visited set and
// seeds it with the top folder's identity, so a link leading back to it is not entered.
int CFilter::SetPath(const std::string& folder) {
  m_Path = folder;
  ++m_Depth;
  if (m_Depth == 1) {
    m_Visited.clear();
    qplat::SFileData d;
    if (qplat::GetFileData(folder, d) == 0 && d.IsFolder()) m_Visited.insert({d.device, d.inode});
  }
  int rc = Run();
  --m_Depth;
  return rc;
}

bool CFilter::EnterFolder(std::uint64_t device, std::uint64_t inode) {
  return m_Visited.insert({device, inode}).second;
}

// A record already allocated at position m_Used is reset to its defaults and reused; otherwise a
// new one is appended.
CFileInfo& CFilter::NextRecord() {
  if (m_Used < static_cast<int>(m_Items.size())) {
    CFileInfo& r = *m_Items[m_Used];
    r = CFileInfo{};
    ++m_Used;
    return r;
  }
  m_Items.push_back(std::make_unique<CFileInfo>());
  ++m_Used;
  return *m_Items.back();
}

void CFilter::Clear() {
  m_Items.clear();
  m_Used = 0;
}

std::string CFilter::ArchiveName() const {
  if (!m_Doc) return {};
  std::lock_guard lock(m_Doc->Lock());
  std::size_t sep = m_Doc->m_ArchivePath.rfind(qplat::kSeparator);
  return sep == std::string::npos ? std::string() : m_Doc->m_ArchivePath.substr(sep + 1);
}

bool CFilter::HandOver(CFileInfo& r, const SCondition& w, std::int64_t bound, const std::string& archiveName) {
  std::int64_t t = qcollect::TimeByBasis(w.m_TimeBasis, r.m_Created, r.m_Accessed, r.m_Written);
  // A between window includes both ends; otherwise the time must be strictly later than bound, so
  // with bound 100 a time of 100 fails.
  bool pass = w.m_Between ? (w.m_Mark <= t && t <= w.m_Bound) : t > bound;
  r.m_Listed = pass ? 1 : 0;
  if (!pass) return false;
  // Only the name after the last separator is compared, ignoring case; a record already marked
  // listed is still kept back when it is the archive.
  std::size_t sep = r.m_Path.rfind(qplat::kSeparator);
  if (sep != std::string::npos && !archiveName.empty() &&
      qplat::EqualNoCase(std::string_view(r.m_Path).substr(sep + 1), archiveName))
    return false;
  if (m_Doc) m_Doc->AddResult(r, -1);
  return true;
}

int CFilter::Apply(std::int64_t bound) {
  const std::string archiveName = ArchiveName();
  int handed = 0;
  for (int i = 0; i < m_Used; ++i)
    if (HandOver(*m_Items[i], m_Window, bound, archiveName)) ++handed;
  return handed;
}
