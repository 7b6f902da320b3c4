// Wildcard patterns and texts from hostile bytes: compile and match both ways, with and
// without case; the result must be definite and agree with a plain backtracking matcher.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "language/CWildcardPattern.h"

namespace {

bool Slow(std::string_view p, std::string_view t) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') return Slow(p.substr(1), t) || (!t.empty() && Slow(p, t.substr(1)));
  if (t.empty()) return false;
  if (p[0] == '?') return Slow(p.substr(1), t.substr(1));
  if (p[0] == '#') return t[0] >= '0' && t[0] <= '9' && Slow(p.substr(1), t.substr(1));
  return p[0] == t[0] && Slow(p.substr(1), t.substr(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t cut = in.find('\n');
  std::string_view pattern = in.substr(0, cut), text = cut == std::string_view::npos ? "" : in.substr(cut + 1);
  for (bool cs : {true, false}) {
    CWildcardPattern p(cs);
    p.Compile(pattern);
    bool m = p.Match(text);
    p.Compile(text);
    p.Match(pattern);
    // Without '<' the language is plain glob with '#' for a digit: compare with the slow matcher.
    if (cs && pattern.size() < 12 && text.size() < 24 && pattern.find('<') == std::string_view::npos &&
        m != Slow(pattern, text))
      std::abort();
  }
  return 0;
}
