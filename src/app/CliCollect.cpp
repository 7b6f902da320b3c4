// "quillet --collect [--json]": runs one full collect with the stored criteria and
// sources and prints the groups in order, each with its folders and the listed files
// in them (path, the three times, size). Reads the store; writes nothing.
#include <malloc.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/CliVerbs.h"
#include "collect/CCollectThread.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"

using nlohmann::ordered_json;

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoThread = 1;

struct SListedFile {
  const CFileInfo* m_File;
  int m_Folder;
};

// The listed files of a group: those whose first group it is, and those that belong to
// it through a further membership.
std::vector<SListedFile> FilesOf(const CKORDEXDoc& doc, int group) {
  std::vector<SListedFile> out;
  for (int i = 0; i < doc.m_ResultCount; ++i) {
    const CFileInfo& r = *doc.m_Results[i];
    if (!r.m_Listed) continue;
    if (r.m_Group == group) {
      out.push_back({&r, r.m_FolderIndex});
      continue;
    }
    int at = r.m_Membership;
    for (std::size_t guard = 0;
         at > 0 && at <= static_cast<int>(doc.m_Memberships.size()) && guard <= doc.m_Memberships.size(); ++guard) {
      const CFileExpandPath& e = doc.m_Memberships[at - 1];
      if (e.m_Group == group) {
        out.push_back({&r, e.m_FolderIndex});
        break;
      }
      at = e.m_Next;
    }
  }
  return out;
}

ordered_json FileJson(const CFileInfo& f) {
  ordered_json j;
  j["path"] = f.m_Path;
  j["written"] = qplat::FileTimeToIso(f.m_Written);
  j["accessed"] = qplat::FileTimeToIso(f.m_Accessed);
  j["created"] = qplat::FileTimeToIso(f.m_Created);
  j["size"] = f.Size();
  return j;
}

// The listed files of a group by folder (index 1 up to `folders`), each folder's in the
// order of the results.
std::vector<std::vector<const CFileInfo*>> FilesByFolder(const CKORDEXDoc& doc, int group, std::size_t folders) {
  std::vector<std::vector<const CFileInfo*>> out(folders);
  for (const SListedFile& lf : FilesOf(doc, group))
    if (lf.m_Folder >= 1 && static_cast<std::size_t>(lf.m_Folder) < folders) out[lf.m_Folder].push_back(lf.m_File);
  return out;
}

// Text goes out through one buffer, written whenever it holds enough.
class CTextOut {
 public:
  ~CTextOut() { Flush(); }
  // a string as printf's "%s" prints it: up to its first zero byte
  CTextOut& operator<<(const std::string& s) {
    m_Buf.append(s.c_str());
    return *this;
  }
  CTextOut& operator<<(const char* s) {
    m_Buf.append(s);
    return *this;
  }
  CTextOut& operator<<(std::uint64_t n) { return Number(n); }
  CTextOut& operator<<(int n) { return Number(n); }
  CTextOut& Time(qplat::FileTime t) {
    qplat::AppendFileTimeIso(m_Buf, t);
    return *this;
  }
  // called at the end of each line
  void Line() {
    m_Buf += '\n';
    if (m_Buf.size() >= kChunk) Flush();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  template <typename T>
  CTextOut& Number(T n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    m_Buf.append(digits, end);
    return *this;
  }
  void Flush() {
    if (!m_Buf.empty()) std::fwrite(m_Buf.data(), 1, m_Buf.size(), stdout);
    m_Buf.clear();
  }
  std::string m_Buf;
};

// The groups as text, printed straight from the results.
int PrintText(const CKORDEXDoc& doc) {
  CTextOut out;
  for (std::size_t g = 0; g < doc.m_Groups.size(); ++g) {
    const auto& strings = doc.m_Groups[g];
    const auto files = FilesByFolder(doc, static_cast<int>(g), strings.size());
    out << static_cast<int>(g) + 1 << ". " << (strings.empty() ? "" : strings[0].c_str()) << " (kind "
        << static_cast<int>(doc.m_GroupKinds[g]) << ")";
    out.Line();
    for (std::size_t f = 1; f < strings.size(); ++f) {
      out << "   " << strings[f];
      out.Line();
      for (const CFileInfo* r : files[f]) {
        out << "      " << r->m_Path << "  written ";
        out.Time(r->m_Written) << "  accessed ";
        out.Time(r->m_Accessed) << "  created ";
        out.Time(r->m_Created) << "  size " << r->Size();
        out.Line();
      }
    }
  }
  std::uint64_t listedFiles = 0, listedBytes = 0;
  for (int i = 0; i < doc.m_ResultCount; ++i)
    if (doc.m_Results[i]->m_Listed) {
      ++listedFiles;
      listedBytes += doc.m_Results[i]->Size();
    }
  out << listedFiles << " files, " << listedBytes << " bytes";
  out.Line();
  return 0;
}

int RunCollect(const std::vector<std::string>& args) {
  bool json = false;
  for (auto& a : args) {
    if (a == "--json") {
      json = true;
    } else {
      std::fprintf(stderr, "usage: quillet --collect [--json]\n");
      return kExitUsage;
    }
  }
  // The worker's records and the results are read by this thread afterwards: one heap for
  // both, instead of a second one that the worker's thread would grow a page at a time.
  mallopt(M_ARENA_MAX, 1);
  CKORDEXDoc doc;
  doc.OnNewDocument();
  {
    CCollectThread worker(&doc, nullptr);
    worker.SetCollectIndex(-1);
    if (!worker.CreateThread()) {
      std::fprintf(stderr, "quillet: the collect worker could not be started\n");
      return kExitNoThread;
    }
    worker.Join();
  }

  std::lock_guard lock(doc.Lock());
  if (!json) return PrintText(doc);
  ordered_json groups = ordered_json::array();
  std::uint64_t listedFiles = 0, listedBytes = 0;
  for (std::size_t g = 0; g < doc.m_Groups.size(); ++g) {
    const auto& strings = doc.m_Groups[g];
    const auto files = FilesByFolder(doc, static_cast<int>(g), strings.size());
    ordered_json group;
    group["key"] = strings.empty() ? std::string() : strings[0];
    group["kind"] = doc.m_GroupKinds[g];
    ordered_json folders = ordered_json::array();
    for (std::size_t f = 1; f < strings.size(); ++f) {
      ordered_json folder;
      folder["folder"] = strings[f];
      ordered_json list = ordered_json::array();
      for (const CFileInfo* r : files[f]) list.push_back(FileJson(*r));
      folder["files"] = std::move(list);
      folders.push_back(std::move(folder));
    }
    group["folders"] = std::move(folders);
    groups.push_back(std::move(group));
  }
  for (int i = 0; i < doc.m_ResultCount; ++i)
    if (doc.m_Results[i]->m_Listed) {
      ++listedFiles;
      listedBytes += doc.m_Results[i]->Size();
    }

  ordered_json out;
  out["groups"] = std::move(groups);
  out["files"] = listedFiles;
  out["bytes"] = listedBytes;
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

}  // namespace

QUILLET_CLI_VERB("--collect", "--collect [--json]",
                 "collect recently used files with the stored criteria and print the groups", &RunCollect);
