#include "copyengine/CThreadCopy.h"

#include <algorithm>
#include <mutex>

#include "copyengine/WriterPool.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/PathStyle.h"

using namespace qcopy;

namespace {

constexpr char kSep = qplat::kSeparator;

std::uint64_t FolderSize(const std::string& folder) {
  std::uint64_t total = 0;
  qplat::EnumerateFolder(folder, [&](const qplat::SFileData& d) {
    if (d.name.empty() || d.name[0] == '.') return true;
    if (d.IsFolder()) {
      if (!(d.attributes & qplat::kAttrSymlink)) total += FolderSize(qplat::JoinPath(folder, d.name));
    } else {
      total += d.size;
    }
    return true;
  });
  return total;
}

// Many small files: opening, copying, giving times and mode and linking each new file is most
// of the time, and almost all of it is the system's. Writer threads do that part while the
// worker's thread walks the tree, makes the folders and reports and records every file in
// order. New files below this size go to the writers; a larger one is copied by the worker's
// thread in its turn (with its progress and a stop between chunks, as always).
constexpr std::uint64_t kSmallFileBytes = 1u << 20;
// Entries handed on and not reported yet, at most. Each may keep a source and a target folder
// open, so this also bounds the descriptors held.
constexpr std::size_t kMaxAhead = 64;
// Idle writers are woken for a few files at a time: waking one per file costs more than a
// small file's copying.
constexpr std::size_t kWakeBatch = 8;

}  // namespace

// A subfolder's source and target folders, held open for as long as a file handed on needs them.
struct CThreadCopy::SHeldFolders {
  qplat::CFolderHandle from, to;
};

struct CThreadCopy::SFileJob {
  bool folderMade = false;  // a folder made in its turn: only its record and report are left
  std::string source, target, key;
  int flags = 0;
  int srcFd = -1, dstFd = -1;
  bool noFollow = false;  // the source lies on a drive
  std::shared_ptr<SHeldFolders> held;
  bool queued = false;
  // The writer's copy, read once done is set.
  int rc = qplat::kErrNone;
  bool declined = false;   // the file is large: the worker's thread copies it in its turn
  bool abandoned = false;  // never started: the pass ended before it
  bool sized = false;
  std::uint64_t size = 0;
  int progressCalls = 0;
  std::uint64_t firstProgress = 0, lastProgress = 0;
  qplat::SFileStamp written;
  bool done = false;  // under the pool's lock while queued

  // The file's part of CopyOneFile: the view's calls are kept to be made in the file's turn.
  void Run(qplat::CWriteBack* writeBack) {
    qplat::SFileCopyOptions options;
    options.deferSync = true;
    options.writeBack = writeBack;
    options.sourceFolderFd = srcFd;
    options.noFollowSource = noFollow;
    options.targetFolderFd = dstFd;
    options.written = &written;
    options.opened = [this](std::uint64_t n) {
      sized = true;
      size = n;
      declined = n >= kSmallFileBytes;
      return !declined;
    };
    options.progress = [this](std::uint64_t at, std::uint64_t) {
      if (progressCalls++ == 0) firstProgress = at;
      lastProgress = at;
      return true;  // a small file is always finished: a stop takes effect between files
    };
    rc = qplat::CopyFileSafe(source, target, options);
  }
};

CThreadCopy::CThreadCopy(ICopySink* owner)
    : CThread(owner, kWorkerCopy), m_WriteBack(std::make_unique<qplat::CWriteBack>()) {}

// The thread uses this object's members: it ends before they go.
CThreadCopy::~CThreadCopy() {
  Stop();
  Join();
}

int CThreadCopy::AddItem(const std::string& source, const std::string& target, int tag, int owner) {
  bool ok = false;
  // Absolute paths: what the transfer records must name the same files from any folder.
  auto item = MakeItem(qplat::AbsolutePath(source), qplat::AbsolutePath(target), tag, owner, ok);
  if (!item) return ok ? -1 : 0;
  m_TotalSize += item->IsFolder() ? FolderSize(source) : item->Size();
  m_Items.push_back(std::move(item));
  return int(m_Items.size()) - 1;
}

