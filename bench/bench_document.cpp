// Loading and saving the program's own files at the sizes they reach in use:
// a history file of 100,000 records, and a store with full recent lists,
// 1,000 backup records and full pane histories. Goal: each load+save under 100 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/CHistoryRecords.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace {

// Uses a per-process temporary folder so that concurrent runs do not share files. The error_code
// overload keeps a failed removal from throwing in the destructor.
struct BenchDir {
  fs::path path;
  BenchDir() {
    path = fs::temp_directory_path() / ("quillet-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_HistoryLoadSave100k(benchmark::State& state) {
  BenchDir dir;
  {
    // Each of the 100,000 visits gets its own fixed-clock second and its own file name, with
    // folders repeating every 997. The history therefore holds 100,000 distinct paths, which the
    // load check relies on.
    CHistoryRecords h(dir.path.string());
    for (int i = 0; i < 100000; ++i) {
      qplat::SetFixedClock(1700000000 + i);
      h.RecordVisit("/home/user/projects/folder" + std::to_string(i % 997) + "/file" + std::to_string(i) + ".txt",
                    i % 7);
    }
    // Sets the clock back to real time before the records are written at the end of the scope.
    qplat::SetFixedClock(std::nullopt);
  }  // written at destruction
  CHDocBHis::ByPath byPath;
  CHDocBHis::ByTime byTime;
  CHDocBHis file(byPath, byTime);
  file.SetPath((dir.path / "hisrec.sur").string());
  // Each iteration times one full load and one save of the same file.
  for (auto _ : state) {
    if (!file.Load() || byPath.size() != 100000) state.SkipWithError("load failed");
    file.SetModified();
    if (!file.Save()) state.SkipWithError("save failed");
  }
  // Reads the size left by the last save.
  state.counters["bytes"] = static_cast<double>(fs::file_size(dir.path / "hisrec.sur"));
}
BENCHMARK(BM_HistoryLoadSave100k)->Unit(benchmark::kMillisecond);

void BM_StoreLoadSave(benchmark::State& state) {
  BenchDir dir;
  const std::string store = (dir.path / "data.sur").string();
  {
    CKORDEXDoc doc(dir.path.string());
    doc.AddDefaultSources();
    for (int i = 0; i < 201; ++i) doc.RecordChange("/home/user/documents/report-" + std::to_string(i) + ".odt", 1);
    // Creates 1,000 backup records spread over 100 transfers of ten (i / 10), each with its own
    // time.
    for (int i = 0; i < 1000; ++i) {
      auto b = std::make_unique<SBackupItem>();
      b->m_Transfer = static_cast<std::uint32_t>(i / 10);
      b->m_Time = 1700000000 + i;
      b->m_Path = "/home/user/documents/report-" + std::to_string(i) + ".odt.tw20231114";
      doc.m_BackupItems.push_back(std::move(b));
    }
    for (int i = 0; i < 64; ++i) {
      doc.m_LeftHistory.Push("/home/user/left/folder" + std::to_string(i));
      doc.m_RightHistory.Push("/home/user/right/folder" + std::to_string(i));
    }
    // WriteStore returns 0 on success. The store is built and written once, outside the timing.
    if (doc.WriteStore(store) != 0) state.SkipWithError("write failed");
  }
  // One document is reused for every load and save round.
  CKORDEXDoc doc(dir.path.string());
  for (auto _ : state) {
    if (doc.LoadStore(store) != qdoc::kLoadOk || doc.m_BackupItems.size() != 1000) state.SkipWithError("load failed");
    if (doc.WriteStore(store) != 0) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(store));
}
BENCHMARK(BM_StoreLoadSave)->Unit(benchmark::kMillisecond);

}  // namespace
