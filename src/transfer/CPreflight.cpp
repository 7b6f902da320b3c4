/*
 * Walks the document's listed results as the copy workers would, collecting each file and folder
 * with its path below the destination and the bytes in all. It then checks that list against the
 * drive: FAT's file-size limit, the name rules of FAT, exFAT and NTFS, name and path length, and
 * free space. The document lock is held only while results or selection rules are read, not while
 * folders are listed. A given progress callback may stop the walk, and the lists then stay as far
 * as they got.
 */
#include "transfer/CPreflight.h"

#include <algorithm>

#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "transfer/DriveTexts.h"

namespace qtransfer {

namespace {

constexpr std::uint64_t kFatLimit = 0xFFFFFFFFull;  // FAT32 holds files of at most 4 GiB - 1
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kPathMax = 4095;
// room for the transfer log, the manifest and the folders' own entries
constexpr std::uint64_t kSlackBytes = 1u << 20;

// how many entries pass between two progress reports
constexpr std::size_t kProgressEvery = 256;

struct SWalker {
  CKORDEXDoc& doc;
  SPreflightResult& out;
  const PreflightProgress& progress;
  std::size_t lastReport = 0;

  // Reports when enough was found since the last time; false once asked to stop.
  bool GoOn(bool force = false) {
    if (out.stopped) return false;
    if (!progress || (!force && out.files.size() < lastReport + kProgressEvery)) return true;
    lastReport = out.files.size();
    if (!progress(out.files.size(), out.totalBytes)) out.stopped = true;
    return !out.stopped;
  }

  void Folder(const std::string& source, const std::string& relative) {
    if (!GoOn(true)) return;
    int tag = 0;
    std::vector<SSelectionRule> rules;
    {
      std::lock_guard lock(doc.Lock());
      // Rules are fetched once per folder. When they are empty every child is taken; otherwise a
      // child whose ChildTag is 0 is left out, with all below it.
      rules = doc.SelectionRulesFor(source, tag);
    }
    std::vector<qplat::SFileData> entries;
    qplat::ListFolder(source, entries);
    // Sorting by name gives the same order of files on each run.
    std::sort(entries.begin(), entries.end(),
              [](const qplat::SFileData& a, const qplat::SFileData& b) { return a.name < b.name; });
    for (const qplat::SFileData& e : entries) {
      if (!GoOn()) return;
      if (e.name.empty() || e.name[0] == '.') continue;
      const std::string childSrc = qplat::JoinPath(source, e.name);
      if (!rules.empty()) {
        std::lock_guard lock(doc.Lock());
        if (doc.ChildTag(rules, childSrc) == 0) continue;
      }
      const std::string rel = relative + "/" + e.name;
      if (e.IsFolder()) {
        // A folder entry carrying the link flag is neither listed nor walked.
        if (e.attributes & qplat::kAttrSymlink) continue;
        out.files.push_back({childSrc, rel, 0, true});
        Folder(childSrc, rel);
      } else {
        out.files.push_back({childSrc, rel, e.size, false});
        out.totalBytes += e.size;
      }
    }
  }
};

}  // namespace

bool HasWindowsNameRules(const std::string& fs) {
  static const char* const kinds[] = {"vfat", "msdos", "fat", "exfat", "ntfs", "ntfs3", "fuseblk", "umsdos"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return fs == k; });
}

bool IsFat(const std::string& fs) { return fs == "vfat" || fs == "msdos" || fs == "fat" || fs == "umsdos"; }

std::string NameProblem(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20) return "The name holds a control character, which the drive does not accept.";
    switch (c) {
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
      case '\\': return std::string("The name holds '") + char(c) + "', which the drive does not accept.";
      default: break;
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "The name ends with a dot or a blank, which the drive would drop.";
  // The stem is the part before the first dot, lowercased, with trailing blanks dropped. "CON
  // .txt" gives "con" and "Lpt3.log" gives "lpt3", both reserved; "com0" is not.
  std::string stem = qplat::ToLowerAscii(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const reserved[] = {"con", "prn", "aux", "nul"};
  bool isReserved = std::any_of(std::begin(reserved), std::end(reserved), [&](const char* r) { return stem == r; });
  if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
      stem[3] <= '9')
    isReserved = true;
  if (isReserved) return "The name is reserved for a device on the drive's file system.";
  return {};
}

SPreflightResult RunPreflight(CKORDEXDoc& doc, const std::string& destination, const std::string& fsType,
                              std::uint64_t freeBytes, bool zip, const PreflightProgress& progress) {
  SPreflightResult out;
  std::vector<std::string> listed;
  {
    std::lock_guard lock(doc.Lock());
    for (std::int32_t i = 0; i < doc.m_ResultCount && std::size_t(i) < doc.m_Results.size(); ++i) {
      const CFileInfo* r = doc.m_Results[std::size_t(i)].get();
      if (r && r->m_Listed) listed.push_back(qplat::StripTrailingSeparator(r->m_Path));
    }
  }
  SWalker walker{doc, out, progress};
  for (const std::string& src : listed) {
    if (!walker.GoOn()) return out;
    qplat::SFileData d;
    if (qplat::GetFileData(src, d) != 0) {
      out.problems.push_back({src, "The file is no longer there."});
      continue;
    }
    // Each listed item lands directly in the destination under its own name.
    const std::string rel(qplat::FileNameOf(src));
    if (d.IsFolder()) {
      out.files.push_back({src, rel, 0, true});
      walker.Folder(src, rel);
    } else {
      out.files.push_back({src, rel, d.size, false});
      out.totalBytes += d.size;
    }
  }
  if (!walker.GoOn(true)) return out;
  const bool windowsNames = !zip && HasWindowsNameRules(fsType);
  // The destination's length plus its separator: "/media/stick/" gives 12 + 1 = 13, so a relative
  // path of 4083 characters makes 4096 and is too long.
  const std::size_t destLength = qplat::StripTrailingSeparator(destination).size() + 1;
  if (!zip) {
    for (const SPreflightFile& f : out.files) {
      const std::string name(qplat::FileNameOf(f.relative));
      std::string why;
      // A file gets at most one problem. On FAT a file that is too large is not name-checked, and
      // the length checks run only when nothing else was found.
      if (!f.folder && IsFat(fsType) && f.size > kFatLimit)
        why = "The file is " + FormatSize(f.size, false) + "; a FAT32 drive holds files below 4 GB.";
      else if (windowsNames) why = NameProblem(name);
      if (why.empty() && name.size() > kNameMax) why = "The name is too long for the drive.";
      if (why.empty() && destLength + f.relative.size() > kPathMax) why = "The path on the drive would be too long.";
      if (!why.empty()) out.problems.push_back({f.source, why});
    }
  } else if (IsFat(fsType) && out.totalBytes > kFatLimit) {
    out.problems.push_back({std::string(), "The archive may reach 4 GB, more than a FAT32 drive holds in one file."});
  }
  // A plain transfer needs the total plus 1 MiB; an archive passes when the total alone fits. With
  // 10 MiB free and 9.5 MiB to send, a copy is refused and a zip is not. The message goes first in
  // the list.
  if (out.totalBytes + kSlackBytes > freeBytes && !(zip && out.totalBytes <= freeBytes)) {
    out.problems.insert(out.problems.begin(),
                        {std::string(), "Not enough free space on the drive: " + FormatSize(out.totalBytes, false) +
                                            " to transfer, " + FormatSize(freeBytes, false) + " free."});
  }
  return out;
}

}  // namespace qtransfer
