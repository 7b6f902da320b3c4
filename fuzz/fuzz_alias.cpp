// The alias file reader on any bytes; what it reads must survive writing and reading again.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "language/CCommandH.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> table;
  for (auto& [name, script] : CCommandH::ParseAliasText(text)) {
    // The program writes only names without line breaks and scripts on one line.
    if (name.find_first_of("\r\n") != std::string::npos || script.find_first_of("\r\n") != std::string::npos) continue;
    table.emplace(name, script);
  }
  std::map<std::string, std::string> again;
  for (auto& [name, script] : CCommandH::ParseAliasText(CCommandH::AliasFileText(table))) again.emplace(name, script);
  // Names and scripts ending in a CR cannot keep it; everything else comes back.
  for (const auto& [name, script] : table) {
    if (!name.empty() && name.back() == '\r') continue;
    if (!script.empty() && script.back() == '\r') continue;
    auto it = again.find(name);
    if (it == again.end() || it->second != script) __builtin_trap();
  }
  return 0;
}
