#pragma once
// The copy worker: copies queued pairs (list mode) or the document's listed results to
// a drive (drive mode) without replacing anything, then carries out the user's decisions.
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "copyengine/CThread.h"
#include "document/SSelectionRule.h"

namespace qplat {
class CFolderHandle;
class CWriteBack;
}  // namespace qplat
namespace qcopy {
template <class Job>
class CWriterPool;
}  // namespace qcopy

class CThreadCopy : public CThread {
 public:
  explicit CThreadCopy(ICopySink* owner);
  ~CThreadCopy() override;

  int Run() override;
  int AddItem(const std::string& source, const std::string& target, int tag, int owner) override;
  int CopyItem(const std::string& source, const std::string& targetFolder, int flags) override;
  void ProcessDecisions(int wParam, int rows) override;

  // Number of files copied.
  int CopyDirectory(const std::string& source, const std::string& target, int flags);
  // 1 or -1.
  // sourceFolderFd, targetFolderFd: the folders of source and target held open by the caller, or -1.
  // postSize: tell the view the file's size once it is open (a caller that did not know it).
  int CopyOneFile(const std::string& source, const std::string& target, bool overwrite, int sourceFolderFd = -1,
                  int targetFolderFd = -1, bool postSize = false);
  // Threads that copy the new small files of a folder copy while this worker's thread walks the
  // tree and takes every decision in order (see CopyFolderEntries): 0 copies every file on the
  // worker's thread, -1 (the default) takes one per core where there are at least two.
  void SetWriters(int writers) { m_Writers = writers; }
  // 1 or -1.
  int PerformDecision(SCopyResult* result);

  std::uint64_t TotalSize() const { return m_TotalSize; }
  // The sources lie on a drive, whose links could lead to any file of this computer: a link
  // inside a copied folder is not followed but reported as not copied.
  void SetSourceFromDrive(bool fromDrive) { m_SourceFromDrive = fromDrive; }

 protected:
  int RunListMode();
  int RunDriveMode();
  struct SHeldFolders;
  struct SFileJob;
  // The entries of a folder and of its subfolders, reached from the folders held open (held
  // keeps them open for files handed to the writers; null for folders the caller keeps open
  // until the writers are done). Each file copied counts in m_Copied.
  void CopyFolderEntries(const qplat::CFolderHandle& from, const std::string& src, const qplat::CFolderHandle& to,
                         const std::string& dst, int flags, const std::shared_ptr<SHeldFolders>& held = nullptr);
  // A file copied (or not) as CopyFolderEntries does it, with its record or its report; job:
  // the file's copy done by a writer.
  void FinishFolderFile(const std::string& source, const std::string& target, int srcFd, int dstFd, int flags,
                        bool existed, const SFileJob* job);
  // CopyOneFile; with byWriter, the first attempt is the one a writer made.
  int CopyOneFileWith(const std::string& source, const std::string& target, bool overwrite, int sourceFolderFd,
                      int targetFolderFd, bool postSize, const SFileJob* byWriter);
  // Reports the oldest handed-on entry, waiting for its writer when needed.
  void RetireOne();
  // Every handed-on entry reported, in order (before anything else is reported or recorded).
  void RetireAll();
  // A failed file inside a folder copy: a new item in the failed list and a record.
  void ReportInside(const std::string& source, const std::string& target, int flags);
  void SyncDeferred();
  void CleanFolderOnce(const std::string& folder);

  std::uint64_t m_TotalSize = 0;
  int m_Spare = 0;
  int m_LastTreeResult = 0;                        // CreateFolderTree's result for the last CopyDirectory
  std::set<std::string> m_DeferredFolders;         // folders holding new files not yet flushed
  std::unique_ptr<qplat::CWriteBack> m_WriteBack;  // the new files' way to the disk
  bool m_SourceFromDrive = false;
  int m_Writers = 0;                                     // -1: one per core
  int m_Copied = 0;                                      // files copied by the current CopyDirectory
  std::unique_ptr<qcopy::CWriterPool<SFileJob>> m_Pool;  // during a folder copy that hands files on
  std::deque<std::unique_ptr<SFileJob>> m_Ahead;         // handed-on entries not reported yet, in order
  std::unordered_multiset<std::string> m_AheadKeys;      // the files the writers have not finished
};
