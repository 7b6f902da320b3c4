#include "copyengine/CShellFileOp.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/Trash.h"

namespace {

// Outcome of one item: carry on, or end the whole operation with a code.
constexpr int kGoOn = 0;

bool IsRegularFile(const qplat::SFileData& d) { return (d.mode & 0170000) == 0100000; }

// The shell code for a platform error; `source` tells which side failed when the error cannot.
int ShellCode(int err, bool source) {
  switch (err) {
    case qplat::kErrNone: return kDeOk;
    case qplat::kErrFileNotFound: return source ? kDeFileNotFound : kDeInvalidDestination;
    case qplat::kErrPathNotFound: return source ? kDeFileNotFound : kDeInvalidDestination;
    case qplat::kErrAccessDenied:
    case qplat::kErrSharingViolation: return source ? kDeAccessDeniedSrc : kDeErrDestination;
    case qplat::kErrDiskFull:
    case qplat::kErrFileTooLarge: return kDeFileTooLarge;
    case qplat::kErrFilenameTooLong: return kDeFileTooLong;
    case qplat::kErrInvalidName: return kDeInvalidDestPath;
    case qplat::kErrCancelled: return kDeCancelled;
    case qplat::kErrFileExists:
    case qplat::kErrAlreadyExists: return kDeFlDestIsFile;
    default: return source ? kDeUnknown : kDeErrDestination;
  }
}

std::string Strip(const std::string& p) { return qplat::StripTrailingSeparator(p); }

}  // namespace

CShellFileOp::CShellFileOp(IShellOpCallback* owner) : m_Owner(owner) {}

void CShellFileOp::Reserve(int list, std::size_t n) { (list == kTargetList ? m_Target : m_Source).reserve(n + 1); }

void CShellFileOp::Add(int list, const std::string& path) {
  std::string& buf = list == kTargetList ? m_Target : m_Source;
  if (buf.capacity() < buf.size() + path.size() + 1) buf.reserve(buf.size() + path.size() + 2);
  buf.pop_back();  // the final extra zero
  buf += path;
  buf.push_back('\0');
  buf.push_back('\0');
}

void CShellFileOp::ClearList(int list) { (list == kTargetList ? m_Target : m_Source).assign(1, '\0'); }

std::vector<std::string> CShellFileOp::Paths(int list) const {
  const std::string& buf = ListBuffer(list);
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < buf.size() && buf[i] != '\0') {
    std::size_t j = buf.find('\0', i);
    if (j == std::string::npos) j = buf.size();
    out.emplace_back(buf, i, j - i);
    i = j + 1;
  }
  return out;
}

std::string CShellFileOp::ResultText(int code) {
  switch (code) {
    case 2: return "The system cannot find the file specified.";
    case 87: return "The parameter is incorrect.";
    case 113: return "The source and destination files are the same file.";
    case 114: return "Multiple file paths were specified in the source buffer, but only one destination file path.";
    case 115: return "Rename operation was specified but the destination path is a different directory. Use the move operation instead.";
    case 116: return "The source is a root directory, which cannot be moved or renamed.";
    case 117: return "The operation was canceled by the user, or silently canceled if the appropriate flags were supplied to SHFileOperation.";
    case 118: return "The destination is a subtree of the source.";
    case 120: return "Security settings denied access to the source.";
    case 121: return "The source or destination path exceeded or would exceed MAX_PATH.";
    case 122: return "The operation involved multiple destination paths, which can fail in the case of a move operation.";
    case 123: return "The path in destination was invalid.";
    case 124: return "The path in the source or destination or both was invalid.";
    case 125: return "The source and destination have the same parent folder.";
    case 126: return "The destination path is an existing file.";
    case 128: return "The destination path is an existing folder.";
    case 129: return "The name of the file exceeds MAX_PATH.";
    case 130: return "The destination is a read-only CD-ROM, possibly unformatted.";
    case 131: return "The destination is a read-only DVD, possibly unformatted.";
    case 132: return "The destination is a writable CD-ROM, possibly unformatted.";
    case 133: return "The file involved in the operation is too large for the destination media or file system.";
    case 134: return "The source is a read-only CD-ROM, possibly unformatted";
    case 135: return "The source is a read-only DVD, possibly unformatted.";
    case 136: return "The source is a writable CD-ROM, possibly unformatted.";
    case 183: return "MAX_PATH was exceeded during the operation.";
    case 1026: return "An unknown error occurred. This is typically due to an invalid path in the source or destination. This error does not occur on Windows Vista and later.";
    case 0x10000: return "An unspecified error occurred on the destination.";
    case 0x10074: return "Destination is a root directory and cannot be renamed.";
    case 0x11002: return "The path in destination was invalid";
    default: return {};
  }
}

