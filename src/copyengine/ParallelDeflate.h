#pragma once
// Deflate on every core: a stream is cut into chunks that worker threads compress with
// libdeflate, each on its own; the pieces are joined, in order, into one raw deflate stream.
// Every piece but the last has its final-block bit cleared and ends with an empty stored block,
// which brings it to a byte boundary so that the next piece follows as more blocks of the same
// stream. A reader sees one ordinary deflate stream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zipdeflate {

// Default chunk: large enough that starting each piece without the previous data costs little
// (well under 1 % of the size), small enough that a few in flight stay within a few MiB.
inline constexpr std::size_t kChunk = 2u << 20;

// Walks a complete raw deflate stream block by block. Gives the bit offset of the last block's
// header and the bit offset just after its end code; false when the stream is malformed, cut
// short or has no final block.
bool FindLastBlock(const unsigned char* data, std::size_t size, std::uint64_t& lastHeader, std::uint64_t& end);

// Turns a complete deflate stream into one that another can follow: the final bit of its last
// block is cleared and an empty stored block (not final) brings it to a byte boundary.
bool MakeJoinable(std::vector<unsigned char>& stream);

// Most bytes the joined stream of `size` input bytes can take, cut into chunks of `chunk`.
std::uint64_t JoinedBound(std::uint64_t size, std::size_t chunk = kChunk);

class CParallelDeflater {
 public:
  // Fills the buffer with up to n bytes; fewer only at the end (0 once nothing is left), or -1
  // when the source cannot be read. Called on the thread that runs Run, in order.
  using Read = std::function<long long(unsigned char* buffer, std::size_t n)>;
  // Takes the next piece of the joined stream and the number of input bytes it holds; false
  // ends the run (a stop, or the output failed). Called on the thread that runs Run, in order.
  using Write = std::function<bool(const unsigned char* piece, std::size_t n, std::size_t inputBytes)>;

  enum EResult { kDone, kReadFailed, kWriteStopped, kNoMemory };

  // threads 0: one per core.
  explicit CParallelDeflater(int level, std::size_t chunk = kChunk, unsigned threads = 0);
  ~CParallelDeflater();
  CParallelDeflater(const CParallelDeflater&) = delete;
  CParallelDeflater& operator=(const CParallelDeflater&) = delete;

  // Compresses everything read into one stream handed to write. A run ended early leaves the
  // workers idle within the time of one chunk; the deflater can run again afterwards.
  EResult Run(const Read& read, const Write& write);

  std::size_t Chunk() const { return m_Chunk; }
  unsigned Threads() const;

 private:
  struct SShared;
  std::size_t m_Chunk;
  std::unique_ptr<SShared> m_Shared;
};

}  // namespace zipdeflate
