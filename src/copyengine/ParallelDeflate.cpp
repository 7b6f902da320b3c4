#include "copyengine/ParallelDeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace zipdeflate {

namespace {

// Bits of a deflate stream, least significant bit of each byte first.
class CBits {
 public:
  CBits(const unsigned char* data, std::size_t size) : m_Data(data), m_Size(size) {}
  std::uint64_t Pos() const { return m_Pos; }
  bool Past() const { return m_Pos > std::uint64_t(m_Size) * 8; }
  // Up to 32 bits from the current position (zeros past the end; Past() tells).
  std::uint32_t Peek(unsigned n) const {
    const std::size_t at = std::size_t(m_Pos >> 3);
    std::uint64_t v = 0;
    if (at + 8 <= m_Size) {
      std::memcpy(&v, m_Data + at, 8);  // little-endian machines only, as everywhere here
    } else {
      for (std::size_t i = 0; i < 8 && at + i < m_Size; ++i) v |= std::uint64_t(m_Data[at + i]) << (8 * i);
    }
    v >>= (m_Pos & 7);
    return std::uint32_t(v & ((std::uint64_t(1) << n) - 1));
  }
  void Skip(unsigned n) { m_Pos += n; }
  std::uint32_t Take(unsigned n) {
    std::uint32_t v = Peek(n);
    m_Pos += n;
    return v;
  }
  void ToByte() { m_Pos = (m_Pos + 7) & ~std::uint64_t(7); }

 private:
  const unsigned char* m_Data;
  std::size_t m_Size;
  std::uint64_t m_Pos = 0;
};

// A canonical Huffman code as a table indexed by the next `bits` bits of the stream; each entry
// is the code's length << 16 | its symbol, 0 where no code starts.
struct STable {
  std::vector<std::uint32_t> entries;
  unsigned bits = 0;

  bool Build(const unsigned char* lengths, unsigned n) {
    unsigned count[16] = {};
    unsigned longest = 0;
    for (unsigned i = 0; i < n; ++i) {
      ++count[lengths[i]];
      longest = std::max<unsigned>(longest, lengths[i]);
    }
    bits = longest;
    if (longest == 0) return true;  // no codes (a block of literals only has no distances)
    int left = 1;
    unsigned next[16] = {};
    unsigned code = 0;
    count[0] = 0;
    for (unsigned len = 1; len <= 15; ++len) {
      left = left * 2 - int(count[len]);
      if (left < 0) return false;  // more codes than the lengths allow
      code = (code + count[len - 1]) << 1;
      next[len] = code;
    }
    entries.assign(std::size_t(1) << longest, 0);
    for (unsigned sym = 0; sym < n; ++sym) {
      const unsigned len = lengths[sym];
      if (!len) continue;
      unsigned c = next[len]++, r = 0;
      for (unsigned i = 0; i < len; ++i) r |= ((c >> i) & 1u) << (len - 1 - i);
      for (std::size_t i = r; i < entries.size(); i += std::size_t(1) << len) entries[i] = (len << 16) | sym;
    }
    return true;
  }
  // The next symbol, or -1 where no code fits.
  int Decode(CBits& in) const {
    if (bits == 0) return -1;
    const std::uint32_t e = entries[in.Peek(bits)];
    if (e == 0) return -1;
    in.Skip(e >> 16);
    return int(e & 0xFFFF);
  }
};

constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Reads the symbols of one Huffman block up to its end code.
bool SkipSymbols(CBits& in, const STable& lit, const STable& dist) {
  for (;;) {
    const int sym = lit.Decode(in);
    if (sym < 0 || in.Past()) return false;
    if (sym < 256) continue;
    if (sym == 256) return true;
    if (sym > 285) return false;
    in.Skip(kLengthExtra[sym - 257]);
    const int d = dist.Decode(in);
    if (d < 0 || d > 29) return false;
    if (d >= 4) in.Skip(unsigned(d / 2 - 1));
  }
}

bool ReadDynamicTables(CBits& in, STable& lit, STable& dist) {
  const unsigned hlit = in.Take(5) + 257, hdist = in.Take(5) + 1, hclen = in.Take(4) + 4;
  if (hlit > 286 || hdist > 30) return false;
  unsigned char clens[19] = {};
  for (unsigned i = 0; i < hclen; ++i) clens[kCodeLengthOrder[i]] = static_cast<unsigned char>(in.Take(3));
  STable cl;
  if (!cl.Build(clens, 19)) return false;
  unsigned char lens[286 + 30] = {};
  unsigned n = 0;
  while (n < hlit + hdist) {
    const int sym = cl.Decode(in);
    if (sym < 0 || in.Past()) return false;
    if (sym < 16) {
      lens[n++] = static_cast<unsigned char>(sym);
      continue;
    }
    unsigned repeat;
    unsigned char value = 0;
    if (sym == 16) {
      if (n == 0) return false;
      value = lens[n - 1];
      repeat = 3 + in.Take(2);
    } else if (sym == 17) {
      repeat = 3 + in.Take(3);
    } else {
      repeat = 11 + in.Take(7);
    }
    if (n + repeat > hlit + hdist) return false;
    while (repeat--) lens[n++] = value;
  }
  if (lens[256] == 0) return false;  // a block needs its end code
  return lit.Build(lens, hlit) && dist.Build(lens + hlit, hdist);
}

}  // namespace

