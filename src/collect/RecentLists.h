#pragma once
// Readers of the lists that stand for shortcut folders on this platform: the desktop's
// recently-used list (XBEL), the office suite's recent-documents list inside its
// settings file, and the file manager bookmarks. All input is untrusted: nothing
// here fails on bad bytes, it just finds fewer entries.
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTypes.h"

namespace qcollect {

// One entry of a list, taken as a shortcut to its target.
struct SListedLink {
  std::string m_Target;           // local path
  qplat::FileTime m_OwnTime = 0;  // the shortcut's own last-write time (0 when the list has none)
};

// Places: a file manager's places (KDE's "user-places.xbel"), an XBEL document too.
enum class ELinkList { None, Xbel, OfficeSettings, Bookmarks, Places };

// Which reader a file is for, by its name.
ELinkList LinkListOf(std::string_view path);

// "bookmark" elements of an XBEL document: local file targets with their modified time
// (else visited, else added). With `ownPlacesOnly` the entries a file manager marks as
// its system places or as hidden are left out.
void ParseXbel(std::string_view data, std::vector<SListedLink>& out, bool ownPlacesOnly = false);
// The recent-documents entries of an office settings file (picklist history items).
void ParseOfficeRecent(std::string_view data, std::vector<SListedLink>& out);
// Lines "URL [label]" of a bookmarks file; only local file URLs.
void ParseBookmarks(std::string_view data, std::vector<SListedLink>& out);

// Reads a list file by its kind. Entries without a time of their own take the list
// file's last-write time. Returns false when the file cannot be read.
bool ReadLinkList(const std::string& path, std::vector<SListedLink>& out);

// ISO 8601 UTC text ("2024-05-01T10:20:30.5Z") as a file time; false when malformed.
bool ParseIsoTime(std::string_view text, qplat::FileTime& out);
// XML character references and the five named entities decoded.
std::string DecodeXmlText(std::string_view text);

}  // namespace qcollect
