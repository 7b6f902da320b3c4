#pragma once
// The user's Trash (undoable delete).
#include <string>

namespace qplat {

// Moves a file or folder to the Trash of its volume (the freedesktop Trash, also on tmpfs and
// removable volumes). 0 on success, else an error code; trashedPath receives where it went.
int MoveToTrash(const std::string& path, std::string* trashedPath = nullptr);

// The Trash folder a path would go to under the freedesktop rules, as GIO keeps them: the home
// Trash for the home volume; on another volume $topdir/.Trash/$uid when $topdir/.Trash is a
// real folder with the sticky bit, else $topdir/.Trash-$uid (a real folder of the user's when
// it exists); none on tmpfs. Empty when the volume has no Trash that can be used.
std::string UsableTrashFor(const std::string& path);
// MoveToTrash, but only into a Trash that UsableTrashFor gives; kErrNotSupported otherwise.
int MoveToUsableTrash(const std::string& path, std::string* trashedPath = nullptr);

}  // namespace qplat
