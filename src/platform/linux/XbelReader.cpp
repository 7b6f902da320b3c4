/*
 * Collects the bookmark elements of an XBEL document, with their href and date attributes and the
 * IsHidden and isSystemItem flags found inside them. Depth counting ties each end tag to its start
 * tag, so a bookmark is appended only when its own end tag is met.
 */
#include "platform/XbelReader.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace qplat {

bool ReadXbelBookmarks(std::string_view data, std::vector<SXbelBookmark>& out) {
  QXmlStreamReader xml(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())));
  int depth = 0;
  int bookmarkDepth = -1;  // depth of the open <bookmark>, -1 outside one
  SXbelBookmark current;
  auto attr = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toString().toStdString(); };
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        ++depth;
        const bool plain = xml.namespaceUri().isEmpty() && xml.prefix().isEmpty();
        // Only an unqualified bookmark outside any other bookmark starts an entry; one nested in
        // an open bookmark is not taken separately.
        if (bookmarkDepth < 0 && plain && xml.name() == QLatin1String("bookmark")) {
          bookmarkDepth = depth;
          current = SXbelBookmark{};
          current.href = attr("href");
          current.modified = attr("modified");
          current.visited = attr("visited");
          current.added = attr("added");
        } else if (bookmarkDepth >= 0 &&
                   (xml.name() == QLatin1String("IsHidden") || xml.name() == QLatin1String("isSystemItem"))) {
          const bool hidden = xml.name() == QLatin1String("IsHidden");
          const bool yes = xml.readElementText().trimmed() == QLatin1String("true");
          (hidden ? current.hidden : current.systemItem) = yes;
          --depth;  // readElementText consumed the end tag
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (depth == bookmarkDepth) {
          out.push_back(std::move(current));
          bookmarkDepth = -1;
        }
        --depth;
        break;
      default: break;
    }
  }
  // False on malformed XML, but bookmarks completed before the error stay in out.
  return !xml.hasError();
}

}  // namespace qplat
