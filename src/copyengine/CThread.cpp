/*
 * The worker's shared machinery: Start runs InitInstance on a new thread, and when the pass leaves
 * failed results the thread loops, waiting for batches of decisions from the view and handing each
 * to ProcessDecisions until PostQuit, the stop event or the end of decisions ends it. Stop,
 * PostDecisions and PostQuit all notify one condition variable under m_QueueLock, so the waiting
 * thread wakes for any of them. Around this sit the helpers the passes share: reports to the view,
 * building and refusing items, making folder trees, and undo records kept under the document's
 * lock.
 */
#include "copyengine/CThread.h"

#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/Errors.h"
#include "platform/PathStyle.h"

using namespace qcopy;

namespace {
constexpr char kSep = qplat::kSeparator;

// The sixth character of a change record, or 0 for a record of five characters or fewer;
// RecordTarget takes 'n' and 'd' as made by this transfer.
char LetterOf(const std::string& record) { return record.size() > 5 ? record[5] : 0; }

// Process-wide rather than per worker, so the views read one text whichever worker set it.
std::mutex g_CurrentFileLock;
std::string g_CurrentFile;
}  // namespace

CThread::CThread(ICopySink* owner, int kind) : m_Owner(owner), m_Kind(kind) {}

CThread::~CThread() {
  Stop();
  Join();
}

bool CThread::Start() {
  // A second Start is refused while the thread object is still joinable.
  if (m_Thread.joinable()) return false;
  if (!m_Doc) m_Doc = CKORDEXDoc::Current();
  m_Thread = std::thread([this] { ThreadMain(); });
  return true;
}

void CThread::Stop() {
  m_StopEvent.store(true);
  // The flag is set outside the lock, but notifying under it keeps a waiter that has just tested
  // the predicate from missing the wakeup.
  std::lock_guard lock(m_QueueLock);
  m_QueueCv.notify_all();
}

void CThread::PostDecisions(int rows) {
  std::lock_guard lock(m_QueueLock);
  m_Decisions.push_back(rows);
  m_QueueCv.notify_all();
}

void CThread::Join() {
  // Skipped on the worker's own thread (a destructor run there), because std::thread cannot join
  // itself.
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

void CThread::PostQuit() {
  std::lock_guard lock(m_QueueLock);
  m_Quit = true;
  m_QueueCv.notify_all();
}

bool CThread::WaitForStop(int ms) {
  std::unique_lock lock(m_QueueLock);
  return m_QueueCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_StopEvent.load(); });
}

void CThread::ThreadMain() {
  if (InitInstance()) {
    // The message loop: one decision phase per batch of decisions from the view, to the job's end.
    for (;;) {
      int rows = 0;
      {
        std::lock_guard lock(m_QueueLock);
        if (m_Quit) break;
      }
      if (ICopySink* v = View()) v->OnWaiting(m_Kind);
      {
        std::unique_lock lock(m_QueueLock);
        m_QueueCv.wait(lock, [this] { return m_Quit || !m_Decisions.empty() || m_StopEvent.load(); });
        if (m_Quit) break;
        // The predicate held with no decisions and no quit, so the stop event woke the thread.
        if (m_Decisions.empty()) {
          // stopped while waiting: the job is abandoned, and over for the owner too
          lock.unlock();
          if (m_Owner) m_Owner->OnThreadStatus(kStatusJobFinished, m_Kind);
          break;
        }
        rows = m_Decisions.front();
        m_Decisions.pop_front();
      }
      ProcessDecisions(1, rows);
    }
  }
  ExitInstance();
  m_Ended.store(true);
}

bool CThread::InitInstance() {
  // Run is repeated while it returns 0; a nonzero return, the stop event or a vanished view ends
  // the pass.
  while (!m_StopEvent.load() && View()) {
    if (Run() != 0) break;
  }
  // The thread stays only for decisions: failed results exist, the view is still there and no stop
  // was asked.
  if (m_Results && m_Results->Count() > 0 && View() && !m_StopEvent.load()) return true;
  PostQuit();
  if (m_Owner) m_Owner->OnThreadStatus(kStatusJobFinished, m_Kind);
  return false;
}

void CThread::ExitInstance() {
  OnExit();
  if (ICopySink* v = View()) v->OnThreadStatus(kStatusThreadExit, m_Kind);
  // The log is released last, after OnExit has run.
  m_Log.reset();
}

// The base worker copies nothing (-1) and ignores decisions; the workers override both.
int CThread::CopyItem(const std::string&, const std::string&, int) { return -1; }

void CThread::ProcessDecisions(int, int) {}

