/*
 * Runs whole-archive jobs on top of CZipReader and CZipWriter: zipping a list of paths, listing an
 * archive, extracting all or named entries, and extracting one entry or one folder to a target.
 * Each job clears LastMessage and its counters, then builds a fresh reader or writer whose
 * callback is a CPasswordBridge. A password the caller gives through the bridge is kept in
 * m_RememberedPassword and offered to every later reader until Stop wipes it. Unzip and
 * ExtractEntry fold the per-entry results into one code through Finish, and skipped entries turn
 * an otherwise clean run into kZipWarning.
 */
#include "copyengine/CZipTool.h"

#include <algorithm>
#include <functional>
#include <set>

#include "copyengine/CZipReader.h"
#include "copyengine/CZipWriter.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

// Passes the caller's answers through, remembering the password for the rest of the run.
class CZipTool::CPasswordBridge : public IArchiveCallback {
 public:
  CPasswordBridge(CZipTool& tool) : m_Tool(tool) {}
  // With no caller callback, or when the caller declines, this returns false and nothing is
  // remembered; only an accepted answer is stored, so the next OpenReader in the same run tries it
  // first.
  bool AskPassword(const std::string& prompt, std::string& password) override {
    if (!m_Tool.m_Callback || !m_Tool.m_Callback->AskPassword(prompt, password)) return false;
    m_Tool.m_RememberedPassword = password;
    return true;
  }
  bool Progress(std::uint64_t bytesDone) override {
    return m_Tool.m_Callback && m_Tool.m_Callback->Progress(bytesDone);
  }
  void Entry(const SZipEntry& entry) override {
    if (m_Tool.m_Callback) m_Tool.m_Callback->Entry(entry);
  }

 private:
  CZipTool& m_Tool;
};

CZipTool::CZipTool(IArchiveCallback* callback) : m_Callback(callback) {}

bool CZipTool::Start() {
  m_Started = true;
  return true;
}

void CZipTool::Stop() {
  // The characters are overwritten before clear() so the password's bytes do not stay behind in
  // the string's buffer.
  m_RememberedPassword.assign(m_RememberedPassword.size(), '\0');
  m_RememberedPassword.clear();
  m_Started = false;
}

namespace {

// The name below root, '/' between components; empty when path is not below root.
std::string RelativeTo(const std::string& path, const std::string& root) {
  // Both paths lose their trailing separators first, so a root given as "/data/" matches "/data".
  // The root itself and paths outside it give an empty name, which Zip reads as "no folder name".
  // Example: path "/data/x/y.txt" with root "/data" leaves "/x/y.txt", and the loop below strips
  // the leading separator to give "x/y.txt".
  std::string p = qplat::StripTrailingSeparator(path), r = qplat::StripTrailingSeparator(root);
  if (r.empty() || !qplat::PathIsWithin(p, r) || qplat::SamePath(p, r)) return {};
  std::string rest = p.substr(r.size());
  while (!rest.empty() && rest.front() == qplat::kSeparator) rest.erase(rest.begin());
  return rest;
}

}  // namespace

