// "quillet --collect [--json]": runs one full collect with the stored criteria and
// sources and prints the groups in order, each with its folders and the listed files
// in them (path, the three times, size). Reads the store; writes nothing.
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

// The groups as text, printed straight from the results.
int PrintText(const CKORDEXDoc& doc) {
  for (std::size_t g = 0; g < doc.m_Groups.size(); ++g) {
    const auto& strings = doc.m_Groups[g];
    std::vector<SListedFile> files = FilesOf(doc, static_cast<int>(g));
    std::printf("%d. %s (kind %d)\n", static_cast<int>(g) + 1, strings.empty() ? "" : strings[0].c_str(),
                static_cast<int>(doc.m_GroupKinds[g]));
    for (std::size_t f = 1; f < strings.size(); ++f) {
      std::printf("   %s\n", strings[f].c_str());
      for (auto& lf : files) {
        if (lf.m_Folder != static_cast<int>(f)) continue;
        const CFileInfo& r = *lf.m_File;
        std::printf("      %s  written %s  accessed %s  created %s  size %llu\n", r.m_Path.c_str(),
                    qplat::FileTimeToIso(r.m_Written).c_str(), qplat::FileTimeToIso(r.m_Accessed).c_str(),
                    qplat::FileTimeToIso(r.m_Created).c_str(), static_cast<unsigned long long>(r.Size()));
      }
    }
  }
  std::uint64_t listedFiles = 0, listedBytes = 0;
  for (int i = 0; i < doc.m_ResultCount; ++i)
    if (doc.m_Results[i]->m_Listed) {
      ++listedFiles;
      listedBytes += doc.m_Results[i]->Size();
    }
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(listedFiles),
              static_cast<unsigned long long>(listedBytes));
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
    std::vector<SListedFile> files = FilesOf(doc, static_cast<int>(g));
    ordered_json group;
    group["key"] = strings.empty() ? std::string() : strings[0];
    group["kind"] = doc.m_GroupKinds[g];
    ordered_json folders = ordered_json::array();
    for (std::size_t f = 1; f < strings.size(); ++f) {
      ordered_json folder;
      folder["folder"] = strings[f];
      ordered_json list = ordered_json::array();
      for (auto& lf : files)
        if (lf.m_Folder == static_cast<int>(f)) list.push_back(FileJson(*lf.m_File));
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
