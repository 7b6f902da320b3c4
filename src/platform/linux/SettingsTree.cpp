/*
 * Presents the user's configuration folder as a tree of settings keys. A backslash-separated key
 * path below kSettingsRoot walks folders under the XDG config home, may then name a file, and any
 * parts after the file name a section inside it. Resolve maps each key to a folder, a file, or a
 * file and a section. SubKeys, Values and KeyIdentity each resolve first, then list folder
 * entries, parse the file for its sections or its name=value pairs, or report the device and
 * inode. Nothing is cached, so every call reads the disk again.
 */
#include "platform/SettingsTree.h"

#include <cstring>

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/SpecialFolders.h"
#include "platform/Text.h"

namespace qplat {

namespace {

// Files larger than this, or holding NUL bytes near the start, are not settings files.
constexpr std::uint64_t kMaxSettingsFile = 1 << 20;

// Empty parts are dropped, so leading, trailing or doubled backslashes never yield an empty name.
std::vector<std::string> SplitKey(const std::string& keyPath) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : keyPath) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// "Near the start" means the first 4096 bytes; a NUL anywhere in them rejects the whole file.
bool LooksBinary(const std::string& data) {
  size_t n = std::min<size_t>(data.size(), 4096);
  return std::memchr(data.data(), 0, n) != nullptr;
}

struct ParsedFile {
  std::vector<std::string> sections;                           // in file order, unique
  std::vector<std::pair<std::string, SSettingsValue>> values;  // section ("" = none) and value
};

bool ParseFile(const std::string& path, ParsedFile& out) {
  SFileData fd;
  if (GetFileData(path, fd) != 0 || fd.IsFolder() || fd.size > kMaxSettingsFile) return false;
  std::string data;
  if (ReadWholeFile(path, data, kMaxSettingsFile) != 0 || LooksBinary(data)) return false;
  std::string section;
  size_t pos = 0;
  // Using <= lets a last line without a newline still be read. On "a=1\n" a second pass sees an
  // empty line at position 4, then pos becomes 5 and the loop ends.
  while (pos <= data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) nl = data.size();
    std::string line = Trim(std::string_view(data).substr(pos, nl - pos));
    pos = nl + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // A "[name]" line sets the section for all following values. "[]" goes back to no section and
    // is not listed, and a repeated header is listed only once.
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(std::string_view(line).substr(1, line.size() - 2));
      bool seen = false;
      for (auto& s : out.sections) seen = seen || s == section;
      if (!seen && !section.empty()) out.sections.push_back(section);
      continue;
    }
    size_t eq = line.find('=');
    // Lines with no '=' or with nothing before it are skipped. Name and value are trimmed, and one
    // pair of surrounding double quotes is removed from the value.
    if (eq == std::string::npos || eq == 0) continue;
    SSettingsValue v;
    v.name = Trim(std::string_view(line).substr(0, eq));
    v.data = Trim(std::string_view(line).substr(eq + 1));
    if (v.data.size() >= 2 && v.data.front() == '"' && v.data.back() == '"')
      v.data = v.data.substr(1, v.data.size() - 2);
    // A value that FileUrlToPath turns into a non-empty path is stored as that path.
    std::string asPath = FileUrlToPath(v.data);
    if (!asPath.empty()) v.data = asPath;
    out.values.emplace_back(section, std::move(v));
  }
  return true;
}

class CConfigTree : public ISettingsTree {
 public:
  // Resolves a key path into a file-system path and, for keys inside a file, the section.
  bool Resolve(const std::string& keyPath, std::string& fsPath, std::string& section, bool& inFile) const {
    // The leading parts must match kSettingsRoot without regard to case; the parts after it are
    // looked up in the file system exactly as given.
    std::vector<std::string> parts = SplitKey(keyPath);
    std::vector<std::string> root = SplitKey(kSettingsRoot);
    if (parts.size() < root.size()) return false;
    for (size_t i = 0; i < root.size(); ++i)
      if (!EqualNoCase(parts[i], root[i])) return false;
    fsPath = GetSpecialFolder(SpecialFolder::ConfigHome);
    inFile = false;
    section.clear();
    for (size_t i = root.size(); i < parts.size(); ++i) {
      // A ".", ".." or slash in any part could leave the config folder, so the whole key is
      // refused.
      if (parts[i] == "." || parts[i] == ".." || parts[i].find('/') != std::string::npos) return false;
      // Once a file is reached, the remaining parts are joined back with backslashes into one
      // section name: parts "app.conf", "A", "B" give the file app.conf and the section "A\B".
      if (inFile) {
        if (!section.empty()) section += '\\';
        section += parts[i];
        continue;
      }
      fsPath = JoinPath(fsPath, parts[i]);
      if (!IsFolder(fsPath)) {
        if (!IsFile(fsPath)) return false;
        inFile = true;
      }
    }
    // With no parts after the root, the key is the config home itself and is valid only if that
    // folder exists.
    return inFile || IsFolder(fsPath);
  }

  bool SubKeys(const std::string& keyPath, std::vector<std::string>& out) const override {
    std::string fsPath, section;
    bool inFile = false;
    if (!Resolve(keyPath, fsPath, section, inFile)) return false;
    if (!inFile) {
      std::vector<SFileData> entries;
      if (ListFolder(fsPath, entries) != 0) return false;
      for (auto& e : entries) out.push_back(e.name);
      return true;
    }
    if (!section.empty()) return true;  // sections have no sub-keys
    ParsedFile pf;
    // An unreadable, oversized or binary file still counts as an existing key, with no sub-keys.
    if (!ParseFile(fsPath, pf)) return true;
    for (auto& s : pf.sections) out.push_back(s);
    return true;
  }

  // Only folders and files have an identity; a key naming a section fails.
  bool KeyIdentity(const std::string& keyPath, std::uint64_t& device, std::uint64_t& inode) const override {
    std::string fsPath, section;
    bool inFile = false;
    if (!Resolve(keyPath, fsPath, section, inFile) || !section.empty()) return false;
    SFileData fd;
    if (GetFileData(fsPath, fd) != 0) return false;
    device = fd.device;
    inode = fd.inode;
    return true;
  }

  bool Values(const std::string& keyPath, std::vector<SSettingsValue>& out) const override {
    std::string fsPath, section;
    bool inFile = false;
    if (!Resolve(keyPath, fsPath, section, inFile)) return false;
    // A folder holds no values. Only pairs whose section equals the key's section exactly are
    // returned, so the key of the file itself gets the pairs that come before any header.
    if (!inFile) return true;
    ParsedFile pf;
    if (!ParseFile(fsPath, pf)) return true;
    for (auto& [s, v] : pf.values)
      if (s == section) out.push_back(v);
    return true;
  }
};

}  // namespace

// A function-local static, built on the first call and shared by every caller.
ISettingsTree& UserSettingsTree() {
  static CConfigTree tree;
  return tree;
}

}  // namespace qplat
