#include "copyengine/CThreadCopy.h"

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

}  // namespace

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
  const int count = CopyFolderEntries(from, src, to, dst, flags);
  if (count == 0) {
    m_Compare = 0;
    m_Message = kTextNothingCopied;
  }
  return count;
}

int CThreadCopy::CopyFolderEntries(const qplat::CFolderHandle& from, const std::string& src,
                                   const qplat::CFolderHandle& to, const std::string& dst, int flags) {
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
    SetFailure(err, qplat::ErrorText(err));
    if (flags & CDF_REPORT) ReportInside(src, dst, flags);
    return 0;
  }
  int count = 0;
  for (qplat::SFileData& e : entries) {
    if (IsStopSet()) break;
    if (e.name.empty() || e.name[0] == '.') continue;
    const std::string childSrc = src + kSep + e.name, childDst = dst + kSep + e.name;
    if (!rules.empty() && m_Doc->ChildTag(rules, childSrc) == 0) continue;
    if ((e.attributes & qplat::kAttrSymlink) && m_SourceFromDrive) {
      SetFailure(qplat::kErrAccessDenied, kTextDriveLink);
      if (flags & CDF_REPORT) ReportInside(childSrc, childDst, flags);
      continue;
    }
    // a link is judged by what it shows
    if (e.attributes & qplat::kAttrSymlink) {
      qplat::SFileData shown;
      if (from.Stat(e.name, shown, true) == qplat::kErrNone) e = shown;
    }
    if (!View()) return 0;
    if (e.IsFolder() && !(e.attributes & qplat::kAttrSymlink)) {
      int sub = flags;
      if ((sub & CDF_SELECTION) && !HasChildSelection(childSrc)) sub &= ~CDF_SELECTION;
      qplat::CFolderHandle subFrom, subTo;
      err = to.MakeFolder(e.name);
      if (err == qplat::kErrNone) {
        m_CleanedFolders.insert(childDst);
        if ((flags & CDF_RECORD) && m_Doc) m_Doc->RecordChange(childDst, kChangeFolderMade);
        if (ICopySink* v = View()) v->OnCreated(childDst);
      } else if (err == qplat::kErrAlreadyExists && (sub & CDF_INTO_EXISTING)) {
        err = qplat::kErrNone;
      } else if (err == qplat::kErrAlreadyExists) {
        SetFailure(kErrFolderExists, kTextFolderExists);
      } else {
        SetFailure(err, qplat::ErrorText(err));
      }
      if (err == qplat::kErrNone && (err = subFrom.OpenIn(from, e.name)) == qplat::kErrNone)
        err = subTo.OpenIn(to, e.name);
      if (err != qplat::kErrNone) {
        if (m_Error != kErrFolderExists) SetFailure(err, qplat::ErrorText(err));
        if (flags & CDF_REPORT) ReportInside(childSrc, childDst, flags);
        continue;
      }
      count += CopyFolderEntries(subFrom, childSrc, subTo, childDst, sub);
      continue;
    }
    if (e.IsFolder()) {
      // A link to a folder is not followed: it may lead back up the tree.
      SetFailure(qplat::kErrAccessDenied, kTextFolderLink);
      if (flags & CDF_REPORT) ReportInside(childSrc, childDst, flags);
      continue;
    }
    const bool overwrite = (flags & CDF_OVERWRITE) != 0;
    qplat::SFileData there;
    const bool existed = overwrite && (flags & CDF_RECORD) && to.Stat(e.name, there, false) == qplat::kErrNone;
    if (CopyOneFile(childSrc, childDst, overwrite, from.Fd(), to.Fd(), true) > 0) {
      ++count;
      if (flags & CDF_RECORD) {
        int code = (m_ChangeCode & kChangeFolderMade) ? kChangeFileInBackedUpFolder : kChangeFileInFolder;
        // A file replaced without a backup cannot be given back by undo; say so.
        if (existed && !(m_ChangeCode & kChangeFolderMade)) code = kChangeDecisionFile;
        RecordTarget(childDst, code);
      }
    } else if (flags & CDF_REPORT) {
      ReportInside(childSrc, childDst, flags);
    }
  }
  return count;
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
  SetCurrentFile(source);
  std::int64_t last = 0;
  qplat::SFileCopyOptions options;
  options.replace = overwrite;
  options.deferSync = !overwrite;
  options.writeBack = m_WriteBack.get();
  options.sourceFolderFd = sourceFolderFd;
  options.targetFolderFd = targetFolderFd;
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
  int rc = qplat::CopyFileSafe(source, target, options);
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
