/*
 * Performs copy, move, delete and rename for paths held in two lists, each stored as
 * zero-separated names ended by an extra zero, and returns shell-style result codes. Run resets
 * the per-run state and refuses protected sources for everything but copy. It then hands over to
 * CopyOrMove, DeleteAll or RenameAll. Copies and moves go item by item through TransferItem, and
 * trees through TransferTree and the recursive WalkEntry over open folder handles. Progress,
 * confirmations and error prompts go to m_Owner, or m_Default when m_Owner is null, unless m_Flags
 * suppresses them. m_Aborted, the byte counters, m_FailPath and m_LastText carry state between
 * these steps.
 */
#include "copyengine/CShellFileOp.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/PathStyle.h"
#include "platform/SpecialFolders.h"
#include "platform/Trash.h"

namespace {

// Outcome of one item: carry on, or end the whole operation with a code.
constexpr int kGoOn = 0;

// The shell code for a platform error; `source` tells which side failed when the error cannot.
int ShellCode(int err, bool source) {
  switch (err) {
    case qplat::kErrNone: return kDeOk;
    // The side decides between two codes for the same error. A missing path is kDeFileNotFound on
    // the source side and kDeInvalidDestination on the target side.
    case qplat::kErrFileNotFound: return source ? kDeFileNotFound : kDeInvalidDestination;
    case qplat::kErrPathNotFound: return source ? kDeFileNotFound : kDeInvalidDestination;
    case qplat::kErrAccessDenied:
    case qplat::kErrSharingViolation: return source ? kDeAccessDeniedSrc : kDeErrDestination;
    case qplat::kErrDiskFull: return kDeDiskFull;
    case qplat::kErrFileTooLarge: return kDeFileTooLarge;
    case qplat::kErrFilenameTooLong: return kDeFileTooLong;
    case qplat::kErrInvalidName: return kDeInvalidDestPath;
    case qplat::kErrCancelled: return kDeCancelled;
    case qplat::kErrFileExists:
    // A name that is taken maps to the same code on either side.
    case qplat::kErrAlreadyExists: return kDeFlDestIsFile;
    // Any other error has no specific code, so only the side is reported; CodeOf then adds the
    // system's own text.
    default: return source ? kDeUnknown : kDeErrDestination;
  }
}

std::string Strip(const std::string& p) { return qplat::StripTrailingSeparator(p); }

// A source named by "." or ".." (a pasted "folder/..") stands for the folder it resolves to,
// under that folder's own name.
std::string SourcePath(const std::string& raw) {
  // Example: "/a/b/.." resolves to "/a", so a copy into a folder lands under the name "a" rather
  // than "..". When CanonicalPath returns empty, the stripped raw path is kept.
  std::string p = Strip(raw);
  const std::string_view name = qplat::FileNameOf(p);
  if (name == "." || name == "..") {
    std::string resolved = qplat::CanonicalPath(p);
    if (!resolved.empty()) return resolved;
  }
  return p;
}

}  // namespace

CShellFileOp::CShellFileOp(IShellOpCallback* owner) : m_Owner(owner) {}

// The extra byte is room for the list's final zero.
void CShellFileOp::Reserve(int list, std::size_t n) { (list == kTargetList ? m_Target : m_Source).reserve(n + 1); }

void CShellFileOp::Add(int list, const std::string& path) {
  std::string& buf = list == kTargetList ? m_Target : m_Source;
  // Room is needed for the path, its own zero and the final zero; the size is before the final
  // zero is dropped.
  if (buf.capacity() < buf.size() + path.size() + 1) buf.reserve(buf.size() + path.size() + 2);
  // Relies on the buffer already ending in the final zero, as ClearList leaves it. Adding "a" and
  // then "bc" gives "a\0bc\0\0".
  buf.pop_back();  // the final extra zero
  buf += path;
  buf.push_back('\0');
  buf.push_back('\0');
}

void CShellFileOp::ClearList(int list) { (list == kTargetList ? m_Target : m_Source).assign(1, '\0'); }

// Reads names up to the first empty one, which is the final zero: "a\0bc\0\0" gives {"a", "bc"}. A
// buffer holding only the final zero gives no names.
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