std::string CShellFileOp::CollisionFreeName(const std::string& target) {
  std::string path = Strip(target);
  std::string folder = qplat::ParentOf(path);
  std::string name(qplat::FileNameOf(path));
  std::string stem = name, ext;
  if (!qplat::IsFolder(path)) {
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
      stem = name.substr(0, dot);
      ext = name.substr(dot);
    }
  }
  // "a (2).txt" goes on as "a (3).txt", not "a (2) (2).txt".
  int n = 2;
  std::size_t open = stem.rfind(" (");
  if (open != std::string::npos && stem.size() > open + 3 && stem.back() == ')') {
    std::string digits = stem.substr(open + 2, stem.size() - open - 3);
    if (!digits.empty() && digits.size() < 9 && digits.find_first_not_of("0123456789") == std::string::npos) {
      n = std::stoi(digits) + 1;
      stem.resize(open);
    }
  }
  for (;; ++n) {
    std::string candidate = qplat::JoinPath(folder, stem + " (" + std::to_string(n) + ")" + ext);
    if (!qplat::Exists(candidate)) return candidate;
  }
}

int CShellFileOp::Copy() { return Run(kFoCopy); }
int CShellFileOp::Move() { return Run(kFoMove); }
int CShellFileOp::Delete() { return Run(kFoDelete); }
int CShellFileOp::Rename() { return Run(kFoRename); }

int CShellFileOp::Run(unsigned function) {
  m_Aborted = false;
  m_Function = function;
  m_Results.clear();
  m_BytesDone = m_BytesTotal = 0;
  if (Paths(kSourceList).empty()) return kDeInvalidFiles;
  int rc = kDeOk;
  switch (function) {
    case kFoCopy: rc = CopyOrMove(false); break;
    case kFoMove: rc = CopyOrMove(true); break;
    case kFoDelete: rc = DeleteAll(); break;
    case kFoRename: rc = RenameAll(); break;
    default: return kDeInvalidParameter;
  }
  // Items the user declined are not a success the caller may take for granted.
  if (rc == kDeOk && m_Aborted) rc = kDeCancelled;
  return rc;
}

bool CShellFileOp::ReportProgress(const std::string& current) {
  if (m_Flags & kFofSilent) return true;
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  if (cb->Progress(current, m_BytesDone, m_BytesTotal)) return true;
  m_Aborted = true;
  return false;
}

int CShellFileOp::AskConfirm(int what, const std::string& source, const std::string& target, bool& yesToAll) {
  if (yesToAll || (m_Flags & kFofNoConfirmation)) return kStepGo;
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  int answer = cb->Confirm(what, source, target);
  if (answer == kAnswerYesToAll) yesToAll = true;
  if (answer == kAnswerYes || answer == kAnswerYesToAll) return kStepGo;
  m_Aborted = true;
  return answer == kAnswerNo ? kStepSkip : kStepCancel;
}

int CShellFileOp::AfterError(int code, const std::string& path) {
  int answer = AskError(code, path);
  if (answer == kAnswerRetry) return kStepRetry;
  if (answer != kAnswerNo) return kStepStop;
  m_Aborted = true;
  return kStepSkip;
}

int CShellFileOp::AskError(int code, const std::string& path) {
  if (m_Flags & kFofNoErrorUi) return kAnswerCancel;
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  int answer = cb->Error(code, path, ResultText(code));
  return answer == kAnswerRetry || answer == kAnswerNo ? answer : kAnswerCancel;
}

namespace {
std::uint64_t TreeBytes(const std::string& path) {
  qplat::SFileData d;
  if (qplat::GetLinkData(path, d) != qplat::kErrNone) return 0;
  if (!d.IsFolder()) return d.size;
  std::uint64_t total = 0;
  qplat::EnumerateFolder(path, [&](const qplat::SFileData& c) {
    if (c.IsFolder() && !(c.attributes & qplat::kAttrSymlink)) total += TreeBytes(qplat::JoinPath(path, c.name));
    else if (!c.IsFolder()) total += c.size;
    return true;
  });
  return total;
}
}  // namespace

int CShellFileOp::CopyOneFile(const std::string& source, const std::string& target) {
  qplat::SFileCopyOptions options;
  options.replace = true;  // callers decided about existing targets before
  std::uint64_t base = m_BytesDone;
  options.progress = [&](std::uint64_t done, std::uint64_t) {
    m_BytesDone = base + done;
    return ReportProgress(source);
  };
  int err = qplat::CopyFileSafe(source, target, options);
  if (err == qplat::kErrCancelled) m_Aborted = true;
  return err;
}

