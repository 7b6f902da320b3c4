#pragma once
// The user's Trash (undoable delete).
#include <string>

namespace qplat {

// Moves a file or folder to the Trash of its volume (the freedesktop Trash, also on tmpfs and
// removable volumes). 0 on success, else an error code; trashedPath receives where it went.
int MoveToTrash(const std::string& path, std::string* trashedPath = nullptr);

}  // namespace qplat
