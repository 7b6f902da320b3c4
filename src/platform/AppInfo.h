#pragma once
// Which program opens a file, and what that program is called and looks like.
// On Linux: the XDG MIME database, mimeapps.list and the desktop entries.
#include <string>

namespace qplat {

struct SAppInfo {
  std::string executable;  // full path of the program when it can be found on PATH, else as written
  std::string name;        // the desktop entry's name
  std::string icon;        // the desktop entry's icon (a theme name or a file path), or empty
  std::string desktopId;   // "name.desktop"
};

// The default program for files of the path's type. The type is told from the name
// alone (as a file type is told by its extension), so the file need not exist.
bool DefaultAppForFile(const std::string& path, SAppInfo& out);
// The installed program whose executable is the given one (a full path or a bare name).
bool AppForExecutable(const std::string& executable, SAppInfo& out);
// The default web browser (the program for http URLs).
bool DefaultWebBrowser(SAppInfo& out);

}  // namespace qplat
