/*
 * Recognises, builds and strips dated destination paths whose last component is a Y-M-D date, with
 * or without ".zip", and finds the mount folder a path lies on. IsDatedPath reads the last
 * component through LastComponent and ReadNumber. UndatedPath and MakeDatedPath both test it
 * first, so a path that already ends in a date is returned as it is.
 */
#include "copyengine/DatedFolder.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace qcopy {

namespace {

std::string LastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool ReadNumber(const std::string& s, std::size_t& at, int& out) {
  const std::size_t start = at;
  out = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - start < 5) out = out * 10 + (s[at++] - '0');
  return at > start;
}

}  // namespace

bool IsDatedPath(const std::string& path) {
  std::string name = LastComponent(path);
  // ".zip" is cut only when something precedes it.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) name.resize(name.size() - 4);
  std::size_t at = 0;
  int y = 0, m = 0, d = 0;
  if (!ReadNumber(name, at, y) || at >= name.size() || name[at++] != '-') return false;
  if (!ReadNumber(name, at, m) || at >= name.size() || name[at++] != '-') return false;
  if (!ReadNumber(name, at, d) || at != name.size()) return false;
  // Single digits pass ("2026-1-5"), and the day is checked only against 1 to 31, so 2026-2-31
  // counts as dated.
  return y >= 1970 && y <= 3000 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

std::string UndatedPath(const std::string& path) {
  if (!IsDatedPath(path)) return path;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  // A dated name with no folder before it gives an empty string; "/2026-12-16" gives "/".
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string MakeDatedPath(const std::string& path, const std::string& today, bool zip, const std::string& fallback) {
  if (!path.empty() && IsDatedPath(path)) return path;
  std::string folder = path;
  // Climbs to the nearest existing folder: with only /media/u/STICK existing, /media/u/STICK/a/b
  // gives /media/u/STICK/2026-12-16.
  while (!folder.empty() && !qplat::IsFolder(folder)) {
    const std::string parent = qplat::ParentOf(folder);
    // ParentOf returning its input means the top was reached without finding a folder, so the
    // fallback is used.
    if (parent == folder) {
      folder.clear();
      break;
    }
    folder = parent;
  }
  if (folder.empty()) folder = fallback;
  // An empty fallback becomes "/", so the result is then "/<date>".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + today + (zip ? ".zip" : "");
}

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string DriveRootOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const auto next = path.find('/', at);
    const std::string part = path.substr(at, next == std::string::npos ? std::string::npos : next - at);
    // Empty parts from leading or repeated slashes are dropped, so "//mnt//usb" splits into mnt
    // and usb.
    if (!part.empty()) parts.push_back(part);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  std::size_t depth = 0;
  // /media/u/STICK/a keeps three parts, /run/media/u/STICK four, /mnt/usb two; any shorter or
  // other path gives "/".
  if (parts.size() >= 3 && parts[0] == "media") depth = 3;
  else if (parts.size() >= 4 && parts[0] == "run" && parts[1] == "media") depth = 4;
  else if (parts.size() >= 2 && parts[0] == "mnt") depth = 2;
  if (depth == 0) return "/";
  std::string root;
  for (std::size_t i = 0; i < depth; ++i) root += "/" + parts[i];
  return root;
}

}  // namespace qcopy
