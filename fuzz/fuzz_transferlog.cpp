// Transfer log reader and the look-up of logged paths.
#include <cstdint>
#include <string>
#include <vector>

#include "document/CDataLogFile.h"
#include "platform/SettingsTree.h"

namespace {
// A settings tree with no sub-keys that answers every key with the same two values: a missing file
// path and the root folder.
struct NoSettings : qplat::ISettingsTree {
  bool SubKeys(const std::string&, std::vector<std::string>&) const override { return false; }
  bool Values(const std::string&, std::vector<qplat::SSettingsValue>& out) const override {
    out = {{"v", "/nonexistent/quillet-fuzz/x.txt"}, {"w", "/"}};
    return true;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDataLogFile log;
  // Look-ups run only when the load returns 1 and keeps at least one line; the last line is also
  // tried under /media/x/.
  if (log.LoadFromMemory(data, size) == 1 && !log.m_Lines.empty()) {
    log.FindLoggedPaths(log.m_Lines.front(), true, NoSettings{});
    log.FindLoggedPaths("/media/x/" + log.m_Lines.back(), true, NoSettings{});
  }
  return 0;
}
