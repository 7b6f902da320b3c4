/*
 * Finds files named by the values of the settings tree and hands over those whose dates fit a time
 * window. Prepare must come first: it builds m_Windows, where entry 0 comes from the built-in
 * registry criterion and entry i + 1 belongs to m_PatternList[i]. Run then walks the tree from
 * kSettingsRoot. AddFile picks each file's window by its path or its open-with program and keeps
 * the file as a record. Apply then hands the records over, each judged by its own window.
 */
#include "collect/CCoRegistry.h"

#include <cstdio>

#include "collect/CollectConstants.h"
#include "collect/TimeCriteria.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

CCoRegistry::CCoRegistry() : m_Tree(&qplat::UserSettingsTree()) {}

// Both lists are cleared first, so a Prepare that fails leaves Run nothing to do.
bool CCoRegistry::Prepare() {
  m_Windows.clear();
  m_PatternList.clear();
  if (!m_Doc) return false;
  std::lock_guard lock(m_Doc->Lock());
  if (m_Doc->m_ItemStates.size() < static_cast<std::size_t>(qcollect::kBuiltInCriteria)) return false;
  SCondition w;
  qcollect::SetRegistryWindow(w, m_Doc->m_ItemStates[qcollect::kCriterionRegistry]);
  m_Windows.push_back(w);
  for (auto& item : m_Doc->m_Items) {
    std::uint32_t flags = item->Flags();
    if (flags == 0 && item->m_Lines.size() > 1) {
      m_PatternList.push_back(item->m_Lines[1]);
      qcollect::SetRegistryWindow(w, item->m_Criterion);
      m_Windows.push_back(w);
    }
    if ((flags & 2) != 0 && item->m_Lines.size() > 2) {
      m_PatternList.push_back(item->m_Lines[2]);
      qcollect::SetRegistryWindow(w, item->m_Criterion);
      m_Windows.push_back(w);
    }
  }
  return true;
}

bool CCoRegistry::LooksLikePath(const std::string& text) {
  // A local absolute path; "//host/..." names another computer and is not looked at.
  return text.size() >= 4 && text[0] == qplat::kSeparator && text[1] != qplat::kSeparator &&
         text.find(qplat::kSeparator, 1) != std::string::npos;
}

int CCoRegistry::Run() {
  m_Used = 0;
  if (m_Windows.empty()) return 0;
  m_KeyPath = qplat::kSettingsRoot;
  m_Visited.clear();
  std::vector<std::string> probe;
  if (m_Tree && m_Tree->SubKeys(m_KeyPath, probe)) Walk();
  return Apply(m_Windows[0].m_Bound);
}

void CCoRegistry::Walk() {
  if (StopRequested()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, qcollect::kTextStoppingRegistry, m_StopCount);
    ShowStatus(buf);
    ++m_StopCount;
    return;
  }
  std::uint64_t dev = 0, ino = 0;
  // A key whose identity EnterFolder turns down is skipped together with its subkeys.
  if (m_Tree->KeyIdentity(m_KeyPath, dev, ino) && !EnterFolder(dev, ino)) return;

  std::vector<qplat::SSettingsValue> values;
  m_Tree->Values(m_KeyPath, values);
  for (auto& v : values) {
    if (v.name.size() >= qcollect::kRegistryBufferBytes || v.data.size() >= qcollect::kRegistryBufferBytes) continue;
    // The text is cut at its first NUL; m_Found counts every path that resolves, even when AddFile
    // then drops it as a folder or as outside its window.
    std::string text = v.data.substr(0, v.data.find('\0'));
    if (!LooksLikePath(text)) continue;
    qplat::SFileData d;
    if (qplat::GetFileData(text, d) != 0) continue;
    AddFile(text, d);
    ShowStatus(d.name);
    ++m_Found;
  }

  std::vector<std::string> subKeys;
  if (!m_Tree->SubKeys(m_KeyPath, subKeys)) return;
  for (auto& name : subKeys) {
    // The shared key path is lengthened for the subkey and cut back after it, so each sibling
    // starts from the same parent path.
    std::size_t keep = m_KeyPath.size();
    m_KeyPath += '\\';
    m_KeyPath += name;
    Walk();
    m_KeyPath.resize(keep);
  }
}

void CCoRegistry::AddFile(const std::string& path, const qplat::SFileData& d) {
  if (d.IsFolder()) return;
  std::string app;
  if (!m_Doc || !m_Doc->GetOpenWithApp(path, app)) app = path;
  int k = -1;
  bool prefix = false;
  for (std::size_t i = 0; i < m_PatternList.size(); ++i) {
    const std::string& p = m_PatternList[i];
    if (p.empty()) continue;
    if (path.compare(0, p.size(), p) == 0) {
      k = static_cast<int>(i);
      prefix = true;
      break;
    }
    if (app == p) {
      k = static_cast<int>(i);
      break;
    }
  }
  // With no pattern matched, k stays -1 and window 0 is used.
  SCondition& w = m_Windows[static_cast<std::size_t>(k + 1)];
  std::int64_t t = qcollect::TimeByBasis(w.m_TimeBasis, d.creationTime, d.lastAccessTime, d.lastWriteTime);
  if (!qcollect::WindowTest(w, t)) return;
  CFileInfo& r = NextRecord();
  r.SetFindData(d);
  r.m_Path = path;
  r.m_SecondPath = m_KeyPath;
  r.m_Listed = 1;
  // Pattern 2 matched by prefix gives tag 3 plus kPrefixMatchTag; Apply reads the window index
  // back from the low 16 bits.
  r.m_Tag = k < 0 ? 0 : (k + 1) + (prefix ? qcollect::kPrefixMatchTag : 0);
}

int CCoRegistry::Apply(std::int64_t bound) {
  // Each record is judged by the window that took it (its time basis, and its two
  // dates for a between window); the window of the unnamed files gives `bound`.
  const std::string archiveName = ArchiveName();
  int handed = 0;
  for (int i = 0; i < m_Used; ++i) {
    CFileInfo& r = *m_Items[i];
    std::size_t wi = static_cast<std::size_t>(r.m_Tag & 0xFFFF);
    if (wi >= m_Windows.size()) wi = 0;
    const SCondition& w = m_Windows[wi];
    if (HandOver(r, w, wi == 0 ? bound : w.m_Bound, archiveName)) ++handed;
  }
  return handed;
}