int CThreadCopy::Run() {
  m_Cancel.store(false);
  if (!m_Doc) m_Doc = CKORDEXDoc::Current();
  return m_Items.empty() ? RunDriveMode() : RunListMode();
}

int CThreadCopy::RunListMode() {
  for (auto& owned : m_Items) {
    CFileInfo* item = owned.get();
    if (!View()) return 0;
    m_Compare = 0;
    if (item->m_SecondPath.empty()) {
      SetFailure(kErrNoDestination, kTextNoDestination);
      CFileInfo* copy = m_Results ? m_Results->AddFailed(std::make_unique<CFileInfo>(*item)) : nullptr;
      NewResult(copy, kStateFailed, kKindToComputer);
      continue;
    }
    PostItemStatus(kStatusListStarted, item);
    bool ok = false;
    int code = 0;
    if (item->IsFolder()) {
      const int failuresBefore = m_Failures;
      int n = CopyDirectory(item->m_Path, item->m_SecondPath, CDF_RECORD | CDF_REPORT);
      // A folder made whole counts as copied even when it holds no file.
      ok = n > 0 || (m_LastTreeResult == 1 && m_Failures == failuresBefore && !IsStopSet());
      code = kChangeFolder;
    } else {
      PostFileSize(item->Size());
      ok = CopyOneFile(item->m_Path, item->m_SecondPath, false) > 0;
      code = kChangeListFile;
    }
    if (!View()) return 0;
    if (ok) {
      RecordTarget(item->m_SecondPath, code);
      PostItemStatus(kStatusListDone, item);
    } else {
      CFileInfo* copy = m_Results ? m_Results->AddFailed(std::make_unique<CFileInfo>(*item)) : nullptr;
      NewResult(copy, kStateFailed, kKindToComputer);
    }
    if (IsStopSet()) break;
  }
  SyncDeferred();
  if (m_Doc) m_Doc->SaveModified();
  return 1;
}

int CThreadCopy::RunDriveMode() {
  if (!m_Panel) return -2;
  const std::string dest = m_Panel->DestinationFolder();
  if (!m_Log) m_Log = std::make_unique<CDataLogFile>();
  // A zipped transfer's archive is written by the zip step; nothing is left to copy.
  if (m_Panel->ZipOption()) return 1;
  if (!EnsureFolder(dest, false)) return -2;
  std::vector<CFileInfo*> listed;
  if (m_Doc) {
    std::lock_guard lock(m_Doc->Lock());
    for (std::int32_t i = 0; i < m_Doc->m_ResultCount && std::size_t(i) < m_Doc->m_Results.size(); ++i) {
      CFileInfo* r = m_Doc->m_Results[std::size_t(i)].get();
      if (r && r->m_Listed) listed.push_back(r);
    }
  }
  for (CFileInfo* item : listed) {
    int flags = 0;
    if (item->IsFolder()) {
      m_CurrentFolder = item;
      flags = CDF_FOLDER;
    }
    if (!View()) return 0;
    PostItemStatus(kStatusDriveStarted, item);
    PostFileSize(item->Size());
    int rc = CopyItem(item->m_Path, dest, flags);
    if (!View()) return 0;
    if (rc > 0) {
      m_Log->AddItem(*item);
      PostItemStatus(kStatusDriveDone, item);
    } else {
      {
        std::lock_guard lock(m_Doc->Lock());
        item->m_SecondPath = qplat::StripTrailingSeparator(dest) + kSep +
                             std::string(qplat::FileNameOf(qplat::StripTrailingSeparator(item->m_Path)));
      }
      NewResult(item, kStateFailed, kKindToDrive);
    }
    if (IsStopSet()) break;
  }
  if (IsStopSet()) return -1;
  SaveLog(qplat::JoinPath(dest, qdoc::kTransferLogName));
  SyncDeferred();
  return 1;
}

