/*
 * Finds the files that shortcuts point to and keeps those whose time passes the scan's window. Run
 * reads a list file at the top of the scan and otherwise walks a folder. Either way, each target
 * goes to Examine with the shortcut's path and the shortcut's own time. Examine checks the target
 * and fills the next record.
 */
#include "collect/CFilterLinks.h"

#include <vector>

#include "collect/TimeCriteria.h"
#include "document/CShellLinkReader.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

int CFilterLinks::Run() {
  // A bookmarks or recent list is read as a list only at the top of the scan. Elsewhere, or when
  // the path is not a regular file, it is walked as a folder.
  if (AtTop() && qcollect::LinkListOf(m_Path) != qcollect::ELinkList::None && qplat::IsFile(m_Path)) return RunList();
  return RunFolder();
}

int CFilterLinks::RunList() {
  std::vector<qcollect::SListedLink> links;
  if (!qcollect::ReadLinkList(m_Path, links)) return -1;
  for (auto& link : links) {
    // The lists are short, but a stop must not wait for a long one to be read through.
    if (StopRequested()) return 0;
    Examine(link.m_Target, m_Path, link.m_OwnTime);
  }
  return m_Used;
}

int CFilterLinks::RunFolder() {
  std::vector<qplat::SFileData> entries;
  if (qplat::ListFolder(m_Path, entries) != 0) return -1;
  const std::string folder = m_Path;
  for (auto& e : entries) {
    if (StopRequested()) return 0;
    if (e.name.empty() || e.name[0] == '.') continue;
    std::string full = qplat::JoinPath(folder, e.name);
    if (e.IsFolder()) {
      if (!EnterFolder(e.device, e.inode)) continue;
      SetPath(full);
      // SetPath was handed the subfolder, so m_Path is set back to this folder before the next
      // entry is handled.
      m_Path = folder;
      continue;
    }
    std::string target;
    // For a symbolic link, the link's own write time replaces the entry's time when it can be
    // read. Names that are neither links nor shortcut files leave the target empty, and Examine
    // passes over them.
    qplat::FileTime ownTime = e.lastWriteTime;
    if (e.attributes & qplat::kAttrSymlink) {
      target = qplat::CanonicalPath(full);
      qplat::SFileData self;
      if (qplat::GetLinkData(full, self) == 0) ownTime = self.lastWriteTime;
    } else if (CShellLinkReader::IsLinkName(e.name)) {
      target = CShellLinkReader::ReadTarget(full);
    }
    Examine(target, full, ownTime);
  }
  return m_Used;
}

void CFilterLinks::Examine(const std::string& target, const std::string& linkPath, qplat::FileTime ownTime) {
  if (target.empty()) return;
  ShowStatus(target);
  qplat::SFileData d;
  if (qplat::GetFileData(target, d) != 0 || d.IsFolder()) return;
  // With basis 0 the shortcut's own time decides. Any other basis picks one of the target's times.
  std::int64_t t = m_Window.m_TimeBasis == 0
                       ? qcollect::CalendarSeconds(ownTime)
                       : qcollect::TimeByBasis(m_Window.m_TimeBasis, d.creationTime, d.lastAccessTime, d.lastWriteTime);
  // WindowTest may slide the window forward, so the order of targets affects which ones pass.
  if (!qcollect::WindowTest(m_Window, t)) return;
  CFileInfo& r = NextRecord();
  r.SetFindData(d);
  r.m_Path = target;
  r.m_SecondPath = linkPath;
  r.m_Listed = 1;
  r.m_Tag = 0;
}
