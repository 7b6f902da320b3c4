// Listing a big folder in a file pane: time to the first rows, to the whole sorted listing,
// the longest stall of the event loop meanwhile, and the peak memory of the process.
// Folder: $QUILLET_BENCH_FOLDER, else a folder of 100,000 empty files made once in /tmp.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "panes/ui/CCJShellList.h"
#include "panes/ui/CFileListModel.h"
#include "platform/FileSystem.h"

namespace {

std::string FileName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "/file-%06d.dat", i);
  return name;
}

// Makes those of the 100,000 files of dir that are missing.
void FillFolder(const std::string& dir) {
  qplat::CreateFolderTree(dir);
  for (int i = 0; i < 100000; ++i)
    if (!qplat::Exists(dir + FileName(i))) std::ofstream(dir + FileName(i)) << i;
}

std::string Folder() {
  if (const char* f = std::getenv("QUILLET_BENCH_FOLDER")) return f;
  const std::string dir = "/tmp/quillet-bench-100k";
  if (!qplat::IsFolder(dir) || !qplat::Exists(dir + FileName(99999))) FillFolder(dir);
  return dir;
}

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "bench_ui_listing";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

long PeakRssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Loads the folder with load() and runs the event loop until loading() is false; the
// counters say when the first rows came, when all were in, and the longest stall meanwhile.
template <typename Load, typename Loading, typename Rows>
void Measure(benchmark::State& state, Load load, Loading loading, Rows rows) {
  Measure(
      state, [] {}, load, loading, rows);
}

// The same, with prepare() run before each measured load.
template <typename Prepare, typename Load, typename Loading, typename Rows>
void Measure(benchmark::State& state, Prepare prepare, Load load, Loading loading, Rows rows) {
  double firstMs = 0, loadedMs = 0, maxGapMs = 0;
  for (auto _ : state) {
    prepare();
    QElapsedTimer clock, gap;
    double worst = 0;
    // a timer that fires as often as the loop lets it: the gaps are the stalls a user feels
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      worst = std::max(worst, gap.nsecsElapsed() / 1e6);
      gap.restart();
    });
    clock.start();
    gap.start();
    tick.start();
    load();
    double first = -1;
    while (loading()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (first < 0 && rows() > 1) first = clock.nsecsElapsed() / 1e6;
    }
    const double loaded = clock.nsecsElapsed() / 1e6;
    // what the loaded rows cost the loop afterwards (relayout, first paint) counts too
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    worst = std::max(worst, gap.nsecsElapsed() / 1e6);
    if (first < 0) first = loaded;
    state.SetIterationTime(loaded / 1000.0);
    firstMs += first;
    loadedMs += loaded;
    maxGapMs = std::max(maxGapMs, worst);
    benchmark::DoNotOptimize(rows());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_rows_ms"] = firstMs / n;
  state.counters["loaded_ms"] = loadedMs / n;
  state.counters["max_loop_stall_ms"] = maxGapMs;
  state.counters["peak_rss_MiB"] = PeakRssKiB() / 1024.0;
}

// The rows alone.
void BM_ListBigFolder(benchmark::State& state) {
  App();
  const QString folder = QString::fromStdString(Folder());
  // one model for all runs: each listing also lets go of the rows of the one before
  CFileListModel model;
  Measure(
      state, [&] { model.Load(folder); }, [&] { return model.IsLoading(); }, [&] { return model.rowCount(); });
}
BENCHMARK(BM_ListBigFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// As the user sees it: the file list of a pane, shown, with its columns and header.
void BM_ListBigFolderInPane(benchmark::State& state) {
  App();
  const QString folder = QString::fromStdString(Folder());
  CCJShellList list;
  list.resize(900, 700);
  list.show();
  QCoreApplication::processEvents();
  Measure(
      state, [&] { list.ListFolder(folder); }, [&] { return list.Model()->IsLoading(); },
      [&] { return list.Model()->rowCount(); });
}
BENCHMARK(BM_ListBigFolderInPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Sorting the listed rows by another column (a header click): a big list is sorted on a
// worker and takes the new order in one step; the stall is what the window's thread still does.
void BM_SortBigFolder(benchmark::State& state) {
  App();
  CFileListModel model;
  model.Load(QString::fromStdString(Folder()));
  model.WaitLoaded(60000);
  // by size, date, type and name in turn
  static const int kColumns[] = {1, 3, 2, 0};
  int turn = 0;
  Measure(
      state, [&] { model.sort(kColumns[turn++ % 4], Qt::AscendingOrder); }, [&] { return model.IsSorting(); },
      [&] { return model.rowCount(); });
}
BENCHMARK(BM_SortBigFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A refresh (after a change notice) reads the folder on the worker and brings the rows up to
// date in place on the window's thread.
void BM_RefreshBigFolder(benchmark::State& state) {
  App();
  CFileListModel model;
  model.Load(QString::fromStdString(Folder()));
  model.WaitLoaded(60000);
  Measure(
      state, [&] { model.Refresh(); }, [&] { return model.IsLoading(); }, [&] { return model.rowCount(); });
}
BENCHMARK(BM_RefreshBigFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A refresh after another program deleted every other file of the 100,000 (a mass delete
// that leaves 50,000 separate gaps), in a shown file list.
void BM_RefreshAfterMassDelete(benchmark::State& state) {
  App();
  const std::string dir = "/tmp/quillet-bench-mass-delete";
  const QString folder = QString::fromStdString(dir);
  CCJShellList list;
  list.resize(900, 700);
  list.show();
  Measure(
      state,
      [&] {
        FillFolder(dir);
        list.ListFolder(folder);
        list.Model()->WaitLoaded(60000);
        QCoreApplication::processEvents();
        for (int i = 0; i < 100000; i += 2) std::remove((dir + FileName(i)).c_str());
      },
      [&] { list.Model()->Refresh(); }, [&] { return list.Model()->IsLoading(); },
      [&] { return list.Model()->rowCount(); });
}
BENCHMARK(BM_RefreshAfterMassDelete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
