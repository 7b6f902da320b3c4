#pragma once
// The find data of one entry from statx, shared by the folder listing and the folder scan,
// and the time conversion the file calls share.
#include <time.h>

#include <string_view>

#include "platform/FileTypes.h"

namespace qplat::detail {

// Fills `out` for `path` relative to `dirfd` (statx flags as given); `name` is the entry's
// name and `isLink` whether the entry itself is a symbolic link. Returns an error code.
int StatxAt(int dirfd, const char* path, int flags, std::string_view name, SFileData& out, bool isLink);

// RenameNoReplace between folders held open (AT_FDCWD: the names are paths).
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

// A time of the platform's 100-ns count as the system's seconds and nanoseconds.
struct timespec ToTimespec(FileTime t);

}  // namespace qplat::detail
