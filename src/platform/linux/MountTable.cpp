/*
 * Reads the kernel mount table into records of mount point, source and file system type, undoing
 * the table's octal escapes. IsUserVolume keeps only block-device mounts of real file systems
 * below /media, /run/media or /mnt.
 */
#include "platform/MountTable.h"

#include <fstream>
#include <iterator>
#include <set>

namespace qplat {

namespace {

// "\040" and its kin stand for blanks, tabs, newlines and backslashes in the table.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The first digit 0-3 keeps the value within a byte: "\011" gives 0*64 + 1*8 + 1 = 9, a tab.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
        s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits on blanks only, with runs of blanks giving no empty fields; a final field takes the rest
// of the line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const std::size_t end = line.find(' ', pos);
    if (pos < line.size()) f.push_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
    pos = end == std::string_view::npos ? line.size() : end;
  }
  return f;
}

bool Below(const std::string& path, std::string_view root) {
  // Only strictly below root at a '/': "/media/usb" is below "/media"; "/media" and "/mediax" are
  // not.
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

}  // namespace

std::vector<SMount> ParseMountInfo(std::string_view text) {
  std::vector<SMount> mounts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    const auto f = Fields(text.substr(pos, nl - pos));
    pos = nl + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // Optional fields vary in number, so the "-" is searched from field 6; lines without type and
    // source after it are skipped.
    if (f.size() < 7 || dash + 2 >= f.size()) continue;
    // Field 4 is the mount point; after the dash come the type and then the source.
    mounts.push_back(SMount{Unescape(f[4]), Unescape(f[dash + 2]), Unescape(f[dash + 1])});
  }
  return mounts;
}

std::vector<SMount> ReadMounts() {
  std::ifstream in(kMountTablePath, std::ios::binary);
  // A missing table gives an empty list.
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseMountInfo(text);
}

bool IsUserVolume(const SMount& m) {
  // std::less<> lets fsType be looked up without building a new key.
  static const std::set<std::string, std::less<>> pseudo = {
      "proc",       "sysfs",  "devpts", "cgroup",    "cgroup2",  "autofs",  "binfmt_misc", "debugfs",    "tracefs",
      "securityfs", "pstore", "mqueue", "hugetlbfs", "configfs", "fusectl", "bpf",         "rpc_pipefs", "nsfs"};
  // Drives are block devices; bind mounts of other folders and network shares are not.
  if (pseudo.count(m.fsType) || m.device.rfind("/dev/", 0) != 0) return false;
  return Below(m.mountPoint, "/media") || Below(m.mountPoint, "/run/media") || Below(m.mountPoint, "/mnt");
}

}  // namespace qplat
