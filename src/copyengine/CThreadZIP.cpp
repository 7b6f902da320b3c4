/*
 * Runs the zip worker in one of two modes, chosen by whether AddItem queued anything. Extraction
 * reads the queued entries of the archive named by m_Text through m_Reader and writes them to
 * targets on the computer. Packing walks the document's listed results and adds them through
 * m_Writer to the archive at the panel's destination. Both modes post a failed result for each
 * item they cannot handle, with m_Error, m_Message and m_Compare set, and ProcessDecisions later
 * acts on those rows by reusing ExtractFile and ExtractFolder, which add files instead of
 * extracting them while packing. OnExit then finishes the archive or drops it.
 */
#include "copyengine/CThreadZIP.h"

#include <cstdlib>

#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

using namespace qcopy;

namespace {

constexpr char kSep = qplat::kSeparator;
// Zip entries keep DOS times, in steps of two seconds.
constexpr std::int64_t kDosTimeStep = 20000000;

// Archive entry names end in '/' (or '\\' in archives of some other tools) for folders.
std::string NoTrailing(std::string s, char c) {
  while (s.size() > 1 && s.back() == c) s.pop_back();
  return s;
}

// A result's text inside a sentence: without its full stop.
std::string Plain(int zipResult) {
  std::string text = ZipResultText(zipResult);
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

CThreadZIP::CThreadZIP(ICopySink* owner) : CThread(owner, kWorkerZip) {}

CThreadZIP::~CThreadZIP() {
  // The thread is stopped and waited for in the destructor body, which runs before members such as
  // m_Reader and m_Writer are destroyed.
  Stop();
  Join();
}

int CThreadZIP::AddItem(const std::string& source, const std::string& target, int tag, int owner) {
  // The source must be longer than the archive path plus one separator and must start with that
  // path; otherwise the result is -1. For example, with m_Text "/tmp/a.zip" and source
  // "/tmp/a.zip/docs/x.txt", m_Path becomes "docs/x.txt". On success the result is the item's
  // index in m_Items.
  if (m_Text.empty() || source.size() <= m_Text.size() + 1 || source.compare(0, m_Text.size(), m_Text) != 0) return -1;
  auto item = std::make_unique<CFileInfo>();
  item->m_Path = source.substr(m_Text.size() + 1);
  item->m_SecondPath = qplat::AbsolutePath(target);  // recorded for undo: from any folder the same file
  item->m_Tag = tag;
  item->m_FolderIndex = owner;
  // A trailing slash marks a folder before the archive is ever opened; RunExtract can still find a
  // folder for names without one.
  if (!item->m_Path.empty() && (item->m_Path.back() == '/' || item->m_Path.back() == '\\'))
    item->m_Attributes = qplat::kAttrDirectory;
  m_Items.push_back(std::move(item));
  return int(m_Items.size()) - 1;
}

int CThreadZIP::Run() {
  // Clearing the flag keeps a cancel from an earlier run from ending this one.
  m_Cancel.store(false);
  if (!m_Doc) m_Doc = CKORDEXDoc::Current();
  // An empty queue means drive mode (packing); queued entries mean list mode (extraction).
  return m_Items.empty() ? RunPack() : RunExtract();
}

void CThreadZIP::TakeLayerFailure(int code, const std::string& detail) {
  std::string text = ZipResultText(code);
  if (!detail.empty()) text += " " + detail;
  // The code's text comes first and the detail is cut, so the message never exceeds 259
  // characters.
  if (text.size() > 259) text.resize(259);
  SetFailure(code, text);
}

int CThreadZIP::RunExtract() {
  if (!m_Password.empty()) m_Reader.SetPassword(m_Password);
  // The password is set before Open. If the archive cannot be opened, the run ends with no
  // per-item results.
  if (m_Reader.Open(m_Text) != kZipOk) return kRunCannotOpenArchive;
  for (auto& owned : m_Items) {
    CFileInfo* item = owned.get();
    // With no view the run returns 0 at once and skips SaveModified.
    if (!View()) return 0;
    // m_Compare is reset so that a failure row does not show the previous item's comparison.
    m_Compare = 0;
    // A name the archive lists as a folder (with entries below it) is extracted as one.
    const std::string name = NoTrailing(item->m_Path, '/');
    const std::int64_t own = m_Reader.FindEntry(name);
    if (own >= 0 && m_Reader.Entries()[std::size_t(own)].isFolder) item->m_Attributes |= qplat::kAttrDirectory;
    // This handles archives with no entry of the folder's own. For example, name "docs" with only
    // "docs/a.txt" in the archive is still taken as a folder.
    if (!item->IsFolder() && own < 0) {
      for (const SZipEntry& e : m_Reader.Entries())
        if (e.name.size() > name.size() && e.name.compare(0, name.size() + 1, name + "/") == 0) {
          item->m_Attributes |= qplat::kAttrDirectory;
          break;
        }
    }
    // An item without a destination is posted as failed without trying any extraction.
    if (item->m_SecondPath.empty()) {
      SetFailure(kErrNoDestination, kTextNoDestination);
      NewResult(m_Results ? m_Results->AddFailed(std::make_unique<CFileInfo>(*item)) : nullptr, kStateFailed,
                kKindToComputer);
      continue;
    }
    PostItemStatus(kStatusListStarted, item);
    bool ok;
    int code;
    // ExtractFolder sets this flag when it has already posted its own failed row for the whole
    // folder.
    m_FolderReported = false;
    if (item->IsFolder()) {
      // In the folder-exists case ExtractFolder returns 1, so m_FolderReported is checked to keep
      // that case from counting as success. The check at the failure branch then avoids posting a
      // second row.
      ok = ExtractFolder(name, item->m_SecondPath, CDF_RECORD | CDF_REPORT, item) > 0 && !m_FolderReported;
      code = kChangeFolder;
    } else {
      ok = ExtractFile(name, item->m_SecondPath, false) > 0;
      code = kChangeListFile;
    }
    if (!View()) return 0;
    if (ok) {
      // The whole item is recorded once, as a folder or as a list file, for undo.
      RecordTarget(item->m_SecondPath, code);
      PostItemStatus(kStatusListDone, item);
    } else if (!m_FolderReported) {
      NewResult(m_Results ? m_Results->AddFailed(std::make_unique<CFileInfo>(*item)) : nullptr, kStateFailed,
                kKindToComputer);
    }
    // The stop is checked only after an item, so an item already started always gets its result
    // posted first.
    if (IsStopSet()) break;
  }
  // The document is saved after a normal end or a stop, but not when the view was lost.
  if (m_Doc) m_Doc->SaveModified();
  return 1;
}

int CThreadZIP::ArchiveCompare(const SZipEntry& entry, const std::string& target) {
  qplat::SFileData d;
  if (qplat::GetFileData(target, d) != 0) return kCompareMissing;
  if (entry.lastWrite == d.lastWriteTime)
    return std::uint32_t(entry.size) != std::uint32_t(d.size) ? kCompareSizeDiffers : kCompareSame;
  // The entry's time is a DOS time: within its two-second step the times are the same.
  const std::int64_t diff = entry.lastWrite - d.lastWriteTime;
  // Times within one DOS step count as the same. Otherwise a negative difference means the entry
  // is older than the file on disk.
  if (std::llabs(diff) < kDosTimeStep) return kCompareSame;
  return diff < 0 ? kCompareOlder : kCompareNewer;
}

int CThreadZIP::ExtractFile(const std::string& name, const std::string& target, bool replace) {
  // With no archive open the worker is packing: name is the file on disk and target is its entry
  // name. ProcessDecisions calls it this way.
  if (!m_Reader.IsOpen()) {
    // Packing: the "extraction" of a drive-mode decision adds the file instead.
    int rc = m_Writer.AddFile(name, target);
    if (rc != kZipOk) {
      TakeLayerFailure(rc, m_Writer.LastMessage());
      return -1;
    }
    return 1;
  }
  const std::int64_t index = m_Reader.FindEntry(name);
  if (index < 0) {
    SetFailure(qplat::kErrFileNotFound, qplat::ErrorText(qplat::kErrFileNotFound));
    return -1;
  }
  // An existing target is left alone unless replace is set. m_Compare records how the entry
  // relates to that file, so the decision row can show it.
  if (!replace && qplat::Exists(target)) {
    SetFailure(qplat::kErrFileExists, qplat::ErrorText(qplat::kErrFileExists));
    m_Compare = ArchiveCompare(m_Reader.Entries()[std::size_t(index)], target);
    return -1;
  }
  SetCurrentFile(target);
  // The target's parent folders are created before extracting.
  EnsureFolder(target, true);
  int rc = m_Reader.ExtractToFile(index, target, replace);
  if (rc != kZipOk) {
    TakeLayerFailure(rc, m_Reader.LastMessage());
    return -1;
  }
  // The view is told only about a file that was actually written.
  if (ICopySink* v = View()) v->OnCreated(target);
  return 1;
}

void CThreadZIP::ReportEntry(const SZipEntry* entry, const std::string& name, const std::string& target, int flags) {
  auto item = std::make_unique<CFileInfo>();
  if (entry) {
    item->m_Attributes = entry->attributes;
    item->m_Written = entry->lastWrite;
    item->SetSize(entry->size);
  }
  item->m_Path = name;
  item->m_SecondPath = target;
  // Tag 1 and the kind match the rows that CopyItem posts. With CDF_RECORD (extraction) the row
  // goes to the computer; without it, to the drive.
  item->m_Tag = 1;
  CFileInfo* failed = m_Results ? m_Results->AddFailed(std::move(item)) : nullptr;
  NewResult(failed, kStateFailed,
            (flags & CDF_RECORD) ? (kKindInsideFolder | kKindToComputer) : (kKindInsideFolder | kKindToDrive));
  // ProcessDecisions leaves the worker running while this count is above zero.
  ++m_Failures;
}

int CThreadZIP::ExtractFolder(const std::string& name, const std::string& targetFolder, int flags, CFileInfo* item) {
  // "docs", "docs/" and "docs\\" all give the prefix "docs/".
  const std::string prefix = NoTrailing(NoTrailing(name, '/'), '\\') + "/";
  std::int64_t first = -1, last = -1;
  // Only the first and last matching indices are kept. The loop below walks every index between
  // them, so non-matching entries in that range are met and reported.
  for (const SZipEntry& e : m_Reader.Entries()) {
    // The second test matches the folder's own entry when it is stored without a slash.
    if (e.name.compare(0, prefix.size(), prefix) == 0 || e.name + "/" == prefix) {
      if (first < 0) first = e.index;
      last = e.index;
    }
  }
  if (first < 0) {
    SetFailure(qplat::kErrFileNotFound, qplat::ErrorText(qplat::kErrFileNotFound));
    return -1;
  }
  const std::string folder = qplat::StripTrailingSeparator(targetFolder);
  // A stop ends the walk, but the function still returns 1.
  for (std::int64_t i = first; i <= last && !IsStopSet(); ++i) {
    SZipEntry e;
    int rc = m_Reader.GetEntry(i, e);
    if (rc != kZipOk) {
      TakeLayerFailure(rc, {});
      // An entry that cannot be read is reported by its index number, since its name is unknown.
      ReportEntry(nullptr, std::to_string(i), folder, flags);
      continue;
    }
    if (e.name.compare(0, prefix.size(), prefix) != 0) {
      if (e.name + "/" == prefix) continue;  // the folder's own entry without its slash
      // Any other entry lying inside the index range but outside the prefix is reported as its own
      // failure.
      SetFailure(kErrZipNoPathname, kTextZipNoPathname);
      ReportEntry(&e, e.name, folder, flags);
      continue;
    }
    const std::string rest = e.name.substr(prefix.size());
    std::string relative;
    if (!rest.empty() && !CZipReader::SafeRelativePath(rest, relative)) {
      // An entry whose name climbs out of the folder never writes outside it.
      TakeLayerFailure(kZipUnsafeName, e.name);
      ReportEntry(&e, e.name, folder, flags);
      continue;
    }
    // An empty rest is the folder's own entry and maps to the target folder itself. Otherwise the
    // safe relative path is joined below the folder: prefix "docs/" with entry "docs/sub/a.txt"
    // lands below folder under the relative path for "sub/a.txt".
    const std::string target = rest.empty() ? folder : folder + kSep + qplat::StripTrailingSeparator(relative);
    if (e.isFolder) {
      // Only the first entry, when it is a folder, can stop the whole extraction. If that folder
      // already exists and overwriting is off, the item is posted once as failed, m_FolderReported
      // is set, and 1 is returned so the caller does not take the folder as not found.
      if (!(flags & CDF_OVERWRITE) && i == first && qplat::IsFolder(target)) {
        SetFailure(kErrFolderExists, qplat::ErrorText(kErrFolderExists));
        m_Compare = ArchiveCompare(e, target);
        CFileInfo* copy = item && m_Results ? m_Results->AddFailed(std::make_unique<CFileInfo>(*item)) : nullptr;
        NewResult(copy, kStateFailed, kKindToComputer);
        m_FolderReported = true;
        return 1;
      }
      // Every other folder entry is created, even when it already exists.
      CreateFolderTree(target, true);
      continue;
    }
    // A file conflict is reported per entry, and the walk goes on with the next one.
    if (!(flags & CDF_OVERWRITE) && qplat::Exists(target)) {
      SetFailure(qplat::kErrFileExists, qplat::ErrorText(qplat::kErrFileExists));
      m_Compare = ArchiveCompare(e, target);
      ReportEntry(&e, e.name, target, flags);
      continue;
    }
    // Whether the file existed is taken before extraction, because the record code depends on it.
    const bool existed = (flags & CDF_OVERWRITE) && (flags & CDF_RECORD) && qplat::Exists(target);
    EnsureFolder(target, true);
    SetCurrentFile(target);
    rc = m_Reader.ExtractToFile(i, target, (flags & CDF_OVERWRITE) != 0);
    if (rc == kZipOk) {
      if (flags & CDF_RECORD) {
        // After a backup (kChangeFolderMade) each file is recorded as being in a backed-up folder.
        // Without a backup, a file that was replaced is recorded as a decision file.
        int code = (m_ChangeCode & kChangeFolderMade) ? kChangeFileInBackedUpFolder : kChangeFileInFolder;
        if (existed && !(m_ChangeCode & kChangeFolderMade)) code = kChangeDecisionFile;
        RecordTarget(target, code);
      }
    } else {
      TakeLayerFailure(rc, m_Reader.LastMessage());
      ReportEntry(&e, e.name, target, flags);
    }
  }
  return 1;
}

int CThreadZIP::RunPack() {
  // Without a panel there is no destination, so packing cannot start.
  if (!m_Panel) return kRunCannotOpenArchive;
  if (!m_Log) m_Log = std::make_unique<CDataLogFile>();
  const std::string archive = m_Panel->DestinationPath();
  // An archive already open is reused. m_Password applies only when a new archive is created.
  if (!m_Writer.IsOpen() && m_Writer.Create(archive, m_Password) != kZipOk) return kRunCannotOpenArchive;
  std::vector<CFileInfo*> listed;
  if (m_Doc) {
    // The listed results are collected under the lock, which is released before the slow packing
    // begins. The loop is bounded by both the count and the vector's size.
    std::lock_guard lock(m_Doc->Lock());
    for (std::int32_t i = 0; i < m_Doc->m_ResultCount && std::size_t(i) < m_Doc->m_Results.size(); ++i) {
      CFileInfo* r = m_Doc->m_Results[std::size_t(i)].get();
      if (r && r->m_Listed) listed.push_back(r);
    }
  }
  for (CFileInfo* item : listed) {
    if (!View()) {
      // A lost view marks packing as stopped, so OnExit drops the partial archive.
      m_PackStopped = true;
      return 0;
    }
    PostItemStatus(kStatusDriveStarted, item);
    int flags = 0;
    if (item->IsFolder()) {
      m_CurrentFolder = item;
      flags = CDF_FOLDER;
      // CDF_SELECTION is set only when entries below the folder carry their own selection.
      if (HasChildSelection(item->m_Path)) flags |= CDF_SELECTION;
    }
    // An empty folderInArchive puts the item at the archive's root.
    if (CopyItem(item->m_Path, {}, flags) > 0) {
      m_Log->AddItem(*item);
      PostItemStatus(kStatusDriveDone, item);
    } else {
      auto copy = std::make_unique<CFileInfo>(*item);
      // The failure row names the item inside the archive. For example, "/media/usb/t.zip" and
      // "/home/u/docs/" give "/media/usb/t.zip" + separator + "docs".
      copy->m_SecondPath = qplat::StripTrailingSeparator(archive) + kSep +
                           std::string(qplat::FileNameOf(qplat::StripTrailingSeparator(item->m_Path)));
      CFileInfo* failed = m_Results ? m_Results->AddFailed(std::move(copy)) : nullptr;
      NewResult(failed, kStateFailed, kKindToDrive);
    }
    if (IsStopSet()) break;
  }
  // A stopped packing leaves no archive: one with only some of the items would pass for the transfer.
  if (IsStopSet()) m_PackStopped = true;
  return 1;
}

int CThreadZIP::CopyItem(const std::string& source, const std::string& folderInArchive, int flags) {
  const std::string src = qplat::StripTrailingSeparator(source);
  const std::string below = folderInArchive.empty() ? std::string() : folderInArchive + "/";
  // For example, "/data/photos/" packed at the root gives "photos". Its child "2020" is then
  // packed below "photos", giving "photos/2020".
  const std::string entryName = below + std::string(qplat::FileNameOf(src));
  if (!(flags & CDF_FOLDER)) {
    int rc = m_Writer.AddFile(src, entryName);
    if (rc != kZipOk) {
      TakeLayerFailure(rc, m_Writer.LastMessage());
      return -1;
    }
    return 1;
  }
  // The folder's own entry is added first, so empty folders also appear in the archive.
  int rc = m_Writer.AddFolderEntry(entryName);
  if (rc != kZipOk) {
    TakeLayerFailure(rc, m_Writer.LastMessage());
    return -1;
  }
  std::vector<SSelectionRule> rules;
  if ((flags & CDF_SELECTION) && m_Doc) {
    int tag = 0;
    rules = m_Doc->SelectionRulesFor(src, tag);
  }
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(src, entries);
  for (const qplat::SFileData& e : entries) {
    if (IsStopSet()) break;
    // Empty names and all names starting with '.' are left out.
    if (e.name.empty() || e.name[0] == '.') continue;
    if (m_Writer.IsOwnFile(e)) continue;  // the archive being written, inside a packed folder
    const std::string child = src + kSep + e.name;
    // A child whose tag under the selection rules is 0 is not packed.
    if (!rules.empty() && m_Doc->ChildTag(rules, child) == 0) continue;
    if (e.IsFolder()) {
      if (e.attributes & qplat::kAttrSymlink) continue;  // a link to a folder may lead back up the tree
      // Nested folders post their own failures (CDF_REPORT) and lose CDF_SELECTION when nothing
      // below them is selected. Their return value is ignored, so a failure inside a subfolder
      // does not end the parent.
      int sub = flags | CDF_REPORT;
      if ((sub & CDF_SELECTION) && !HasChildSelection(child)) sub &= ~CDF_SELECTION;
      CopyItem(child, entryName, sub);
      continue;
    }
    const std::string name = entryName + "/" + e.name;
    rc = m_Writer.AddFile(child, name);
    if (rc != kZipOk) {
      TakeLayerFailure(rc, m_Writer.LastMessage());
      // For the top-level folder (no CDF_REPORT), -1 makes RunPack post the whole folder as
      // failed. Nested folders first post the file's own row. In both cases the rest of that
      // folder is not added.
      if (!(flags & CDF_REPORT)) return -1;
      auto item = std::make_unique<CFileInfo>();
      item->SetFindData(e);
      item->m_Path = child;
      item->m_SecondPath = name;
      item->m_Tag = 1;
      CFileInfo* failed = m_Results ? m_Results->AddFailed(std::move(item)) : nullptr;
      NewResult(failed, kStateFailed,
                (flags & CDF_RECORD) ? (kKindInsideFolder | kKindToComputer) : (kKindInsideFolder | kKindToDrive));
      ++m_Failures;
      return -1;
    }
    if (flags & CDF_RECORD)
      RecordTarget(name, (m_ChangeCode & kChangeFolderMade) ? kChangeFileInBackedUpFolder : kChangeFileInFolder);
  }
  return 1;
}

void CThreadZIP::ProcessDecisions(int, int) {
  // The count is reset so that only this round's failures decide whether the worker ends.
  m_Failures = 0;
  for (std::size_t i = 0; m_Results && i < m_Results->Count(); ++i) {
    if (!View()) break;
    SCopyResult* r = m_Results->At(i);
    if (!r || !r->m_Item) continue;
    // m_ChangeCode is reset for each row. It becomes kChangeFolderMade only after a backup, and
    // that choice steers the record codes.
    m_ChangeCode = 0;
    CFileInfo* item = r->m_Item;
    const int state = r->m_State;
    std::string backup;  // the backup this decision made, given back when the extraction fails
    switch (state) {
      case kDecOverwrite:
      case kDecOverwriteRestorable:
      case kDecRetry: {
        // Retry does not replace, so a target that still exists fails again.
        const bool replace = state != kDecRetry;
        // A backup is made only for a restorable overwrite to the computer of an existing target.
        // If the backup fails, the row is left not done without trying the extraction.
        if (state == kDecOverwriteRestorable && (r->m_Kind & kKindToComputer) && qplat::Exists(item->m_SecondPath)) {
          if (!m_Doc || m_Doc->BackupFile(item->m_SecondPath, true, &backup) == 0) {
            r->m_State = kStateNotDone;
            r->m_Message = kTextBackupFail;
            PostResult(r);
            break;
          }
          m_ChangeCode = kChangeFolderMade;
        }
        r->m_State = kStateRunning;
        PostResult(r);
        int n = 1;
        // Folder rows in this branch keep n at 1 and are marked done without extracting anything.
        if (!item->IsFolder()) {
          if (m_Reader.IsOpen()) {
            const bool existed = qplat::Exists(item->m_SecondPath);
            n = ExtractFile(item->m_Path, item->m_SecondPath, replace);
            if (n > 0 && !(r->m_Kind & kKindToDrive)) {
              // The record code is a backed-up file after a backup, a decision file when the
              // target existed before, and a list file otherwise.
              const int code = m_ChangeCode ? kChangeBackedUpFile : (existed ? kChangeDecisionFile : kChangeListFile);
              RecordTarget(item->m_SecondPath, code);
            }
          } else {
            // a file left out of the archive: add it under its name in the archive
            const bool inside = (r->m_Kind & kKindInsideFolder) == kKindInsideFolder;
            const std::string name = inside
                                         ? item->m_SecondPath
                                         : std::string(qplat::FileNameOf(qplat::StripTrailingSeparator(item->m_Path)));
            n = ExtractFile(item->m_Path, name, replace);
            if (n > 0 && m_Log && !(r->m_Kind & kKindNoLog)) m_Log->AddItem(*item);
          }
        }
        if (n <= 0) {
          // The row takes the worker's last failure fields, and any backup made for it is given
          // back.
          ++m_Failures;
          r->m_State = kStateFailed;
          r->m_Error = m_Error;
          r->m_Compare = m_Compare;
          r->m_Message = m_Message;
          GiveBackBackup(item->m_SecondPath, backup);
        } else {
          r->m_State = kStateDone;
        }
        PostResult(r);
        break;
      }
      case kDecIgnore:
        r->m_State = kStateNotDone;
        r->m_Message = kTextIgnore;
        PostResult(r);
        break;
      case kDecBackupFolder:
      case kDecUpdates: {
        if (state == kDecBackupFolder && (r->m_Kind & kKindToComputer) && qplat::Exists(item->m_SecondPath)) {
          if (!m_Doc || m_Doc->BackupFile(item->m_SecondPath, false, &backup) == 0) {
            r->m_Error = qplat::kErrAccessDenied;
            r->m_Message = kTextBackupFail;
            r->m_State = kStateFailed;
            ++m_Failures;
            PostResult(r);
            break;
          }
          m_ChangeCode = kChangeFolderMade;
        }
        // Toward the computer the folder is recorded and its files overwritten. Toward the drive
        // nothing is overwritten.
        const int flags = (r->m_Kind & kKindToComputer) ? (CDF_RECORD | CDF_INTO_EXISTING | CDF_OVERWRITE | CDF_REPORT)
                                                        : (CDF_INTO_EXISTING | CDF_REPORT);
        m_FolderReported = false;
        // While packing a folder needs nothing more, so n is 1.
        int n = m_Reader.IsOpen() ? ExtractFolder(item->m_Path, item->m_SecondPath, flags, item) : 1;
        // A failed folder is marked not done and is not counted here. Failures of its single
        // entries were already counted by ReportEntry.
        r->m_State = n > 0 ? kStateDone : kStateNotDone;
        if (n <= 0) {
          r->m_Error = m_Error;
          r->m_Message = m_Message;
          GiveBackBackup(item->m_SecondPath, backup);
        } else if ((r->m_Kind & kKindToComputer) && m_ChangeCode) {
          RecordTarget(item->m_SecondPath, kChangeBackedUpFolder);
        }
        PostResult(r);
        break;
      }
      default: break;
    }
  }
  // If any row failed, the worker neither quits nor reports the job as finished.
  if (m_Failures > 0) return;
  // The panel learns the end here too, as from the copy worker.
  if (m_Doc && !m_Log) m_Doc->SaveModified();
  PostQuit();
  if (m_Owner) m_Owner->OnThreadStatus(kStatusJobFinished, m_Kind);
}

void CThreadZIP::OnExit() {
  // Abort is called before the IsOpen check, so a stopped packing skips the log and Close.
  if (m_PackStopped) m_Writer.Abort();
  if (m_Writer.IsOpen()) {
    // The transfer log is the archive's last entry, at its root, so that it names every
    // file the archive holds, those added by decisions too.
    if (m_Log) {
      // The log is saved in the document's data folder, or else beside the archive.
      std::string folder =
          m_Doc && !m_Doc->m_DataFolder.empty() ? m_Doc->m_DataFolder : qplat::ParentOf(m_Panel->DestinationPath());
      const std::string logPath = qplat::JoinPath(folder, qdoc::kTransferLogName);
      // The log is added only once it is saved. Any failure of Close below replaces the text that
      // m_EndFailure holds.
      if (SaveLog(logPath)) {
        const int rc = m_Writer.AddFile(logPath, qdoc::kTransferLogName);
        if (rc != kZipOk) m_EndFailure = "the transfer log could not be added to the archive (" + Plain(rc) + ")";
      }
    }
    const int rc = m_Writer.Close();
    if (rc != kZipOk) m_EndFailure = "the archive could not be finished (" + Plain(rc) + ")";
  }
  // The reader is closed in both modes.
  m_Reader.Close();
}