int CThreadCopy::CopyItem(const std::string& source, const std::string& targetFolder, int flags) {
  const std::string src = qplat::StripTrailingSeparator(source);
  if (src.find(kSep) == std::string::npos) return -1;
  const std::string target = qplat::StripTrailingSeparator(targetFolder) + kSep + std::string(qplat::FileNameOf(src));
  if (!(flags & CDF_FOLDER)) return CopyOneFile(src, target, (flags & CDF_INTO_EXISTING) != 0);
  if (qplat::PathResolvesWithin(target, src)) {
    SetFailure(kErrInvalidPath, kTextIntoItself);
    return -1;
  }
  // Ticks made in the collected list below this folder leave out the unticked children.
  int dirFlags = (flags & CDF_INTO_EXISTING) | CDF_REPORT;
  if (HasChildSelection(src)) dirFlags |= CDF_SELECTION;
  const int failuresBefore = m_Failures;
  int n = CopyDirectory(src, target, dirFlags);
  if (n > 0) return 1;
  return (m_LastTreeResult == 1 && m_Failures == failuresBefore && !IsStopSet()) ? 1 : -1;
}

int CThreadCopy::CopyDirectory(const std::string& source, const std::string& target, int flags) {
  const int made = CreateFolderTree(target, (flags & CDF_RECORD) != 0);
  m_LastTreeResult = made;
  if (made == 0) return 0;
  if (made == 2 && !(flags & CDF_INTO_EXISTING)) return 0;
  const std::string src = qplat::StripTrailingSeparator(source), dst = qplat::StripTrailingSeparator(target);
  // The tree is walked from folders held open, so its depth is not bound by the length of a
  // whole path.
  qplat::CFolderHandle from, to;
  int err = from.Open(src);
  if (err == qplat::kErrNone) err = to.Open(dst);
  if (err != qplat::kErrNone) {
    SetFailure(err, qplat::ErrorText(err));
    if (flags & CDF_REPORT) ReportInside(src, dst, flags);
    m_LastTreeResult = 0;
    return 0;
  }
  m_Copied = 0;
  CopyFolderEntries(from, src, to, dst, flags);
  // A stop (or the view gone) ends the walk: files not started are left, those being copied
  // are finished, and everything copied is reported and recorded.
  if (m_Pool && (IsStopSet() || !View())) m_Pool->Abandon();
  RetireAll();
  m_Pool.reset();
  const int count = m_Copied;
  if (count == 0) {
    m_Compare = 0;
    m_Message = kTextNothingCopied;
  }
  return count;
}

