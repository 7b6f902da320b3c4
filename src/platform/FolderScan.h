#pragma once
// Fast listing of the names in a folder without reading each entry's details.
#include <functional>
#include <string>

namespace qplat {

enum class EntryKind { Unknown, File, Folder, Link };

// Calls fn with each name (without "." and "..") and the kind the folder listing tells;
// fn returns false to stop. 0 on success, else an error code.
int ScanFolderNames(const std::string& folder, const std::function<bool(const char* name, EntryKind kind)>& fn);

}  // namespace qplat
