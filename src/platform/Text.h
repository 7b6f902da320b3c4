#pragma once
// Text conversions used by readers of stored files.
#include <cstdint>
#include <string>
#include <string_view>

namespace qplat {

// UTF-16LE code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf16ToUtf8(const std::u16string& s);
std::u16string Utf8ToUtf16(std::string_view s);
// Percent-decodes a file:// URL into a path; empty when it is not a local file URL.
std::string FileUrlToPath(std::string_view url);
std::string PathToFileUrl(std::string_view path);

}  // namespace qplat
