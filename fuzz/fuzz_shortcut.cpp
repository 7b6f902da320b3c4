// Shortcut (.lnk) target reader.
#include <cstdint>
#include <string>

#include "document/CShellLinkReader.h"

// Only a crash or hang in TargetFromBytes fails this target; the returned target is discarded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CShellLinkReader::TargetFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
