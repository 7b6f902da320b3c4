#pragma once
// The zip worker: extracts entries of an archive to the computer (list mode, with the
// same decisions as the copy worker) or packs the document's listed results into one
// archive on a drive, optionally password-protected, with the transfer log as its last
// entry (drive mode).
#include <memory>
#include <string>

#include "copyengine/CThread.h"
#include "copyengine/CZipReader.h"
#include "copyengine/CZipWriter.h"

class CThreadZIP : public CThread {
 public:
  explicit CThreadZIP(ICopySink* owner);
  ~CThreadZIP() override;

  // The password of a packed archive (empty: none). Kept in memory only.
  void SetPassword(const std::string& password) { m_Password = password; }

  int Run() override;
  // Queues an entry of the archive named by m_Text: the source is the archive path, a
  // separator and the entry's name; the target is where it goes.
  int AddItem(const std::string& source, const std::string& target, int tag, int owner) override;
  // Adds a file or folder to the archive below folderInArchive (empty: the root).
  int CopyItem(const std::string& source, const std::string& folderInArchive, int flags) override;
  void ProcessDecisions(int wParam, int rows) override;

  // 1 or -1. In drive mode (nothing queued) the file is added to the archive instead.
  int ExtractFile(const std::string& name, const std::string& target, bool replace);
  // 1, or -1 when the archive holds nothing below the name.
  int ExtractFolder(const std::string& name, const std::string& targetFolder, int flags, CFileInfo* item);
  // -2, -1, 0 or 1 as CompareFiles, for an entry against a file.
  int ArchiveCompare(const SZipEntry& entry, const std::string& target);

 protected:
  void OnExit() override;

 private:
  int RunExtract();
  int RunPack();
  void ReportEntry(const SZipEntry* entry, const std::string& name, const std::string& target, int flags);
  void TakeLayerFailure(int code, const std::string& detail);

  CZipReader m_Reader;
  CZipWriter m_Writer;
  std::string m_Password;
  bool m_FolderReported = false;  // the folder extraction posted its own record
  bool m_PackStopped = false;     // packing was stopped: the archive is dropped, not finished
};
