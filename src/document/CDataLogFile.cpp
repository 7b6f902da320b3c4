/*
 * Keeps a transfer log as a list of marked text lines and moves it to and from a binary archive
 * behind a transfer header. AddItem appends a path line per item, followed directly by a settings
 * line when the item's second path lies under the current-user root. Saving restamps the header
 * with time, count and a new random id before writing; every load resets the document and reads
 * through Serialize(reader). FindLoggedPaths then matches the lines against a file name and,
 * optionally, the settings values logged after each match, filling m_Candidates with places the
 * file may belong.
 */
#include "document/CDataLogFile.h"

#include <random>

#include "document/DocConstants.h"
#include "platform/Clock.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/SettingsTree.h"

using namespace qdoc;

namespace {

// Only lines starting with this mark are matched by FindLoggedPaths, which cuts the mark off to
// get the logged path.
constexpr std::string_view kPathMark = "[path]";
constexpr std::string_view kRegMark = "[reg]";
constexpr std::string_view kUserRoot = "HKEY_CURRENT_USER";
constexpr std::size_t kMaxValueBytes = 256;

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && qplat::EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// Name of the last folder of a folder path (without separators).
std::string_view LastFolderName(std::string_view folder) {
  const std::size_t sep = folder.rfind(qplat::kSeparator);
  return sep == std::string_view::npos ? folder : folder.substr(sep + 1);
}

}  // namespace

// The header keeps only the transfer magic, which Serialize(writer) requires before it writes
// anything; the constructor calls this, so every new object starts here.
bool CDataLogFile::OnNewDocument() {
  m_Candidates.clear();
  m_Lines.clear();
  m_Header = STransferHeader{};
  m_Header.m_Magic = kTransferMagic;
  m_Modified = false;
  return true;
}

// The settings line must follow its path line directly, because FindLoggedPaths looks for it only
// in the next line.
void CDataLogFile::AddItem(const CFileInfo& item) {
  m_Modified = true;
  m_Lines.push_back(std::string(kPathMark) + item.m_Path);
  if (StartsWith(item.m_SecondPath, kUserRoot)) m_Lines.push_back(std::string(kRegMark) + item.m_SecondPath);
}

void CDataLogFile::Serialize(CArchiveWriter& ar) {
  if (m_Header.m_Magic != kTransferMagic) return;
  const std::int64_t now = qplat::Now();
  m_Header.m_Reserved = 0;
  m_Header.m_Time = now;
  m_Header.m_Count = static_cast<std::uint32_t>(m_Lines.size());
  // The id tells transfers apart; time and count alone repeat within a second, so
  // the seed also takes a fresh random value.
  const std::uint32_t seed = static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(now >> 32) +
                             m_Header.m_Count + std::random_device{}();
  std::minstd_rand gen(seed);
  // The id lies between 0 and 32767; the document's AdoptTransfer treats a changed id as a new
  // transfer and drops its change records.
  m_Header.m_TransferId = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(0, 32767)(gen));
  ar.WriteU32(m_Header.m_Magic);
  ar.WriteU32(m_Header.m_TransferId);
  ar.WriteU32(m_Header.m_Reserved);
  ar.WriteU32(m_Header.m_Count);
  ar.WriteI64(m_Header.m_Time);
  for (const auto& line : m_Lines) ar.WriteString(line);
}

// m_Header is replaced only once the whole header was read, and then even when the magic is wrong;
// lines read before a truncation stay in m_Lines.
int CDataLogFile::Serialize(CArchiveReader& ar) {
  m_Lines.clear();
  STransferHeader h;
  if (!ar.ReadU32(h.m_Magic) || !ar.ReadU32(h.m_TransferId) || !ar.ReadU32(h.m_Reserved) || !ar.ReadU32(h.m_Count) ||
      !ar.ReadI64(h.m_Time))
    return kLoadTruncated;
  m_Header = h;
  if (h.m_Magic != kTransferMagic) return kLoadBadMagic;
  for (std::uint32_t i = 0; i < h.m_Count; ++i) {
    std::string line;
    if (!ar.ReadString(line)) return kLoadTruncated;
    m_Lines.push_back(std::move(line));
  }
  return kLoadOk;
}

// Answers 1 or 0, not a kLoad* code: 0 for null or empty data and for a truncated log, which is
// reset again; 1 otherwise, also for a wrong magic.
int CDataLogFile::LoadFromMemory(const void* data, std::size_t length) {
  if (length == 0 || data == nullptr) return 0;
  OnNewDocument();
  m_Modified = true;
  CArchiveReader ar(std::string_view(static_cast<const char*>(data), length));
  const int r = Serialize(ar);
  if (r == kLoadTruncated) {
    OnNewDocument();
    return 0;
  }
  m_Modified = false;
  return 1;
}