bool FindLastBlock(const unsigned char* data, std::size_t size, std::uint64_t& lastHeader, std::uint64_t& end) {
  CBits in(data, size);
  STable lit, dist;
  STable fixedLit, fixedDist;
  bool fixedBuilt = false;
  for (;;) {
    const std::uint64_t header = in.Pos();
    const std::uint32_t final = in.Take(1);
    const std::uint32_t type = in.Take(2);
    if (in.Past()) return false;
    if (type == 0) {
      in.ToByte();
      const std::uint32_t len = in.Take(16), nlen = in.Take(16);
      if ((len ^ 0xFFFF) != nlen) return false;
      in.Skip(len * 8);
    } else if (type == 1) {
      if (!fixedBuilt) {
        unsigned char lens[288];
        std::fill(lens, lens + 144, 8);
        std::fill(lens + 144, lens + 256, 9);
        std::fill(lens + 256, lens + 280, 7);
        std::fill(lens + 280, lens + 288, 8);
        unsigned char dlens[32];
        std::fill(dlens, dlens + 32, 5);
        fixedLit.Build(lens, 288);
        fixedDist.Build(dlens, 32);
        fixedBuilt = true;
      }
      if (!SkipSymbols(in, fixedLit, fixedDist)) return false;
    } else if (type == 2) {
      if (!ReadDynamicTables(in, lit, dist) || !SkipSymbols(in, lit, dist)) return false;
    } else {
      return false;
    }
    if (in.Past()) return false;
    if (final) {
      lastHeader = header;
      end = in.Pos();
      return true;
    }
  }
}

bool MakeJoinable(std::vector<unsigned char>& stream) {
  std::uint64_t header = 0, end = 0;
  if (!FindLastBlock(stream.data(), stream.size(), header, end)) return false;
  stream[std::size_t(header >> 3)] &= static_cast<unsigned char>(~(1u << (header & 7)));
  // An empty stored block: three zero header bits, zeros to the byte boundary, then LEN 0 and
  // NLEN 0xFFFF. The bits after the end code are cleared first: the stream's own padding.
  const std::uint64_t bits = end + 3;
  const std::size_t bytes = std::size_t((bits + 7) >> 3);
  stream.resize(bytes, 0);
  if (end & 7) stream[std::size_t(end >> 3)] &= static_cast<unsigned char>((1u << (end & 7)) - 1);
  for (std::size_t i = std::size_t((end + 7) >> 3); i < bytes; ++i) stream[i] = 0;
  const unsigned char tail[4] = {0x00, 0x00, 0xFF, 0xFF};
  stream.insert(stream.end(), tail, tail + 4);
  return true;
}

std::uint64_t JoinedBound(std::uint64_t size, std::size_t chunk) {
  const std::uint64_t chunks = size / chunk + 1;
  // A piece is at most its chunk in stored blocks of up to 64 KiB (5 bytes each), plus the
  // join's empty stored block (up to 5 bytes) and a margin for the compressor's last block.
  return size + (size / 65535 + chunks) * 5 + chunks * 16 + 64;
}

struct CParallelDeflater::SShared {
  struct SJob {
    std::vector<unsigned char> in, out;
    std::size_t inSize = 0;
    bool last = false;
    bool done = false;
    bool failed = false;
  };
  int level;
  unsigned threads;
  std::mutex mutex;
  std::condition_variable wake;      // workers: a job is waiting, or the end
  std::condition_variable finished;  // the runner: a job is done
  std::deque<SJob*> waiting;
  bool quit = false;
  std::atomic<bool> dropping{false};  // a run ended early: jobs still waiting are not compressed
  std::vector<std::thread> workers;

