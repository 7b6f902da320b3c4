// Whole texts through Execute, with the statement bound of the fuzzing build, file commands
// switched off and lookups kept inside an empty temporary folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCommandH& interp = FuzzInterpreter();
  interp.Variables().Clear();
  interp.ResetInterrupt();
  std::string text(reinterpret_cast<const char*>(data), size);
  interp.Execute(text, 0);
  if (!interp.m_Control.empty() || !interp.m_SavedLists.empty()) __builtin_trap();  // a text leaves no frames
  interp.TakeOutput();
  return 0;
}
