// History file reader: any bytes load without crash; what loads is written back and
// reads again to the same records.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/CHDocBHis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CHDocBHis::ByPath byPath;
  CHDocBHis::ByTime byTime;
  CHDocBHis file(byPath, byTime);
  file.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string bytes = file.ToBytes(1);
  CHDocBHis::ByPath byPath2;
  CHDocBHis::ByTime byTime2;
  CHDocBHis file2(byPath2, byTime2);
  if (file2.LoadFromBytes(bytes) != 0 || byPath2 != byPath) std::abort();
  return 0;
}
