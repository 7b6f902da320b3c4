/*
 * Turns recently-used, office and bookmark list files into target paths, each with an optional
 * time. ReadLinkList uses LinkListOf to choose a parser by file name and reads the file under a
 * size cap. It then gives entries that have no time of their own the file's write time. The office
 * parser decodes entities through DecodeXmlText, which builds characters with AppendUtf8. The XBEL
 * parser reads dates with ParseIsoTime, which turns a civil date into days with DaysFromCivil.
 */
#include "collect/RecentLists.h"

#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/Text.h"
#include "platform/XbelReader.h"

namespace qcollect {

namespace {

// Larger lists are not lists anyone keeps by hand; reading them whole would waste memory.
constexpr std::uint64_t kMaxListBytes = 32ull << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // NUL, surrogates and values above U+10FFFF become U+FFFD, so the output holds no NUL. For
  // example, U+00E9 gives C3 A9.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// A local path from a URL text, or empty (other schemes, embedded NULs).
std::string LocalPathOf(std::string_view url) {
  // The URL text still carries XML entities here, so they are decoded before the file-URL escapes.
  std::string path = qplat::FileUrlToPath(DecodeXmlText(url));
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

// Counts days from 1970-01-01, with years counted from March so the leap day ends each 400-year
// era. Check: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and
// 4*146097+135080-719468 = 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly n decimal digits at pos. Returns false when the text is too short or any character
// is not a digit.
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::string DecodeXmlText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    size_t semi = s.find(';', i);
    // With no ';' within 12 characters there is no entity. The '&' is kept as it is and the scan
    // goes on from the next character.
    if (semi == std::string_view::npos || semi - i > 12) {
      out.push_back('&');
      continue;
    }
    std::string_view ent = s.substr(i + 1, semi - i - 1);
    if (ent == "amp") out.push_back('&');
    else if (ent == "lt") out.push_back('<');
    else if (ent == "gt") out.push_back('>');
    else if (ent == "quot") out.push_back('"');
    else if (ent == "apos") out.push_back('\'');
    else if (ent.size() >= 2 && ent[0] == '#') {
      bool hex = ent[1] == 'x' || ent[1] == 'X';
      std::uint32_t cp = 0;
      bool ok = ent.size() > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; k < ent.size() && ok; ++k) {
        char c = ent[k];
        int d = (c >= '0' && c <= '9')          ? c - '0'
                : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                : -1;
        // The scan stops once cp exceeds 0x10FFFF, which keeps long digit runs from overflowing. A
        // value still out of range becomes U+FFFD in AppendUtf8. For example, "&#x41;" gives 'A'.
        if (d < 0 || cp > 0x10FFFF) ok = false;
        else cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      if (!ok) {
        out.push_back('&');
        continue;
      }
      AppendUtf8(out, cp);
    } else {
      out.push_back('&');
      continue;
    }
    // Moves to the ';' of the decoded entity; the loop's ++i then steps past it.
    i = semi;
  }
  return out;
}

bool ParseIsoTime(std::string_view t, qplat::FileTime& out) {
  int y, mo, d, h, mi, s;
  if (!Digits(t, 0, 4, y) || t.size() < 19 || t[4] != '-' || !Digits(t, 5, 2, mo) || t[7] != '-' ||
      !Digits(t, 8, 2, d) || (t[10] != 'T' && t[10] != ' ') || !Digits(t, 11, 2, h) || t[13] != ':' ||
      !Digits(t, 14, 2, mi) || t[16] != ':' || !Digits(t, 17, 2, s))
    return false;
  // The seconds field may be 60. The day is not checked against the month's length.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  size_t pos = 19;
  std::int64_t frac100ns = 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    // Fractional digits are scaled to 100-nanosecond units. The first digit is worth 1,000,000, so
    // ".5" adds 5,000,000, half a second; digits past the seventh add nothing.
    std::int64_t scale = 1000000;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      frac100ns += (t[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
  }
  std::int64_t offset = 0;  // seconds east of UTC
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
    int oh, om = 0;
    if (!Digits(t, pos + 1, 2, oh)) return false;
    size_t mpos = pos + 3;
    if (mpos < t.size() && t[mpos] == ':') ++mpos;
    Digits(t, mpos, 2, om);
    // "+02:00" or "+0200" gives an offset of 7200, which is subtracted, so 10:00+02:00 becomes
    // 08:00 UTC. Missing minutes count as 0, and a 'Z' or no suffix means UTC.
    offset = (oh * 3600 + om * 60) * (t[pos] == '-' ? -1 : 1);
  }
  std::int64_t secs = DaysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s - offset;
  out = qplat::FileTimeFromUnix(secs) + frac100ns;
  return true;
}

ELinkList LinkListOf(std::string_view path) {
  std::string_view name = qplat::FileNameOf(path);
  // Places is tested before the general ".xbel" suffix, which would otherwise claim it. The suffix
  // test ignores case; the exact names do not.
  if (name == "user-places.xbel") return ELinkList::Places;
  if (name.size() >= 5 && qplat::EqualNoCase(name.substr(name.size() - 5), ".xbel")) return ELinkList::Xbel;
  if (name == "registrymodifications.xcu") return ELinkList::OfficeSettings;
  if (name == "bookmarks" || name == ".gtk-bookmarks") return ELinkList::Bookmarks;
  return ELinkList::None;
}

void ParseXbel(std::string_view data, std::vector<SListedLink>& out, bool ownPlacesOnly) {
  std::vector<qplat::SXbelBookmark> marks;
  qplat::ReadXbelBookmarks(data, marks);  // a list cut short still gives what it holds
  for (auto& mark : marks) {
    if (ownPlacesOnly && (mark.hidden || mark.systemItem)) continue;
    // The reader has decoded the entities already; only the URL's escapes remain.
    std::string target = qplat::FileUrlToPath(mark.href);
    if (target.empty() || target.find('\0') != std::string::npos) continue;
    SListedLink link;
    link.m_Target = std::move(target);
    // The first of modified, visited and added that parses is used. Each failure resets the time
    // to 0, which ReadLinkList later replaces with the list file's write time.
    for (const std::string* when : {&mark.modified, &mark.visited, &mark.added}) {
      if (!when->empty() && ParseIsoTime(*when, link.m_OwnTime)) break;
      link.m_OwnTime = 0;
    }
    out.push_back(std::move(link));
  }
}

void ParseOfficeRecent(std::string_view data, std::vector<SListedLink>& out) {
  // Items of the pick list: .../HistoryInfo['PickList']/ItemList/...:HistoryItem['URL']
  constexpr std::string_view kList = "HistoryInfo['PickList']/ItemList/";
  constexpr std::string_view kItem = "HistoryItem['";
  size_t pos = 0;
  std::vector<std::string> seen;
  while ((pos = data.find(kList, pos)) != std::string_view::npos) {
    pos += kList.size();
    size_t item = data.find(kItem, pos);
    size_t lineEnd = data.find('"', pos);
    // The item must come before the next '"' after the list path, that is, inside the same
    // attribute value. Otherwise the search moves on past this list path.
    if (item == std::string_view::npos || (lineEnd != std::string_view::npos && item > lineEnd)) continue;
    size_t begin = item + kItem.size();
    size_t end = data.find("']", begin);
    if (end == std::string_view::npos) break;
    // Resuming at the closing "']" starts the next search after this item.
    pos = end;
    std::string path = LocalPathOf(data.substr(begin, end - begin));
    if (path.empty()) continue;
    bool dup = false;
    // A URL repeated in the settings file gives one entry. The check is linear in the entries
    // already kept.
    for (auto& s : seen) dup = dup || s == path;
    if (dup) continue;
    seen.push_back(path);
    SListedLink link;
    link.m_Target = std::move(path);
    out.push_back(std::move(link));
  }
}

void ParseBookmarks(std::string_view data, std::vector<SListedLink>& out) {
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string_view::npos) nl = data.size();
    std::string_view line = data.substr(pos, nl - pos);
    pos = nl + 1;
    size_t sp = 0;
    while (sp < line.size() && !IsSpace(line[sp])) ++sp;
    std::string path = qplat::FileUrlToPath(line.substr(0, sp));
    if (path.empty() || path.find('\0') != std::string::npos) continue;
    SListedLink link;
    link.m_Target = std::move(path);
    out.push_back(std::move(link));
  }
}

bool ReadLinkList(const std::string& path, std::vector<SListedLink>& out) {
  ELinkList kind = LinkListOf(path);
  if (kind == ELinkList::None) return false;
  qplat::SFileData fd;
  // The size is checked before reading, and the same cap is also passed to the read itself.
  if (qplat::GetFileData(path, fd) != 0 || fd.IsFolder() || fd.size > kMaxListBytes) return false;
  std::string data;
  if (qplat::ReadWholeFile(path, data, kMaxListBytes) != 0) return false;
  // Only entries this call appends get the fallback time; whatever out held before is left alone.
  size_t first = out.size();
  switch (kind) {
    case ELinkList::Xbel: ParseXbel(data, out); break;
    case ELinkList::Places: ParseXbel(data, out, true); break;
    case ELinkList::OfficeSettings: ParseOfficeRecent(data, out); break;
    case ELinkList::Bookmarks: ParseBookmarks(data, out); break;
    case ELinkList::None: break;
  }
  for (size_t i = first; i < out.size(); ++i)
    if (out[i].m_OwnTime == 0) out[i].m_OwnTime = fd.lastWriteTime;
  return true;
}

}  // namespace qcollect
