#pragma once
// Whether a name typed in the in-place editor can be given to an item: one name (no "/"),
// not "." or "..", and not the name of another item of the folder.
#include <string>

namespace panes {

// Empty when the item at folder/oldName can be renamed to newName; else the message that
// says why not.
std::string RenameProblem(const std::string& folder, const std::string& oldName, const std::string& newName);

}  // namespace panes