int CZipTool::Zip(const std::string& archive, const std::vector<std::string>& paths) {
  m_LastMessage.clear();
  m_Skipped = 0;
  CPasswordBridge bridge(*this);
  CZipWriter writer;
  writer.SetCallback(&bridge);
  int rc = writer.Create(archive, m_ZipPassword, true);
  if (rc != kZipOk) {
    m_LastMessage = writer.LastMessage();
    return rc;
  }
  std::set<std::string> names;  // names already added, ignoring case
  bool any = false;
  auto addFile = [&](const std::string& path, const std::string& name) -> int {
    // Names are lower-cased, so two files whose names differ only in case count as one. The later
    // one is left out and counted in m_Skipped, and the run still succeeds but ends as
    // kZipWarning.
    if (!names.insert(qplat::ToLowerAscii(name)).second) {
      ++m_Skipped;  // two files would share one name (possible without folder names)
      return kZipOk;
    }
    any = true;
    return writer.AddFile(path, name);
  };
  // Without a root folder every file goes in under its bare name.
  std::function<int(const std::string&)> addFlat = [&](const std::string& folder) -> int {
    std::vector<qplat::SFileData> children;
    qplat::ListFolder(folder, children);
    std::sort(children.begin(), children.end(),
              [](const qplat::SFileData& a, const qplat::SFileData& b) { return a.name < b.name; });
    for (const auto& c : children) {
      std::string p = qplat::JoinPath(folder, c.name);
      int r = kZipOk;
      if (c.IsFolder()) {
        if (c.name[0] != '.' && !(c.attributes & qplat::kAttrSymlink)) r = addFlat(p);
      } else if ((c.mode & 0170000) == 0100000 && !writer.IsOwnFile(c)) {
        r = addFile(p, c.name);
      }
      if (r != kZipOk) return r;
    }
    return kZipOk;
  };
  for (const std::string& raw : paths) {
    std::string path = qplat::StripTrailingSeparator(raw);
    qplat::SFileData d;
    // Empty or unreadable paths are passed over silently and are not counted as skipped.
    if (path.empty() || qplat::GetFileData(path, d) != qplat::kErrNone) continue;
    if (writer.IsOwnFile(d)) continue;  // the archive is never one of its own sources
    std::string rel = RelativeTo(path, m_Root);
    if (d.IsFolder()) {
      if (rel.empty()) {
        rc = addFlat(path);
      } else {
        any = true;
        // Only the folder's own name, with its '/', goes into names; AddTree adds everything below
        // it.
        names.insert(qplat::ToLowerAscii(rel + "/"));
        rc = writer.AddTree(path, rel);
      }
    } else {
      rc = addFile(path, rel.empty() ? std::string(qplat::FileNameOf(path)) : rel);
    }
    // On the first error the writer's message is kept, and Abort then drops the partial archive.
    if (rc != kZipOk) {
      m_LastMessage = writer.LastMessage();
      writer.Abort();
      return rc;
    }
  }
  // any stays false when no file or tree was handed to the writer, so no empty archive is left
  // behind.
  if (!any) {
    writer.Abort();
    return kZipNothingToDo;
  }
  rc = writer.Close();
  if (rc != kZipOk) m_LastMessage = writer.LastMessage();
  // An error from Close wins; otherwise any skipped file turns the result into kZipWarning.
  return rc != kZipOk ? rc : (m_Skipped ? kZipWarning : kZipOk);
}

int CZipTool::OpenReader(CZipReader& reader, CPasswordBridge& bridge, const std::string& archive) {
  reader.SetCallback(&bridge);
  // The remembered password (empty on the first open) is tried before the bridge asks the caller.
  reader.SetPassword(m_RememberedPassword);
  int rc = reader.Open(archive);
  if (rc != kZipOk) m_LastMessage = reader.LastMessage();
  return rc;
}

int CZipTool::Unzip(int mode, const std::string& archive, const std::string& targetFolder,
                    const std::vector<std::string>& names) {
  m_LastMessage.clear();
  m_Skipped = 0;
  m_Failed = 0;
  CPasswordBridge bridge(*this);
  CZipReader reader;
  int rc = OpenReader(reader, bridge, archive);
  if (rc != kZipOk) return rc;
  if (mode == kUnzipList) {
    for (const auto& e : reader.Entries()) bridge.Entry(e);
    return kZipOk;
  }
  if (mode != kUnzipAll && mode != kUnzipNamed) return kZipBadParameter;
  if (targetFolder.empty()) return kZipBadParameter;
  int err = qplat::CreateFolderTree(targetFolder);
  if (err != 0) {
    m_LastMessage = targetFolder;
    return kZipWriteError;
  }

  std::vector<std::int64_t> chosen;
  int firstError = kZipOk;
  if (mode == kUnzipAll) {
    for (const auto& e : reader.Entries()) chosen.push_back(e.index);
  } else {
    // There is one flag per entry, indexed by e.index, so a name given twice or names that overlap
    // select each entry only once.
    std::vector<bool> taken(std::size_t(reader.Count()), false);
    for (const std::string& n : names) {
      std::string prefix = qplat::ToLowerAscii(n);
      std::replace(prefix.begin(), prefix.end(), '\\', '/');
      while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
      bool found = false;
      for (const auto& e : reader.Entries()) {
        std::string en = qplat::ToLowerAscii(e.name);
        std::replace(en.begin(), en.end(), '\\', '/');
        // Example: the name "Docs\" becomes the prefix "docs". It matches "docs", "docs/" and
        // "docs/a.txt", but not "docsx.txt".
        bool match = en == prefix || en == prefix + "/" || en.rfind(prefix + "/", 0) == 0;
        if (match && !taken[std::size_t(e.index)]) {
          taken[std::size_t(e.index)] = true;
          chosen.push_back(e.index);
        }
        found = found || match;
      }
      // Only the first name that matches nothing is recorded; the remaining names are still looked
      // up.
      if (!found && firstError == kZipOk) {
        firstError = kZipEntryNotFound;
        m_LastMessage = n;
      }
    }
    // Sorting by index restores archive order, whatever order the names were given in.
    std::sort(chosen.begin(), chosen.end());
  }
  // Folders get their times from the archive once everything inside them is written, since
  // each file written in a folder changes its time.
  std::vector<std::pair<std::string, qplat::FileTime>> folderTimes;
  reader.ExtractEntries(chosen, targetFolder, m_Overwrite, [&](std::int64_t i, int result, const std::string& written) {
    const SZipEntry& entry = reader.Entries()[std::size_t(i)];
    if (result == kZipOk && entry.isFolder && entry.lastWrite != 0) folderTimes.emplace_back(written, entry.lastWrite);
    // Unsafe names and skipped symbolic links count as skipped, not failed. Their message is kept
    // only when no earlier message exists.
    if (result == kZipUnsafeName || result == kZipWarning) {
      ++m_Skipped;
      if (m_LastMessage.empty()) m_LastMessage = reader.LastMessage();
      return true;
    }
    if (result != kZipOk) {
      ++m_Failed;
      if (firstError == kZipOk) {
        firstError = result;
        m_LastMessage = reader.LastMessage();
      }
    }
    // Out of space, stopped or refused a password: the rest would fail the same way.
    return !(result == kZipWriteError || result == kZipStopped || result == kZipPasswordCancelled);
  });
  // The folder times are set here, once ExtractEntries has returned, so no later file write
  // changes them.
  for (const auto& [folder, time] : folderTimes) qplat::SetFileTimes(folder, time, time);
  return Finish(firstError, chosen.size());
}

