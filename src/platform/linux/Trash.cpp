/*
 * Moves items to the freedesktop Trash. The home Trash under the data home is used when the item
 * is on the same device; otherwise a Trash at the top of the item's volume is used. FindTrash
 * picks the folder and the volume top. MoveToUsableTrash claims a free name by creating its
 * .trashinfo exclusively, writes the original path and deletion time there, then renames the item
 * into files/. UsableTrashFor runs the same lookup without moving anything, and
 * TrashAtHomeElseRemove removes outright what the home Trash cannot take.
 */
#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

// The freedesktop Trash, done here rather than through QFile::moveToTrash: Qt 6.4 moves the
// item into the current folder when the data folder does not exist yet, and GIO refuses
// tmpfs and some removable volumes.
namespace qplat {

namespace {

int Fail() { return ErrorFromErrno(errno); }

// Succeeds when the folder is made, or when a real folder (not a link to one) is already there.
bool MakeDir(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0) return true;
  struct stat st;
  return errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates missing parents first, recursing through ParentOf; an existing non-folder at any level
// fails.
bool MakeDirs(const std::string& path, mode_t mode) {
  if (path.empty() || path == "/") return true;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return MakeDirs(ParentOf(path), mode) && MakeDir(path, mode);
}

// Letters, digits and "/-_.~" are kept; every other byte becomes %XX in upper-case hex. So "a b"
// gives "a%20b", and each byte of a UTF-8 character is encoded separately.
std::string PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string DataHome() {
  const char* x = std::getenv("XDG_DATA_HOME");
  if (x && x[0] == '/') return StripTrailingSeparator(x);
  const char* home = std::getenv("HOME");
  // Empty when neither variable gives an absolute path, which leaves only volume Trashes.
  return home && home[0] == '/' ? JoinPath(home, ".local/share") : std::string();
}

// The Trash folder for a path and the top folder its names are given relative to (empty for
// the home Trash). Only a Trash the freedesktop rules allow: no tmpfs, no links, a shared .Trash
// only with its sticky bit, a .Trash-$uid only when it is the user's.
int FindTrash(const std::string& path, const struct stat& st, std::string& trash, std::string& topdir) {
  const std::string uid = std::to_string(getuid());
  std::string dataHome = DataHome();
  struct stat hs;
  // Equal st_dev means the item lives on the data home's device, so the home Trash can take it by
  // a rename.
  if (!dataHome.empty() && MakeDirs(dataHome, 0700) && stat(dataHome.c_str(), &hs) == 0 && hs.st_dev == st.st_dev) {
    trash = JoinPath(dataHome, "Trash");
    return kErrNone;
  }
  // Another volume: its own Trash at the top of the volume.
  topdir = ParentOf(path);
  // Climbs one parent at a time while the device stays the same. For /media/u/stick/a/b.txt on a
  // volume mounted at /media/u/stick, topdir ends at /media/u/stick, because /media/u is on
  // another device.
  for (;;) {
    std::string up = ParentOf(topdir);
    struct stat us;
    if (up == topdir || stat(up.c_str(), &us) != 0 || us.st_dev != st.st_dev) break;
    topdir = up;
  }
  const std::string type = FileSystemType(topdir);
  if (type == "tmpfs" || type == "ramfs") return kErrNotSupported;
  std::string shared = JoinPath(topdir, ".Trash");
  struct stat ts;
  if (lstat(shared.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode) && (ts.st_mode & S_ISVTX) &&
      MakeDir(JoinPath(shared, uid), 0700)) {
    trash = JoinPath(shared, uid);
  } else {
    trash = JoinPath(topdir, ".Trash-" + uid);
  }
  struct stat own;
  // An existing Trash that is not a folder, or that belongs to another user, is refused; one not
  // yet there is made by the caller.
  if (lstat(trash.c_str(), &own) == 0 && (!S_ISDIR(own.st_mode) || own.st_uid != getuid())) return kErrNotSupported;
  return kErrNone;
}

}  // namespace

int MoveToUsableTrash(const std::string& pathIn, std::string* trashedPath) {
  struct stat st;
  if (pathIn.empty() || lstat(pathIn.c_str(), &st) != 0) return kErrFileNotFound;
  std::string path = StripTrailingSeparator(pathIn);
  // lstat ran on the path as given, so a link itself is trashed, not what it leads to. A relative
  // path is made absolute here.
  if (path[0] != '/') path = JoinPath(CurrentFolder(), path);
  if (IsRoot(path)) return kErrAccessDenied;

  std::string trash, topdir;
  if (int rc = FindTrash(path, st, trash, topdir)) return rc;
  std::string files = JoinPath(trash, "files"), info = JoinPath(trash, "info");
  if (!MakeDir(trash, 0700) || !MakeDir(files, 0700) || !MakeDir(info, 0700)) return Fail();

  std::string name(FileNameOf(path));
  std::string chosen, infoPath;
  int fd = -1;
  // Names tried are "name", then "name.2", "name.3" and so on. A name taken in files/ is skipped,
  // and the O_EXCL create of the info file is the step that claims a name; EEXIST moves on to the
  // next.
  for (int n = 1; n < 100000 && fd < 0; ++n) {
    chosen = n == 1 ? name : name + "." + std::to_string(n);
    infoPath = JoinPath(info, chosen + ".trashinfo");
    struct stat es;
    if (lstat(JoinPath(files, chosen).c_str(), &es) == 0) continue;
    fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return Fail();
  }
  // All 99999 names are taken.
  if (fd < 0) return kErrAlreadyExists;
  char date[32];
  std::time_t now = std::time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &lt);
  // A volume Trash records the path relative to the volume top: topdir /media/u/stick and path
  // /media/u/stick/a/b.txt give "a/b.txt", and for topdir "/" only the leading slash is dropped.
  // The home Trash records the absolute path.
  std::string shown = topdir.empty() ? path : path.substr(topdir.size() + (topdir == "/" ? 0 : 1));
  std::string text = "[Trash Info]\nPath=" + PercentEncode(shown) + "\nDeletionDate=" + date + "\n";
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = (close(fd) == 0) && ok;
  std::string target = JoinPath(files, chosen);
  // The info file is written and closed before the rename. If either step fails, the info file is
  // removed so no entry points to an item that never arrived; a failed write is reported as a full
  // disk.
  if (!ok || rename(path.c_str(), target.c_str()) != 0) {
    int rc = ok ? Fail() : kErrDiskFull;
    unlink(infoPath.c_str());
    return rc;
  }
  if (trashedPath) *trashedPath = target;
  return kErrNone;
}

std::string UsableTrashFor(const std::string& pathIn) {
  struct stat st;
  if (pathIn.empty() || lstat(pathIn.c_str(), &st) != 0) return {};
  std::string path = StripTrailingSeparator(pathIn);
  if (path[0] != '/') path = JoinPath(CurrentFolder(), path);
  std::string trash, topdir;
  if (FindTrash(path, st, trash, topdir) != kErrNone) return {};
  return trash;
}

// Only the home Trash is tried; an item on another device is deleted outright through RemoveTree.
int TrashAtHomeElseRemove(const std::string& path) {
  struct stat st, hs;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return kErrFileNotFound;
  const std::string dataHome = DataHome();
  if (!dataHome.empty() && MakeDirs(dataHome, 0700) && stat(dataHome.c_str(), &hs) == 0 && hs.st_dev == st.st_dev)
    return MoveToUsableTrash(path);
  return RemoveTree(path);
}

}  // namespace qplat