void CThreadCopy::CopyFolderEntries(const qplat::CFolderHandle& from, const std::string& src,
                                    const qplat::CFolderHandle& to, const std::string& dst, int flags,
                                    const std::shared_ptr<SHeldFolders>& held) {
  std::vector<SSelectionRule> rules;
  if ((flags & CDF_SELECTION) && m_Doc) {
    int tag = 0;
    rules = m_Doc->SelectionRulesFor(src, tag);
  }
  // Names and types from the listing alone: a file's size comes from the file once it is open,
  // so each file is looked up once, by its open.
  std::vector<qplat::SFileData> entries;
  int err = from.ListTypes(entries);
  if (err != qplat::kErrNone) {
    // a folder that cannot be read is a failure of its own, never an empty success
    RetireAll();
    SetFailure(err, qplat::ErrorText(err));
    if (flags & CDF_REPORT) ReportInside(src, dst, flags);
    return;
  }
  // New files are handed to writer threads; the files before an entry are reported and
  // recorded before anything of the entry is (failures wait for them, a folder made is
  // recorded in its turn), so the reports and records come in the order of a copy on one thread.
  const int writers = WriterCount(m_Writers);
  const bool handOn = writers > 0 && !(flags & CDF_OVERWRITE);
  for (qplat::SFileData& e : entries) {
    while (!m_Ahead.empty() && (!m_Ahead.front()->queued || m_Pool->IsDone(m_Ahead.front().get()))) RetireOne();
    if (IsStopSet()) break;
    if (e.name.empty() || e.name[0] == '.') continue;
    const std::string childSrc = src + kSep + e.name, childDst = dst + kSep + e.name;
    if (!rules.empty() && m_Doc->ChildTag(rules, childSrc) == 0) continue;
    if ((e.attributes & qplat::kAttrSymlink) && m_SourceFromDrive) {
      RetireAll();
      SetFailure(qplat::kErrAccessDenied, kTextDriveLink);
      if (flags & CDF_REPORT) ReportInside(childSrc, childDst, flags);
      continue;
    }
    // a link is judged by what it shows
    if (e.attributes & qplat::kAttrSymlink) {
      qplat::SFileData shown;
      if (from.Stat(e.name, shown, true) == qplat::kErrNone) e = shown;
    }
    if (!View()) return;
    // A volume that ignores case takes two names that differ in case for one: the second
    // waits until the first is done, as it did on one thread.
    std::string key;
    if (!m_AheadKeys.empty() || handOn) {
      key = qplat::ToLowerAscii(childDst);
      if (m_AheadKeys.count(key)) RetireAll();
    }
    if (e.IsFolder() && !(e.attributes & qplat::kAttrSymlink)) {
      int sub = flags;
      if ((sub & CDF_SELECTION) && !HasChildSelection(childSrc)) sub &= ~CDF_SELECTION;
      auto subHeld = std::make_shared<SHeldFolders>();
      err = to.MakeFolder(e.name);
      if (err == qplat::kErrNone) {
        m_CleanedFolders.insert(childDst);
        if (m_Ahead.empty()) {
          if ((flags & CDF_RECORD) && m_Doc) m_Doc->RecordChange(childDst, kChangeFolderMade);
          if (ICopySink* v = View()) v->OnCreated(childDst);
        } else {
          auto made = std::make_unique<SFileJob>();
          made->folderMade = true;
          made->target = childDst;
          made->flags = flags;
          m_Ahead.push_back(std::move(made));
        }
      } else if (err == qplat::kErrAlreadyExists && (sub & CDF_INTO_EXISTING)) {
        err = qplat::kErrNone;
      } else {
        RetireAll();
        if (err == qplat::kErrAlreadyExists) SetFailure(kErrFolderExists, kTextFolderExists);
        else SetFailure(err, qplat::ErrorText(err));
      }
      if (err == qplat::kErrNone && (err = subHeld->from.OpenIn(from, e.name)) == qplat::kErrNone)
        err = subHeld->to.OpenIn(to, e.name);
      if (err != qplat::kErrNone) {
        RetireAll();
        if (m_Error != kErrFolderExists) SetFailure(err, qplat::ErrorText(err));
        if (flags & CDF_REPORT) ReportInside(childSrc, childDst, flags);
        continue;
      }
      CopyFolderEntries(subHeld->from, childSrc, subHeld->to, childDst, sub, subHeld);
      continue;
    }
    if (e.IsFolder()) {
      // A link to a folder is not followed: it may lead back up the tree.
      RetireAll();
      SetFailure(qplat::kErrAccessDenied, kTextFolderLink);
      if (flags & CDF_REPORT) ReportInside(childSrc, childDst, flags);
      continue;
    }
    if (handOn) {
      while (m_Ahead.size() >= kMaxAhead) RetireOne();
      CleanFolderOnce(qplat::ParentOf(childDst));
      auto job = std::make_unique<SFileJob>();
      job->source = childSrc;
      job->target = childDst;
      job->key = std::move(key);
      job->flags = flags;
      job->srcFd = from.Fd();
      job->noFollow = m_SourceFromDrive;
      job->dstFd = to.Fd();
      job->held = held;
      job->queued = true;
      if (!m_Pool) {
        qplat::CWriteBack* writeBack = m_WriteBack.get();
        m_Pool = std::make_unique<CWriterPool<SFileJob>>(
            writers, kWakeBatch,
            CWriterPool<SFileJob>::SHooks{[writeBack](SFileJob& j) { j.Run(writeBack); },
                                          [](SFileJob& j) { j.abandoned = true; }});
      }
      m_AheadKeys.insert(job->key);
      m_Pool->Push(job.get());
      m_Ahead.push_back(std::move(job));
      continue;
    }
    RetireAll();
    const bool overwrite = (flags & CDF_OVERWRITE) != 0;
    qplat::SFileData there;
    const bool existed = overwrite && (flags & CDF_RECORD) && to.Stat(e.name, there, false) == qplat::kErrNone;
    FinishFolderFile(childSrc, childDst, from.Fd(), to.Fd(), flags, existed, nullptr);
  }
}

