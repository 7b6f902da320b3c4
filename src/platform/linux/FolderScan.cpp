#include "platform/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"

namespace qplat {

namespace {

FileTime FromTimestamp(const struct statx_timestamp& ts) { return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec); }

bool Details(int dirfd, const char* name, bool link, SFileData& out) {
  struct statx sx;
  if (statx(dirfd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 &&
      statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  out.name = name;
  out.mode = sx.stx_mode;
  out.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  out.lastWriteTime = FromTimestamp(sx.stx_mtime);
  out.lastAccessTime = FromTimestamp(sx.stx_atime);
  out.creationTime = (sx.stx_mask & STATX_BTIME) ? FromTimestamp(sx.stx_btime) : out.lastWriteTime;
  out.device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  out.inode = sx.stx_ino;
  std::uint32_t a = S_ISDIR(sx.stx_mode) ? kAttrDirectory : kAttrArchive;
  if (!(sx.stx_mode & S_IWUSR)) a |= kAttrReadOnly;
  if (name[0] == '.') a |= kAttrHidden;
  if (link) a |= kAttrSymlink;
  out.attributes = a;
  return true;
}

}  // namespace

int ScanFolder(const std::string& folder, const std::function<int(const char*, EntryKind)>& want,
               const std::function<bool(const SFileData&)>& take) {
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
    EntryKind kind = e->d_type == DT_DIR   ? EntryKind::Folder
                     : e->d_type == DT_REG ? EntryKind::File
                     : e->d_type == DT_LNK ? EntryKind::Link
                     : e->d_type == DT_UNKNOWN ? EntryKind::Unknown
                                               : EntryKind::File;
    int answer = want(n, kind);
    if (answer == kScanStop) break;
    if (answer != kScanDetails) continue;
    bool link = kind == EntryKind::Link;
    if (kind == EntryKind::Unknown) {
      struct stat ls;
      link = fstatat(fd, n, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode);
    }
    if (!Details(fd, n, link, data)) continue;  // vanished meanwhile
    if (!take(data)) break;
  }
  closedir(dir);
  return kErrNone;
}

}  // namespace qplat