// Unknown codes give an empty text, which TextFor passes on to the error callback unchanged.
std::string CShellFileOp::ResultText(int code) {
  switch (code) {
    case 2: return "The system cannot find the file specified.";
    case 87: return "The parameter is incorrect.";
    case 113: return "The source and destination files are the same file.";
    case 114: return "Multiple file paths were specified in the source buffer, but only one destination file path.";
    case 115:
      return "Rename operation was specified but the destination path is a different directory. Use the move operation "
             "instead.";
    case 116: return "The source is a root directory, which cannot be moved or renamed.";
    case 117: return "The operation was canceled by the user, or silently canceled by the options it was started with.";
    case 118: return "The destination is a subtree of the source.";
    case 120: return "Security settings denied access to the source.";
    case 121: return "The source or destination path is or would be longer than the system allows.";
    case 122: return "The destination paths do not match the sources: give one destination, or one for each source.";
    case 123: return "The path in destination was invalid.";
    case 124: return "The path in the source or destination or both was invalid.";
    case 125: return "The source and destination have the same parent folder.";
    case 126: return "The destination path is an existing file.";
    case 128: return "The destination path is an existing folder.";
    case 129: return "A name or path is longer than the system allows.";
    case 130:
    case 131:
    case 132: return "The destination is on a volume that cannot be written.";
    case 133: return "The file is too large for the destination's file system.";
    case 134:
    case 135:
    case 136: return "The source is on a volume that cannot be read.";
    case 183: return "A path became longer than the system allows during the operation.";
    case 1026:
      return "An unknown error occurred. This is typically due to an invalid path in the source or destination.";
    case 0x10000: return "An unspecified error occurred on the destination.";
    case 0x10074: return "Destination is a root directory and cannot be renamed.";
    case 0x11002: return "The path in destination was invalid";
    case kDeProtectedFolder:
      return "The root folder, a folder right below it and the home folder cannot be deleted or moved.";
    case kDeInvalidNewName: return "A new name cannot be empty, \".\" or \"..\", and cannot hold \"/\".";
    case kDeDiskFull: return "There is not enough free space on the destination.";
    case kDeNoTrash:
      return "Not deleted: its volume has no Trash that can be used (a volume kept in memory, or a Trash folder "
             "that is not yours). Delete it for good to free the space.";
    default: return {};
  }
}

std::string CShellFileOp::TextFor(int code) const {
  // The system text that CodeOf stored is used only for the very code it was stored with;
  // m_LastText is cleared at the start of every Run.
  if (code != kDeOk && code == m_LastTextCode && !m_LastText.empty()) return m_LastText;
  return ResultText(code);
}

int CShellFileOp::CodeOf(int err, bool source) {
  // Only the five codes listed below get a stored text. Any other code leaves the previous one in
  // place, and TextFor then ignores it because the codes differ.
  const int code = ShellCode(err, source);
  // Codes whose table text gives no reason get the system's.
  if (code == kDeUnknown || code == kDeErrDestination || code == kDeFileTooLong || code == kDeInvalidDestination ||
      code == kDeAccessDeniedSrc) {
    m_LastText = std::string(source ? "The source: " : "The destination: ") + qplat::ErrorText(err);
    m_LastTextCode = code;
  }
  return code;
}

bool CShellFileOp::IsProtectedFolder(const std::string& path) {
  // A path ItemPath cannot give falls back to a plain root check. A path that cannot be looked up
  // is not protected. The home folder is matched by device and inode on the folder itself, so a
  // link to the home folder is not protected, while "/usr" is, because its parent is the root.
  const std::string p = qplat::ItemPath(path);
  if (p.empty()) return qplat::IsRoot(Strip(path));
  if (qplat::IsRoot(p)) return true;
  qplat::SFileData self;
  if (qplat::GetLinkData(p, self) != qplat::kErrNone) return false;
  // a folder right below the root (a link there to a folder, as /bin often is, counts too)
  if (qplat::ParentOf(p) == std::string(1, qplat::kSeparator) && qplat::IsFolder(p)) return true;
  qplat::SFileData home;
  const std::string homePath = qplat::GetSpecialFolder(qplat::SpecialFolder::Home);
  return !homePath.empty() && qplat::GetFileData(homePath, home) == qplat::kErrNone && self.IsFolder() &&
         !(self.attributes & qplat::kAttrSymlink) && home.device == self.device && home.inode == self.inode;
}

int CShellFileOp::CheckNewName(const std::string& name) {
  // Rejects an empty name, "." and "..", and any name holding a separator or an embedded zero,
  // which would cut the C path short.
  if (name.empty() || name == "." || name == ".." || name.find(qplat::kSeparator) != std::string::npos ||
      name.find('\0') != std::string::npos)
    return kDeInvalidNewName;
  return kDeOk;
}

