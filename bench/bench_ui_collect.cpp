// A full collect run as the user sees it: the collect view shown (offscreen) over a home whose
// chosen folders hold 20,000 files, 2,000 of them used lately, and whose recent list names 50
// more. Counters: time to the first listed rows, to the end of the run with every row shown,
// and the longest stall of the window's event loop meanwhile. BM_FindNewermt scans the same
// folders with `find -newermt` for the same moment in the same run; compare loaded_ms with it.
//   bench_ui_collect   (builds its home in /tmp/quillet-bench-collect once)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "collect/CCollectThread.h"
#include "collect/ui/CCollect.h"
#include "collect/ui/CCollectAdapter.h"
#include "collect/ui/CControlPanel.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/CCoListCtrl.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 200, kFilesPerFolder = 100;  // 20,000 files
constexpr int kRecentEntries = 50;
const std::string kRoot = "/tmp/quillet-bench-collect";

void Touch(const std::string& p, std::int64_t t) {
  std::ofstream(p) << "x";
  struct timespec ts[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

std::string IsoUtc(std::int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  gmtime_r(&tt, &tm);
  char buf[40];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// The home: work/ (the chosen folders), .local/share/recently-used.xbel, an empty .config.
std::int64_t Home() {
  static const std::int64_t now = [] {
    const std::int64_t t = qplat::Now();
    fs::remove_all(kRoot);
    const std::string work = kRoot + "/home/work";
    for (int d = 0; d < kFolders; ++d) {
      const std::string dir = work + "/d" + std::to_string(d / 20) + "/e" + std::to_string(d);
      fs::create_directories(dir);
      // One file in ten was used an hour ago, the rest a month ago.
      for (int f = 0; f < kFilesPerFolder; ++f)
        Touch(dir + "/f" + std::to_string(f) + ".txt", f % 10 == 0 ? t - 3600 : t - 30 * 86400);
    }
    fs::create_directories(kRoot + "/home/docs");
    fs::create_directories(kRoot + "/home/.local/share");
    fs::create_directories(kRoot + "/home/.config");
    std::ofstream x(kRoot + "/home/.local/share/recently-used.xbel");
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
    for (int i = 0; i < kRecentEntries; ++i) {
      const std::string p = kRoot + "/home/docs/r" + std::to_string(i) + ".odt";
      Touch(p, t - 600);
      x << "<bookmark href=\"file://" << p << "\" modified=\"" << IsoUtc(t - 600) << "\"/>\n";
    }
    x << "</xbel>\n";
    return t;
  }();
  setenv("HOME", (kRoot + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (kRoot + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (kRoot + "/home/.config").c_str(), 1);
  return now;
}

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "bench_ui_collect";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void BM_CollectViewFullRun(benchmark::State& state) {
  App();
  Home();
  SetCollectStatusSink(CCollectAdapter::Instance());
  const int expected = kFolders * kFilesPerFolder / 10 + kRecentEntries;
  double firstMs = 0, loadedMs = 0, maxGapMs = 0;
  for (auto _ : state) {
    CKORDEXDoc doc{std::string{}};
    doc.AddDefaultSources();
    doc.m_KindList = {1};  // the recent list, then the special folder
    auto item = std::make_unique<SItem>();
    item->m_Kind = 7;
    item->m_Lines = {"Special Folder A", "Special Folder A", "+" + kRoot + "/home/work"};
    doc.m_Items.push_back(std::move(item));

    QElapsedTimer clock, gap;
    double worst = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      worst = std::max(worst, gap.nsecsElapsed() / 1e6);
      gap.restart();
    });
    clock.start();
    gap.start();
    tick.start();
    double first = -1;
    {
      CCollect view(&doc, SCollectHost{});
      view.resize(1000, 700);
      view.show();  // the first showing starts the run
      CCoListCtrl* list = view.List();
      auto idle = [&] {
        std::lock_guard lock(doc.Lock());
        return doc.m_CollectWorker == nullptr && !view.TopBar()->Busy() && list->topLevelItemCount() >= expected;
      };
      while (!idle() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (first < 0 && list->topLevelItemCount() > 0) first = clock.nsecsElapsed() / 1e6;
      }
      const double loaded = clock.nsecsElapsed() / 1e6;
      if (list->topLevelItemCount() != expected) state.SkipWithError("wrong row count");
      QElapsedTimer settle;
      settle.start();
      while (settle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      tick.stop();
      worst = std::max(worst, gap.nsecsElapsed() / 1e6);
      state.SetIterationTime(loaded / 1000.0);
      firstMs += first < 0 ? loaded : first;
      loadedMs += loaded;
      maxGapMs = std::max(maxGapMs, worst);
    }
    CCollectThread::ReleaseFinished(true);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_rows_ms"] = firstMs / n;
  state.counters["loaded_ms"] = loadedMs / n;
  state.counters["max_loop_stall_ms"] = maxGapMs;
}
BENCHMARK(BM_CollectViewFullRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindNewermt(benchmark::State& state) {
  const std::int64_t now = Home();
  const std::string cmd = "find " + kRoot + "/home/work " + kRoot + "/home/docs -type f -newermt @" +
                          std::to_string(now - 86400) + " > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("find failed");
}
BENCHMARK(BM_FindNewermt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
