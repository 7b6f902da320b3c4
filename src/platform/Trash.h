#pragma once
// The user's Trash (undoable delete).
#include <string>

namespace qplat {

// The Trash folder a path would go to under the freedesktop rules, as GIO keeps them: the home
// Trash for the home volume; on another volume $topdir/.Trash/$uid when $topdir/.Trash is a
// real folder with the sticky bit, else $topdir/.Trash-$uid (a real folder of the user's when
// it exists); none on tmpfs. Empty when the volume has no Trash that can be used.
std::string UsableTrashFor(const std::string& path);
// Moves a file or folder to the Trash that UsableTrashFor gives, with its .trashinfo record;
// kErrNotSupported where there is none. 0 on success, else an error code; trashedPath
// receives where it went.
int MoveToUsableTrash(const std::string& path, std::string* trashedPath = nullptr);
// On the volume of the home Trash the path goes there; on any other volume (a USB stick,
// another disk) it is deleted for good: a Trash there would free nothing and travel hidden
// with the drive. For what the program itself made and keeps (backups, copies to undo).
int TrashAtHomeElseRemove(const std::string& path);

}  // namespace qplat