void CThread::EndOfPhase() {
  // With a log and a panel, the log goes into the panel's destination folder; otherwise the
  // document is saved instead.
  if (m_Log && m_Panel) {
    SaveLog(qplat::JoinPath(m_Panel->DestinationFolder(), qdoc::kTransferLogName));
  } else if (m_Doc) {
    m_Doc->SaveModified();
  }
  PostQuit();
  if (m_Owner) m_Owner->OnThreadStatus(kStatusJobFinished, m_Kind);
}

bool CThread::SaveLog(const std::string& path) {
  int err = 0;
  // No log counts as saved, and any save that works clears an earlier failure.
  if (!m_Log || m_Log->SaveToFile(path, &err)) {
    m_EndFailure.clear();
    return true;
  }
  m_EndFailure = "the transfer log could not be saved (" + qplat::ErrorText(err) + ")";
  return false;
}

std::string CThread::CurrentFile() {
  std::lock_guard lock(g_CurrentFileLock);
  return g_CurrentFile;
}

void CThread::SetCurrentFile(const std::string& path) {
  std::lock_guard lock(g_CurrentFileLock);
  // substr keeps at most kCurrentFileChars characters; a shorter path is kept whole.
  g_CurrentFile = path.substr(0, kCurrentFileChars);
}

void CThread::PostResult(SCopyResult* r) {
  if (ICopySink* v = View()) v->OnResult(r);
}

void CThread::PostItemStatus(int code, CFileInfo* item) {
  if (ICopySink* v = View()) v->OnItemStatus(code, item);
}

void CThread::PostFileSize(std::uint64_t size) {
  if (ICopySink* v = View()) v->OnFileSize(size);
}

void CThread::PostProgress(std::uint64_t bytes) {
  if (ICopySink* v = View()) v->OnCopyProgress(bytes);
}

SCopyResult* CThread::NewResult(CFileInfo* item, int state, int kind) {
  auto r = std::make_unique<SCopyResult>();
  r->m_Item = item;
  r->m_Error = m_Error;
  r->m_State = state;
  r->m_Kind = kind;
  r->m_Compare = m_Compare;
  r->m_Message = m_Message;
  // Without a results list the new record is dropped on return and nothing is reported.
  if (!m_Results) return nullptr;
  SCopyResult* p = m_Results->Add(std::move(r));
  PostResult(p);
  return p;
}

void CThread::SetFailure(int error, const std::string& message) {
  m_Error = error;
  m_Message = message;
}

bool CThread::SamePaths(const std::string& a, const std::string& b) const { return qplat::SamePath(a, b); }

std::unique_ptr<CFileInfo> CThread::MakeItem(const std::string& source, const std::string& target, int tag, int owner,
                                             bool& ok) {
  ok = false;
  // A folder copied into itself would grow without end; it is refused like equal paths, also
  // when the target reaches the folder through a link, ".." or a second mount of it.
  qplat::SFileData d;
  bool folder = qplat::GetFileData(source, d) == 0 && d.IsFolder();
  // Equal paths are refused before the source is known to exist, so ok stays false for them.
  if (SamePaths(source, target)) {
    SetFailure(0, kTextSameFolder);
    return nullptr;
  }
  // For example source /a/b, a folder, and target /a/b/c are refused here.
  if (folder && qplat::PathResolvesWithin(target, source)) {
    SetFailure(0, kTextIntoItself);
    return nullptr;
  }
  // A missing source returns null with ok true, which the caller reads as missing rather than
  // refused.
  if (qplat::GetFileData(source, d) != 0) {
    ok = true;  // tells "missing" apart from "refused"
    return nullptr;
  }
  auto item = std::make_unique<CFileInfo>();
  item->SetFindData(d);
  item->m_FolderIndex = owner;
  item->m_Tag = tag;
  item->m_Path = source;
  item->m_SecondPath = target;
  ok = true;
  return item;
}

CFileInfo* CThread::AddFailedItem(const std::string& source, const std::string& target, int tag, int owner) {
  bool ok = false;
  // Both paths are made absolute before the checks of MakeItem.
  auto item = MakeItem(qplat::AbsolutePath(source), qplat::AbsolutePath(target), tag, owner, ok);
  if (!item || !m_Results) return nullptr;
  return m_Results->AddFailed(std::move(item));
}

int CThread::EnsureFolder(const std::string& path, bool parentOnly) {
  std::string p = path;
  if (parentOnly) {
    auto pos = p.find_last_of(kSep);
    // A path with no separator, or only a leading one such as "/x", returns 0 without touching the
    // disk.
    if (pos == std::string::npos || pos == 0) return 0;
    p = p.substr(0, pos);
  }
  if (qplat::Exists(p)) return 1;
  return CreateFolderTree(p, false);
}

