#pragma once
// Fast listing of a folder: names and the kind the listing itself tells, with the details
// (times, size, attributes) read only for the entries the caller wants.
#include <functional>
#include <string>

#include "platform/FileTypes.h"

namespace qplat {

enum class EntryKind { Unknown, File, Folder, Link };
enum ScanAnswer : int { kScanSkip = 0, kScanDetails = 1, kScanStop = 2 };

// Calls want with each name (without "." and "..") and its kind. When it answers kScanDetails,
// the entry's details are read (following a link; a dangling link describes itself) and handed
// to take, which returns false to stop. 0 on success, else an error code.
int ScanFolder(const std::string& folder, const std::function<int(const char* name, EntryKind kind)>& want,
               const std::function<bool(const SFileData& data)>& take);

}  // namespace qplat