int CShellFileOp::CopyTree(const std::string& source, const std::string& target) {
  if (!ReportProgress(source)) return qplat::kErrCancelled;
  qplat::SFileData d;
  int err = qplat::GetFileData(source, d);
  if (err != qplat::kErrNone) return err;
  if (!d.IsFolder()) {
    if (!IsRegularFile(d)) return qplat::kErrNone;  // devices, pipes and sockets are not copied
    return CopyOneFile(source, target);
  }
  err = qplat::CreateFolder(target);
  if (err != qplat::kErrNone && !(err == qplat::kErrAlreadyExists && qplat::IsFolder(target))) return err;
  std::vector<qplat::SFileData> children;
  err = qplat::ListFolder(source, children);
  if (err != qplat::kErrNone) return err;
  for (const auto& c : children) {
    // A link to a folder is not entered: it may lead outside or in circles.
    if (c.IsFolder() && (c.attributes & qplat::kAttrSymlink)) continue;
    err = CopyTree(qplat::JoinPath(source, c.name), qplat::JoinPath(target, c.name));
    if (err != qplat::kErrNone) return err;
  }
  qplat::SetFileTimes(target, d.lastAccessTime, d.lastWriteTime);
  return qplat::kErrNone;
}

int CShellFileOp::TransferItem(const std::string& source, std::string target, bool move, bool& yesToAll) {
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  for (;;) {
    int code = kDeOk;
    bool sourceSide = true;
    qplat::SFileData sd, td;
    if (qplat::GetLinkData(source, sd) != qplat::kErrNone) {
      code = kDeFileNotFound;
    } else if (move && qplat::IsRoot(source)) {
      code = kDeRootDir;
    } else if (qplat::SamePath(source, target)) {
      if (!move && (m_Flags & kFofRenameOnCollision)) target = CollisionFreeName(target);
      else code = kDeSameFile;
    } else if (sd.IsFolder() && qplat::PathIsWithin(target, source)) {
      code = kDeDestSubtree;
    }
    bool replace = false;
    if (code == kDeOk && qplat::GetLinkData(target, td) == qplat::kErrNone) {
      if (m_Flags & kFofRenameOnCollision) {
        target = CollisionFreeName(target);
      } else if (sd.IsFolder() != td.IsFolder()) {
        code = sd.IsFolder() ? kDeFlDestIsFile : kDeFileDestIsFolder;
      } else {
        int step = AskConfirm(kConfirmReplace, source, target, yesToAll);
        if (step == kStepSkip) return kGoOn;
        if (step == kStepCancel) return kDeCancelled;
        replace = true;
      }
    }
    if (code == kDeOk && !ReportProgress(source)) return kDeCancelled;
    if (code == kDeOk) {
      int err = qplat::kErrNone;
      sourceSide = false;
      if (move) {
        if (!replace) err = qplat::RenameNoReplace(source, target);
        else if (!sd.IsFolder()) err = qplat::RenamePath(source, target);
        else err = qplat::kErrNotSameDevice;  // merging folders goes the copy way
        if (err == qplat::kErrNotSameDevice) {
          err = CopyTree(source, target);
          if (err == qplat::kErrNone) {
            err = qplat::RemoveTree(source);
            sourceSide = true;
          }
        }
      } else {
        err = CopyTree(source, target);
      }
      if (err == qplat::kErrCancelled) return kDeCancelled;
      code = ShellCode(err, sourceSide);
    }
    if (code == kDeOk) {
      m_Results.push_back(target);
      cb->Done(m_Function, source, target);
      return kGoOn;
    }
    int step = AfterError(code, source);
    if (step == kStepRetry) continue;
    if (step == kStepSkip) return kGoOn;
    return code;
  }
}

