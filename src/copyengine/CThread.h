#pragma once
// Base of the transfer workers (copy, zip, encryption step). A worker runs its pass on
// a thread of its own, reports everything through its view's sink, and, when the pass
// left failed items, waits for the user's decisions and carries them out phase by phase.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "copyengine/CCopyResults.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/ICopySink.h"
#include "copyengine/SCopyResult.h"
#include "document/CDataLogFile.h"
#include "document/CFileInfo.h"
#include "document/SChangeStamp.h"

class CKORDEXDoc;

class CThread {
 public:
  CThread(ICopySink* owner, int kind);
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // ---- set up by the creator before Start ----
  void SetView(ICopySink* view) { m_View.store(view); }
  ICopySink* View() const { return m_View.load(); }
  void SetResults(CCopyResults* results) { m_Results = results; }
  void SetDocument(CKORDEXDoc* doc) { m_Doc = doc; }
  void SetPanel(ICopyPanel* panel) { m_Panel = panel; }

  // ---- control ----
  bool Start();
  // Sets the stop event: the pass ends after the item in hand, a file copy is cancelled.
  void Stop();
  bool IsStopSet() const { return m_StopEvent.load(); }
  // Decisions made: the records' states hold them.
  void PostDecisions(int rows);
  // Waits for the thread to end.
  void Join();
  bool HasEnded() const { return m_Ended.load(); }

  // ---- the worker's operations ----
  virtual int Run() = 0;
  // Queues a pair; returns its position, 0 for equal paths, -1 for a missing source.
  virtual int AddItem(const std::string& source, const std::string& target, int tag, int owner) = 0;
  virtual int CopyItem(const std::string& source, const std::string& targetFolder, int flags);
  virtual void ProcessDecisions(int wParam, int rows);
  // A failed item in the view's list (the same checks as AddItem, without queueing).
  CFileInfo* AddFailedItem(const std::string& source, const std::string& target, int tag, int owner);

  int Kind() const { return m_Kind; }
  const std::vector<std::unique_ptr<CFileInfo>>& Items() const { return m_Items; }
  // The text of the last failure and the last AddItem refusal.
  const std::string& Message() const { return m_Message; }
  int Error() const { return m_Error; }
  // What went wrong at the end of a drive transfer that no item shows (the transfer log not
  // saved, the archive not finished), "" when nothing did. Read once the thread has ended.
  const std::string& EndFailure() const { return m_EndFailure; }

  // The application's current-file text: the file being copied, read by the views.
  static std::string CurrentFile();
  static void SetCurrentFile(const std::string& path);

  std::string m_Text;  // the zip worker's archive path

 protected:
  // Thread start: runs the pass; true keeps the thread waiting for decisions.
  bool InitInstance();
  void ExitInstance();
  // Last step on the thread before it ends (the zip worker finishes its archive here).
  virtual void OnExit() {}
  // Ends the thread's loop of decision phases.
  void PostQuit();
  // Waits up to ms for the stop event; true when it is set.
  bool WaitForStop(int ms);

  // Reports (all go nowhere once the view is gone).
  void PostResult(SCopyResult* r);
  void PostItemStatus(int code, CFileInfo* item);
  void PostFileSize(std::uint64_t size);
  void PostProgress(std::uint64_t bytes);
  // A new state-6 record for an item (already in the failed list or the document's own).
  SCopyResult* NewResult(CFileInfo* item, int state, int kind);
  std::unique_ptr<CFileInfo> MakeItem(const std::string& source, const std::string& target, int tag, int owner,
                                      bool& ok);
  void SetFailure(int error, const std::string& message);
  bool SamePaths(const std::string& a, const std::string& b) const;
  void EndOfPhase();  // saves the log or the document, ends the thread, tells the owner
  // Saves the transfer log; a failure is kept for EndFailure (a later save that works clears it).
  bool SaveLog(const std::string& path);

 public:
  // 1 when the folder (or, with parentOnly, its parent) exists or was made, else 0.
  int EnsureFolder(const std::string& path, bool parentOnly);
  // 0 failed, 1 made, 2 existed.
  int CreateFolderTree(const std::string& path, bool record);

 protected:
  // Records a change unless the path is already recorded as made by this transfer
  // (undoing it is then deleting it, whatever happened to it since).
  void RecordTarget(const std::string& path, int code);
  bool HasChildSelection(const std::string& folder);
  // The copy that was to replace a backed-up target failed: the old file or folder goes back
  // under its own name (after what the failed copy made, empty folders only, is gone), so a
  // failure never leaves the name empty. True when it is back.
  bool GiveBackBackup(const std::string& target, const std::string& backup);
  std::set<std::string> m_CleanedFolders;  // folders already rid of killed copies' leftovers
  // The last file a copy wrote, with its size and time read from the open file, for
  // RecordTarget; empty when the last copy failed.
  std::string m_WrittenPath;
  SChangeStamp m_Written;

  ICopySink* m_Owner;
  std::atomic<ICopySink*> m_View{nullptr};
  CCopyResults* m_Results = nullptr;
  CKORDEXDoc* m_Doc = nullptr;
  ICopyPanel* m_Panel = nullptr;
  std::unique_ptr<CDataLogFile> m_Log;
  std::vector<std::unique_ptr<CFileInfo>> m_Items;
  int m_Kind;
  int m_Compare = 0;
  std::string m_Message;
  int m_Error = 0;
  std::string m_EndFailure;
  CFileInfo* m_CurrentFolder = nullptr;
  int m_Failures = 0;
  int m_ChangeCode = 0;
  std::atomic<bool> m_Cancel{false};

 private:
  void ThreadMain();

  std::atomic<bool> m_StopEvent{false};
  std::mutex m_QueueLock;
  std::condition_variable m_QueueCv;
  std::deque<int> m_Decisions;
  bool m_Quit = false;
  std::atomic<bool> m_Ended{false};
  std::thread m_Thread;
};
