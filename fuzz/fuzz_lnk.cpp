// The ".lnk" shortcut reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/CShellLinkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string target = CShellLinkReader::TargetFromBytes(bytes);
  // The target is text found inside the first bytes read.
  if (target.size() > CShellLinkReader::kReadLimit) __builtin_trap();
  return 0;
}
