/*
 * Tests the chunked parallel deflater and the zip writer and reader built on it. The helpers make
 * seeded data that mixes compressible text with random runs. They drive CParallelDeflater::Run
 * with short reads and collect every written piece, then inflate the joined result with zlib to
 * prove it is one raw deflate stream. Later tests build archives with CZipWriter and check them
 * with unzip, Python and bsdtar. They then patch header fields through the little-endian helpers
 * and SLayout offsets, and check that CZipReader refuses damaged or lying entries and leaves no
 * file behind.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "copyengine/ArchiveCodes.h"
#include "copyengine/CZipReader.h"
#include "copyengine/CZipWriter.h"
#include "copyengine/ParallelDeflate.h"
#include "support/ExfatVolume.h"
#include "support/TempDir.h"
#include "ZipTestTools.h"

using qtest::TempDir;
using namespace ziptest;
using zipdeflate::CParallelDeflater;

namespace {

// Text with runs of random bytes, so that pieces hold dynamic, fixed and stored blocks.
std::string Mixed(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s;
  // Each round appends, about one time in five, a run of up to 2999 random bytes, and otherwise
  // one text line. The same seed always gives the same data, so a test can build it again to
  // compare.
  while (s.size() < n) {
    if (g() % 5 == 0) {
      // g() % 3000 can be 0, so a random run may be empty.
      for (unsigned i = g() % 3000; i > 0; --i) s.push_back(static_cast<char>(g()));
    } else {
      s += "entry " + std::to_string(g() % 1000) + " of the archive, written again and again\n";
    }
  }
  // The last line or run usually overshoots, so the string is cut to exactly n bytes.
  s.resize(n);
  return s;
}

// Inflates a raw deflate stream with zlib; false unless it is one whole stream and nothing follows.
bool Inflate(const std::vector<unsigned char>& in, std::string& out) {
  z_stream zs{};
  // Negative window bits select raw deflate, with no zlib header or trailer, to match what the
  // joined pieces are.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  out.clear();
  zs.next_in = const_cast<unsigned char*>(in.data());
  zs.avail_in = uInt(in.size());
  char buf[65536];
  int r;
  do {
    zs.next_out = reinterpret_cast<unsigned char*>(buf);
    zs.avail_out = sizeof buf;
    // The loop runs while inflate returns Z_OK. Stream end, a data error, or Z_BUF_ERROR when
    // input runs out before the final block all end it.
    r = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  } while (r == Z_OK);
  // avail_in must be 0 as well, so bytes left over after the final block make the stream count as
  // not whole.
  const bool whole = r == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return whole;
}

std::vector<unsigned char> Deflate(CParallelDeflater& d, const std::string& data, std::size_t step) {
  std::vector<unsigned char> joined;
  std::size_t pos = 0, inputs = 0;
  auto result = d.Run(
      [&](unsigned char* p, std::size_t n) -> long long {
        // A read hands over at most step bytes, often fewer than the buffer asks for, and returns
        // 0 once all the data is handed over.
        n = std::min({n, step, data.size() - pos});  // short reads as from a pipe
        std::copy(data.begin() + long(pos), data.begin() + long(pos + n), p);
        pos += n;
        return static_cast<long long>(n);
      },
      [&](const unsigned char* p, std::size_t n, std::size_t in) {
        joined.insert(joined.end(), p, p + n);
        inputs += in;
        // Returning true lets the run go on; the stop test shows that false ends it.
        return true;
      });
  EXPECT_EQ(result, CParallelDeflater::kDone);
  EXPECT_EQ(inputs, data.size());
  return joined;
}

}  // namespace

// The joined stream is one deflate stream for every size around the chunk boundaries, at the
// levels that give stored, fixed and dynamic blocks, with one worker and with several.
TEST(ParallelDeflate, JoinedPiecesInflateAsOneStreamAtEveryChunkBoundary) {
  const std::size_t chunk = 4096;
  const std::string data = Mixed(5 * chunk + 100, 1);
  // The sizes are empty, one byte, either side of one chunk, exact multiples, an odd tail, and the
  // whole buffer (5 * 4096 + 100 = 20580 bytes).
  const std::size_t sizes[] = {0, 1, chunk - 1, chunk, chunk + 1, 2 * chunk, 3 * chunk + 17, 5 * chunk + 100};
  for (int level : {0, 1, 6, 12}) {
    for (unsigned threads : {1u, 3u}) {
      // One deflater serves every size, so each Run must start fresh after the one before.
      CParallelDeflater d(level, chunk, threads);
      for (std::size_t size : sizes) {
        SCOPED_TRACE("level " + std::to_string(level) + " threads " + std::to_string(threads) + " size " +
                     std::to_string(size));
        const std::string part = data.substr(0, size);
        // The step of 1000 is below the 4096-byte chunk, so every chunk is filled over several
        // short reads.
        std::vector<unsigned char> joined = Deflate(d, part, 1000);
        std::string back;
        ASSERT_TRUE(Inflate(joined, back));
        EXPECT_TRUE(back == part);
        EXPECT_LE(joined.size(), zipdeflate::JoinedBound(size, chunk));
        std::uint64_t header = 0, end = 0;
        EXPECT_TRUE(zipdeflate::FindLastBlock(joined.data(), joined.size(), header, end));
        // end is read as a bit offset. Rounding up to whole bytes must give the stream's length,
        // so nothing follows the final block; for example, bit 8001 gives (8001 + 7) / 8 = 1001
        // bytes.
        EXPECT_EQ((end + 7) / 8, joined.size());
      }
    }
  }
}

TEST(ParallelDeflate, MalformedStreamsAreNotWalked) {
  std::vector<unsigned char> good;
  {
    // The 1 MiB chunk is larger than the 20000 bytes of data, so the stream is a single piece.
    CParallelDeflater d(6, 1 << 20, 1);
    good = Deflate(d, Mixed(20000, 2), 1 << 20);
  }
  std::uint64_t header = 0, end = 0;
  ASSERT_TRUE(zipdeflate::FindLastBlock(good.data(), good.size(), header, end));
  // The cuts are nothing, one byte, half, and one byte short. Each cut stream must be rejected
  // rather than read past its end.
  for (std::size_t cut : {std::size_t(0), std::size_t(1), good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(zipdeflate::FindLastBlock(good.data(), cut, header, end));
  }
  // In 0x07, bit 0 sets BFINAL and bits 1 and 2 are both set, which is block type 3.
  const unsigned char reserved[] = {0x07, 0x00};  // block type 3
  EXPECT_FALSE(zipdeflate::FindLastBlock(reserved, sizeof reserved, header, end));
  // 0x01 is a final stored block. LEN is then 5, so NLEN would have to be its complement 0xFFFA,
  // not 0.
  const unsigned char badStored[] = {0x01, 0x05, 0x00, 0x00, 0x00};  // NLEN does not match LEN
  EXPECT_FALSE(zipdeflate::FindLastBlock(badStored, sizeof badStored, header, end));
}

TEST(ParallelDeflate, AStoppedRunWritesNothingMoreAndTheDeflaterRunsAgain) {
  const std::string data = Mixed(64 * 4096, 3);
  CParallelDeflater d(6, 4096, 2);
  std::size_t pos = 0, pieces = 0;
  auto read = [&](unsigned char* p, std::size_t n) -> long long {
    n = std::min(n, data.size() - pos);
    std::copy(data.begin() + long(pos), data.begin() + long(pos + n), p);
    pos += n;
    return static_cast<long long>(n);
  };
  // The writer returns true for the first two pieces and false on the third. A count of exactly 3
  // shows it is never called again after the stop.
  EXPECT_EQ(d.Run(read, [&](const unsigned char*, std::size_t, std::size_t) { return ++pieces < 3; }),
            CParallelDeflater::kWriteStopped);
  EXPECT_EQ(pieces, 3u);
  // A read that returns -1 must end the run as kReadFailed.
  EXPECT_EQ(d.Run([](unsigned char*, std::size_t) { return -1LL; },
                  [](const unsigned char*, std::size_t, std::size_t) { return true; }),
            CParallelDeflater::kReadFailed);
  std::string back;
  // After both a stopped run and a failed run, a full run on the same object must still give a
  // correct stream.
  ASSERT_TRUE(Inflate(Deflate(d, data, 1 << 20), back));
  EXPECT_TRUE(back == data);
}

// Archives whose big entries are joined from small chunks pass the other tools, plain and
// with a password, at the sizes around the chunk boundaries.
TEST(ParallelDeflate, ArchivesOfJoinedEntriesPassOtherTools) {
  TempDir d;
  const std::size_t chunk = 16384;
  const std::string data = Mixed(4 * chunk + 5, 4);
  const std::size_t sizes[] = {1, chunk - 1, chunk, chunk + 1, 4 * chunk + 5};
  for (std::size_t size : sizes) d.Write("f" + std::to_string(size) + ".txt", data.substr(0, size));
  for (std::string pw : {"", "pa55"}) {
    SCOPED_TRACE("password '" + pw + "'");
    const std::string zip = d / ("joined" + pw + ".zip");
    CZipWriter w;
    // A one-shot limit of 0 with 16384-byte chunks makes entries larger than a chunk be joined
    // from pieces, as the test's comment describes.
    w.SetOneShotLimit(0);
    w.SetChunkSize(chunk);
    ASSERT_EQ(w.Create(zip, pw), kZipOk);
    for (std::size_t size : sizes) {
      const std::string name = "f" + std::to_string(size) + ".txt";
      ASSERT_EQ(w.AddFile(d / name, name), kZipOk) << w.LastMessage();
    }
    ASSERT_EQ(w.Close(), kZipOk);
    auto t = UnzipTest(zip, pw);
    EXPECT_EQ(t.status, 0) << t.output;
    auto p = PythonTest(zip, pw);
    EXPECT_EQ(p.status, 0) << p.output;
    // bsdtar is run only on the archive without a password, since it is given none.
    if (pw.empty()) {
      auto b = Shell("bsdtar -xOf " + Quote(zip) + " > /dev/null");
      EXPECT_EQ(b.status, 0) << b.output;
    }
    CZipReader r;
    r.SetPassword(pw);
    ASSERT_EQ(r.Open(zip), kZipOk);
    for (const SZipEntry& e : r.Entries()) {
      SCOPED_TRACE(e.name);
      std::string out;
      ASSERT_EQ(r.ExtractToMemory(e.index, out), kZipOk) << r.LastMessage();
      EXPECT_TRUE(out == d.Read(e.name));
      // An entry larger than one chunk must still be stored as deflate (method 8).
      if (e.size > chunk) {
        EXPECT_EQ(e.method, 8);
      }
    }
  }
}

// A tree's files are read and deflated on every core and written in order: many small files,
// one above the one-call size, with and without a password; a stop midway leaves nothing.
TEST(ParallelDeflate, TreesPackedOnEveryCoreComeBackInOrderAndAStopLeavesNothing) {
  TempDir d;
  // There are 300 files in six folders, d0 to d5 (i / 50). File i holds i * 37 bytes, so f0 is
  // empty.
  for (int i = 0; i < 300; ++i)
    d.Write("tree/d" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".txt",
            Mixed(std::size_t(i) * 37, unsigned(i)));
  // At 200000 bytes this file is above the one-shot limit of 100000 set below.
  d.Write("tree/big.txt", Mixed(200000, 9));
  for (std::string pw : {"", "pa55"}) {
    SCOPED_TRACE("password '" + pw + "'");
    const std::string zip = d / ("tree" + pw + ".zip");
    CZipWriter w;
    w.SetOneShotLimit(100000);
    w.SetChunkSize(32768);
    ASSERT_EQ(w.Create(zip, pw), kZipOk);
    ASSERT_EQ(w.AddTree(d / "tree", "tree"), kZipOk) << w.LastMessage();
    ASSERT_EQ(w.Close(), kZipOk);
    auto t = UnzipTest(zip, pw);
    EXPECT_EQ(t.status, 0) << t.output;
    CZipReader r;
    r.SetPassword(pw);
    ASSERT_EQ(r.Open(zip), kZipOk);
    // One tree folder, six subfolders, 300 files and big.txt.
    ASSERT_EQ(r.Count(), 1 + 6 + 300 + 1);
    std::vector<std::string> names;
    for (const SZipEntry& e : r.Entries()) {
      names.push_back(e.name);
      if (e.isFolder) continue;
      std::string out;
      ASSERT_EQ(r.ExtractToMemory(e.index, out), kZipOk) << e.name;
      EXPECT_TRUE(out == d.Read(e.name)) << e.name;
    }
    // Work runs on several cores, yet the names must come back sorted.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "entries in the order listed";
  }
  struct SStop : IArchiveCallback {
    // Progress returns false until more than 20000 bytes are done and then true, and AddTree is
    // expected to report kZipStopped.
    bool Progress(std::uint64_t done) override { return done > 20000; }
  } stop;
  CZipWriter w;
  w.SetCallback(&stop);
  ASSERT_EQ(w.Create(d / "stopped.zip", "pw"), kZipOk);
  EXPECT_EQ(w.AddTree(d / "tree", "tree"), kZipStopped);
  EXPECT_FALSE(w.IsOpen());
  // No file with "stopped" in its name may remain, and the writer must no longer be open.
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    EXPECT_EQ(e.path().string().find("stopped"), std::string::npos) << e.path();
}

namespace {
// Zip fields are little-endian; byte i holds bits 8i to 8i+7.
void PutLe32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = static_cast<char>(v >> (8 * i));
}
std::uint32_t GetLe32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[at + std::size_t(i)])) << (8 * i);
  return v;
}

void PutLe16(std::string& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

// Offsets of one entry's records in an archive with one entry and no data descriptor.
struct SLayout {
  std::size_t central = 0, end = 0, dataFrom = 0, dataSize = 0;
  // SLayout assumes the single local header starts at offset 0. Its fixed part is 30 bytes, with
  // the name length at 26 and the extra length at 28, so the data starts after both.
  explicit SLayout(const std::string& b) {
    central = b.rfind("PK\x01\x02");
    end = b.rfind("PK\x05\x06");
    const std::size_t name =
        std::size_t(static_cast<unsigned char>(b[26])) | std::size_t(static_cast<unsigned char>(b[27])) << 8;
    const std::size_t extra =
        std::size_t(static_cast<unsigned char>(b[28])) | std::size_t(static_cast<unsigned char>(b[29])) << 8;
    dataFrom = 30 + name + extra;
    // Offset 20 of the central record is the compressed size; 16 is the CRC and 24 the
    // uncompressed size.
    dataSize = GetLe32(b, central + 20);
  }
};
}  // namespace

// A large entry inflated in one call into the mapped file: whole and checked it takes its name;
// damaged data, a size, compressed size or checksum that lies, data cut short or a local header
// that tells another story than the central directory leave nothing behind.
TEST(ParallelDeflate, LargeEntriesInflatedIntoTheMappedFileAreCheckedBeforeTheyAreNamed) {
  TempDir d;
  // 3 MiB, so the entry is large enough to take the path this test is about.
  const std::string data = Mixed(3 << 20, 5);
  d.Write("big.txt", data);
  const std::string zip = d / "big.zip";
  {
    CZipWriter w;
    ASSERT_EQ(w.Create(zip), kZipOk);
    ASSERT_EQ(w.AddFile(d / "big.txt", "big.txt"), kZipOk);
    ASSERT_EQ(w.Close(), kZipOk);
  }
  const std::string good = d.Read("big.zip");
  const SLayout at(good);
  ASSERT_EQ(good.find("PK\x03\x04"), 0u);
  ASSERT_NE(at.central, std::string::npos);
  ASSERT_NE(at.end, std::string::npos);
  // Bit 3 of the general purpose flags would announce a data descriptor after the data.
  ASSERT_EQ(GetLe32(good, 6) & 0x08u, 0u);  // sizes in the local header, no data descriptor
  const std::uint32_t size = GetLe32(good, at.central + 24);
  const std::uint32_t packed = GetLe32(good, at.central + 20);
  const std::uint32_t crc = GetLe32(good, at.central + 16);
  ASSERT_EQ(size, data.size());
  ASSERT_LT(packed, size);
  // Both headers say the same (lie) about the entry.
  auto both = [&](std::string& b, std::size_t local, std::uint32_t v) {
    PutLe32(b, local, v);
    PutLe32(b, at.central + local + 2, v);
  };
  struct SCase {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const SCase cases[] = {
      {"whole", [](std::string&) {}},
      {"flipped byte", [](std::string& b) { b[b.size() / 3] = static_cast<char>(b[b.size() / 3] ^ 0x20); }},
      {"checksum differs", [&](std::string& b) { both(b, 14, crc ^ 1u); }},
      {"size one less", [&](std::string& b) { both(b, 22, size - 1); }},
      {"size one more", [&](std::string& b) { both(b, 22, size + 1); }},
      {"size past deflate's reach", [&](std::string& b) { both(b, 22, 0xFFFFFFF0u); }},
      {"compressed size one less", [&](std::string& b) { both(b, 18, packed - 1); }},
      {"compressed size past the archive's end", [&](std::string& b) { both(b, 18, packed + 100000); }},
      {"data cut short",
       [&](std::string& b) {
         const std::size_t cut = 4096;
         // 4096 bytes are removed from the end of the data, while the headers keep the old
         // compressed size.
         b.erase(at.dataFrom + at.dataSize - cut, cut);
         // The end record's central directory offset (at +16) is moved back by the same 4096
         // bytes, so the directory is still found.
         PutLe32(b, at.end - cut + 16, std::uint32_t(at.central - cut));
       }},
      {"local size differs", [&](std::string& b) { PutLe32(b, 22, size - 7); }},
      {"local checksum differs", [&](std::string& b) { PutLe32(b, 14, crc ^ 0x100u); }},
      {"local method says stored", [&](std::string& b) { PutLe16(b, 8, 0); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    const std::string damaged = d / "damaged.zip";
    qtest::WriteFile(damaged, bytes);
    // Each case starts with an empty out folder, so is_empty shows whether anything was left
    // behind.
    std::filesystem::remove_all(d / "out");
    d.MakeDir("out");
    CZipReader r;
    ASSERT_EQ(r.Open(damaged), kZipOk);
    const int rc = r.ExtractToFile(0, d / "out/big.txt", false);
    if (std::string(c.what) == "whole") {
      ASSERT_EQ(rc, kZipOk) << r.LastMessage();
      EXPECT_TRUE(d.Read("out/big.txt") == data);
    } else {
      // Each damaged case must be reported as a CRC error or a bad archive.
      EXPECT_TRUE(rc == kZipCrcError || rc == kZipBadArchive) << rc;
      EXPECT_TRUE(std::filesystem::is_empty(d / "out"));
    }
  }
}

// A large entry onto a volume too small for it, real or claimed: a clear "disk full", nothing
// left behind and no space kept reserved. Onto a volume that cannot reserve space (exFAT) it is
// written the plain way and comes out whole.
TEST(ParallelDeflate, LargeEntriesOntoAFullVolumeOrOneWithoutReservationsAreHandled) {
  TempDir d;
  const std::string data = Mixed(3 << 20, 9);
  {
    CZipWriter w;
    ASSERT_EQ(w.Create(d / "big.zip"), kZipOk);
    ASSERT_EQ(w.AddData("big.txt", data), kZipOk);
    ASSERT_EQ(w.Close(), kZipOk);
  }
  const std::string good = d.Read("big.zip");
  const SLayout at(good);
  // Claims 64 MiB, within what deflate could make of the data.
  std::string lying = good;
  // Both headers claim 64 MiB. Together with the real 3 MiB, both sizes are larger than the 2 MiB
  // tmpfs below.
  PutLe32(lying, 22, 64u << 20);
  PutLe32(lying, at.central + 24, 64u << 20);
  qtest::WriteFile(d / "lying.zip", lying);

  const std::string mnt = d.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=2m") == 0) {
    struct statvfs before {};
    ASSERT_EQ(statvfs(mnt.c_str(), &before), 0);
    for (const char* archive : {"big.zip", "lying.zip"}) {
      SCOPED_TRACE(archive);
      CZipReader r;
      ASSERT_EQ(r.Open(d / archive), kZipOk);
      EXPECT_EQ(r.ExtractToFile(0, mnt + "/big.txt", false), kZipWriteError);
      EXPECT_TRUE(std::filesystem::is_empty(mnt));
      struct statvfs after {};
      ASSERT_EQ(statvfs(mnt.c_str(), &after), 0);
      // The count of free blocks must be unchanged, so no space stays reserved after the failure.
      EXPECT_EQ(after.f_bfree, before.f_bfree);
    }
    umount2(mnt.c_str(), MNT_DETACH);
  } else {
    // Without the mount, the exFAT part below still runs.
    std::printf("cannot mount a tmpfs here; the full volume is not tried\n");
  }

  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << vol.Why();
  CZipReader r;
  ASSERT_EQ(r.Open(d / "big.zip"), kZipOk);
  // On exFAT the real archive must come out whole.
  ASSERT_EQ(r.ExtractToFile(0, vol.Path() + "/big.txt", false), kZipOk) << r.LastMessage();
  EXPECT_TRUE(qtest::ReadFile(vol.Path() + "/big.txt") == data);
  ASSERT_EQ(r.Open(d / "lying.zip"), kZipOk);
  // There the lying size goes undetected until the data is inflated and checked. It must end as
  // kZipCrcError, with no file left.
  EXPECT_EQ(r.ExtractToFile(0, vol.Path() + "/lie.txt", false), kZipCrcError);
  EXPECT_FALSE(std::filesystem::exists(vol.Path() + "/lie.txt"));
}
