// The evaluator on any text: it must end with a value or an error text, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCommandH& interp = FuzzInterpreter();
  interp.Variables().Clear();
  interp.Execute("%s = \"abc_09\"; %n = 7;", 0);
  std::string text(reinterpret_cast<const char*>(data), size);
  SEvalResult r = interp.Evaluate(text);
  if (!r.ok && interp.m_LastError.empty()) __builtin_trap();  // every failure leaves a message
  interp.TakeOutput();
  return 0;
}