int CZipTool::Finish(int firstError, std::size_t tried) {
  if (firstError == kZipOk) return m_Skipped ? kZipWarning : kZipOk;
  // The first entry's reason, and how many more went the same way.
  if (m_Failed > 1 || (m_Failed == 1 && tried > 1))
    m_LastMessage =
        std::to_string(m_Failed) + " of " + std::to_string(tried) + " entries failed; " + "the first: " + m_LastMessage;
  return firstError;
}

int CZipTool::ExtractEntry(const std::string& archive, const std::string& entry, const std::string& target) {
  m_LastMessage.clear();
  m_Skipped = 0;
  m_Failed = 0;
  CPasswordBridge bridge(*this);
  CZipReader reader;
  int rc = OpenReader(reader, bridge, archive);
  if (rc != kZipOk) return rc;
  // The target's parent folder is made first, so it exists both for the single file and for the
  // folder branch.
  std::string folder = qplat::ParentOf(target);
  if (qplat::CreateFolderTree(folder) != qplat::kErrNone) {
    m_LastMessage = folder;
    return kZipWriteError;
  }
  // A trailing '/' or '\' selects every entry below that name, the folder entry itself included.
  // These are written under their full archive names below the target's parent, so the target's
  // own last component is not used.
  if (!entry.empty() && (entry.back() == '/' || entry.back() == '\\')) {
    // A folder: everything below it, with its path, into the target's folder.
    std::string prefix = qplat::ToLowerAscii(entry);
    std::replace(prefix.begin(), prefix.end(), '\\', '/');
    std::vector<std::int64_t> below;
    for (const auto& e : reader.Entries()) {
      std::string en = qplat::ToLowerAscii(e.name);
      std::replace(en.begin(), en.end(), '\\', '/');
      if (en.rfind(prefix, 0) == 0) below.push_back(e.index);
    }
    if (below.empty()) return kZipEntryNotFound;
    int first = kZipOk;
    std::size_t tried = 0;
    // tried counts only the entries actually reported, so entries never started after a stop are
    // left out of Finish's total.
    reader.ExtractEntries(below, folder, m_Overwrite, [&](std::int64_t, int result, const std::string&) {
      ++tried;
      if (result == kZipUnsafeName || result == kZipWarning) {
        ++m_Skipped;
        return true;
      }
      if (result != kZipOk) {
        ++m_Failed;
        if (first == kZipOk) {
          first = result;
          m_LastMessage = reader.LastMessage();
        }
      }
      return !(result == kZipWriteError || result == kZipStopped || result == kZipPasswordCancelled);
    });
    return Finish(first, tried);
  }
  // FindEntry ignores case and treats '\' as '/', and a folder name matches with or without its
  // trailing '/'.
  std::int64_t index = reader.FindEntry(entry);
  if (index < 0) {
    m_LastMessage = entry;
    return kZipEntryNotFound;
  }
  // ExtractToFile writes to exactly this path, honouring m_Overwrite.
  rc = reader.ExtractToFile(index, target, m_Overwrite);
  if (rc != kZipOk) m_LastMessage = reader.LastMessage();
  return rc;
}
