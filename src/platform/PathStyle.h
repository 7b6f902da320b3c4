#pragma once
// Pure path helpers that serve both the native style ('/', exact names) and the
// drive-letter style ('\', names ignoring case, drive roots "X:\"), so the same logic
// runs on either and tests can use both.
#include <string>
#include <string_view>

namespace qplat {

struct PathStyle {
  char separator = '/';
  bool ignoreCase = false;  // the file system's rule for local path identity
  bool driveRoots = false;  // "X:\" roots

  static PathStyle Native() { return PathStyle{}; }
  static PathStyle DriveLetters() { return PathStyle{'\\', true, true}; }
};

bool EqualNames(std::string_view a, std::string_view b, bool ignoreCase);
bool EqualNoCase(std::string_view a, std::string_view b);  // ASCII case folding
std::string ToLowerAscii(std::string_view s);

// Paths compared by the style's rule; a trailing separator does not count (except a root).
bool SamePath(std::string_view a, std::string_view b, const PathStyle& style = PathStyle::Native());
// True when `inner` equals `outer` or lies below it.
bool PathIsWithin(std::string_view inner, std::string_view outer, const PathStyle& style = PathStyle::Native());

std::string JoinPath(std::string_view folder, std::string_view name, const PathStyle& style = PathStyle::Native());
std::string_view FileNameOf(std::string_view path, const PathStyle& style = PathStyle::Native());
// Folder part without the trailing separator ("/" for a file at the root).
std::string ParentOf(std::string_view path, const PathStyle& style = PathStyle::Native());
// Extension with its dot, or empty.
std::string_view ExtensionOf(std::string_view path, const PathStyle& style = PathStyle::Native());
std::string StripTrailingSeparator(std::string_view path, const PathStyle& style = PathStyle::Native());
std::string WithTrailingSeparator(std::string_view path, const PathStyle& style = PathStyle::Native());
bool IsRoot(std::string_view path, const PathStyle& style = PathStyle::Native());
bool IsAbsolute(std::string_view path, const PathStyle& style = PathStyle::Native());

}  // namespace qplat
