#pragma once
// The clipboard and drag-and-drop forms of a list of files, as other Linux file managers
// exchange them: text/uri-list, x-special/gnome-copied-files ("copy" or "cut" then URLs)
// and application/x-kde-cutselection ("1" for cut).
#include <cstdint>
#include <string>
#include <vector>

namespace panes {

struct SClipboardFiles {
  std::vector<std::string> paths;
  std::uint32_t effect = 1;  // 1 copy, 2 move (cut)
};

std::string MakeUriList(const std::vector<std::string>& paths);
std::string MakeGnomeCopiedFiles(const std::vector<std::string>& paths, bool cut);
std::string MakeKdeCutSelection(bool cut);

// Local paths named by a text/uri-list (comments and non-file URLs are skipped).
std::vector<std::string> ParseUriList(const std::string& text);
// Reads gnome-copied-files; false when the text is not of that form.
bool ParseGnomeCopiedFiles(const std::string& text, SClipboardFiles& out);

// The whole picture from what the clipboard offers (empty strings for absent formats):
// gnome-copied-files wins, else the uri list with the KDE cut mark deciding the effect.
SClipboardFiles ReadClipboardFiles(const std::string& gnome, const std::string& uriList, const std::string& kdeCut);

// Paths as pasted or dropped, made plain before anything is checked or done with them: a path
// with "." or ".." in it is resolved to the item it names ("/x/p/sub/.." is "/x/p"), and one
// holding a zero byte (a "%00" in its URL) is left out.
std::vector<std::string> PlainPastedPaths(const std::vector<std::string>& paths);

// Drop effect when dragged files land on a target folder: with Shift, move between
// volumes and copy within one; with Ctrl, copy; with Alt, move; with no key, move within
// a volume and copy between volumes. Dropping a folder into itself gives none (0).
std::uint32_t ChooseDropEffect(bool sameVolume, bool shift, bool ctrl, bool alt);

}  // namespace panes
