#pragma once
// Reading the bookmarks of an XBEL document (the desktop's recently-used lists, file
// manager places) with a real XML parser, so that comments, CDATA sections and attribute
// values never pass for bookmarks. The input is untrusted.
#include <string>
#include <string_view>
#include <vector>

namespace qplat {

struct SXbelBookmark {
  std::string href;      // the attribute's value, entities decoded
  std::string modified;  // the time attributes as written (empty when missing)
  std::string visited;
  std::string added;
  bool hidden = false;      // KDE metadata <IsHidden>true</IsHidden>
  bool systemItem = false;  // KDE metadata <isSystemItem>true</isSystemItem>
};

// Appends every <bookmark> element of the document (at any depth, not the namespaced
// ones). False when the document is not well-formed; the bookmarks before the fault stay.
bool ReadXbelBookmarks(std::string_view data, std::vector<SXbelBookmark>& out);

}  // namespace qplat