int CShellFileOp::CopyOrMove(bool move) {
  std::vector<std::string> sources = Paths(kSourceList), targets = Paths(kTargetList);
  if (targets.empty()) return kDeInvalidDestination;
  const bool pairwise = (m_Flags & kFofMultiDestFiles) && targets.size() == sources.size() && targets.size() > 1;
  if (!pairwise && targets.size() > 1) return kDeManyDest;
  if (!move && !(m_Flags & kFofSilent))
    for (const auto& s : sources) m_BytesTotal += TreeBytes(Strip(s));
  std::string single = Strip(targets[0]);
  bool intoFolder = false;
  if (!pairwise) {
    intoFolder = qplat::IsFolder(single);
    if (!intoFolder && sources.size() > 1) {
      int err = qplat::CreateFolderTree(single);
      if (err != qplat::kErrNone) return ShellCode(err, false);
      intoFolder = true;
    } else if (!intoFolder) {
      int err = qplat::CreateFolderTree(qplat::ParentOf(single));
      if (err != qplat::kErrNone) return ShellCode(err, false);
    }
  }
  bool yesToAll = false;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string source = Strip(sources[i]);
    std::string target = pairwise ? Strip(targets[i])
                         : intoFolder ? qplat::JoinPath(single, qplat::FileNameOf(source))
                                      : single;
    if (pairwise) qplat::CreateFolderTree(qplat::ParentOf(target));
    int rc = TransferItem(source, target, move, yesToAll);
    if (rc != kGoOn) return rc;
  }
  return kDeOk;
}

int CShellFileOp::DeleteAll() {
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  const bool toTrash = (m_Flags & kFofAllowUndo) != 0;
  bool yesToAll = (m_Flags & kFofNoConfirmation) != 0;
  for (const std::string& raw : Paths(kSourceList)) {
    std::string source = Strip(raw);
    for (;;) {
      int code = kDeOk;
      if (!qplat::Exists(source)) {
        code = kDeFileNotFound;
      } else if (qplat::IsRoot(source)) {
        code = kDeRootDir;
      } else {
        int step = AskConfirm(toTrash ? kConfirmTrash : kConfirmDelete, source, {}, yesToAll);
        if (step == kStepSkip) break;
        if (step == kStepCancel) return kDeCancelled;
        if (!ReportProgress(source)) return kDeCancelled;
        std::string where;
        // When the Trash cannot take an item it is reported, never deleted for good instead.
        int err = toTrash ? qplat::MoveToTrash(source, &where) : qplat::RemoveTree(source);
        code = ShellCode(err, true);
        if (code == kDeOk) {
          m_Results.push_back(where);
          cb->Done(kFoDelete, source, where);
          break;
        }
      }
      int step = AfterError(code, source);
      if (step == kStepRetry) continue;
      if (step == kStepSkip) break;
      return code;
    }
  }
  return kDeOk;
}

int CShellFileOp::RenameAll() {
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  std::vector<std::string> sources = Paths(kSourceList), targets = Paths(kTargetList);
  if (targets.empty()) return kDeInvalidDestination;
  if (targets.size() != sources.size()) return sources.size() > 1 && targets.size() == 1 ? kDeManySrc1Dest : kDeManyDest;
  bool yesToAll = (m_Flags & kFofNoConfirmation) != 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string source = Strip(sources[i]);
    std::string target = Strip(targets[i]);
    if (target.find(qplat::kSeparator) == std::string::npos) target = qplat::JoinPath(qplat::ParentOf(source), target);
    for (;;) {
      int code = kDeOk;
      qplat::SFileData sd, td;
      bool replace = false;
      if (qplat::GetLinkData(source, sd) != qplat::kErrNone) {
        code = kDeFileNotFound;
      } else if (qplat::IsRoot(source)) {
        code = kDeRootDir;
      } else if (!qplat::SamePath(qplat::ParentOf(source), qplat::ParentOf(target))) {
        code = kDeDiffDir;
      } else if (qplat::SamePath(source, target)) {
        m_Results.push_back(target);
        break;
      } else if (qplat::GetLinkData(target, td) == qplat::kErrNone) {
        if (m_Flags & kFofRenameOnCollision) {
          target = CollisionFreeName(target);
        } else if (sd.IsFolder() || td.IsFolder()) {
          code = td.IsFolder() ? kDeFileDestIsFolder : kDeFlDestIsFile;
        } else {
          int step = AskConfirm(kConfirmReplace, source, target, yesToAll);
          if (step == kStepSkip) break;
          if (step == kStepCancel) return kDeCancelled;
          replace = true;
        }
      }
      if (code == kDeOk) {
        int err = replace ? qplat::RenamePath(source, target) : qplat::RenameNoReplace(source, target);
        code = ShellCode(err, false);
        if (err == qplat::kErrAccessDenied) code = kDeAccessDeniedSrc;
        if (code == kDeOk) {
          m_Results.push_back(target);
          cb->Done(kFoRename, source, target);
          break;
        }
      }
      int step = AfterError(code, source);
      if (step == kStepRetry) continue;
      if (step == kStepSkip) break;
      return code;
    }
  }
  return kDeOk;
}
