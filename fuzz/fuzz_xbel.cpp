// The readers of the recently-used list, the office recent list, bookmarks and
// settings files on arbitrary bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "collect/RecentLists.h"
#include "platform/FileSystem.h"
#include "platform/SettingsTree.h"

namespace {
std::string SettingsFolder() {
  static std::string folder = [] {
    char tmpl[] = "/tmp/fuzz-settings-XXXXXX";
    std::string f = mkdtemp(tmpl) ? tmpl : "/tmp";
    setenv("XDG_CONFIG_HOME", f.c_str(), 1);
    return f;
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<qcollect::SListedLink> links;
  qcollect::ParseXbel(bytes, links);
  qcollect::ParseOfficeRecent(bytes, links);
  qcollect::ParseBookmarks(bytes, links);
  for (auto& l : links)
    if (l.m_Target.empty() || l.m_Target[0] != '/') __builtin_trap();
  qplat::FileTime t = 0;
  qcollect::ParseIsoTime(bytes, t);
  qcollect::DecodeXmlText(bytes);

  // The settings tree reads the same bytes as a configuration file, with its sections.
  std::string folder = SettingsFolder();
  qplat::WriteFileAtomic(folder + "/app.conf", bytes);
  const qplat::ISettingsTree& tree = qplat::UserSettingsTree();
  std::vector<std::string> keys;
  std::vector<qplat::SSettingsValue> values;
  tree.Values("HKEY_CURRENT_USER\\Software\\app.conf", values);
  tree.SubKeys("HKEY_CURRENT_USER\\Software\\app.conf", keys);
  for (std::size_t i = 0; i < keys.size() && i < 8; ++i)
    tree.Values("HKEY_CURRENT_USER\\Software\\app.conf\\" + keys[i], values);
  return 0;
}
