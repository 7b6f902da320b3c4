/*
 * Path tests and edits done on the text alone, never touching the file system, with a PathStyle
 * choosing the separator, whether case counts and whether "X:\" drive roots exist.
 * StripTrailingSeparator and IsRoot underlie SamePath, PathIsWithin and ParentOf, which compare
 * through EqualNames so the style's case rule holds throughout.
 */
#include "platform/PathStyle.h"

#include <algorithm>
#include <cstring>

namespace qplat {

namespace {
// Folds only A to Z; the bytes of UTF-8 sequences stay as they are, so an accented letter in its
// two cases compares unequal.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

// Both compare from the end: paths that differ, such as those of the files of one folder,
// mostly share a long head and differ in their last characters.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool EqualNames(std::string_view a, std::string_view b, bool ignoreCase) {
  if (ignoreCase) return EqualNoCase(a, b);
  if (a.size() != b.size()) return false;
  // Up to the last 16 bytes are compared first, then the head before them, so no byte is compared
  // twice: for 20-byte names bytes 4 to 19 go first, then 0 to 3.
  const size_t tail = std::min<size_t>(a.size(), 16);
  return std::memcmp(a.data() + a.size() - tail, b.data() + b.size() - tail, tail) == 0 &&
         std::memcmp(a.data(), b.data(), a.size() - tail) == 0;
}

std::string ToLowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

bool IsRoot(std::string_view path, const PathStyle& style) {
  if (path.size() == 1 && path[0] == style.separator) return true;
  // Only the colon at index 1 is checked, not the letter: "C:" and "C:\" are both roots.
  if (style.driveRoots && (path.size() == 2 || path.size() == 3) && path[1] == ':' &&
      (path.size() == 2 || path[2] == style.separator))
    return true;
  return false;
}

bool IsAbsolute(std::string_view path, const PathStyle& style) {
  if (!path.empty() && path[0] == style.separator) return true;
  return style.driveRoots && path.size() >= 3 && path[1] == ':' && path[2] == style.separator;
}

std::string StripTrailingSeparator(std::string_view path, const PathStyle& style) {
  while (path.size() > 1 && path.back() == style.separator && !IsRoot(path, style)) path.remove_suffix(1);
  return std::string(path);
}

std::string WithTrailingSeparator(std::string_view path, const PathStyle& style) {
  std::string r(path);
  if (r.empty() || r.back() != style.separator) r.push_back(style.separator);
  return r;
}

bool SamePath(std::string_view a, std::string_view b, const PathStyle& style) {
  return EqualNames(StripTrailingSeparator(a, style), StripTrailingSeparator(b, style), style.ignoreCase);
}

bool PathIsWithin(std::string_view inner, std::string_view outer, const PathStyle& style) {
  std::string o = StripTrailingSeparator(outer, style);
  std::string i = StripTrailingSeparator(inner, style);
  if (EqualNames(i, o, style.ignoreCase)) return true;
  // The separator on the prefix keeps siblings out: with outer "/a/b", "/a/bc" fails because
  // "/a/b/" must match; an outer "/" keeps its single separator.
  std::string prefix = WithTrailingSeparator(o, style);
  return i.size() > prefix.size() && EqualNames(std::string_view(i).substr(0, prefix.size()), prefix, style.ignoreCase);
}

std::string JoinPath(std::string_view folder, std::string_view name, const PathStyle& style) {
  if (folder.empty()) return std::string(name);
  std::string r(folder);
  if (r.back() != style.separator) r.push_back(style.separator);
  while (!name.empty() && name.front() == style.separator) name.remove_prefix(1);
  r.append(name);
  return r;
}

std::string_view FileNameOf(std::string_view path, const PathStyle& style) {
  size_t p = path.find_last_of(style.separator);
  return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string ParentOf(std::string_view path, const PathStyle& style) {
  std::string s = StripTrailingSeparator(path, style);
  size_t p = s.find_last_of(style.separator);
  // A bare name such as "a.txt" gives empty; a file at the root, and the root itself, give "/";
  // "C:\x" gives "C:\".
  if (p == std::string::npos) return std::string();
  if (p == 0) return std::string(1, style.separator);
  if (style.driveRoots && p == 2 && s[1] == ':') return s.substr(0, 3);
  return s.substr(0, p);
}

std::string_view ExtensionOf(std::string_view path, const PathStyle& style) {
  std::string_view name = FileNameOf(path, style);
  size_t p = name.find_last_of('.');
  // A dot at index 0 marks a hidden name, not an extension: ".bashrc" gives empty, "a.tar.gz"
  // gives ".gz" and "a." gives ".".
  if (p == std::string_view::npos || p == 0) return {};
  return name.substr(p);
}

}  // namespace qplat
