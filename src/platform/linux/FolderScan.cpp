/*
 * Walks one folder by path and lets want decide for each entry, from its name and the cheap type
 * in the directory entry, whether to skip it, stop, or ask for details. Only entries asked for are
 * described with statx and passed to take, which ends the walk by returning false. Entry types
 * other than folder, link and unknown are reported as File.
 */
#include "platform/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/linux/StatxData.h"

namespace qplat {

namespace {

// Describes the target first and falls back to the entry itself; false only when both attempts
// fail.
bool Details(int dirfd, const char* name, bool link, SFileData& out) {
  // a dangling link is described by the link itself
  return detail::StatxAt(dirfd, name, 0, name, out, link) == kErrNone ||
         detail::StatxAt(dirfd, name, AT_SYMLINK_NOFOLLOW, name, out, link) == kErrNone;
}

}  // namespace

int ScanFolder(const std::string& folder, const std::function<int(const char*, EntryKind)>& want,
               const std::function<bool(const SFileData&)>& take) {
  // An empty folder means the root folder.
  int fd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int rc = ErrorFromErrno(errno);
    close(fd);
    return rc;
  }
  SFileData data;
  while (struct dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    EntryKind kind = e->d_type == DT_DIR       ? EntryKind::Folder
                     : e->d_type == DT_REG     ? EntryKind::File
                     : e->d_type == DT_LNK     ? EntryKind::Link
                     : e->d_type == DT_UNKNOWN ? EntryKind::Unknown
                                               : EntryKind::File;
    int answer = want(n, kind);
    // Any answer other than kScanStop or kScanDetails just skips the entry.
    if (answer == kScanStop) break;
    if (answer != kScanDetails) continue;
    bool link = kind == EntryKind::Link;
    if (kind == EntryKind::Unknown) {
      struct stat ls;
      // Without a type from the directory, fstatat on the entry itself tells whether it is a link.
      link = fstatat(fd, n, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode);
    }
    if (!Details(fd, n, link, data)) continue;  // vanished meanwhile
    if (!take(data)) break;
  }
  closedir(dir);
  return kErrNone;
}

}  // namespace qplat
