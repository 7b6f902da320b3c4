// "quillet --dump FILE": shows a stored file of the program as JSON. Recognises the
// document store, the history file, a transfer log and the alias file by their content.
// Reads only; nothing is written.
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/CliVerbs.h"
#include "document/CDataLogFile.h"
#include "document/CHDocBHis.h"
#include "document/CKORDEXDoc.h"
#include "document/DocConstants.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

using nlohmann::ordered_json;
using namespace qdoc;

namespace {

// 1 means the file was recognised but its loader reported a problem; 2 covers a wrong argument
// count, an unreadable file or an unknown kind.
constexpr int kExitDamaged = 1;
constexpr int kExitUnknown = 2;

std::string IsoFromSeconds(std::int64_t seconds) {
  const qplat::SLocalTime t = qplat::ToUtcTime(seconds);
  char buf[40];
  // Always UTC, marked by the trailing Z.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// Two lowercase digits per byte, high half first: byte 0xA7 gives "a7"; zero bytes give an empty
// string.
std::string Hex(const void* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

// Reads the first four bytes little-endian: bytes 01 02 03 04 give 0x04030201. A file shorter than
// four bytes gives 0 and is then only tried as an alias file.
std::uint32_t FirstWord(const std::string& data) {
  if (data.size() < 4) return 0;
  const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

const char* LoadErrorText(int status) {
  switch (status) {
    case kLoadBadMagic: return "not a file of this kind (wrong magic)";
    case kLoadBadFirstTag: return "the first section tag is wrong; the store is ignored";
    case kLoadTagMismatch: return "a section tag does not match; reading stopped there";
    case kLoadTruncated: return "the file ends early or holds an impossible length; reading stopped there";
    // Any status without its own text, including codes added later, falls back to "unreadable".
    default: return "unreadable";
  }
}

// Each date appears twice, as the raw stored value and converted with FileTimeToIso; used for the
// store's item states and for each item's own criterion.
ordered_json Criterion(const SItemState& s) {
  return ordered_json{{"id", s.m_Id},
                      {"period", s.m_Period},
                      {"flag", s.m_Flag},
                      {"timeBasis", s.m_TimeBasis},
                      {"firstDate", s.m_FirstDate},
                      {"firstDateIso", qplat::FileTimeToIso(s.m_FirstDate)},
                      {"secondDate", s.m_SecondDate},
                      {"secondDateIso", qplat::FileTimeToIso(s.m_SecondDate)}};
}

ordered_json TransferHeader(const STransferHeader& h) {
  return ordered_json{{"magic", h.m_Magic},       {"transferId", h.m_TransferId},
                      {"reserved", h.m_Reserved}, {"count", h.m_Count},
                      {"time", h.m_Time},         {"timeIso", IsoFromSeconds(h.m_Time)}};
}

ordered_json History(const CPathHistory& h) {
  ordered_json entries = ordered_json::array();
  for (const auto& e : h.Entries()) entries.push_back(e);
  return entries;
}

// The loader's status is returned, but every field is written even after a failure, so a damaged
// store still shows what was read up to that point next to the "error" text.
int DumpStore(const std::string& path, const std::string& data, ordered_json& out) {
  CKORDEXDoc doc{std::string{}};  // no data folder: nothing of the user's is read or written
  const int status = doc.LoadStoreBytes(data);
  const SStoreHeader& h = doc.m_StoreHeader;
  out["kind"] = "store";
  out["file"] = path;
  // Reserved areas are shown as hex so that any bytes in them stay visible.
  out["header"] = ordered_json{{"magic", h.m_Magic},
                               {"reserved1", Hex(h.m_Reserved1.data(), h.m_Reserved1.size())},
                               {"itemStateCount", h.m_ItemStateCount},
                               {"itemCount", h.m_ItemCount},
                               {"version", h.m_Version},
                               {"recentCount", h.m_RecentCount},
                               {"backupCount", h.m_BackupCount},
                               {"reserved2", Hex(h.m_Reserved2.data(), h.m_Reserved2.size())}};
  out["driveBarState"] = doc.m_DriveBarState;
  out["leftPath"] = doc.m_LeftPath;
  out["rightPath"] = doc.m_RightPath;
  ordered_json states = ordered_json::array();
  for (const auto& s : doc.m_ItemStates) states.push_back(Criterion(s));
  out["itemStates"] = states;
  ordered_json items = ordered_json::array();
  for (const auto& it : doc.m_Items) {
    // The kind word is shown split by KindOnly and Flags and also raw; icon bytes appear as hex
    // after their length.
    items.push_back(ordered_json{{"iconHandle", it->m_StoredIconHandle},
                                 {"kind", it->KindOnly()},
                                 {"kindFlags", it->Flags()},
                                 {"kindWord", it->m_Kind},
                                 {"criterion", Criterion(it->m_Criterion)},
                                 {"group", it->m_Group},
                                 {"iconDataLength", it->m_IconData.size()},
                                 {"iconPointer", it->m_StoredIconPointer},
                                 {"iconData", Hex(it->m_IconData.data(), it->m_IconData.size())},
                                 {"lines", it->m_Lines}});
  }
  out["items"] = items;
  out["transfer"] = TransferHeader(doc.m_TransferHeader);
  out["changeRecords"] = doc.m_ChangeRecords.Texts();
  out["recentFiles"] = doc.m_RecentFiles;
  ordered_json backups = ordered_json::array();
  for (const auto& b : doc.m_BackupItems)
    backups.push_back(ordered_json{
        {"transfer", b->m_Transfer}, {"time", b->m_Time}, {"timeIso", IsoFromSeconds(b->m_Time)}, {"path", b->m_Path}});
  out["backups"] = backups;
  out["dataFolder"] = doc.m_DataFolder;
  out["recentDestinations"] = doc.m_RecentDestinations;
  out["leftHistory"] = History(doc.m_LeftHistory);
  out["rightHistory"] = History(doc.m_RightHistory);
  out["markedDirs"] = doc.m_MarkedDirs;
  return status;
}

// The loader fills both indexes; records are listed by walking byTime in its key order, where each
// value leads to a byPath element whose first part is the path and whose second is the visit
// record.
int DumpHistory(const std::string& path, const std::string& data, ordered_json& out) {
  CHDocBHis::ByPath byPath;
  CHDocBHis::ByTime byTime;
  CHDocBHis file(byPath, byTime);
  const int status = file.LoadFromBytes(data);
  out["kind"] = "history";
  out["file"] = path;
  out["header"] = ordered_json{{"magic", file.m_Magic},       {"version", file.m_Version},
                               {"reserved", file.m_Reserved}, {"blockOffset", file.m_BlockOffset},
                               {"saveTime", file.m_SaveTime}, {"saveTimeIso", IsoFromSeconds(file.m_SaveTime)}};
  ordered_json records = ordered_json::array();
  for (const auto& [time, entry] : byTime) {
    const SVisit& v = entry->second;
    records.push_back(ordered_json{{"path", entry->first},
                                   {"firstVisit", v.m_First},
                                   {"firstVisitIso", IsoFromSeconds(v.m_First)},
                                   {"lastVisit", v.m_Last},
                                   {"lastVisitIso", IsoFromSeconds(v.m_Last)},
                                   {"event", v.m_Event},
                                   {"count", v.m_Count}});
  }
  out["records"] = records;
  return status;
}

int DumpTransferLog(const std::string& path, const std::string& data, ordered_json& out) {
  // The log reads itself through an archive reader over the bytes already in memory; its Serialize
  // result is the status.
  CDataLogFile log;
  CArchiveReader ar(data);
  const int status = log.Serialize(ar);
  out["kind"] = "transferLog";
  out["file"] = path;
  out["header"] = TransferHeader(log.m_Header);
  out["lines"] = log.m_Lines;
  return status;
}

// The alias file is text: a name line, then its script line, for each batch command.
// Lines end in CR CR LF as the program writes them, or CR LF, or LF.
bool LooksLikeAliasFile(const std::string& data, std::vector<std::string>& lines) {
  // Empty data, or any control byte other than tab, CR and LF, rules out an alias file.
  if (data.empty()) return false;
  for (unsigned char c : data)
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // A name needs a script line, so fewer than two lines cannot hold an alias.
  if (lines.size() < 2) return false;
  // Every name is one word.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string& name = lines[i];
    if (name.empty() || name.find_first_of(" \t({") != std::string::npos) return false;
  }
  return true;
}

void DumpAliases(const std::string& path, const std::vector<std::string>& lines, ordered_json& out) {
  out["kind"] = "aliases";
  out["file"] = path;
  ordered_json aliases = ordered_json::array();
  std::map<std::string, bool> seen;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    ordered_json a{{"name", lines[i]}, {"script", lines[i + 1]}};
    // The first definition of a name is the one that counts.
    if (!seen.emplace(lines[i], true).second) a["ignored"] = true;
    aliases.push_back(a);
  }
  out["aliases"] = aliases;
  // An odd last line is a name without a script; an empty last line is not reported.
  if (lines.size() % 2 == 1 && !lines.back().empty()) out["nameWithoutScript"] = lines.back();
}

int RunDump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillet --dump FILE\n");
    return kExitUnknown;
  }
  const std::string& path = args[0];
  std::string data;
  if (const int rc = qplat::ReadWholeFile(path, data); rc != 0) {
    std::fprintf(stderr, "quillet: cannot read %s\n", path.c_str());
    return kExitUnknown;
  }
  ordered_json out;
  int status = kLoadOk;
  std::vector<std::string> lines;
  // The first four bytes choose the reader; only data matching no magic is tried as an alias file.
  switch (FirstWord(data)) {
    case kStoreMagic: status = DumpStore(path, data, out); break;
    case kHistoryMagic: status = DumpHistory(path, data, out); break;
    case kTransferMagic: status = DumpTransferLog(path, data, out); break;
    default:
      if (!LooksLikeAliasFile(data, lines)) {
        std::fprintf(stderr, "quillet: %s is not a store, history file, transfer log or alias file\n", path.c_str());
        return kExitUnknown;
      }
      DumpAliases(path, lines, out);
  }
  // A load problem adds an "error" text to the JSON, which is still printed.
  if (status != kLoadOk) out["error"] = LoadErrorText(status);
  // Indented by two spaces; invalid UTF-8 in paths or lines is replaced instead of making dump
  // throw.
  const std::string text = out.dump(2, ' ', false, ordered_json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return status == kLoadOk ? 0 : kExitDamaged;
}

}  // namespace

// Registers the verb with its usage and help text, which the man page and the completion are built
// from.
QUILLET_CLI_VERB("--dump", "--dump FILE", "show a store, history file, transfer log or alias file as JSON", &RunDump);