int CThread::CreateFolderTree(const std::string& path, bool record) {
  if (qplat::Exists(path)) {
    SetFailure(kErrFolderExists, kTextFolderExists);
    // An existing folder returns 2 but still leaves kTextFolderExists as the message.
    return 2;
  }
  const std::string p = qplat::StripTrailingSeparator(path);
  auto pos = p.find_last_of(kSep);
  if (pos == std::string::npos) {
    SetFailure(kErrInvalidPath, kTextInvalidPath);
    return 0;
  }
  // For "/a/b/c/" the stripped path is "/a/b/c", the separator sits at 4 and the parent is "/a/b";
  // for "/x" the parent is "/".
  const std::string parent = pos == 0 ? std::string(1, kSep) : p.substr(0, pos);
  int result = 1;
  if (!qplat::Exists(parent)) {
    // Missing ancestors are made first, from the top down; a failure anywhere above stops the
    // whole tree.
    result = CreateFolderTree(parent, record);
    if (result == 0) return 0;
  }
  int rc = qplat::CreateFolder(p);
  if (rc != qplat::kErrNone) {
    SetFailure(rc, qplat::ErrorText(rc));
    return 0;
  }
  // Each folder made here is noted in m_CleanedFolders and shown to the view; only with record is
  // it also an undo change.
  m_CleanedFolders.insert(p);
  if (record && m_Doc) m_Doc->RecordChange(p, kChangeFolderMade);
  if (ICopySink* v = View()) v->OnCreated(p);
  return result == 2 ? 1 : result;
}

void CThread::RecordTarget(const std::string& path, int code) {
  if (!m_Doc) return;
  // A folder copied without a backup is recorded through the folders it made and the files
  // it wrote: a record of the whole folder would have undo delete files it never touched.
  if (code == kChangeFolder) return;
  // The stamp goes with the record only when this path is the file the last copy wrote.
  const SChangeStamp* stamp = path == m_WrittenPath ? &m_Written : nullptr;
  // The lock covers the lookup and the write, so another thread cannot record the path between
  // them.
  std::lock_guard lock(m_Doc->Lock());
  const int pos = m_Doc->FindRecords(path, qdoc::kFindChange).m_Position;
  if (pos >= 0) {
    const char letter = LetterOf(m_Doc->m_ChangeRecords[std::size_t(pos)]);
    const bool made = letter == 'n' || letter == 'd';
    const bool afterBackup = code == kChangeBackedUpFile || code == kChangeBackedUpFolder;
    // A path this transfer made is only restamped, unless it is now written after a backup.
    if (made && !afterBackup) {
      m_Doc->StampChange(path, stamp);  // written again: undo compares with what it is now
      return;
    }
  }
  m_Doc->RecordChange(path, code, stamp);
}

namespace {

// Removes a folder tree that holds nothing but folders; true when it is gone.
bool RemoveEmptyFolders(const std::string& folder) {
  qplat::SFileData d;
  // A path that cannot be read is taken as gone; a file or a link ends the removal with false.
  if (qplat::GetLinkData(folder, d) != 0) return true;
  if (!d.IsFolder() || (d.attributes & qplat::kAttrSymlink)) return false;
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(folder, entries);
  bool empty = true;
  // The call comes before && empty, so every child is tried even after one has failed.
  for (const auto& e : entries) empty = RemoveEmptyFolders(qplat::JoinPath(folder, e.name)) && empty;
  return empty && qplat::RemoveFolder(folder) == qplat::kErrNone;
}

}  // namespace

bool CThread::GiveBackBackup(const std::string& target, const std::string& backup) {
  if (backup.empty() || !m_Doc) return false;
  if (!RemoveEmptyFolders(target)) return false;  // the copy left files: undo restores it
  if (qplat::RenameNoReplace(backup, target) != qplat::kErrNone) return false;
  std::lock_guard lock(m_Doc->Lock());
  const int pos = m_Doc->FindRecords(backup, qdoc::kFindBackupPath).m_Position;
  // The backup item goes from the document, because the backup is back under its old name.
  if (pos >= 0) m_Doc->m_BackupItems.erase(m_Doc->m_BackupItems.begin() + pos);
  // folders the failed copy made and removed again are no change of this transfer
  m_Doc->m_ChangeRecords.RemoveIf([&target](std::string_view r) {
    return r.size() > qdoc::kChangePathOffset && r.compare(0, 5, qdoc::kChangePrefix) == 0 &&
           qplat::PathIsWithin(r.substr(qdoc::kChangePathOffset), target);
  });
  m_Doc->SetModified();
  return true;
}

bool CThread::HasChildSelection(const std::string& folder) {
  if (!m_Doc) return false;
  int tag = 0;
  // The tag filled in by SelectionRulesFor is not used here.
  return !m_Doc->SelectionRulesFor(folder, tag).empty();
}