// The first protected source decides the result for the whole list: the root gives kDeRootDir, and
// any other protected folder gives kDeProtectedFolder.
int CShellFileOp::CheckSources() const {
  for (const std::string& s : Paths(kSourceList)) {
    if (!IsProtectedFolder(s)) continue;
    const std::string resolved = qplat::ItemPath(s);
    return qplat::IsRoot(resolved.empty() ? Strip(s) : resolved) ? kDeRootDir : kDeProtectedFolder;
  }
  return kDeOk;
}

std::string CShellFileOp::CollisionFreeName(const std::string& target) {
  std::string path = Strip(target);
  std::string folder = qplat::ParentOf(path);
  std::string name(qplat::FileNameOf(path));
  std::string stem = name, ext;
  // Folders keep their dots, so the folder "v1.0" becomes "v1.0 (2)". A leading dot is not an
  // extension (dot > 0), so ".bashrc" becomes ".bashrc (2)".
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
  // The size test requires at least one character between " (" and ")", so "a ()" is not taken as
  // a number.
  if (open != std::string::npos && stem.size() > open + 3 && stem.back() == ')') {
    std::string digits = stem.substr(open + 2, stem.size() - open - 3);
    // Fewer than nine digits keeps std::stoi within int; "a (99999999)" still counts on, while a
    // longer run is kept as part of the stem.
    if (!digits.empty() && digits.size() < 9 && digits.find_first_not_of("0123456789") == std::string::npos) {
      n = std::stoi(digits) + 1;
      stem.resize(open);
    }
  }
  // Probes upward from n until a name does not exist: with "a.txt" and "a (2).txt" present,
  // "a.txt" yields "a (3).txt".
  for (;; ++n) {
    std::string candidate = qplat::JoinPath(folder, stem + " (" + std::to_string(n) + ")" + ext);
    if (!qplat::Exists(candidate)) return candidate;
  }
}

int CShellFileOp::Copy() { return Run(kFoCopy); }
int CShellFileOp::Move() { return Run(kFoMove); }
int CShellFileOp::Delete() { return Run(kFoDelete); }
int CShellFileOp::Rename() { return Run(kFoRename); }

// Every per-run field is reset here, so one object can run several operations in turn as long as
// the lists are refilled.
int CShellFileOp::Run(unsigned function) {
  m_Aborted = false;
  m_Function = function;
  m_Results.clear();
  m_BytesDone = m_BytesTotal = 0;
  m_LastText.clear();
  m_LastTextCode = 0;
  // An empty source list is refused before any check or callback.
  if (Paths(kSourceList).empty()) return kDeInvalidFiles;
  // Nothing of a list that names the root, a system folder or the home folder is deleted or
  // moved: the whole list is refused before anything happens.
  if (function != kFoCopy) {
    const int refused = CheckSources();
    if (refused != kDeOk) return refused;
  }
  int rc = kDeOk;
  switch (function) {
    case kFoCopy: rc = CopyOrMove(false); break;
    case kFoMove: rc = CopyOrMove(true); break;
    case kFoDelete: rc = DeleteAll(); break;
    case kFoRename: rc = RenameAll(); break;
    // An unknown function is refused only after CheckSources, so a protected source is reported
    // first.
    default: return kDeInvalidParameter;
  }
  // Items the user declined are not a success the caller may take for granted.
  if (rc == kDeOk && m_Aborted) rc = kDeCancelled;
  return rc;
}

bool CShellFileOp::ReportProgress(const std::string& current) {
  // With kFofSilent the callback is never asked, so nothing can stop the run through progress.
  if (m_Flags & kFofSilent) return true;
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  if (cb->Progress(current, m_BytesDone, m_BytesTotal)) return true;
  m_Aborted = true;
  return false;
}

int CShellFileOp::AskConfirm(int what, const std::string& source, const std::string& target, bool& yesToAll) {
  // yesToAll is passed by reference, so one "yes to all" holds for every later item of the same
  // run.
  if (yesToAll || (m_Flags & kFofNoConfirmation)) return kStepGo;
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  int answer = cb->Confirm(what, source, target);
  if (answer == kAnswerYesToAll) yesToAll = true;
  if (answer == kAnswerYes || answer == kAnswerYesToAll) return kStepGo;
  m_Aborted = true;
  // A No skips this item only; any answer other than yes, yes to all or no cancels the whole
  // operation. Both mark the run as aborted.
  return answer == kAnswerNo ? kStepSkip : kStepCancel;
}

int CShellFileOp::AfterError(int code, const std::string& path) {
  int answer = AskError(code, path);
  if (answer == kAnswerRetry) return kStepRetry;
  // Any answer other than retry or no stops the operation with the code. A skip is still counted
  // as an abort so that Run will not report success.
  if (answer != kAnswerNo) return kStepStop;
  m_Aborted = true;
  return kStepSkip;
}

