/*
 * Produces the fixed English texts of the panes: sizes, times, status and tooltip lines, transfer
 * prompt labels, and the zip and unzip target proposals with the index preselected among them.
 * GroupThousands underlies both size forms. CFixedFormat wraps the size and time functions behind
 * IPaneFormat, so StatusDetails and TooltipText accept either it or another format.
 */
#include "panes/PaneTexts.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/PathStyle.h"

namespace panes {

std::string GroupThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three. For
    // 1234567 (7 digits) that is before i = 1 and i = 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string SizeColumnText(std::uint64_t bytes) {
  // Any part of a kilobyte counts as a whole one: 1 and 1024 bytes give 1 KB, 1025 bytes give 2
  // KB, and 0 bytes gives 0 KB.
  std::uint64_t kb = bytes / 1024 + (bytes % 1024 ? 1 : 0);
  return GroupThousands(kb) + " KB";
}

namespace {
// "%.2f" of value/unit with the integer part grouped.
std::string TwoDecimals(std::uint64_t bytes, std::uint64_t unit) {
  // Round to hundredths the way printf does for these magnitudes.
  std::uint64_t hundredths = (bytes * 100 + unit / 2) / unit;
  // For example, bytes 1536 with unit 1024 give (153600 + 512) / 1024 = 150 hundredths, so the
  // text is "1" followed by ".50".
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%02u", static_cast<unsigned>(hundredths % 100));
  return GroupThousands(hundredths / 100) + frac;
}
}  // namespace

std::string SizeStatusText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 1024ULL * 1024) return TwoDecimals(bytes, 1024) + " KB";
  return TwoDecimals(bytes, 1024ULL * 1024) + " MB";
}

std::string TimeText(qplat::FileTime t) {
  qplat::SLocalTime lt = qplat::ToLocalTime(qplat::UnixFromFileTime(t));
  char buf[48];
  // "%.2d" pads with zeros to two digits, so month 3 and minute 5 are written "03" and "05".
  std::snprintf(buf, sizeof buf, "%.2d/%.2d/%d %.2d:%.2d", lt.month, lt.day, lt.year, lt.hour, lt.minute);
  return buf;
}

namespace {
class CFixedFormat : public IPaneFormat {
 public:
  std::string ColumnSize(std::uint64_t bytes) const override { return SizeColumnText(bytes); }
  std::string StatusSize(std::uint64_t bytes) const override { return SizeStatusText(bytes); }
  std::string Time(qplat::FileTime t) const override { return TimeText(t); }
};
}  // namespace

const IPaneFormat& FixedFormat() {
  // Built on the first call and then shared by every later caller.
  static const CFixedFormat format;
  return format;
}

std::string ItemsText(int count) { return std::to_string(count) + " items"; }
std::string ItemsSelectedText(int count) { return std::to_string(count) + " items selected"; }

std::string StatusDetails(const SItemInfo& item, const IPaneFormat& format) {
  std::string s = item.name + "   Date modified: " + format.Time(item.modified);
  if (!item.isFolder) s += "   Size: " + format.StatusSize(item.size);
  s += "   Date created: " + format.Time(item.created);
  return s;
}

std::string TooltipText(const SItemInfo& item, bool nameFits, const IPaneFormat& format) {
  std::string s;
  if (!nameFits) s += item.name + "\n";
  if (!item.isFolder) s += "Size: " + format.StatusSize(item.size) + "\n";
  s += "Date modified: " + format.Time(item.modified);
  s += "\nDate created: " + format.Time(item.created);
  // The limit is counted in bytes, not characters. The loop backs off while s[n] is a UTF-8
  // continuation byte (bit pattern 10xxxxxx).
  if (s.size() > 511) {
    // cut at a character's start, so that a long name never ends in half a character
    std::size_t n = 511;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  return s;
}

std::string TransferLabel(const std::string& verb, const std::string& folder, const std::vector<std::string>& names) {
  std::string s = " " + verb + " \n\"";
  // With no names, the label names the folder itself through an empty name. With several names,
  // only the first is shown, followed by the count: three names give "...first... \" 3 files to:".
  if (names.size() <= 1) {
    s += qplat::JoinPath(folder, names.empty() ? std::string() : names[0]) + "\" to:";
  } else {
    s += qplat::JoinPath(folder, names[0]) + "... \" " + std::to_string(names.size()) + " files to:";
  }
  return s;
}

std::string FolderTransferLabel(const std::string& verb, const std::string& source) {
  return " " + verb + " \n\"" + source + "\" to:";
}

namespace {
std::string WithoutExtension(const std::string& name) {
  std::string_view ext = qplat::ExtensionOf(name);
  return name.substr(0, name.size() - ext.size());
}
std::string FolderName(const std::string& folder) {
  std::string n(qplat::FileNameOf(qplat::StripTrailingSeparator(folder)));
  // The root folder's file name is empty once the separator is stripped, so the root is proposed
  // as "root.zip".
  return n.empty() ? std::string("root") : n;
}
}  // namespace

std::vector<std::string> ZipProposals(const std::string& thisFolder, const std::string& otherFolder,
                                      const std::string& focusedName) {
  std::string byFolder = FolderName(thisFolder) + ".zip";
  std::string byItem = WithoutExtension(focusedName) + ".zip";
  // The order is fixed and ZipPreselection indexes into it: 0 is other/folder.zip, 1 is
  // other/item.zip, 2 is this/folder.zip and 3 is this/item.zip.
  return {qplat::JoinPath(otherFolder, byFolder), qplat::JoinPath(otherFolder, byItem),
          qplat::JoinPath(thisFolder, byFolder), qplat::JoinPath(thisFolder, byItem)};
}

std::vector<std::string> UnzipProposals(const std::string& thisFolder, const std::string& otherFolder,
                                        const std::string& archiveName) {
  std::string stem = WithoutExtension(archiveName);
  // Index 1 ends in a separator, so it names the stem folder as a folder; index 3 is the same
  // folder under this folder, written without the separator.
  return {otherFolder, qplat::WithTrailingSeparator(qplat::JoinPath(otherFolder, stem)), thisFolder,
          qplat::JoinPath(thisFolder, stem)};
}

int ZipPreselection(int hotIndex, int count) {
  // For example, keys 15 and 16 with one item pick 3 (this/item.zip) and with several pick 2
  // (this/folder.zip). Any other key picks 1 or 0, the same names in the other folder.
  if (hotIndex == 15 || hotIndex == 16) return count == 1 ? 3 : 2;
  return count == 1 ? 1 : 0;
}

// Index 14 picks the other folder itself; any other index picks the stem folder inside this
// folder.
int UnzipPreselection(int hotIndex) { return hotIndex == 14 ? 0 : 3; }

bool IsZipName(const std::string& name) {
  return name.size() >= 4 && qplat::EqualNoCase(std::string_view(name).substr(name.size() - 4), ".zip");
}

std::string CutWildcardTarget(const std::string& target) {
  std::size_t star = target.find('*', 1);
  if (star == std::string::npos || star == 0) return target;
  return qplat::ParentOf(target);
}

}  // namespace panes