int CDataLogFile::LoadFromFile(const std::string& path, int* readError) {
  std::string data;
  // a log is read from a drive: a regular file of bounded size, not a link, pipe or device
  std::string folder = qplat::ParentOf(path);
  if (folder.empty()) folder = ".";
  const int rc = qplat::ReadPlainFile(folder, qplat::FileNameOf(path), data, kMaxTransferLogBytes);
  if (readError) *readError = rc;
  // Any read failure, a refused link or an oversized file as much as a missing one, becomes
  // kLoadNoFile; the platform code reaches only readError.
  if (rc != 0) return kLoadNoFile;
  return Parse(data);
}

int CDataLogFile::Parse(std::string_view data) {
  OnNewDocument();
  CArchiveReader ar(data);
  return Serialize(ar);
}

bool CDataLogFile::SaveToFile(const std::string& path, int* error) {
  CArchiveWriter ar;
  // Each save restamps the header, so saving the same log twice gives two ids and two times.
  Serialize(ar);
  const int rc = qplat::WriteFileAtomic(path, ar.Data());
  if (error) *error = rc;
  if (rc != 0) return false;
  m_Modified = false;
  return true;
}

int CDataLogFile::FindLoggedPaths(const std::string& path, bool registry) {
  return FindLoggedPaths(path, registry, qplat::UserSettingsTree());
}

int CDataLogFile::FindLoggedPaths(const std::string& path, bool registry, const qplat::ISettingsTree& settings) {
  m_Candidates.clear();
  const std::size_t sep = path.rfind(qplat::kSeparator);
  // The tail keeps its leading separator, so only whole names match: for "/x/report.doc" the tail
  // "/report.doc" matches "[path]/home/u/REPORT.doc" but not "[path]/home/u/myreport.doc".
  const std::string tail = sep == std::string::npos ? path : path.substr(sep);
  for (std::size_t i = 0; i < m_Lines.size(); ++i) {
    const std::string& line = m_Lines[i];
    if (!StartsWith(line, kPathMark) || !EndsWithNoCase(line, tail)) continue;
    const std::string logged = line.substr(kPathMark.size());
    m_Candidates.push_back(logged);
    if (!registry || i + 1 >= m_Lines.size()) continue;
    const std::string& next = m_Lines[i + 1];
    // The next line must name a key under the current-user root followed by a backslash; any other
    // line after a match is ignored.
    const std::string keyPrefix = std::string(kRegMark) + std::string(kUserRoot) + "\\";
    if (!StartsWith(next, keyPrefix)) continue;
    std::vector<qplat::SSettingsValue> values;
    if (!settings.Values(next.substr(kRegMark.size()), values)) continue;  // key gone: passed over
    for (const auto& v : values) {
      if (v.name.size() > kMaxValueBytes || v.data.size() > kMaxValueBytes) continue;
      // Data is cut at its first NUL, so only the text before a terminator is examined.
      ExamineValue(v.data.substr(0, v.data.find('\0')), logged);
    }
  }
  return static_cast<int>(m_Candidates.size());
}

// A value naming an existing item is compared as a folder ending in the separator, either the
// folder itself or a file's parent; a value that can't be looked up is compared as it stands.
void CDataLogFile::ExamineValue(std::string data, const std::string& logged) {
  // Only absolute local paths say where a file lives.
  if (data.size() < 4 || data[0] != qplat::kSeparator) return;
  qplat::SFileData d;
  if (qplat::GetFileData(data, d) == 0) {
    if (d.IsFolder()) {
      CompareWithLogged(qplat::WithTrailingSeparator(data), logged);
    } else {
      CompareWithLogged(qplat::WithTrailingSeparator(qplat::ParentOf(data)), logged);
    }
    return;
  }
  CompareWithLogged(data, logged);
}

// Adds one candidate: the value when it equals the logged path, the value when its last name
// equals the logged name, else the value's folder joined with the logged name, put first when both
// folders share their last name. For p "/home/u/docs/a.txt" and r "/mnt/docs/", rn is only "/", so
// "/mnt/docs/a.txt" is built and, "docs" matching "docs", pushed to the front.
void CDataLogFile::CompareWithLogged(const std::string& r, const std::string& p) {
  if (qplat::EqualNoCase(p, r)) {
    m_Candidates.push_back(r);
    return;
  }
  const std::size_t ps = p.rfind(qplat::kSeparator);
  if (ps == std::string::npos) return;
  const std::size_t rs = r.rfind(qplat::kSeparator);
  if (rs == std::string::npos) return;
  const std::string_view pf = std::string_view(p).substr(0, ps), pn = std::string_view(p).substr(ps);
  const std::string_view rf = std::string_view(r).substr(0, rs), rn = std::string_view(r).substr(rs);
  if (rn.size() > 1 && qplat::EqualNoCase(rn, pn)) {
    m_Candidates.push_back(r);
    return;
  }
  std::string candidate = std::string(rf) + std::string(pn);
  if (qplat::EqualNoCase(LastFolderName(rf), LastFolderName(pf))) m_Candidates.push_front(std::move(candidate));
  else m_Candidates.push_back(std::move(candidate));
}