  void Work() {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    for (;;) {
      SJob* job = nullptr;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return quit || !waiting.empty(); });
        if (quit) break;
        job = waiting.front();
        waiting.pop_front();
      }
      bool ok = c != nullptr;
      if (ok && !dropping.load()) {
        const std::size_t bound = libdeflate_deflate_compress_bound(c, job->inSize) + 8;
        if (job->out.size() < bound) job->out.resize(bound);
        std::size_t n = libdeflate_deflate_compress(c, job->in.data(), job->inSize, job->out.data(), bound);
        ok = n > 0;
        job->out.resize(n);
        if (ok && !job->last) ok = MakeJoinable(job->out);
      }
      {
        std::lock_guard lock(mutex);
        job->failed = !ok;
        job->done = true;
      }
      finished.notify_all();
    }
    if (c) libdeflate_free_compressor(c);
  }
};

CParallelDeflater::CParallelDeflater(int level, std::size_t chunk, unsigned threads)
    : m_Chunk(std::max<std::size_t>(chunk, 1)), m_Shared(std::make_unique<SShared>()) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  m_Shared->level = std::clamp(level, 0, 12);
  m_Shared->threads = threads;
}

CParallelDeflater::~CParallelDeflater() {
  {
    std::lock_guard lock(m_Shared->mutex);
    m_Shared->quit = true;
  }
  m_Shared->wake.notify_all();
  for (auto& t : m_Shared->workers) t.join();
}

unsigned CParallelDeflater::Threads() const { return m_Shared->threads; }

CParallelDeflater::EResult CParallelDeflater::Run(const Read& read, const Write& write) {
  SShared& s = *m_Shared;
  if (s.workers.empty())
    for (unsigned i = 0; i < s.threads; ++i) s.workers.emplace_back([&s] { s.Work(); });
  s.dropping.store(false);
  // Two jobs per worker: one being compressed, one read and waiting, so no worker waits for the
  // reader; their buffers are used again from chunk to chunk.
  const std::size_t inFlight = std::size_t(s.threads) * 2;
  std::vector<std::unique_ptr<SShared::SJob>> jobs(inFlight);
  std::deque<SShared::SJob*> order;
  std::vector<SShared::SJob*> idle;
  for (auto& j : jobs) {
    j = std::make_unique<SShared::SJob>();
    idle.push_back(j.get());
  }
  EResult result = kDone;
  bool readAll = false;
  for (;;) {
    while (!readAll && !idle.empty()) {
      SShared::SJob* job = idle.back();
      idle.pop_back();
      if (job->in.size() < m_Chunk) job->in.resize(m_Chunk);
      std::size_t got = 0;
      while (got < m_Chunk) {
        long long k = read(job->in.data() + got, m_Chunk - got);
        if (k < 0) {
          result = kReadFailed;
          break;
        }
        if (k == 0) break;
        got += std::size_t(k);
      }
      if (result != kDone) {
        idle.push_back(job);
        break;
      }
      job->inSize = got;
      job->last = got < m_Chunk;  // an empty last chunk makes the stream's final block
      job->done = job->failed = false;
      readAll = job->last;
      order.push_back(job);
      {
        std::lock_guard lock(s.mutex);
        s.waiting.push_back(job);
      }
      s.wake.notify_one();
    }
    if (result != kDone || order.empty()) break;
    SShared::SJob* front = order.front();
    {
      std::unique_lock lock(s.mutex);
      s.finished.wait(lock, [&] { return front->done; });
    }
    order.pop_front();
    if (front->failed) {
      result = kNoMemory;
      break;
    }
    if (!write(front->out.data(), front->out.size(), front->inSize)) {
      result = kWriteStopped;
      break;
    }
    if (front->last) break;
    idle.push_back(front);
  }
  // Jobs still out are dropped: the workers pass over those not begun and finish the one in hand.
  s.dropping.store(true);
  {
    std::unique_lock lock(s.mutex);
    s.finished.wait(
        lock, [&] { return std::all_of(order.begin(), order.end(), [](const SShared::SJob* j) { return j->done; }); });
  }
  return result;
}

}  // namespace zipdeflate