int CShellFileOp::AskError(int code, const std::string& path) {
  // With kFofNoErrorUi every error ends the operation, because cancel is the answer given.
  if (m_Flags & kFofNoErrorUi) return kAnswerCancel;
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  int answer = cb->Error(code, path, TextFor(code));
  // Callback answers other than retry and no are treated as cancel.
  return answer == kAnswerRetry || answer == kAnswerNo ? answer : kAnswerCancel;
}

namespace {
// Used only for the progress total of a copy. A path that cannot be looked up counts as zero, and
// a folder link met inside a tree is neither followed nor counted.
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

int CShellFileOp::CopyOneFile(const qplat::CFolderHandle& from, const std::string& source,
                              const qplat::CFolderHandle& to, const std::string& target) {
  qplat::SFileCopyOptions options;
  options.replace = true;  // callers decided about existing targets before
  options.sourceFolderFd = from.Fd();
  options.targetFolderFd = to.Fd();
  // m_BytesDone before the file is the base, so the per-file count adds to what earlier files did:
  // 500 bytes done plus 200 into this file shows 700.
  std::uint64_t base = m_BytesDone;
  options.progress = [&](std::uint64_t done, std::uint64_t) {
    m_BytesDone = base + done;
    // Returning false from ReportProgress lets the callback stop the copy of a large file midway.
    return ReportProgress(source);
  };
  int err = qplat::CopyFileSafe(source, target, options);
  // A cancelled copy marks the run as aborted even when the callers only see the error code.
  if (err == qplat::kErrCancelled) m_Aborted = true;
  return err;
}

void CShellFileOp::NoteFailure(int err, bool sourceSide, const std::string& path, SWalk& walk) {
  // Every failure is counted, so WalkEntry can tell whether a folder's subtree had any, but only
  // the first error, side and path are kept for the report.
  ++walk.failures;
  if (walk.err != qplat::kErrNone) return;  // the first failure is the one reported
  walk.err = err;
  walk.sourceSide = sourceSide;
  walk.path = path;
}

// One entry of a tree: copied, or moved (made at the target whole, then removed from the
// source). Links are made again as links, not followed; named pipes and other special files
// are made again too. Whatever fails is noted and stays in the source; the walk goes on with
// the other entries unless it was stopped. Returns false when it was stopped.
bool CShellFileOp::WalkEntry(const qplat::CFolderHandle& from, const std::string& name, const std::string& source,
                             const qplat::CFolderHandle& to, const std::string& newName, const std::string& target,
                             bool move, SWalk& walk) {
  // A stop from the callback is noted as a cancellation and returns false, which ends the walk of
  // every enclosing folder too.
  if (!ReportProgress(source)) {
    NoteFailure(qplat::kErrCancelled, true, source, walk);
    return false;
  }
  qplat::SFileData d;
  int err = from.Stat(name, d, false);
  if (err != qplat::kErrNone) {
    NoteFailure(err, true, source, walk);
    return true;
  }
  if (move) {
    // Within one volume the entry goes in one step; a folder there takes a folder's entries.
    err = from.RenameTo(name, to, newName, !d.IsFolder());
    if (err == qplat::kErrNone) return true;
    // Only a move across volumes, or a folder meeting an existing folder, falls through to copying
    // entry by entry; any other rename error is noted against the target.
    if (err != qplat::kErrNotSameDevice && !(err == qplat::kErrAlreadyExists && d.IsFolder())) {
      NoteFailure(err, false, target, walk);
      return true;
    }
  }
  // What the target holds under the name is replaced (the caller asked about it), unless it is
  // a folder, which takes a folder's entries.
  qplat::SFileData there;
  // An existing non-folder at the target is removed first only when the source is a link or a
  // special file. Regular files are replaced through CopyOneFile's replace option, and folders are
  // merged.
  if (!d.IsFolder() && to.Stat(newName, there, false) == qplat::kErrNone && !there.IsFolder() &&
      !qplat::IsRegularMode(d.mode))
    to.Remove(newName);
  if (qplat::IsLinkMode(d.mode)) {
    std::string linkTarget;
    err = from.ReadLink(name, linkTarget);
    if (err != qplat::kErrNone) {
      NoteFailure(err, true, source, walk);
      return true;
    }
    err = to.MakeLink(newName, linkTarget);
    // The fallback is for copies only: a move keeps the link as a link, so a volume without links
    // leaves kErrNotSupported to be noted below.
    if (err == qplat::kErrNotSupported && !move) {
      // A volume without links gets the file a copied link shows; a link to a folder or to
      // nothing cannot be copied there.
      qplat::SFileData shown;
      // When the link shows a folder or nothing, err stays kErrNotSupported and is noted against
      // the target.
      if (from.Stat(name, shown, true) == qplat::kErrNone && qplat::IsRegularMode(shown.mode)) {
        err = CopyOneFile(from, source, to, target);
        if (err == qplat::kErrCancelled) {
          NoteFailure(err, true, source, walk);
          return false;
        }
      }
    }
    if (err != qplat::kErrNone) {
      NoteFailure(err, false, target, walk);
      return true;
    }
    to.SetTimes(newName, d.lastAccessTime, d.lastWriteTime, false);
  } else if (qplat::IsSpecialMode(d.mode)) {
    err = to.MakeSpecialLike(newName, from, name);
    if (err != qplat::kErrNone) {
      NoteFailure(err, false, target, walk);
      return true;
    }
    to.SetMode(newName, d.mode);
    to.SetTimes(newName, d.lastAccessTime, d.lastWriteTime, false);
  } else if (d.IsFolder()) {
    err = to.MakeFolder(newName);
    // A folder already at the target is merged into, not treated as a failure; a file of that name
    // still fails.
    if (err == qplat::kErrAlreadyExists && to.Stat(newName, there, false) == qplat::kErrNone && there.IsFolder())
      err = qplat::kErrNone;  // merged into the folder there
    if (err != qplat::kErrNone) {
      NoteFailure(err, false, target, walk);
      return true;
    }
    qplat::CFolderHandle sub, subTarget;
    if ((err = sub.OpenIn(from, name)) != qplat::kErrNone) {
      NoteFailure(err, true, source, walk);
      return true;
    }
    if ((err = subTarget.OpenIn(to, newName)) != qplat::kErrNone) {
      NoteFailure(err, false, target, walk);
      return true;
    }
    std::vector<qplat::SFileData> children;
    if ((err = sub.List(children)) != qplat::kErrNone) {
      NoteFailure(err, true, source, walk);
      return true;
    }
    // failedBefore separates failures inside this folder from earlier ones, so the check below
    // looks only at its own subtree.
    const int failedBefore = walk.failures;
    for (const qplat::SFileData& c : children)
      if (!WalkEntry(sub, c.name, qplat::JoinPath(source, c.name), subTarget, c.name, qplat::JoinPath(target, c.name),
                     move, walk))
        return false;
    // Times are set after the children are written, because adding entries changes a folder's
    // modification time.
    subTarget.SetTimes(".", d.lastAccessTime, d.lastWriteTime, true);
    if (move) subTarget.SetMode(".", d.mode);  // a moved folder keeps its permissions
    // A folder leaves the source only when everything in it arrived.
    if (move && walk.failures == failedBefore) {
      err = from.RemoveFolder(name);
      if (err != qplat::kErrNone) NoteFailure(err, true, source, walk);
    }
    return true;
  } else {
    err = CopyOneFile(from, source, to, target);
    if (err == qplat::kErrCancelled) {
      NoteFailure(err, true, source, walk);
      return false;
    }
    if (err != qplat::kErrNone) {
      // A source that vanished or changed while it was being copied is the source's fault; any
      // other failure is charged to the target.
      const bool sourceSide = err == qplat::kErrFileNotFound || err == qplat::kErrSourceChanged;
      NoteFailure(err, sourceSide, sourceSide ? source : target, walk);
      return true;
    }
  }
  // What arrived whole leaves the source.
  if (move && (err = from.Remove(name)) != qplat::kErrNone) NoteFailure(err, true, source, walk);
  return true;
}

int CShellFileOp::TransferTree(const std::string& source, const std::string& target, bool move, bool follow,
                               bool& sourceSide) {
  // The source's parent is opened first; a failure there keeps sourceSide true, while a failure on
  // the target's parent sets it to false.
  sourceSide = true;
  m_FailPath.clear();
  qplat::CFolderHandle from, to;
  const std::string srcFolder = qplat::ParentOf(source), dstFolder = qplat::ParentOf(target);
  // A path without a folder part is opened relative to the current folder.
  int err = from.Open(srcFolder.empty() ? "." : srcFolder);
  if (err != qplat::kErrNone) return err;
  if ((err = to.Open(dstFolder.empty() ? "." : dstFolder)) != qplat::kErrNone) {
    sourceSide = false;
    return err;
  }
  std::string name(qplat::FileNameOf(source)), newName(qplat::FileNameOf(target));
  SWalk walk;
  qplat::CFolderHandle shown;
  qplat::SFileData d;
  // follow is true only for copies (TransferItem passes !move). A link given at the top is then
  // replaced by what it shows, and a link met deeper stays a link.
  if (follow && from.Stat(name, d, false) == qplat::kErrNone && qplat::IsLinkMode(d.mode)) {
    // A copy of a link it was given copies what the link shows.
    if (from.Stat(name, d, true) != qplat::kErrNone) return qplat::kErrFileNotFound;
    if (!d.IsFolder()) {
      err = CopyOneFile(from, source, to, target);
      sourceSide = err == qplat::kErrFileNotFound || err == qplat::kErrSourceChanged;
      return err;
    }
    // The folder the link shows is opened through the link's own path and walked as the content of
    // a new folder. Its entries are copied, never moved, whatever move says.
    if ((err = shown.Open(source)) != qplat::kErrNone) return err;
    // walk the folder it shows as the content of a new folder
    err = to.MakeFolder(newName);
    if (err != qplat::kErrNone && !(err == qplat::kErrAlreadyExists && qplat::IsFolder(target))) {
      sourceSide = false;
      return err;
    }
    qplat::CFolderHandle made;
    if ((err = made.OpenIn(to, newName)) != qplat::kErrNone) {
      sourceSide = false;
      return err;
    }
    std::vector<qplat::SFileData> children;
    if ((err = shown.List(children)) != qplat::kErrNone) return err;
    for (const qplat::SFileData& c : children)
      if (!WalkEntry(shown, c.name, qplat::JoinPath(source, c.name), made, c.name, qplat::JoinPath(target, c.name),
                     false, walk))
        break;
    // d holds the followed data here, so the new folder gets the shown folder's times.
    made.SetTimes(".", d.lastAccessTime, d.lastWriteTime, true);
  } else {
    WalkEntry(from, name, source, to, newName, target, move, walk);
  }
  // m_FailPath lets the error prompt name the entry that failed first instead of the top item.
  sourceSide = walk.sourceSide;
  m_FailPath = walk.path;
  return walk.err;
}

int CShellFileOp::TransferItem(const std::string& source, std::string target, bool move, bool& yesToAll) {
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  // Each pass re-reads the source and target, so a Retry after the user fixed something sees the
  // current state.
  for (;;) {
    int code = kDeOk;
    qplat::SFileData sd, td;
    // A copy takes what a link it is given shows; a move takes the link itself.
    const bool folder =
        move ? (qplat::GetLinkData(source, sd) == qplat::kErrNone && sd.IsFolder()) : qplat::IsFolder(source);
    m_FailPath.clear();
    if (qplat::GetLinkData(source, sd) != qplat::kErrNone) {
      code = kDeFileNotFound;
    } else if (move && qplat::IsRoot(source)) {
      code = kDeRootDir;
    } else if (qplat::SamePath(source, target)) {
      // Copying an item onto itself makes a copy under a free name only with
      // kFofRenameOnCollision; otherwise, and for every move, it is kDeSameFile.
      if (!move && (m_Flags & kFofRenameOnCollision)) target = CollisionFreeName(target);
      else code = kDeSameFile;
    }
    // Into itself, through however the target is spelled (links, "..", a second mount).
    if (code == kDeOk && folder && qplat::PathResolvesWithin(target, source)) code = kDeDestSubtree;
    bool replace = false;
    if (code == kDeOk && qplat::GetLinkData(target, td) == qplat::kErrNone) {
      const bool sourceFolder = move ? sd.IsFolder() : folder;
      // With kFofRenameOnCollision an existing target is never asked about or replaced; the item
      // goes to a free name.
      if (m_Flags & kFofRenameOnCollision) {
        target = CollisionFreeName(target);
      } else if (sourceFolder != td.IsFolder()) {
        // A folder onto a file gives kDeFlDestIsFile, and a file onto a folder gives
        // kDeFileDestIsFolder.
        code = sourceFolder ? kDeFlDestIsFile : kDeFileDestIsFolder;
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
      bool sourceSide = true;
      // A move tries one rename first: without replacing when nothing was there, or replacing when
      // the user said yes to a file. A folder to be replaced is merged entry by entry.
      if (move && !replace) {
        err = qplat::RenameNoReplace(source, target);
        sourceSide = !qplat::Exists(source);  // a source gone meanwhile is no fault of the destination
      } else if (move && !sd.IsFolder()) {
        err = qplat::RenamePath(source, target);
        sourceSide = !qplat::Exists(source);
      } else {
        err = qplat::kErrNotSameDevice;  // merging folders goes entry by entry
      }
      // A copy always walks the tree, and a move walks only when the rename reports another volume
      // or a folder merge.
      if (!move || err == qplat::kErrNotSameDevice) err = TransferTree(source, target, move, !move, sourceSide);
      // A cancellation ends the operation without an error prompt.
      if (err == qplat::kErrCancelled) return kDeCancelled;
      code = CodeOf(err, sourceSide);
    }
    if (code == kDeOk) {
      // The recorded target can differ from the one asked for when a free name was chosen.
      m_Results.push_back(target);
      cb->Done(m_Function, source, target);
      return kGoOn;
    }
    int step = AfterError(code, m_FailPath.empty() ? source : m_FailPath);
    if (step == kStepRetry) continue;
    if (step == kStepSkip) return kGoOn;
    return code;
  }
}

int CShellFileOp::CopyOrMove(bool move) {
  // Both lists are copied, because sources refused below are erased from these copies only.
  std::vector<std::string> sources = Paths(kSourceList), targets = Paths(kTargetList);
  if (targets.empty()) return kDeInvalidDestination;
  // Targets pair with sources only under kFofMultiDestFiles, with equal counts and more than one
  // of each; otherwise a single target is required.
  const bool pairwise = (m_Flags & kFofMultiDestFiles) && targets.size() == sources.size() && targets.size() > 1;
  if (!pairwise && targets.size() > 1) return kDeManyDest;
  // Only copies that are not silent get a byte total, so moves report progress with a total of
  // zero.
  if (!move && !(m_Flags & kFofSilent))
    for (const auto& s : sources) m_BytesTotal += TreeBytes(Strip(s));
  std::string single = Strip(targets[0]);
  bool intoFolder = false;
  // A folder is never put into itself: refused before any target folder is made for it.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string source = SourcePath(sources[i]);
    qplat::SFileData sd;
    const bool folder =
        move ? (qplat::GetLinkData(source, sd) == qplat::kErrNone && sd.IsFolder()) : qplat::IsFolder(source);
    const std::string target = pairwise ? Strip(targets[i]) : single;
    // The check is made against the target as given, before any folder is made for it. A skip
    // drops that source and, when paired, its target, and the index is stepped back to revisit the
    // slot.
    if (folder && !qplat::SamePath(source, target) && qplat::PathResolvesWithin(target, source)) {
      const int step = AfterError(kDeDestSubtree, source);
      if (step != kStepSkip) return kDeDestSubtree;
      sources.erase(sources.begin() + std::ptrdiff_t(i));
      if (pairwise) targets.erase(targets.begin() + std::ptrdiff_t(i));
      --i;
    }
  }
  // Every source may have been skipped, which leaves nothing to do and no error.
  if (sources.empty()) return kDeOk;
  if (!pairwise) {
    intoFolder = qplat::IsFolder(single);
    // A single target that is not yet a folder becomes one when there are several sources. With
    // one source it is that source's new name, and only its parent is made: copying a to /x/new
    // makes /x and copies a as /x/new.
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
    std::string source = SourcePath(sources[i]);
    std::string target = pairwise     ? Strip(targets[i])
                         : intoFolder ? qplat::JoinPath(single, qplat::FileNameOf(source))
                                      : single;
    // Failure to make the parent is not reported here; it surfaces as the item's own error in
    // TransferItem.
    if (pairwise) qplat::CreateFolderTree(qplat::ParentOf(target));
    int rc = TransferItem(source, target, move, yesToAll);
    if (rc != kGoOn) return rc;
  }
  return kDeOk;
}

int CShellFileOp::DeleteAll() {
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  const bool toTrash = (m_Flags & kFofAllowUndo) != 0;
  // kFofNoConfirmation starts with yes to all, so AskConfirm never asks.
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
        // When the Trash cannot take an item it is reported, never deleted for good instead; a
        // volume without a usable Trash (a tmpfs, a Trash folder of another user or a link) gets
        // no hidden one, which would free nothing.
        int err = toTrash ? qplat::MoveToUsableTrash(source, &where) : qplat::RemoveTree(source);
        // kErrNotSupported from the Trash is reported as kDeNoTrash, whose text tells the user to
        // delete it for good instead.
        code = toTrash && err == qplat::kErrNotSupported ? int(kDeNoTrash) : CodeOf(err, true);
        if (code == kDeOk) {
          m_Results.push_back(where);
          cb->Done(kFoDelete, source, where);
          break;
        }
      }
      // A missing source or the root reaches the error prompt too, so with kFofNoErrorUi the first
      // missing item ends the whole run.
      int step = AfterError(code, source);
      if (step == kStepRetry) continue;
      if (step == kStepSkip) break;
      return code;
    }
  }
  return kDeOk;
}

