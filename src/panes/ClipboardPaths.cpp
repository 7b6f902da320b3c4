/*
 * Builds and reads the clipboard forms of a file list, and picks the effect of a drop. The Make
 * functions turn local paths into file URLs for writing. ReadClipboardFiles reads them back: it
 * prefers gnome-copied-files and falls back to the uri list, with the KDE cut mark deciding the
 * effect. Both routes pass their paths through PlainPastedPaths, and Lines is the line splitter
 * that both parsers share.
 */
#include "panes/ClipboardPaths.h"

#include "panes/PaneConstants.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace panes {

// Every URL ends in CRLF, the last one too, so two paths give "URL1\r\nURL2\r\n".
std::string MakeUriList(const std::vector<std::string>& paths) {
  std::string s;
  for (const std::string& p : paths) s += qplat::PathToFileUrl(p) + "\r\n";
  return s;
}

// The verb line comes first and each URL follows a "\n", with no newline at the end:
// "cut\nURL1\nURL2".
std::string MakeGnomeCopiedFiles(const std::vector<std::string>& paths, bool cut) {
  std::string s = cut ? "cut" : "copy";
  for (const std::string& p : paths) s += "\n" + qplat::PathToFileUrl(p);
  return s;
}

std::string MakeKdeCutSelection(bool cut) { return cut ? "1" : "0"; }

namespace {
// Because the loop also runs when start equals the size, a text ending in "\n" yields a final
// empty line, and an empty text yields one empty line. For example, "a\r\nb\n" gives "a", "b" and
// "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}
}  // namespace

std::vector<std::string> ParseUriList(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(text)) {
    // A line that FileUrlToPath turns into an empty path is dropped as well.
    if (line.empty() || line[0] == '#') continue;
    std::string p = qplat::FileUrlToPath(line);
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

bool ParseGnomeCopiedFiles(const std::string& text, SClipboardFiles& out) {
  std::vector<std::string> lines = Lines(text);
  // On false, out is left exactly as the caller passed it.
  if (lines.empty() || (lines[0] != "copy" && lines[0] != "cut")) return false;
  out.effect = lines[0] == "cut" ? kEffectMove : kEffectCopy;
  out.paths.clear();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string p = qplat::FileUrlToPath(lines[i]);
    if (!p.empty()) out.paths.push_back(p);
  }
  return true;
}

std::vector<std::string> PlainPastedPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) {
    if (p.empty() || p.find('\0') != std::string::npos) continue;
    bool dots = false;
    // The walk covers every "/"-separated part, the last one included, because i may reach the
    // size. Only a part that is exactly "." or ".." counts, so "a..b" keeps its spelling.
    for (std::size_t i = 0; i <= p.size() && !dots;) {
      std::size_t j = p.find('/', i);
      if (j == std::string::npos) j = p.size();
      const std::string_view part = std::string_view(p).substr(i, j - i);
      dots = part == "." || part == "..";
      i = j + 1;
    }
    if (!dots) {
      out.push_back(p);
      continue;
    }
    // Only such paths are resolved: others keep their spelling, which the panes know them by.
    const std::string resolved = qplat::ItemPath(p);
    if (!resolved.empty()) out.push_back(resolved);
  }
  return out;
}

SClipboardFiles ReadClipboardFiles(const std::string& gnome, const std::string& uriList, const std::string& kdeCut) {
  SClipboardFiles files;
  // A "copy" line with no usable URLs falls through to the uri list, and the effect then comes
  // from the KDE mark instead.
  if (!gnome.empty() && ParseGnomeCopiedFiles(gnome, files) && !files.paths.empty()) {
    files.paths = PlainPastedPaths(files.paths);
    return files;
  }
  files.paths = PlainPastedPaths(ParseUriList(uriList));
  files.effect = (!kdeCut.empty() && kdeCut[0] == '1') ? kEffectMove : kEffectCopy;
  return files;
}

// Shift reverses the no-key rule. Ctrl is checked before Alt, so Ctrl+Alt copies. For example,
// Shift on one volume copies, and no key across volumes copies.
std::uint32_t ChooseDropEffect(bool sameVolume, bool shift, bool ctrl, bool alt) {
  if (shift) return sameVolume ? kEffectCopy : kEffectMove;
  if (ctrl) return kEffectCopy;
  if (alt) return kEffectMove;
  return sameVolume ? kEffectMove : kEffectCopy;
}

}  // namespace panes
