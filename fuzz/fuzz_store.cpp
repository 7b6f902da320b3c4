// Document store reader: any bytes load without crash; a store that loads completely
// is written back in a form that loads to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/CKORDEXDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CKORDEXDoc doc{std::string{}};
  const int status = doc.LoadStoreBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string once = doc.StoreBytes();
  if (status == qdoc::kLoadOk) {
    CKORDEXDoc again{std::string{}};
    if (again.LoadStoreBytes(once) != qdoc::kLoadOk || again.StoreBytes() != once) std::abort();
  }
  return 0;
}