void CThreadCopy::FinishFolderFile(const std::string& source, const std::string& target, int srcFd, int dstFd,
                                   int flags, bool existed, const SFileJob* job) {
  const bool overwrite = (flags & CDF_OVERWRITE) != 0;
  if (CopyOneFileWith(source, target, overwrite, srcFd, dstFd, true, job) > 0) {
    ++m_Copied;
    if (flags & CDF_RECORD) {
      int code = (m_ChangeCode & kChangeFolderMade) ? kChangeFileInBackedUpFolder : kChangeFileInFolder;
      // A file replaced without a backup cannot be given back by undo; say so.
      if (existed && !(m_ChangeCode & kChangeFolderMade)) code = kChangeDecisionFile;
      RecordTarget(target, code);
    }
  } else if (flags & CDF_REPORT) {
    ReportInside(source, target, flags);
  }
}

void CThreadCopy::RetireOne() {
  std::unique_ptr<SFileJob> job = std::move(m_Ahead.front());
  m_Ahead.pop_front();
  if (job->folderMade) {
    if ((job->flags & CDF_RECORD) && m_Doc) m_Doc->RecordChange(job->target, kChangeFolderMade);
    if (ICopySink* v = View()) v->OnCreated(job->target);
    return;
  }
  m_Pool->Wait(job.get());
  m_AheadKeys.erase(m_AheadKeys.find(job->key));
  if (job->abandoned) return;  // not started: the walk ended before it
  if (job->declined) {
    // A large file is copied here in its turn, unless the walk has ended before it.
    if (IsStopSet() || !View()) return;
    FinishFolderFile(job->source, job->target, job->srcFd, job->dstFd, job->flags, false, nullptr);
    return;
  }
  FinishFolderFile(job->source, job->target, job->srcFd, job->dstFd, job->flags, false, job.get());
}

void CThreadCopy::RetireAll() {
  while (!m_Ahead.empty()) RetireOne();
}

void CThreadCopy::ReportInside(const std::string& source, const std::string& target, int flags) {
  auto item = std::make_unique<CFileInfo>();
  qplat::SFileData d;
  if (qplat::GetFileData(source, d) == 0) item->SetFindData(d);
  item->m_Path = source;
  item->m_SecondPath = target;
  item->m_Tag = 1;
  CFileInfo* failed = m_Results ? m_Results->AddFailed(std::move(item)) : nullptr;
  NewResult(failed, kStateFailed,
            (flags & CDF_RECORD) ? (kKindInsideFolder | kKindToComputer) : (kKindInsideFolder | kKindToDrive));
  ++m_Failures;
}

int CThreadCopy::CopyOneFile(const std::string& source, const std::string& target, bool overwrite, int sourceFolderFd,
                             int targetFolderFd, bool postSize) {
  return CopyOneFileWith(source, target, overwrite, sourceFolderFd, targetFolderFd, postSize, nullptr);
}

