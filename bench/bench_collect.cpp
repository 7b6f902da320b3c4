// Collect scans against the tool a user would pick instead.
//   bench_collect   (builds a 20,000-file tree and a 5,000-file settings folder in /tmp once)
// BM_SpecialFolderCollect and BM_FindNewermt scan the same tree for files newer than the
// same moment; compare their times. BM_SettingsWalk walks 5,000 settings files that each
// name one existing file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "collect/CCoRegistry.h"
#include "collect/CFilterFiles.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileTypes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 200, kFilesPerFolder = 100;   // 20,000 files
constexpr int kSettingsFiles = 5000;
constexpr std::int64_t kNow = 1710072000;

void Touch(const std::string& p, std::int64_t t) {
  std::ofstream(p) << "x";
  struct timespec ts[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

const std::string& Tree() {
  static std::string root = [] {
    std::string r = "/tmp/quillet-bench-tree";
    if (!fs::exists(r + ".done")) {
      fs::remove_all(r);
      for (int d = 0; d < kFolders; ++d) {
        std::string dir = r + "/d" + std::to_string(d / 20) + "/e" + std::to_string(d);
        fs::create_directories(dir);
        // One file in ten is newer than the cut.
        for (int f = 0; f < kFilesPerFolder; ++f)
          Touch(dir + "/f" + std::to_string(f) + ".txt", f % 10 == 0 ? kNow : kNow - 30 * 86400);
      }
      std::ofstream(r + ".done") << "1";
    }
    return r;
  }();
  return root;
}

const std::string& Settings() {
  static std::string root = [] {
    std::string r = "/tmp/quillet-bench-settings";
    if (!fs::exists(r + ".done")) {
      fs::remove_all(r);
      for (int i = 0; i < kSettingsFiles; ++i) {
        std::string dir = r + "/app" + std::to_string(i / 50);
        fs::create_directories(dir);
        std::ofstream(dir + "/s" + std::to_string(i) + ".conf")
            << "[General]\nname=value\nlast=" << Tree() << "/d0/e" << (i % 20) << "/f" << (i % 100)
            << ".txt\nsize=10\n";
      }
      std::ofstream(r + ".done") << "1";
    }
    return r;
  }();
  return root;
}

void BM_SpecialFolderCollect(benchmark::State& state) {
  const std::string root = Tree();
  for (auto _ : state) {
    CKORDEXDoc doc{std::string{}};
    doc.AddDefaultSources();
    auto item = std::make_unique<SItem>();
    item->m_Kind = 7;
    item->m_Lines = {"Special Folder A", "Special Folder A", "+" + root};
    doc.m_Items.push_back(std::move(item));
    CFilterSpecial f;
    f.SetDocument(&doc);
    f.SetSpecial(doc.m_Items[0]->m_Lines);
    int n = f.Collect(0);
    if (n != kFolders * kFilesPerFolder / 10) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_SpecialFolderCollect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FindNewermt(benchmark::State& state) {
  const std::string cmd = "find " + Tree() + " -type f -newermt @" + std::to_string(kNow - 86400) + " > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("find failed");
}
BENCHMARK(BM_FindNewermt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SettingsWalk(benchmark::State& state) {
  const std::string root = Settings();
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  for (auto _ : state) {
    CKORDEXDoc doc{std::string{}};
    doc.AddDefaultSources();
    CCoRegistry reg;
    reg.SetDocument(&doc);
    reg.Prepare();
    reg.Run();
    if (reg.FoundCount() != kSettingsFiles) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_SettingsWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
