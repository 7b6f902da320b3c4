// Collect scans against the tool a user would pick instead.
//   bench_collect   (builds a 20,000-file tree and a 5,000-file settings folder in /tmp once)
// BM_SpecialFolderCollect and BM_FindNewermt scan the same tree for files newer than the
// same moment; compare their times. BM_CollectVerbVsFind runs the whole program,
// "quillet --collect" (QUILLET_BINARY names it; skipped when unset) over a home whose store
// names that tree as its one special folder, and the find process beside it, and reports
// the ratio of the two. BM_SettingsWalk walks 5,000 settings files that each
// name one existing file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

constexpr int kFolders = 200, kFilesPerFolder = 100;  // 20,000 files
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
        std::ofstream(dir + "/s" + std::to_string(i) + ".conf") << "[General]\nname=value\nlast=" << Tree() << "/d0/e"
                                                                << (i % 20) << "/f" << (i % 100) << ".txt\nsize=10\n";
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

// A home whose store names a tree of 20,000 files (one in ten used an hour ago, the rest a
// month ago) as its one special folder, with the recent list left out and an empty settings
// folder, so the verb's run is the tree's scan, the program's start and its output.
std::int64_t g_CollectNow = 0;
const std::string& CollectHome() {
  static std::string home = [] {
    std::string h = "/tmp/quillet-bench-collect-verb";
    g_CollectNow = static_cast<std::int64_t>(time(nullptr));
    fs::remove_all(h);
    for (int d = 0; d < kFolders; ++d) {
      std::string dir = h + "/work/d" + std::to_string(d / 20) + "/e" + std::to_string(d);
      fs::create_directories(dir);
      for (int f = 0; f < kFilesPerFolder; ++f)
        Touch(dir + "/f" + std::to_string(f) + ".txt", f % 10 == 0 ? g_CollectNow - 3600 : g_CollectNow - 30 * 86400);
    }
    fs::create_directories(h + "/.config");
    fs::create_directories(h + "/.local/share/Quillet");
    CKORDEXDoc doc{h + "/.local/share/Quillet"};
    doc.AddDefaultSources();
    doc.m_KindList.clear();
    auto item = std::make_unique<SItem>();
    item->m_Kind = 7;
    item->m_Lines = {"Special Folder A", "Special Folder A", "+" + h + "/work"};
    doc.m_Items.push_back(std::move(item));
    doc.WriteStore(h + "/.local/share/Quillet/data.sur");
    return h;
  }();
  return home;
}

double RunMs(const std::string& cmd) {
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CollectVerbVsFind(benchmark::State& state) {
  const char* q = std::getenv("QUILLET_BINARY");
  if (!q) {
    state.SkipWithError("QUILLET_BINARY is not set");
    return;
  }
  const std::string home = CollectHome();
  const std::string verb = "HOME=" + home + " XDG_CONFIG_HOME=" + home + "/.config XDG_DATA_HOME=" + home +
                           "/.local/share '" + q + "' --collect > /dev/null 2>&1";
  // the same 2,000 files: those of the last day
  const std::string find =
      "find " + home + "/work -type f -newermt @" + std::to_string(g_CollectNow - 86400) + " > /dev/null";
  double verbMs = 0, findMs = 0;
  for (auto _ : state) {
    const double v = RunMs(verb), f = RunMs(find);
    if (v < 0 || f < 0) state.SkipWithError("a run failed");
    verbMs += v;
    findMs += f;
  }
  state.counters["quillet_ms"] = verbMs / state.iterations();
  state.counters["find_ms"] = findMs / state.iterations();
  state.counters["ratio"] = findMs > 0 ? verbMs / findMs : 0;
}
BENCHMARK(BM_CollectVerbVsFind)->Unit(benchmark::kMillisecond)->MinTime(3.0);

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