int CThreadCopy::CopyOneFileWith(const std::string& source, const std::string& target, bool overwrite,
                                 int sourceFolderFd, int targetFolderFd, bool postSize, const SFileJob* byWriter) {
  SetCurrentFile(source);
  std::int64_t last = 0;
  qplat::SFileCopyOptions options;
  options.replace = overwrite;
  options.deferSync = !overwrite;
  options.writeBack = m_WriteBack.get();
  options.sourceFolderFd = sourceFolderFd;
  options.targetFolderFd = targetFolderFd;
  // A file of a folder walked on a drive: its links were refused when the folder was listed,
  // and one put in its place since is not followed either.
  options.noFollowSource = m_SourceFromDrive && sourceFolderFd >= 0;
  options.progress = [&](std::uint64_t done, std::uint64_t total) {
    const std::int64_t now = qplat::MonotonicMillis();
    if (done == total || now - last >= kProgressIntervalMs) {
      last = now;
      PostProgress(done);
    }
    return !IsStopSet() && !m_Cancel.load();
  };
  bool sizePosted = !postSize;
  options.opened = [&](std::uint64_t size) {
    if (!sizePosted) PostFileSize(size);
    sizePosted = true;
    return true;
  };
  qplat::SFileStamp written;
  options.written = &written;
  m_WrittenPath.clear();
  auto wrote = [&] {
    m_WrittenPath = target;
    m_Written = SChangeStamp{written.size, written.lastWriteTime};
  };
  const std::string folder = qplat::ParentOf(target);
  CleanFolderOnce(folder);
  int rc = qplat::kErrNone;
  if (byWriter) {
    // a writer's copy: the view hears of it now, in the file's turn, as it would have then
    if (byWriter->sized) options.opened(byWriter->size);
    if (byWriter->progressCalls > 0) options.progress(byWriter->firstProgress, byWriter->size);
    if (byWriter->progressCalls > 1) options.progress(byWriter->lastProgress, byWriter->size);
    written = byWriter->written;
    rc = byWriter->rc;
  } else {
    rc = qplat::CopyFileSafe(source, target, options);
  }
  if (rc == qplat::kErrNone) {
    if (!overwrite) m_DeferredFolders.insert(folder);
    wrote();
    if (ICopySink* v = View()) v->OnCreated(target);
    return 1;
  }
  SetFailure(rc, qplat::ErrorText(rc));
  if (rc == qplat::kErrPathNotFound) {
    auto pos = target.find_last_of(kSep);
    if (pos == std::string::npos || pos == 0) return -1;
    CreateFolderTree(target.substr(0, pos), false);
    // the folder held open may be one that was removed: go by the paths now
    options.sourceFolderFd = options.targetFolderFd = -1;
    rc = qplat::CopyFileSafe(source, target, options);
    if (rc == qplat::kErrNone) {
      if (!overwrite) m_DeferredFolders.insert(folder);
      wrote();
      if (ICopySink* v = View()) v->OnCreated(target);
      return 1;
    }
    SetFailure(rc, qplat::ErrorText(rc));
    m_Compare = m_Doc ? m_Doc->CompareFiles(source, target) : 0;
    return -1;
  }
  if (rc == qplat::kErrFileExists) m_Compare = m_Doc ? m_Doc->CompareFiles(source, target) : 0;
  return -1;
}

void CThreadCopy::CleanFolderOnce(const std::string& folder) {
  if (m_CleanedFolders.insert(folder).second) qplat::CleanCopyLeftovers(folder);
}

void CThreadCopy::SyncDeferred() {
  // New files are on their way to the disk since they were written; here the last of them
  // arrive and each volume they are on is flushed once (without other programs' data where
  // the volume allows: see CWriteBack).
  std::set<std::uint64_t> devices;
  std::vector<std::string> volumes;
  for (const std::string& f : m_DeferredFolders) {
    // a folder too deep for its whole path is flushed through the nearest one above it
    std::string at = f;
    qplat::SFileData d;
    while (qplat::GetFileData(at, d) != 0 && !qplat::ParentOf(at).empty() && qplat::ParentOf(at) != at)
      at = qplat::ParentOf(at);
    if (devices.insert(d.device).second) volumes.push_back(at);
  }
  m_WriteBack->Finish(volumes);
  m_DeferredFolders.clear();
}

