#pragma once
// The find data of one entry from statx, shared by the folder listing and the folder scan,
// and the time conversion the file calls share.
#include <time.h>

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileTypes.h"

namespace qplat::detail {

// Fills `out` for `path` relative to `dirfd` (statx flags as given); `name` is the entry's
// name and `isLink` whether the entry itself is a symbolic link. Returns an error code.
int StatxAt(int dirfd, const char* path, int flags, std::string_view name, SFileData& out, bool isLink);

// Calls fn with the find data of each entry of the open folder `fd` ("." and ".." left out;
// a link described by what it leads to, a dangling one by itself) until fn returns false.
// Takes the descriptor over and closes it. Returns an error code.
int EnumerateFd(int fd, const std::function<bool(const SFileData&)>& fn);

// Opens for reading a regular file reached from `folder` by `relative` without passing through
// any link (each part is opened on its own, never following one). A link, named pipe, device
// or socket is kErrAccessDenied and only looked at, never opened; "", ".", ".." or an absolute
// path kErrInvalidName. On success `fd` is the open file and `size` its size.
int OpenPlainBeneath(const std::string& folder, std::string_view relative, int& fd, std::uint64_t& size);

// RenameNoReplace between folders held open (AT_FDCWD: the names are paths).
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

// A path reached as a folder and a name in it. A whole path the system refuses as too long
// (a tree deeper than PATH_MAX) is reached through its parent folder, opened a piece at a
// time, so that looking at, listing and removing entries of such a tree work as for any other.
class CPathAt {
 public:
  explicit CPathAt(const std::string& path);
  ~CPathAt();
  CPathAt(const CPathAt&) = delete;
  CPathAt& operator=(const CPathAt&) = delete;
  // 0, or why the parent folder of a long path cannot be reached.
  int Error() const { return m_Error; }
  int Dir() const { return m_Fd >= 0 ? m_Fd : AT_FDCWD; }
  const char* Name() const { return m_Name ? m_Name : m_Path.c_str(); }

 private:
  const std::string& m_Path;
  int m_Fd = -1;
  int m_Error = 0;
  const char* m_Name = nullptr;
};

// A time of the platform's 100-ns count as the system's seconds and nanoseconds.
struct timespec ToTimespec(FileTime t);

}  // namespace qplat::detail
