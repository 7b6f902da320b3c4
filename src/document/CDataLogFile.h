#pragma once
// The transfer log "tallow.log": where each carried file came from on its computer.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "document/CArchiveReader.h"
#include "document/CArchiveWriter.h"
#include "document/CFileInfo.h"
#include "document/STransferHeader.h"

namespace qplat {
class ISettingsTree;
}

namespace qdoc {
// The most of a transfer log (or of its manifest) that is read from a drive: a drive's files
// are anybody's, and a larger one is refused rather than read into memory.
inline constexpr std::uint64_t kMaxTransferLogBytes = 64u << 20;
}  // namespace qdoc

class CDataLogFile {
 public:
  CDataLogFile() { OnNewDocument(); }

  bool OnNewDocument();
  void AddItem(const CFileInfo& item);
  // Store direction: header (new id, time, count) and lines; nothing when the magic is wrong.
  void Serialize(CArchiveWriter& ar);
  // Load direction; a qdoc::kLoad* outcome.
  int Serialize(CArchiveReader& ar);
  int LoadFromMemory(const void* data, std::size_t length);
  // Reads a log file; a qdoc::kLoad* outcome. Only a regular file that is no link and holds at
  // most kMaxTransferLogBytes is read; readError, when given, tells why a file was not read (a
  // platform error code: kErrAccessDenied for a link, pipe or device, kErrFileTooLarge).
  int LoadFromFile(const std::string& path, int* readError = nullptr);
  // Reads a log from its bytes; a qdoc::kLoad* outcome.
  int Parse(std::string_view data);
  // Writes the log to a file (atomically); true on success, else the reason goes to error.
  bool SaveToFile(const std::string& path, int* error = nullptr);
  // Where a file of this name may belong; fills m_Candidates and returns their number.
  int FindLoggedPaths(const std::string& path, bool registry);
  int FindLoggedPaths(const std::string& path, bool registry, const qplat::ISettingsTree& settings);

  bool IsModified() const { return m_Modified; }

  STransferHeader m_Header;
  std::deque<std::string> m_Candidates;
  std::vector<std::string> m_Lines;

 private:
  void ExamineValue(std::string data, const std::string& logged);
  void CompareWithLogged(const std::string& registryPath, const std::string& logged);

  bool m_Modified = false;
};