int CShellFileOp::RenameCaseOnly(const std::string& source, const std::string& target) {
  std::string free;
  int err = qplat::kErrAlreadyExists;
  // Tries at most 100 temporary names, "Readme.renaming-0" up to "Readme.renaming-99", while each
  // is taken. err starts as kErrAlreadyExists so that the loop runs at least once.
  for (int i = 0; i < 100 && (err == qplat::kErrAlreadyExists || err == qplat::kErrFileExists); ++i) {
    free = source + ".renaming-" + std::to_string(i);
    err = qplat::RenameNoReplace(source, free);
  }
  // Only access denied is charged to the source side; any other failure is charged to the
  // destination.
  if (err != qplat::kErrNone) return CodeOf(err, err == qplat::kErrAccessDenied);
  err = qplat::RenameNoReplace(free, target);
  if (err == qplat::kErrNone) return kDeOk;
  // another item holds the name after all (two links of one file): everything stays as it was
  qplat::RenameNoReplace(free, source);
  return err == qplat::kErrAlreadyExists || err == qplat::kErrFileExists ? kDeFlDestIsFile
                                                                         : CodeOf(err, err == qplat::kErrAccessDenied);
}

int CShellFileOp::RenameAll() {
  IShellOpCallback* cb = m_Owner ? m_Owner : &m_Default;
  std::vector<std::string> sources = Paths(kSourceList), targets = Paths(kTargetList);
  if (targets.empty()) return kDeInvalidDestination;
  // Each source needs a new name of its own; several sources with one new name get
  // kDeManySrc1Dest.
  if (targets.size() != sources.size())
    return sources.size() > 1 && targets.size() == 1 ? kDeManySrc1Dest : kDeManyDest;
  bool yesToAll = (m_Flags & kFofNoConfirmation) != 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string source = Strip(sources[i]);
    std::string target = Strip(targets[i]);
    // A bare name is put in the source's own folder: renaming /d/a to "b" targets /d/b.
    if (target.find(qplat::kSeparator) == std::string::npos) target = qplat::JoinPath(qplat::ParentOf(source), target);
    for (;;) {
      int code = kDeOk;
      qplat::SFileData sd, td;
      bool replace = false;
      if (qplat::GetLinkData(source, sd) != qplat::kErrNone) {
        code = kDeFileNotFound;
      } else if (qplat::IsRoot(source)) {
        code = kDeRootDir;
      } else if (CheckNewName(std::string(qplat::FileNameOf(targets[i]))) != kDeOk) {
        code = kDeInvalidNewName;
      } else if (!qplat::SamePath(qplat::ParentOf(source), qplat::ParentOf(target))) {
        code = kDeDiffDir;
      } else if (qplat::SamePath(source, target)) {
        // Renaming to the same path counts as done, but the Done callback is not called.
        m_Results.push_back(target);
        break;
      } else if (qplat::GetLinkData(target, td) == qplat::kErrNone &&
                 ((td.device == sd.device && td.inode == sd.inode) ||
                  !qplat::ListsName(qplat::ParentOf(target), qplat::FileNameOf(target)))) {
        // The item's own name in another case, on a volume that ignores case (where some
        // volumes give each spelling an inode of its own): a plain rename would change
        // nothing, so it goes through a free name of its own, and comes back when another
        // item holds the name after all.
        code = RenameCaseOnly(source, target);
        if (code == kDeOk) {
          m_Results.push_back(target);
          cb->Done(kFoRename, source, target);
          break;
        }
      } else if (qplat::GetLinkData(target, td) == qplat::kErrNone) {
        // A rename never takes another name for the item on its own: the caller learns that
        // the name is taken and may ask. Replacing a file needs a yes.
        if ((m_Flags & kFofRenameOnCollision) || sd.IsFolder() || td.IsFolder()) {
          code = td.IsFolder() ? kDeFileDestIsFolder : kDeFlDestIsFile;
        } else {
          int step = AskConfirm(kConfirmReplace, source, target, yesToAll);
          if (step == kStepSkip) break;
          if (step == kStepCancel) return kDeCancelled;
          replace = true;
        }
      }
      if (code == kDeOk) {
        // Without a yes the rename refuses to replace, so a name taken meanwhile fails instead of
        // being lost.
        int err = replace ? qplat::RenamePath(source, target) : qplat::RenameNoReplace(source, target);
        code = CodeOf(err, err == qplat::kErrAccessDenied);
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
