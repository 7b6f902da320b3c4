#include "panes/RenameCheck.h"

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace panes {

std::string RenameProblem(const std::string& folder, const std::string& oldName, const std::string& newName) {
  if (newName.empty()) return "A name cannot be empty.";
  if (newName == "." || newName == "..") return "The name \"" + newName + "\" cannot be given to a file or folder.";
  if (newName.find('/') != std::string::npos || newName.find('\0') != std::string::npos)
    return "A name cannot contain \"/\": \"" + newName + "\" is not renamed.";
  const std::string from = qplat::JoinPath(folder, oldName), to = qplat::JoinPath(folder, newName);
  qplat::SFileData a, b;
  if (qplat::GetLinkData(to, b) != 0) return {};
  // the same item under another spelling (a case-insensitive drive) is no collision; some
  // volumes give each spelling an inode of its own, so the folder's listing tells it too
  if (qplat::GetLinkData(from, a) == 0 && a.device == b.device && a.inode == b.inode) return {};
  if (qplat::EqualNoCase(oldName, newName) && !qplat::ListsName(folder, newName)) return {};
  return "\"" + newName + "\" already exists in this folder. Choose another name.";
}

}  // namespace panes
