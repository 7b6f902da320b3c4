// Ways to make a batch of new small files durable, timed on the same folder in the same run:
//   BM_Syncfs         write every file, then one syncfs of the volume (flushes everyone's data);
//   BM_RangeThenSync  start write-back of each file as it is closed (sync_file_range), and flush
//                     the files themselves with fdatasync a window behind, then their folders;
//   BM_RangeThenGroup the same, but the window's files are flushed by several threads at once,
//                     so that the journal commits them together;
//   BM_RangeThenFolders write-back started per file, each file's data waited for a window behind
//                     (sync_file_range), then one fsync per folder, which commits the journal
//                     with every earlier metadata change and flushes the disk's cache;
//   BM_NoFlush        the writes alone, for the cost of the flush by difference.
// The second argument is the MiB of another program's unflushed data lying on the same volume
// when the batch starts: syncfs has to write it too, the per-file flush does not.
// QUILLET_BENCH_FLUSH_DIR names the folder (default /tmp): a home disk, a loop-mounted image...
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFolders = 50;
constexpr std::size_t kWindow = 128;

std::string Root() {
  const char* d = std::getenv("QUILLET_BENCH_FLUSH_DIR");
  return d && *d ? d : "/tmp";
}

void RemoveTree(const std::string& path) {
  const std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
}

// Another program's data, written and left in the page cache.
void LeaveDirtyData(const std::string& path, long mib) {
  if (mib <= 0) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::vector<char> block(1 << 20, 'd');
  for (long i = 0; i < mib; ++i)
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  ::close(fd);
}

enum class EFlush { kNone, kSyncfs, kRange, kGroup, kFolders };

constexpr std::size_t kGroupWindow = 1024;
constexpr int kGroupThreads = 64;

// fdatasync of every descriptor, spread over threads, then close.
void FlushGroup(std::deque<int>& fds) {
  std::vector<std::thread> pool;
  std::vector<int> all(fds.begin(), fds.end());
  for (int t = 0; t < kGroupThreads; ++t)
    pool.emplace_back([&all, t] {
      for (std::size_t i = std::size_t(t); i < all.size(); i += kGroupThreads) ::fdatasync(all[i]);
    });
  for (auto& th : pool) th.join();
  for (int fd : all) ::close(fd);
  fds.clear();
}

void WriteBatch(benchmark::State& state, EFlush how) {
  const int files = static_cast<int>(state.range(0));
  const long dirtyMib = static_cast<long>(state.range(1));
  const std::string root = Root() + "/quillet-bench-flush";
  std::mt19937 g(7);
  std::vector<char> data(8000);
  for (char& c : data) c = static_cast<char>(g());
  for (auto _ : state) {
    state.PauseTiming();
    RemoveTree(root);
    ::mkdir(root.c_str(), 0755);
    ::sync();
    LeaveDirtyData(root + "/other-program.bin", dirtyMib);
    state.ResumeTiming();
    std::vector<int> folders;
    for (int f = 0; f < kFolders; ++f) {
      const std::string d = root + "/d" + std::to_string(f);
      ::mkdir(d.c_str(), 0755);
      folders.push_back(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    std::deque<int> window;
    for (int i = 0; i < files; ++i) {
      const std::string name = "f" + std::to_string(i);
      const int fd =
          ::openat(folders[std::size_t(i % kFolders)], name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) std::abort();
      const std::size_t n = 100 + std::size_t(g() % 7900);
      if (::write(fd, data.data(), n) != static_cast<ssize_t>(n)) std::abort();
      if (how == EFlush::kNone || how == EFlush::kSyncfs) {
        ::close(fd);
        continue;
      }
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      window.push_back(fd);
      if (how == EFlush::kGroup && window.size() >= kGroupWindow) FlushGroup(window);
      if (how == EFlush::kFolders && window.size() > kWindow) {
        ::sync_file_range(window.front(), 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        ::close(window.front());
        window.pop_front();
      }
      if (how == EFlush::kRange && window.size() > kWindow) {
        ::fdatasync(window.front());
        ::close(window.front());
        window.pop_front();
      }
    }
    if (how == EFlush::kFolders) {
      for (int fd : window) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        ::close(fd);
      }
      for (int fd : folders) ::fsync(fd);
    } else if (how == EFlush::kGroup) {
      FlushGroup(window);
      for (int fd : folders) ::fsync(fd);
    } else if (how == EFlush::kRange) {
      for (int fd : window) {
        ::fdatasync(fd);
        ::close(fd);
      }
      for (int fd : folders) ::fsync(fd);
    } else if (how == EFlush::kSyncfs) {
      ::syncfs(folders[0]);
    }
    for (int fd : folders) ::close(fd);
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * files);
  RemoveTree(root);
}

void BM_NoFlush(benchmark::State& s) { WriteBatch(s, EFlush::kNone); }
void BM_Syncfs(benchmark::State& s) { WriteBatch(s, EFlush::kSyncfs); }
void BM_RangeThenSync(benchmark::State& s) { WriteBatch(s, EFlush::kRange); }
void BM_RangeThenGroup(benchmark::State& s) { WriteBatch(s, EFlush::kGroup); }
void BM_RangeThenFolders(benchmark::State& s) { WriteBatch(s, EFlush::kFolders); }

void Args(benchmark::internal::Benchmark* b) {
  b->Args({2000, 0})->Args({20000, 0})->Args({2000, 256})->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_NoFlush)->Apply(Args);
BENCHMARK(BM_Syncfs)->Apply(Args);
BENCHMARK(BM_RangeThenSync)->Apply(Args);
BENCHMARK(BM_RangeThenGroup)->Apply(Args);
BENCHMARK(BM_RangeThenFolders)->Apply(Args);

}  // namespace
