/*
 * Converts file times to and from DOS date-time words, builds and reads the extended-timestamp
 * extra field, strips Zip64 fields from extra data, patches Zip64 end records into a finished
 * archive, and checks or converts name encodings. Every multi-byte value is little-endian: Put16
 * and Put32 append to a string, and Get16 reads a view without bounds checks, so each caller
 * checks the length first.
 */
#include "copyengine/ZipFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Clock.h"

namespace zipfmt {

namespace {
// The caller must make sure that i + 1 is inside the view.
std::uint16_t Get16(std::string_view s, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8));
}
void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
// The low half goes first, which keeps the 32-bit value little-endian.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

std::uint32_t DosFromFileTime(qplat::FileTime t) {
  qplat::SLocalTime lt = qplat::ToLocalTime(qplat::UnixFromFileTime(t));
  // A year before 1980 has no DOS form and gives the earliest one: year field 0, month 1 at bit 21
  // and day 1 at bit 16.
  if (lt.year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00
  // Later years are clamped to the last value the 7-bit year field holds; seconds are stored
  // halved, so the last value is 58.
  if (lt.year > 2107) lt = {2107, 12, 31, 23, 59, 58, 0};
  // For example, 2024-03-05 gives (44 << 9) | (3 << 5) | 5.
  std::uint32_t date = (std::uint32_t(lt.year - 1980) << 9) | (std::uint32_t(lt.month) << 5) | std::uint32_t(lt.day);
  // Seconds are halved, so 59 is stored as 29 and reads back as 58.
  std::uint32_t time = (std::uint32_t(lt.hour) << 11) | (std::uint32_t(lt.minute) << 5) | std::uint32_t(lt.second / 2);
  return (date << 16) | time;
}

qplat::FileTime FileTimeFromDos(std::uint32_t dos) {
  qplat::SLocalTime lt;
  lt.year = 1980 + int((dos >> 25) & 0x7F);
  lt.month = int((dos >> 21) & 0x0F);
  lt.day = int((dos >> 16) & 0x1F);
  lt.hour = int((dos >> 11) & 0x1F);
  lt.minute = int((dos >> 5) & 0x3F);
  lt.second = int((dos & 0x1F) * 2);
  // The bit fields can hold values out of range (month 0 or 13 to 15, day 0, hour up to 31, minute
  // up to 63, second up to 62); these are pulled into range before FromLocalTime sees them.
  if (lt.month < 1 || lt.month > 12) lt.month = 1;
  if (lt.day < 1) lt.day = 1;
  if (lt.hour > 23) lt.hour = 23;
  if (lt.minute > 59) lt.minute = 59;
  if (lt.second > 59) lt.second = 59;
  return qplat::FileTimeFromUnix(qplat::FromLocalTime(lt));
}

std::string TimestampExtra(qplat::FileTime t) {
  std::int64_t unix = qplat::UnixFromFileTime(t);
  // The field holds four unsigned bytes, so earlier times become 0 and later ones the largest
  // value.
  if (unix < 0) unix = 0;
  if (unix > 0xFFFFFFFFll) unix = 0xFFFFFFFFll;
  std::string s;
  // Nine bytes: the id, a data length of 5, a flag byte and the four-byte time.
  Put16(s, kExtraTimestamp);
  Put16(s, 5);
  s.push_back(1);  // last-write time present
  Put32(s, static_cast<std::uint32_t>(unix));
  return s;
}

bool ReadTimestampExtra(std::string_view extra, qplat::FileTime& t) {
  std::size_t i = 0;
  // Each field is a 2-byte id and a 2-byte length followed by that many bytes; a field running
  // past the end stops the walk with false.
  while (i + 4 <= extra.size()) {
    std::uint16_t id = Get16(extra, i), len = Get16(extra, i + 2);
    if (i + 4 + len > extra.size()) return false;
    // Flag bit 0 says the last-write time is present and comes right after the flag byte, at i + 5
    // to i + 8.
    if (id == kExtraTimestamp && len >= 5 && (extra[i + 4] & 1)) {
      std::uint32_t v = std::uint32_t(Get16(extra, i + 5)) | (std::uint32_t(Get16(extra, i + 7)) << 16);
      t = qplat::FileTimeFromUnix(v);
      return true;
    }
    i += 4 + len;
  }
  return false;
}

std::string WithoutZip64(std::string_view extra) {
  std::string out;
  std::size_t i = 0;
  while (i + 4 <= extra.size()) {
    std::uint16_t id = Get16(extra, i), len = Get16(extra, i + 2);
    // A truncated last field is dropped; the whole fields before it are kept.
    if (i + 4 + len > extra.size()) break;
    if (id != kExtraZip64) out.append(extra.substr(i, 4 + len));
    i += 4 + len;
  }
  return out;
}

bool EnsureZip64End(const std::string& path, std::uint64_t entryCount) {
  // Below 0xFFFF entries the 16-bit counts of the end record are enough; from 0xFFFF on, the
  // counts are written as 0xFFFF and the real count goes into the Zip64 record.
  if (entryCount < 0xFFFF) return true;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  struct SClose {
    std::FILE* f;
    ~SClose() { std::fclose(f); }
  } closer{f};
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  long long size = std::ftell(f);
  // The end record is 22 bytes plus a comment of up to 65,535 bytes; 20 more bytes cover a Zip64
  // locator just before it.
  long long tailLen = std::min<long long>(size, 22 + 65535 + 20);
  std::string tail(static_cast<std::size_t>(tailLen), '\0');
  if (std::fseek(f, long(size - tailLen), SEEK_SET) != 0 || std::fread(tail.data(), 1, tail.size(), f) != tail.size())
    return false;
  auto get32 = [&](std::size_t i) { return std::uint32_t(Get16(tail, i)) | (std::uint32_t(Get16(tail, i + 2)) << 16); };
  std::size_t eocd = std::string::npos;
  // Scans backwards from the last position where a 22-byte record fits, so the match nearest the
  // end of the file wins.
  for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (get32(i) == 0x06054b50u) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) return false;
  // A Zip64 locator sits in the 20 bytes right before the end record, so its signature there means
  // the file needs no change.
  if (eocd >= 20 && get32(eocd - 20) == 0x07064b50u) return true;  // already there
  std::uint32_t cdSize = get32(eocd + 12), cdOffset = get32(eocd + 16);
  std::string comment = tail.substr(eocd + 22);
  // The old end record's file offset: the new records are written from here, replacing it, and the
  // locator points back to this offset.
  long long eocdPos = size - tailLen + static_cast<long long>(eocd);
  auto put64 = [](std::string& s, std::uint64_t v) {
    Put32(s, std::uint32_t(v & 0xFFFFFFFFu));
    Put32(s, std::uint32_t(v >> 32));
  };
  std::string out;
  Put32(out, 0x06064b50u);
  // The Zip64 end record's size, not counting its signature and this size field.
  put64(out, 44);
  Put16(out, kVersionMadeBy);
  Put16(out, 45);
  Put32(out, 0);
  Put32(out, 0);
  put64(out, entryCount);
  put64(out, entryCount);
  put64(out, cdSize);
  put64(out, cdOffset);
  Put32(out, 0x07064b50u);
  Put32(out, 0);
  put64(out, std::uint64_t(eocdPos));
  // The locator's disk count of 1 follows its disk number 0 and the record offset.
  Put32(out, 1);
  // A new end record follows with 0xFFFF entry counts; the directory size and offset stay 32-bit,
  // since they were read that way.
  Put32(out, 0x06054b50u);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0xFFFF);
  Put16(out, 0xFFFF);
  Put32(out, cdSize);
  Put32(out, cdOffset);
  Put16(out, std::uint16_t(comment.size()));
  out += comment;
  // The records are longer than the old end record, so the file grows; the old comment is copied
  // back at its new end.
  if (std::fseek(f, long(eocdPos), SEEK_SET) != 0) return false;
  return std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0;
}

bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the count of continuation bytes: 0 for 0xxxxxxx, 1 for 110xxxxx, 2 for
    // 1110xxxx, 3 for 11110xxx; any other lead byte fails.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0) return false;
    for (int k = 1; k <= n; ++k) {
      // Each continuation byte must lie inside the string and have the form 10xxxxxx.
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += 1 + std::size_t(n);
  }
  return true;
}

std::string Cp437ToUtf8(std::string_view s) {
  // Bytes 0x80 to 0xFF index this table at c - 0x80; every entry fits in 16 bits.
  static const char16_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Bytes below 0x80 are copied unchanged.
    if (c < 0x80) {
      out.push_back(ch);
      continue;
    }
    char16_t u = kHigh[c - 0x80];
    // Values below 0x800 take two UTF-8 bytes and the rest three; no entry needs four. For
    // example, 0xE9 gives 0xC3 0xA9.
    if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

}  // namespace zipfmt
