// Archive layer and file lists against the tools a user would pick instead, timed in the same
// run on the same data. Each benchmark runs Quillet and the other tool once per iteration and
// reports both times and their ratio (quillet / tool) as counters; the iteration time is
// Quillet's. Data lives under $QUILLET_BENCH_DIR (default /tmp); the large file is
// $QUILLET_BENCH_LARGE_MIB MiB of text (default 256).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "copyengine/CCopyResults.h"
#include "copyengine/CThreadZIP.h"
#include "copyengine/CZipTool.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "language/CPatternFileList.h"

namespace fs = std::filesystem;

namespace {

// Returns the bench folder under $QUILLET_BENCH_DIR, or /tmp when it is unset. The static fixes
// the path at the first call, and later calls only recreate the folder.
std::string BenchDir() {
  const char* d = std::getenv("QUILLET_BENCH_DIR");
  static std::string dir = std::string(d ? d : "/tmp") + "/quillet-bench-archive";
  fs::create_directories(dir);
  return dir;
}

// strtoull turns a value it cannot parse into 0. The default of 256 gives a file of 256 << 20 =
// 268,435,456 bytes.
std::uint64_t LargeMib() {
  const char* v = std::getenv("QUILLET_BENCH_LARGE_MIB");
  return v ? std::strtoull(v, nullptr, 10) : 256;
}

// Text that compresses about as well as ordinary prose and logs.
std::string MakeText(std::size_t n, unsigned seed) {
  static const char* words[] = {"the",     "archive",  "file",  "manager", "copy",    "folder", "drive",
                                "backup",  "transfer", "log",   "entry",   "2026-12", "error",  "user",
                                "quillet", "date",     "value", "of",      "and",     "to",     "in"};
  // A fixed seed gives the same text on every run, so archive sizes can be compared between runs.
  std::mt19937 g(seed);
  std::string s;
  s.reserve(n + 64);
  // Each word is followed by a newline one time in twelve, otherwise by a space. One time in forty
  // a number below 100,000 is added.
  while (s.size() < n) {
    s += words[g() % (sizeof words / sizeof *words)];
    s += (g() % 12 == 0) ? '\n' : ' ';
    if (g() % 40 == 0) s += std::to_string(g() % 100000);
  }
  // The loop overshoots by at most one word, a separator and a number, well inside the reserve of
  // n + 64. The resize cuts the text back to exactly n bytes.
  s.resize(n);
  return s;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// Builds 20,000 files of 200 to 3,199 bytes in 40 folders of 500. For example, f1234 goes to d2
// with 200 + 45658 % 3000 = 858 bytes. The .done marker is written last, so a build that was cut
// short is removed and redone on the next run.
const std::string& SmallTree() {
  static std::string root = [] {
    std::string r = BenchDir() + "/small";
    std::string tree = r + "/tree";
    if (!fs::exists(tree + "/.done")) {
      fs::remove_all(r);
      for (int i = 0; i < 20000; ++i) {
        std::string dir = tree + "/d" + std::to_string(i / 500);
        if (i % 500 == 0) fs::create_directories(dir);
        WriteFile(dir + "/f" + std::to_string(i) + ".txt", MakeText(200 + (i * 37) % 3000, unsigned(i)));
      }
      WriteFile(tree + "/.done", "");
    }
    return r;
  }();
  return root;
}

// Writes big.txt in 8 MiB chunks, each seeded with its MiB offset (0, 8, 16, ...). With 20 MiB the
// chunks are 8, 8 and 4 MiB. A file of any other size is rewritten from the start.
const std::string& LargeFile() {
  static std::string root = [] {
    std::string r = BenchDir() + "/large";
    std::string f = r + "/big.txt";
    std::uint64_t want = LargeMib() << 20;
    if (!fs::exists(f) || fs::file_size(f) != want) {
      fs::create_directories(r);
      std::ofstream out(f, std::ios::binary);
      for (std::uint64_t done = 0; done < want; done += 8u << 20) {
        std::string chunk = MakeText(std::size_t(std::min<std::uint64_t>(8u << 20, want - done)), unsigned(done >> 20));
        out.write(chunk.data(), std::streamsize(chunk.size()));
      }
    }
    return r;
  }();
  return root;
}

// Creates 100,000 empty files, file0.log to file99999.log, in one folder. The .done marker does
// not end in .log, so neither Fill pattern matches it.
const std::string& ManyFiles() {
  static std::string root = [] {
    std::string r = BenchDir() + "/many";
    if (!fs::exists(r + "/.done")) {
      fs::remove_all(r);
      fs::create_directories(r);
      for (int i = 0; i < 100000; ++i) std::ofstream(r + "/file" + std::to_string(i) + ".log");
      std::ofstream(r + "/.done");
    }
    return r;
  }();
  return root;
}

// Measures the wall time of one call on the steady clock, so clock adjustments during a run do not
// change it.
double Seconds(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Aborts the whole process on any non-zero exit. A missing zip, unzip or bsdtar therefore stops
// the run instead of reporting a time.
void Sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::abort();
}

// Under UseManualTime the reported iteration time is Quillet's alone. The other tool's time
// reaches Totals only through the callers' sums.
void Report(benchmark::State& state, double ours, double theirs) {
  state.SetIterationTime(ours);
  (void)theirs;
}

// kAvgIterations divides each sum by the iteration count. time_ratio is the ratio of the sums,
// which equals the ratio of the means: 3.6 s against 2.4 s over three rounds gives 1.5.
void Totals(benchmark::State& state, double ours, double theirs) {
  state.counters["quillet_s"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
  state.counters["tool_s"] = benchmark::Counter(theirs, benchmark::Counter::kAvgIterations);
  state.counters["time_ratio"] = ours / theirs;
  // The process's peak so far: run one benchmark per process to read it as that one's.
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
  state.counters["peak_rss_mib"] = double(u.ru_maxrss) / 1024.0;
}

void ZipVsInfoZip(benchmark::State& state, const std::string& root, const std::string& item) {
  std::string ours = root + "/quillet.zip", theirs = root + "/infozip.zip";
  double sumOurs = 0, sumTheirs = 0;
  for (auto _ : state) {
    // Both archives are deleted before each round so that neither tool updates an archive left by
    // the previous round.
    fs::remove(ours);
    fs::remove(theirs);
    // The tool is made and started outside the timed span, so only Zip is measured.
    CZipTool tool;
    tool.Start();
    tool.SetRootFolder(root);
    double a = Seconds([&] {
      if (tool.Zip(ours, {root + "/" + item}) != kZipOk) std::abort();
    });
    // Info-ZIP runs from root and is given the relative item, so its entry names are relative to
    // root.
    double b = Seconds([&] { Sh("cd '" + root + "' && zip -qr -6 infozip.zip '" + item + "'"); });
    sumOurs += a;
    sumTheirs += b;
    Report(state, a, b);
  }
  Totals(state, sumOurs, sumTheirs);
  // The size counters read the archives left by the last iteration.
  state.counters["size_ratio"] = double(fs::file_size(ours)) / double(fs::file_size(theirs));
  state.counters["quillet_bytes"] = double(fs::file_size(ours));
  state.counters["tool_bytes"] = double(fs::file_size(theirs));
}

// Extraction against bsdtar -xf (the anchor) and unzip, on the archive Info-ZIP made of the
// same data (so that both read the same deflate stream).
void UnzipVsBsdtar(benchmark::State& state, const std::string& root, const std::string& item) {
  // The anchor archive is made only when it is absent and is kept between runs, so it must be
  // deleted by hand for a rebuild.
  std::string archive = root + "/anchor.zip";
  if (!fs::exists(archive)) Sh("cd '" + root + "' && zip -qr -6 anchor.zip '" + item + "'");
  double sumOurs = 0, sumTheirs = 0, sumUnzip = 0;
  for (auto _ : state) {
    // All three output folders are cleared so that each tool writes into an empty folder. out-b is
    // recreated because bsdtar -C needs the folder to exist.
    for (const char* o : {"/out-q", "/out-b", "/out-u"}) fs::remove_all(root + o);
    fs::create_directories(root + "/out-b");
    CZipTool tool;
    tool.Start();
    double a = Seconds([&] {
      if (tool.Unzip(CZipTool::kUnzipAll, archive, root + "/out-q") != kZipOk) std::abort();
    });
    double b = Seconds([&] { Sh("bsdtar -xf '" + archive + "' -C '" + root + "/out-b'"); });
    // -o overwrites without asking, so unzip never stops at a prompt.
    double c = Seconds([&] { Sh("unzip -q -o '" + archive + "' -d '" + root + "/out-u'"); });
    sumOurs += a;
    sumTheirs += b;
    sumUnzip += c;
    Report(state, a, b);
  }
  for (const char* o : {"/out-q", "/out-b", "/out-u"}) fs::remove_all(root + o);
  Totals(state, sumOurs, sumTheirs);
  // Compares Quillet with unzip in the same way that time_ratio compares it with bsdtar.
  state.counters["unzip_ratio"] = sumOurs / sumUnzip;
}

// The zip worker as a transfer to a drive runs it: the collected folder is listed in the
// document and packed, with the transfer log as the last entry.
struct QuietSink : ICopySink {
  // Discards every callback, so no reporting work is timed.
  void OnResult(SCopyResult*) override {}
  void OnItemStatus(int, CFileInfo*) override {}
  void OnThreadStatus(int, int) override {}
};
// Answers the worker with an empty destination folder, the archive path and the zip option turned
// on.
struct ArchivePanel : ICopyPanel {
  std::string path;
  std::string DestinationFolder() const override { return {}; }
  std::string DestinationPath() const override { return path; }
  bool ZipOption() const override { return true; }
};

// The document, its single result folder and the worker are built fresh in each round outside the
// timed span. Only Start plus Join is timed, so the span ends when the worker thread has finished.
void BM_PackWorker20000SmallFiles(benchmark::State& state) {
  const std::string root = SmallTree();
  const std::string data = root + "/data";
  fs::create_directories(data);
  ArchivePanel panel;
  panel.path = root + "/worker.zip";
  double sumOurs = 0, sumTheirs = 0;
  for (auto _ : state) {
    fs::remove(panel.path);
    fs::remove(root + "/infozip.zip");
    CKORDEXDoc doc{data};
    auto folder = std::make_unique<CFileInfo>();
    qplat::SFileData d;
    qplat::GetFileData(root + "/tree", d);
    folder->SetFindData(d);
    folder->m_Path = root + "/tree";
    folder->m_Listed = 1;
    doc.m_Results.push_back(std::move(folder));
    doc.m_ResultCount = 1;
    QuietSink view, owner;
    CCopyResults results;
    CThreadZIP worker(&owner);
    worker.SetView(&view);
    worker.SetResults(&results);
    worker.SetDocument(&doc);
    worker.SetPanel(&panel);
    double a = Seconds([&] {
      worker.Start();
      worker.Join();
    });
    // Info-ZIP packs the same tree from the same root at the same level for comparison.
    double b = Seconds([&] { Sh("cd '" + root + "' && zip -qr -6 infozip.zip tree"); });
    sumOurs += a;
    sumTheirs += b;
    Report(state, a, b);
  }
  Totals(state, sumOurs, sumTheirs);
  // Compares the sizes of the archives left by the last round.
  state.counters["size_ratio"] = double(fs::file_size(panel.path)) / double(fs::file_size(root + "/infozip.zip"));
}

// Each wrapper pairs one data set with one comparison: the small tree's item is its tree folder,
// and the large file's item is big.txt.
void BM_Zip20000SmallFiles(benchmark::State& state) { ZipVsInfoZip(state, SmallTree(), "tree"); }
void BM_ZipLargeText(benchmark::State& state) { ZipVsInfoZip(state, LargeFile(), "big.txt"); }
void BM_Unzip20000SmallFiles(benchmark::State& state) { UnzipVsBsdtar(state, SmallTree(), "tree"); }
void BM_UnzipLargeText(benchmark::State& state) { UnzipVsBsdtar(state, LargeFile(), "big.txt"); }

// The file list's Fill of a 100,000-file folder against find with the same pattern.
void FillVsFind(benchmark::State& state, const char* pattern) {
  const std::string& dir = ManyFiles();
  double sumOurs = 0, sumTheirs = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    CPatternFileList list;
    // The list is built outside the timed span. found keeps the last round's count: *7.log matches
    // the 10,000 names ending in 7, and *.log matches all 100,000.
    double a = Seconds([&] { found = std::size_t(list.Fill(dir + "/" + pattern)); });
    // -maxdepth 1 keeps find inside the one folder, as Fill is. Its output goes to /dev/null so
    // printing is not timed.
    double b = Seconds([&] { Sh("find '" + dir + "' -maxdepth 1 -name '" + pattern + "' > /dev/null"); });
    sumOurs += a;
    sumTheirs += b;
    Report(state, a, b);
  }
  Totals(state, sumOurs, sumTheirs);
  state.counters["found"] = double(found);
}
void BM_Fill100000Files_TenthMatch(benchmark::State& state) { FillVsFind(state, "*7.log"); }
void BM_Fill100000Files_AllMatch(benchmark::State& state) { FillVsFind(state, "*.log"); }

// The two deflate engines on the same 64 MiB of text at level 6.
void BM_DeflateLevel6(benchmark::State& state) {
  // The 64 MiB text is built once, at the first call, and both arguments share it.
  static const std::string text = MakeText(64u << 20, 99);
  const bool useLibdeflate = state.range(0) == 1;
  // Room for 67,108,864 + 262,144 + 1,024 = 67,372,032 bytes leaves slack above the input size, so
  // one call takes the whole input.
  std::vector<unsigned char> out(text.size() + (text.size() >> 8) + 1024);
  std::size_t n = 0;
  for (auto _ : state) {
    if (useLibdeflate) {
      // Allocating and freeing the compressor happen inside the loop, so they are timed, as zlib's
      // init and end are on the other side.
      libdeflate_compressor* c = libdeflate_alloc_compressor(6);
      n = libdeflate_deflate_compress(c, text.data(), text.size(), out.data(), out.size());
      libdeflate_free_compressor(c);
    } else {
      z_stream zs{};
      // Negative window bits make zlib write raw deflate with no header or checksum, the same
      // format libdeflate_deflate_compress produces.
      deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      zs.avail_in = uInt(text.size());
      zs.next_out = out.data();
      zs.avail_out = uInt(out.size());
      // One Z_FINISH call with all the input and ample output room ends the stream. total_out is
      // then the compressed size.
      deflate(&zs, Z_FINISH);
      n = zs.total_out;
      deflateEnd(&zs);
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetLabel(useLibdeflate ? "libdeflate" : "zlib");
  state.counters["compressed_bytes"] = double(n);
  // Throughput is counted in input bytes.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

}  // namespace

// Argument 0 runs zlib and 1 runs libdeflate. BM_DeflateLevel6 is timed by the framework. The
// others use manual time, so they report Quillet's time, and the large-file pair runs once.
BENCHMARK(BM_DeflateLevel6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fill100000Files_TenthMatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Fill100000Files_AllMatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PackWorker20000SmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zip20000SmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Unzip20000SmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipLargeText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnzipLargeText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