void CThreadCopy::ProcessDecisions(int, int) {
  m_Failures = 0;
  for (std::size_t i = 0; m_Results && i < m_Results->Count(); ++i) {
    if (!View()) break;
    SCopyResult* r = m_Results->At(i);
    if (!r || !r->m_Item) continue;
    m_ChangeCode = 0;
    const std::string target = r->m_Item->m_SecondPath;
    std::string backup;  // the backup this decision made
    switch (r->m_State) {
      case kDecOverwrite:
      case kDecRetry: PerformDecision(r); break;
      case kDecOverwriteRestorable:
        // Nothing at the target means nothing to keep: the copy goes ahead without a backup.
        if ((r->m_Kind & kKindToComputer) && qplat::Exists(target)) {
          if (!m_Doc || m_Doc->BackupFile(target, true, &backup) == 0) {
            r->m_State = kStateNotDone;
            r->m_Message = kTextBackupFail;
            PostResult(r);
            break;
          }
          m_ChangeCode = kChangeFolderMade;
        }
        if (PerformDecision(r) < 0) GiveBackBackup(target, backup);
        break;
      case kDecIgnore:
        r->m_State = kStateNotDone;
        r->m_Message = kTextIgnore;
        PostResult(r);
        break;
      case kDecBackupFolder:
      case kDecUpdates: {
        if (r->m_State == kDecBackupFolder && (r->m_Kind & kKindToComputer) && qplat::Exists(target)) {
          if (!m_Doc || m_Doc->BackupFile(target, false, &backup) == 0) {
            // The old folder stays in place and nothing is copied; the record goes back
            // to the dialog as failed so that another decision can be made.
            r->m_Error = qplat::kErrAccessDenied;
            r->m_Message = kTextBackupFail;
            r->m_Compare = m_Compare;
            r->m_State = kStateFailed;
            ++m_Failures;
            PostResult(r);
            break;
          }
          m_ChangeCode = kChangeFolderMade;
        }
        const int flags = (r->m_Kind & kKindToComputer) ? (CDF_RECORD | CDF_INTO_EXISTING | CDF_OVERWRITE | CDF_REPORT)
                                                        : (CDF_INTO_EXISTING | CDF_REPORT);
        const int failuresBefore = m_Failures;
        int n = CopyDirectory(r->m_Item->m_Path, target, flags);
        const bool ok = n > 0 || (m_LastTreeResult == 1 && m_Failures == failuresBefore && !IsStopSet());
        if (!ok) {
          r->m_State = kStateNotDone;
          r->m_Error = m_Error;
          r->m_Compare = m_Compare;
          r->m_Message = m_Message;
          GiveBackBackup(target, backup);
        } else {
          r->m_State = kStateDone;
          if ((r->m_Kind & kKindToComputer) && (m_ChangeCode & kChangeFolderMade))
            RecordTarget(target, kChangeBackedUpFolder);
        }
        if ((r->m_Kind & kKindToDrive) && m_Log) m_Log->AddItem(*r->m_Item);
        PostResult(r);
        break;
      }
      default: break;
    }
  }
  if (m_Failures > 0) return;
  SyncDeferred();
  EndOfPhase();
}

int CThreadCopy::PerformDecision(SCopyResult* r) {
  const bool replace = r->m_State == kDecOverwrite || r->m_State == kDecOverwriteRestorable;
  r->m_State = kStateRunning;
  PostResult(r);
  CFileInfo* item = r->m_Item;
  const std::string& source = item->m_Path;
  const std::string& target = item->m_SecondPath;
  bool record = !(r->m_Kind & kKindToDrive);
  if (record && r->m_Compare == 0 && m_Doc && m_Doc->FindRecords(target, qdoc::kFindChange).Found()) record = false;
  const bool backedUp = (m_ChangeCode & kChangeFolderMade) != 0;
  int n = 0, code = 0;
  if (item->IsFolder()) {
    int flags = CDF_INTO_EXISTING | CDF_REPORT;
    if (replace) flags |= CDF_OVERWRITE;
    if (r->m_Kind & kKindToComputer) flags |= CDF_RECORD;
    const int failuresBefore = m_Failures;
    n = CopyDirectory(source, target, flags);
    if (n <= 0 && m_LastTreeResult == 1 && m_Failures == failuresBefore && !IsStopSet()) n = 1;
    code = backedUp ? kChangeBackedUpFolder : kChangeFolder;
  } else {
    PostFileSize(item->Size());
    // Without a backup, a file that was not there before is new: undo deletes it.
    const bool existed = qplat::Exists(target);
    n = CopyOneFile(source, target, replace);
    code = backedUp ? kChangeBackedUpFile : (existed ? kChangeDecisionFile : kChangeListFile);
  }
  if (n <= 0) {
    ++m_Failures;
    r->m_State = kStateFailed;
    r->m_Error = m_Error;
    r->m_Compare = m_Compare;
    r->m_Message = m_Message;
  } else {
    r->m_State = kStateDone;
    if (r->m_Kind & kKindToDrive) {
      if (!(r->m_Kind & kKindNoLog) && m_Log) m_Log->AddItem(*item);
    } else if (record) {
      RecordTarget(target, code);
    }
  }
  PostResult(r);
  return r->m_State == kStateFailed ? -1 : 1;
}
