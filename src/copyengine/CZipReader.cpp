#include "copyengine/CZipReader.h"

#include <libdeflate.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "copyengine/CZipCrypto.h"
#include "copyengine/WriterPool.h"
#include "copyengine/ZipFormat.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace {

// A full volume ends the whole extraction; any other reason (a name too long, a file in the
// way, no permission) concerns this one entry.
int WriteFailure(int err) { return err == qplat::kErrDiskFull ? kZipWriteError : kZipNotWritten; }

// The permission bits an extracted file gets; false when it keeps those of a new file.
bool EntryMode(const SZipEntry& e, std::uint32_t& mode) {
  if ((e.versionMadeBy >> 8) == zipfmt::kMadeByUnix && ((e.externalAttributes >> 16) & 0777)) {
    mode = (e.externalAttributes >> 16) & 0777;
    return true;
  }
  if (e.attributes & qplat::kAttrReadOnly) {
    mode = 0444;
    return true;
  }
  return false;
}

// More central-directory records than this is taken for a damaged archive.
constexpr std::uint64_t kMaxEntries = 20'000'000;
// Deflate cannot expand data more than about 1032 times; a larger claim is a lie.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::string FoldName(std::string_view name) {
  std::string s = qplat::ToLowerAscii(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The archive as minizip reads it: windows of the file kept in memory and filled by reads at
// offsets, so going from entry to entry costs no system call, and the many small reads of the
// headers come from memory. Two windows, because extracting goes back and forth between the
// central directory at the end and the entries' data.
constexpr std::size_t kWindowBytes = 256 * 1024;

struct SWindow {
  std::vector<unsigned char> bytes;
  std::uint64_t start = 0;
  std::size_t length = 0;
  std::uint64_t used = 0;  // when it last served a read, for choosing the one to refill
  bool Holds(std::uint64_t pos) const { return pos >= start && pos < start + length; }
};

struct SArchiveStream {
  qplat::CFileReader file;
  std::uint64_t pos = 0;
  SWindow windows[2];
  std::uint64_t reads = 0;
  bool failed = false;
};

voidpf ZCALLBACK OpenStream(voidpf, const void* path, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto s = std::make_unique<SArchiveStream>();
  if (s->file.Open(static_cast<const char*>(path)) != qplat::kErrNone) return nullptr;
  return s.release();
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<SArchiveStream*>(stream);
  auto* out = static_cast<unsigned char*>(buffer);
  uLong done = 0;
  ++s->reads;
  while (done < size) {
    SWindow* w = s->windows[0].Holds(s->pos) ? &s->windows[0] : s->windows[1].Holds(s->pos) ? &s->windows[1] : nullptr;
    if (w) {
      const std::size_t at = std::size_t(s->pos - w->start);
      const std::size_t n = std::min<std::size_t>(w->length - at, size - done);
      std::memcpy(out + done, w->bytes.data() + at, n);
      w->used = s->reads;
      done += uLong(n);
      s->pos += n;
      continue;
    }
    const std::size_t want = size - done;
    if (want >= kWindowBytes) {  // a big read goes straight to the caller
      const long long got = s->file.ReadAt(s->pos, out + done, want);
      if (got < 0) s->failed = true;
      if (got <= 0) break;
      done += uLong(got);
      s->pos += std::uint64_t(got);
      continue;
    }
    w = s->windows[0].used <= s->windows[1].used ? &s->windows[0] : &s->windows[1];
    if (w->bytes.empty()) w->bytes.resize(kWindowBytes);
    const long long got = s->file.ReadAt(s->pos, w->bytes.data(), kWindowBytes);
    w->start = s->pos;
    w->length = got > 0 ? std::size_t(got) : 0;
    w->used = s->reads;
    if (got < 0) s->failed = true;
    if (got <= 0) break;
  }
  return done;
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return static_cast<SArchiveStream*>(stream)->pos; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<SArchiveStream*>(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: s->pos = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: s->pos += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: s->pos = s->file.Size() + offset; return 0;
    default: return -1;
  }
}

int ZCALLBACK CloseStream(voidpf, voidpf stream) {
  delete static_cast<SArchiveStream*>(stream);
  return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf stream) { return static_cast<SArchiveStream*>(stream)->failed ? 1 : 0; }

unzFile OpenArchive(const std::string& path) {
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenStream;
  io.zread_file = ReadStream;
  io.zwrite_file = WriteStream;
  io.ztell64_file = TellStream;
  io.zseek64_file = SeekStream;
  io.zclose_file = CloseStream;
  io.zerror_file = StreamError;
  return unzOpen2_64(path.c_str(), &io);
}

}  // namespace

struct CZipReader::SImpl {
  unzFile uf = nullptr;
  std::vector<unz64_file_pos> positions;
  std::unordered_map<std::string, std::int64_t> byName;
  libdeflate_decompressor* decompressor = nullptr;
  std::uint64_t bytesDone = 0;
  std::uint64_t archiveSize = 0;
  std::string lastFolder;  // the last folder checked and made by MakeFolders
  // Read and inflate buffers kept from entry to entry: fresh ones, zeroed for every small
  // entry, took more time than the entries' data.
  std::vector<unsigned char> inBuf, outBuf;
  static unsigned char* AtLeast(std::vector<unsigned char>& b, std::size_t n) {
    if (b.size() < n) b.resize(n);
    return b.data();
  }
  // After an entry: the room a big one took is given back.
  struct STrim {
    SImpl* impl;
    ~STrim() {
      for (auto* b : {&impl->inBuf, &impl->outBuf})
        if (b->size() > 2 * kZipChunk) std::vector<unsigned char>().swap(*b);
    }
  };

  ~SImpl() {
    if (uf) unzClose(uf);
    if (decompressor) libdeflate_free_decompressor(decompressor);
  }
};

CZipReader::CZipReader() : m_Impl(std::make_unique<SImpl>()) {}
CZipReader::~CZipReader() { Close(); }

bool CZipReader::IsOpen() const { return m_Impl->uf != nullptr; }

int CZipReader::Fail(int code, const std::string& message) {
  m_LastMessage = message;
  return code;
}

void CZipReader::Close() {
  if (m_Impl->uf) unzClose(m_Impl->uf);
  m_Impl->uf = nullptr;
  m_Impl->positions.clear();
  m_Impl->byName.clear();
  m_Entries.clear();
  m_Path.clear();
}

int CZipReader::Open(const std::string& path) {
  Close();
  m_LastMessage.clear();
  if (!qplat::IsFile(path)) return Fail(kZipArchiveNotFound, path);
  unzFile uf = OpenArchive(path);
  if (!uf) return Fail(kZipBadArchive, path);
  m_Impl->uf = uf;
  m_Path = path;
  qplat::SFileData fd;
  if (qplat::GetFileData(path, fd) == qplat::kErrNone) m_Impl->archiveSize = fd.size;
  std::vector<char> name(kZipMaxFieldLength + 1), extra(kZipMaxFieldLength + 1);
  int rc = unzGoToFirstFile(uf);
  while (rc == UNZ_OK) {
    if (m_Entries.size() >= kMaxEntries) break;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(uf, &info, name.data(), uLong(name.size() - 1), extra.data(), uLong(extra.size() - 1),
                                nullptr, 0) != UNZ_OK)
      break;
    unz64_file_pos pos{};
    if (unzGetFilePos64(uf, &pos) != UNZ_OK) break;
    SZipEntry e;
    e.index = std::int64_t(m_Entries.size());
    e.name.assign(name.data(), std::min<std::size_t>(info.size_filename, kZipMaxFieldLength));
    e.extra.assign(extra.data(), std::min<std::size_t>(info.size_file_extra, kZipMaxFieldLength));
    e.flags = static_cast<std::uint16_t>(info.flag);
    e.versionMadeBy = static_cast<std::uint16_t>(info.version);
    // Without bit 11 a name is in the writer's code page: code page 437 for archives made on
    // FAT, HPFS and NTFS file systems; elsewhere (Unix) the bytes are the file system's own.
    if (!(e.flags & zipfmt::kFlagUtf8) && zipfmt::IsDosHost(e.versionMadeBy >> 8) && !zipfmt::IsUtf8(e.name))
      e.name = zipfmt::Cp437ToUtf8(e.name);
    e.size = info.uncompressed_size;
    e.compressedSize = info.compressed_size;
    e.crc = static_cast<std::uint32_t>(info.crc);
    e.dosDateTime = static_cast<std::uint32_t>(info.dosDate);
    e.method = static_cast<std::uint16_t>(info.compression_method);
    e.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
    e.encrypted = (e.flags & zipfmt::kFlagEncrypted) != 0;
    const bool unixHost = (e.versionMadeBy >> 8) == zipfmt::kMadeByUnix;
    const std::uint32_t unixType = (e.externalAttributes >> 16) & zipfmt::kUnixTypeMask;
    e.isFolder = (!e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\')) ||
                 (unixHost && unixType == zipfmt::kUnixFolder);
    e.isSymlink = unixHost && unixType == zipfmt::kUnixLink;
    e.attributes = e.isFolder ? qplat::kAttrDirectory : qplat::kAttrArchive;
    if (e.externalAttributes & 0x01) e.attributes |= qplat::kAttrReadOnly;
    if (unixHost && unixType != 0 && !((e.externalAttributes >> 16) & 0200)) e.attributes |= qplat::kAttrReadOnly;
    if (!zipfmt::ReadTimestampExtra(e.extra, e.lastWrite)) e.lastWrite = zipfmt::FileTimeFromDos(e.dosDateTime);
    m_Entries.push_back(std::move(e));
    m_Impl->positions.push_back(pos);
    rc = unzGoToNextFile(uf);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE && rc != UNZ_OK) {
    Close();
    return Fail(kZipBadArchive, path);
  }
  if (rc == UNZ_OK && m_Entries.size() >= kMaxEntries) {
    Close();
    return Fail(kZipBadArchive, path);
  }
  return kZipOk;
}

int CZipReader::GetEntry(std::int64_t index, SZipEntry& out) const {
  if (index < 0 || index >= Count()) return kZipEntryNotFound;
  out = m_Entries[std::size_t(index)];
  return kZipOk;
}

std::int64_t CZipReader::FindEntry(std::string_view name) const {
  auto& map = m_Impl->byName;
  if (map.empty() && !m_Entries.empty()) {
    map.reserve(m_Entries.size());
    for (const auto& e : m_Entries) map.emplace(FoldName(e.name), e.index);  // first one wins
  }
  auto it = map.find(FoldName(name));
  return it == map.end() ? -1 : it->second;
}

bool CZipReader::SafeRelativePath(std::string_view name, std::string& out) {
  out.clear();
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." is absolute elsewhere
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t j = name.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = name.size();
    std::string_view part = name.substr(i, j - i);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out.push_back('/');
      out.append(part);
    }
    i = j + 1;
  }
  return !out.empty();
}

int CZipReader::OpenPassword(const SZipEntry& e, const unsigned char* header, CZipCrypto& crypto) {
  const int check1 = int(e.crc >> 24);
  // With a data descriptor the writer did not know the CRC yet and used the time instead.
  const int check2 = (e.flags & zipfmt::kFlagDataDescriptor) ? int((e.dosDateTime >> 8) & 0xFF) : check1;
  if (!m_Password.empty() && crypto.OpenHeader(m_Password, header, check1, check2)) return kZipOk;
  if (!m_Callback) return Fail(m_Password.empty() ? kZipPasswordCancelled : kZipBadPassword, e.name);
  bool wrong = !m_Password.empty();
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string typed;
    std::string prompt = (wrong ? "Incorrect password for " : "Enter password for ") + e.name;
    if (!m_Callback->AskPassword(prompt, typed)) return Fail(kZipPasswordCancelled, e.name);
    if (crypto.OpenHeader(typed, header, check1, check2)) {
      m_Password = typed;
      return kZipOk;
    }
    wrong = true;
  }
  return Fail(kZipBadPassword, e.name);
}

namespace {
struct SCurrentCloser {
  unzFile uf;
  ~SCurrentCloser() { unzCloseCurrentFile(uf); }
};

// Reads up to n bytes of the open entry; fewer only at its end. -1 on error.
long long ReadFully(unzFile uf, unsigned char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    int k = unzReadCurrentFile(uf, p + got, unsigned(std::min<std::size_t>(n - got, 1u << 30)));
    if (k < 0) return -1;
    if (k == 0) break;
    got += std::size_t(k);
  }
  return static_cast<long long>(got);
}
}  // namespace

int CZipReader::ReadEntry(std::int64_t index, const Sink& sink) {
  if (!m_Impl->uf) return Fail(kZipBadParameter, "archive not open");
  if (index < 0 || index >= Count()) return Fail(kZipEntryNotFound, std::to_string(index));
  const SZipEntry& e = m_Entries[std::size_t(index)];
  if ((e.method != 0 && e.method != Z_DEFLATED) || (e.flags & zipfmt::kFlagStrongEncryption))
    return Fail(kZipUnsupported, e.name);
  unzFile uf = m_Impl->uf;
  if (unzGoToFilePos64(uf, &m_Impl->positions[std::size_t(index)]) != UNZ_OK) return Fail(kZipBadArchive, e.name);
  int method = 0, level = 0;
  if (unzOpenCurrentFile3(uf, &method, &level, 1, nullptr) != UNZ_OK) return Fail(kZipBadArchive, e.name);
  SCurrentCloser closer{uf};

  CZipCrypto crypto;
  const SImpl::STrim trim{m_Impl.get()};
  std::uint64_t remaining = e.compressedSize;
  // A claim larger than the archive itself is damage (and must not size any buffer).
  if (remaining > m_Impl->archiveSize) return Fail(kZipBadArchive, e.name);
  if (e.encrypted) {
    unsigned char header[CZipCrypto::kHeaderSize];
    if (remaining < sizeof header || ReadFully(uf, header, sizeof header) != static_cast<long long>(sizeof header))
      return Fail(kZipBadArchive, e.name);
    remaining -= sizeof header;
    int rc = OpenPassword(e, header, crypto);
    if (rc != kZipOk) return rc;
  }
  const int damaged = e.encrypted ? kZipBadPassword : kZipCrcError;
  bool sinkFailed = false;
  auto emit = [&](const unsigned char* p, std::size_t n) {
    if (n == 0) return true;
    if (!sink(p, n)) {
      sinkFailed = true;
      return false;
    }
    return true;
  };
  auto progress = [&](std::uint64_t n) {
    m_Impl->bytesDone += n;
    return !(m_Callback && m_Callback->Progress(m_Impl->bytesDone));
  };

  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t total = 0;
  if (method == Z_DEFLATED && e.size <= m_OneShotLimit && remaining <= m_OneShotLimit &&
      e.size <= remaining * kMaxDeflateRatio + 1024) {
    // Small enough to hold: one call to libdeflate.
    const std::size_t inSize = static_cast<std::size_t>(remaining) + 1;
    unsigned char* in = SImpl::AtLeast(m_Impl->inBuf, inSize);
    long long got = ReadFully(uf, in, inSize);
    if (got < 0 || std::uint64_t(got) != remaining) return Fail(kZipBadArchive, e.name);
    if (e.encrypted) crypto.Decrypt(in, std::size_t(got));
    if (!m_Impl->decompressor) m_Impl->decompressor = libdeflate_alloc_decompressor();
    if (!m_Impl->decompressor) return Fail(kZipNoMemory, e.name);
    unsigned char* out = SImpl::AtLeast(m_Impl->outBuf, static_cast<std::size_t>(e.size) + 1);
    std::size_t produced = 0;
    libdeflate_result r =
        libdeflate_deflate_decompress(m_Impl->decompressor, in, std::size_t(got), out, std::size_t(e.size), &produced);
    if (r != LIBDEFLATE_SUCCESS || produced != e.size) return Fail(damaged, e.name);
    crc = crc32(crc, out, uInt(produced));
    total = produced;
    if (!emit(out, produced)) return Fail(kZipWriteError, e.name);
    if (!progress(produced)) return Fail(kZipStopped, e.name);
  } else {
    z_stream zs{};
    bool inflating = method == Z_DEFLATED;
    if (inflating && inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail(kZipNoMemory, e.name);
    struct SEnd {
      z_stream* z;
      bool on;
      ~SEnd() {
        if (on) inflateEnd(z);
      }
    } end{&zs, inflating};
    unsigned char* in = SImpl::AtLeast(m_Impl->inBuf, kZipChunk);
    unsigned char* out = inflating ? SImpl::AtLeast(m_Impl->outBuf, kZipChunk) : nullptr;
    bool finished = !inflating;
    for (;;) {
      long long got = ReadFully(uf, in, kZipChunk);
      if (got < 0) return Fail(kZipBadArchive, e.name);
      if (got == 0) break;
      if (e.encrypted) crypto.Decrypt(in, std::size_t(got));
      if (!inflating) {
        crc = crc32(crc, in, uInt(got));
        total += std::uint64_t(got);
        if (total > e.size) return Fail(damaged, e.name);
        if (!emit(in, std::size_t(got))) return Fail(kZipWriteError, e.name);
      } else {
        if (finished) return Fail(damaged, e.name);  // data after the end of the stream
        zs.next_in = in;
        zs.avail_in = uInt(got);
        while (zs.avail_in > 0 && !finished) {
          zs.next_out = out;
          zs.avail_out = uInt(kZipChunk);
          int r = inflate(&zs, Z_NO_FLUSH);
          if (r != Z_OK && r != Z_STREAM_END) return Fail(damaged, e.name);
          std::size_t produced = kZipChunk - zs.avail_out;
          crc = crc32(crc, out, uInt(produced));
          total += produced;
          // More data than the header promised: refuse rather than fill the disk.
          if (total > e.size) return Fail(damaged, e.name);
          if (!emit(out, produced)) return Fail(kZipWriteError, e.name);
          if (r == Z_STREAM_END) finished = true;
          else if (produced == 0 && zs.avail_in > 0) return Fail(damaged, e.name);
        }
      }
      if (!progress(std::uint64_t(got))) return Fail(kZipStopped, e.name);
    }
    if (!finished) return Fail(damaged, e.name);
  }
  if (total != e.size || static_cast<std::uint32_t>(crc) != e.crc) return Fail(damaged, e.name);
  (void)sinkFailed;
  return kZipOk;
}

int CZipReader::InflateMapped(const SZipEntry& e, qplat::CNewFile& file, int& err) {
  err = qplat::kErrNone;
  // Large deflated entries without encryption go in one call of libdeflate straight into the
  // file seen as memory: no copies, and about three times zlib's speed. The sizes come from
  // the archive and are believed only within bounds: the data must fit in memory (the
  // archive's own size bounds it), the output must be one that deflate can make of it, and the
  // space for it is reserved on the volume before anything is written.
  if (e.method != Z_DEFLATED || e.encrypted || e.size < kZipMappedFrom || e.size > kZipMappedUpTo ||
      e.compressedSize > kZipMappedInputUpTo || e.compressedSize > m_Impl->archiveSize ||
      e.size > e.compressedSize * kMaxDeflateRatio + 1024)
    return kMappedNotTaken;
  unzFile uf = m_Impl->uf;
  if (unzGoToFilePos64(uf, &m_Impl->positions[std::size_t(e.index)]) != UNZ_OK) return Fail(kZipBadArchive, e.name);
  int method = 0, level = 0;
  if (unzOpenCurrentFile3(uf, &method, &level, 1, nullptr) != UNZ_OK) return Fail(kZipBadArchive, e.name);
  SCurrentCloser closer{uf};
  if (method != Z_DEFLATED) return kMappedNotTaken;
  const SImpl::STrim trim{m_Impl.get()};
  const std::size_t inSize = static_cast<std::size_t>(e.compressedSize) + 1;
  unsigned char* in = SImpl::AtLeast(m_Impl->inBuf, inSize);
  const long long got = ReadFully(uf, in, inSize);
  if (got < 0 || std::uint64_t(got) != e.compressedSize) return Fail(kZipBadArchive, e.name);
  void* mapped = file.Map(e.size, err);
  if (!mapped) {
    if (err == qplat::kErrInvalidParameter) {  // the volume cannot: written the plain way
      err = qplat::kErrNone;
      return kMappedNotTaken;
    }
    return Fail(kZipWriteError, e.name);
  }
  if (!m_Impl->decompressor) m_Impl->decompressor = libdeflate_alloc_decompressor();
  if (!m_Impl->decompressor) return Fail(kZipNoMemory, e.name);
  auto* out = static_cast<unsigned char*>(mapped);
  std::size_t produced = 0;
  // Bringing in the new file's pages costs about as much as inflating into them: another core
  // does it ahead of the inflater.
  std::atomic<bool> done{false};
  std::thread prefault;
  if (std::thread::hardware_concurrency() > 1)
    prefault = std::thread([&file, &e, &done] { file.Prefault(0, e.size, &done); });
  const libdeflate_result r =
      libdeflate_deflate_decompress(m_Impl->decompressor, in, std::size_t(got), out, std::size_t(e.size), &produced);
  done = true;
  if (prefault.joinable()) prefault.join();
  if (r != LIBDEFLATE_SUCCESS || produced != e.size) return Fail(kZipCrcError, e.name);
  if (static_cast<std::uint32_t>(libdeflate_crc32(0, out, produced)) != e.crc) return Fail(kZipCrcError, e.name);
  m_Impl->bytesDone += produced;
  if (m_Callback && m_Callback->Progress(m_Impl->bytesDone)) return Fail(kZipStopped, e.name);
  return kZipOk;
}

int CZipReader::CopyRaw(std::int64_t index, const std::function<bool(const char*, std::size_t)>& sink) {
  if (!m_Impl->uf) return Fail(kZipBadParameter, "archive not open");
  if (index < 0 || index >= Count()) return Fail(kZipEntryNotFound, std::to_string(index));
  unzFile uf = m_Impl->uf;
  const SZipEntry& e = m_Entries[std::size_t(index)];
  if (unzGoToFilePos64(uf, &m_Impl->positions[std::size_t(index)]) != UNZ_OK) return Fail(kZipBadArchive, e.name);
  int method = 0, level = 0;
  if (unzOpenCurrentFile3(uf, &method, &level, 1, nullptr) != UNZ_OK) return Fail(kZipBadArchive, e.name);
  SCurrentCloser closer{uf};
  unsigned char* buf = SImpl::AtLeast(m_Impl->inBuf, kZipChunk);
  std::uint64_t total = 0;
  for (;;) {
    long long got = ReadFully(uf, buf, kZipChunk);
    if (got < 0) return Fail(kZipBadArchive, e.name);
    if (got == 0) break;
    total += std::uint64_t(got);
    if (!sink(reinterpret_cast<const char*>(buf), std::size_t(got))) return Fail(kZipWriteError, e.name);
  }
  if (total != e.compressedSize) return Fail(kZipBadArchive, e.name);
  return kZipOk;
}

int CZipReader::ExtractToMemory(std::int64_t index, std::string& out, std::uint64_t maxBytes) {
  out.clear();
  if (index < 0 || index >= Count()) return Fail(kZipEntryNotFound, std::to_string(index));
  if (m_Entries[std::size_t(index)].size > maxBytes) return Fail(kZipNoMemory, m_Entries[std::size_t(index)].name);
  int rc = ReadEntry(index, [&](const unsigned char* p, std::size_t n) {
    if (out.size() + n > maxBytes) return false;
    out.append(reinterpret_cast<const char*>(p), n);
    return true;
  });
  if (rc != kZipOk) out.clear();
  return rc;
}

int CZipReader::TestEntry(std::int64_t index) {
  return ReadEntry(index, [](const unsigned char*, std::size_t) { return true; });
}

int CZipReader::ExtractToFile(std::int64_t index, const std::string& target, bool replace) {
  if (index < 0 || index >= Count()) return Fail(kZipEntryNotFound, std::to_string(index));
  const SZipEntry& e = m_Entries[std::size_t(index)];
  if (e.isFolder) {
    int err = qplat::CreateFolderTree(target);
    return err == qplat::kErrNone ? kZipOk : Fail(WriteFailure(err), target + ": " + qplat::ErrorText(err));
  }
  if (e.isSymlink) return Fail(kZipWarning, "symbolic link not extracted: " + e.name);
  qplat::SFileData there;
  if (qplat::GetLinkData(target, there) == qplat::kErrNone &&
      (!replace || there.IsFolder() || ((there.attributes & qplat::kAttrSymlink) && qplat::IsFolder(target))))
    return Fail(kZipTargetExists, target);

  // The data goes to a new file that takes the final name only when complete, so a failure
  // never leaves a half-written file under that name.
  qplat::CNewFile file;
  int err = file.Create(target, replace);
  if (err != qplat::kErrNone) return Fail(WriteFailure(err), target + ": " + qplat::ErrorText(err));
  int rc = InflateMapped(e, file, err);
  if (rc == kMappedNotTaken)
    rc = ReadEntry(index, [&](const unsigned char* p, std::size_t n) {
      err = file.Write(p, n);
      return err == qplat::kErrNone;
    });
  if (rc != kZipOk) {
    file.Discard();
    if (rc == kZipWriteError) {
      m_LastMessage = target + (err != qplat::kErrNone ? ": " + qplat::ErrorText(err) : "");
      rc = WriteFailure(err);
    }
    return rc;
  }
  std::uint32_t mode = 0;
  const bool setMode = EntryMode(e, mode);
  err = file.Commit(e.lastWrite, setMode, mode);
  if (err == qplat::kErrFileExists || err == qplat::kErrAlreadyExists) return Fail(kZipTargetExists, target);
  if (err != qplat::kErrNone) return Fail(WriteFailure(err), target + ": " + qplat::ErrorText(err));
  return kZipOk;
}

int CZipReader::MakeFolders(const std::string& folder, const std::string& relative, std::string& out) {
  // Entries of one folder follow each other: the folder checked for the previous one is still good.
  std::string key = folder + '\0' + relative;
  if (!relative.empty() && key == m_Impl->lastFolder) {
    out = qplat::JoinPath(folder, relative);
    return kZipOk;
  }
  m_Impl->lastFolder.clear();
  out = folder;
  std::size_t i = 0;
  while (i < relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    out = qplat::JoinPath(out, std::string_view(relative).substr(i, j - i));
    i = j + 1;
    qplat::SFileData d;
    if (qplat::GetLinkData(out, d) != qplat::kErrNone) {
      int err = qplat::CreateFolder(out);
      if (err != qplat::kErrNone && err != qplat::kErrAlreadyExists)
        return Fail(WriteFailure(err), out + ": " + qplat::ErrorText(err));
      if (qplat::GetLinkData(out, d) != qplat::kErrNone) return Fail(kZipNotWritten, out);
    }
    // Never write through a link: it could point anywhere outside the target.
    if (d.attributes & qplat::kAttrSymlink) return Fail(kZipUnsafeName, "leads through a symbolic link: " + out);
    if (!d.IsFolder()) return Fail(kZipNotWritten, out + ": a file is in the way of the folder");
  }
  m_Impl->lastFolder = key;
  return kZipOk;
}

int CZipReader::ExtractToFolder(std::int64_t index, const std::string& folder, bool replace, std::string* writtenPath,
                                std::string_view relative) {
  if (index < 0 || index >= Count()) return Fail(kZipEntryNotFound, std::to_string(index));
  const SZipEntry& e = m_Entries[std::size_t(index)];
  std::string rel;
  if (!SafeRelativePath(relative.empty() ? std::string_view(e.name) : relative, rel))
    return Fail(kZipUnsafeName, "unsafe entry name refused: " + e.name);
  if (e.isSymlink) return Fail(kZipWarning, "symbolic link not extracted: " + e.name);
  std::string path;
  if (e.isFolder) {
    int rc = MakeFolders(folder, rel, path);
    if (rc == kZipOk && writtenPath) *writtenPath = path;
    return rc;
  }
  std::size_t slash = rel.rfind('/');
  std::string parent;
  int rc = MakeFolders(folder, slash == std::string::npos ? std::string() : rel.substr(0, slash), parent);
  if (rc != kZipOk) return rc;
  std::string target = qplat::JoinPath(parent, slash == std::string::npos ? rel : rel.substr(slash + 1));
  rc = ExtractToFile(index, target, replace);  // a folder in the way is refused there
  if (rc == kZipOk && writtenPath) *writtenPath = target;
  return rc;
}

// Many small files: creating, writing, naming and closing each file is most of the time, and
// almost all of it is the system's. Writer threads do that part, one per core, while this
// thread reads and inflates the next entries and makes the folders in order.

namespace {
// Files of entries below this size (not folders, links nor encrypted) go to the writers;
// larger ones are extracted by the reading thread as before.
constexpr std::uint64_t kSmallFileBytes = kZipMappedFrom - 1;
// Files read ahead of their writing, at most: count and bytes.
constexpr std::size_t kMaxJobsAhead = 256;
constexpr std::size_t kMaxBytesAhead = 16u << 20;
// Data buffers up to this size are kept for the next files.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;
constexpr std::size_t kWakeBatch = 16;
}  // namespace

struct CZipReader::SWriteJob {
  std::int64_t index = -1;
  bool queued = false;  // handed to the writers; otherwise the result is known already
  // Filled by the reading thread for the writers.
  std::string target, key;
  std::vector<unsigned char> data;
  int readRc = kZipOk;  // the data's own result (damage, a stop) once the file was started
  std::string readMessage;
  qplat::FileTime lastWrite = 0;
  bool setMode = false;
  std::uint32_t mode = 0;
  bool replace = false;
  // The entry's result.
  int rc = kZipOk;
  std::string message, written;
  bool done = false;  // under the pool's lock while queued

  // The file's part of ExtractToFile, with the same results and messages.
  void Write() {
    auto fail = [this](int err) {
      rc = WriteFailure(err);
      message = target + ": " + qplat::ErrorText(err);
    };
    qplat::CNewFile file;
    int err = file.Create(target, replace);
    if (err != qplat::kErrNone) return fail(err);
    if (!data.empty() && (err = file.Write(data.data(), data.size())) != qplat::kErrNone) {
      file.Discard();
      return fail(err);
    }
    if (readRc != kZipOk) {
      file.Discard();
      rc = readRc;
      message = readMessage;
      return;
    }
    err = file.Commit(lastWrite, setMode, mode);
    if (err == qplat::kErrFileExists || err == qplat::kErrAlreadyExists) {
      rc = kZipTargetExists;
      message = target;
      return;
    }
    if (err != qplat::kErrNone) return fail(err);
    rc = kZipOk;
    written = target;
  }
};

bool CZipReader::PrepareSmallFile(std::int64_t index, const std::string& folder, bool replace, SWriteJob& job) {
  // The steps of ExtractToFolder and ExtractToFile before the file is started, in their order.
  const SZipEntry& e = m_Entries[std::size_t(index)];
  std::string rel;
  if (!SafeRelativePath(e.name, rel)) {
    job.rc = Fail(kZipUnsafeName, "unsafe entry name refused: " + e.name);
    job.message = m_LastMessage;
    return false;
  }
  const std::size_t slash = rel.rfind('/');
  std::string parent;
  int rc = MakeFolders(folder, slash == std::string::npos ? std::string() : rel.substr(0, slash), parent);
  if (rc == kZipOk) {
    job.target = qplat::JoinPath(parent, slash == std::string::npos ? rel : rel.substr(slash + 1));
    qplat::SFileData there;
    if (qplat::GetLinkData(job.target, there) == qplat::kErrNone &&
        (!replace || there.IsFolder() || ((there.attributes & qplat::kAttrSymlink) && qplat::IsFolder(job.target))))
      rc = Fail(kZipTargetExists, job.target);
  }
  if (rc != kZipOk) {
    job.rc = rc;
    job.message = m_LastMessage;
    return false;
  }
  job.replace = replace;
  job.lastWrite = e.lastWrite;
  job.setMode = EntryMode(e, job.mode);
  job.readRc = ReadEntry(index, [&job](const unsigned char* p, std::size_t n) {
    job.data.insert(job.data.end(), p, p + n);
    return true;
  });
  if (job.readRc != kZipOk) job.readMessage = m_LastMessage;
  return true;
}

void CZipReader::ExtractEntries(const std::vector<std::int64_t>& indices, const std::string& folder, bool replace,
                                const EntryDone& done) {
  const int writers = qcopy::WriterCount(m_Writers);
  if (writers == 0 || indices.size() < 2) {
    for (std::int64_t index : indices) {
      std::string written;
      const int rc = ExtractToFolder(index, folder, replace, &written);
      if (!done(index, rc, written) || rc == kZipWriteError) return;
    }
    return;
  }

  std::unique_ptr<qcopy::CWriterPool<SWriteJob>> pool;  // started with the first small file
  std::deque<std::unique_ptr<SWriteJob>> ahead;         // entries not reported yet, in order
  std::vector<std::unique_ptr<SWriteJob>> spare;
  std::unordered_multiset<std::string> queuedKeys;  // the files the writers have not finished
  std::size_t bytesAhead = 0;
  bool ended = false;
  const std::string folderKey = qplat::ToLowerAscii(qplat::JoinPath(folder, {}));

  // Reports the oldest entry, waiting for its writer when needed.
  auto retire = [&] {
    std::unique_ptr<SWriteJob> job = std::move(ahead.front());
    ahead.pop_front();
    if (job->queued) {
      pool->Wait(job.get());
      bytesAhead -= job->data.size();
      queuedKeys.erase(queuedKeys.find(job->key));
    }
    if (!ended) {
      if (job->rc != kZipOk) m_LastMessage = job->message;
      if (!done(job->index, job->rc, job->written) || job->rc == kZipWriteError) {
        ended = true;
        if (pool) pool->Abandon();
      }
    } else if (job->rc == kZipOk && !job->written.empty()) {
      // A writer finished this file before the run ended at an earlier entry: it is there,
      // whole, so it is told like any other (the answer no longer matters).
      done(job->index, job->rc, job->written);
    }
    if (job->data.capacity() > kKeptBufferBytes) std::vector<unsigned char>().swap(job->data);
    spare.push_back(std::move(job));
  };
  auto retireAll = [&] {
    while (!ahead.empty()) retire();
  };
  // Whether a file still being written has this path, or a path on the way to it.
  auto inTheWay = [&](std::string key) {
    if (queuedKeys.empty()) return false;
    while (key.size() > folderKey.size()) {
      if (queuedKeys.count(key)) return true;
      const std::size_t slash = key.rfind('/');
      if (slash == std::string::npos) break;
      key.resize(slash);
    }
    return false;
  };

  for (std::int64_t index : indices) {
    // Entries whose results are in are reported; the read-ahead is bounded.
    while (!ahead.empty() && (!ahead.front()->queued || pool->IsDone(ahead.front().get()))) retire();
    while (!ahead.empty() && (ahead.size() >= kMaxJobsAhead || bytesAhead >= kMaxBytesAhead)) retire();
    if (ended) break;

    std::unique_ptr<SWriteJob> job;
    if (!spare.empty()) {
      job = std::move(spare.back());
      spare.pop_back();
      std::vector<unsigned char> keep = std::move(job->data);
      keep.clear();
      *job = SWriteJob{};
      job->data = std::move(keep);
    } else {
      job = std::make_unique<SWriteJob>();
    }
    job->index = index;

    const SZipEntry* e = index >= 0 && index < Count() ? &m_Entries[std::size_t(index)] : nullptr;
    std::string rel;
    if (e && SafeRelativePath(e->name, rel)) {
      // A folder or file made here must not meet a file of the same path still being written:
      // the entries before it come first, as they always did.
      job->key = qplat::ToLowerAscii(qplat::JoinPath(folder, rel));
      while (!job->key.empty() && job->key.back() == '/') job->key.pop_back();
      if (inTheWay(job->key)) retireAll();
    }
    const bool small = e && !e->isFolder && !e->isSymlink && !e->encrypted && e->size <= kSmallFileBytes &&
                       e->compressedSize <= kSmallFileBytes;
    // Other entries that write go the reading thread's way, after the files before them.
    if (!small && !(e && (e->isFolder || e->isSymlink))) retireAll();
    if (ended) break;

    if (small && PrepareSmallFile(index, folder, replace, *job)) {
      job->queued = true;
      bytesAhead += job->data.size();
      queuedKeys.insert(job->key);
      if (!pool)
        pool = std::make_unique<qcopy::CWriterPool<SWriteJob>>(
            writers, kWakeBatch,
            qcopy::CWriterPool<SWriteJob>::SHooks{[](SWriteJob& j) { j.Write(); },
                                                  [](SWriteJob& j) { j.rc = kZipStopped; },
                                                  // a full volume ends the run: the files after are not started
                                                  [](const SWriteJob& j) { return j.rc == kZipWriteError; }});
      pool->Push(job.get());
      const bool stopped = job->readRc == kZipStopped;
      ahead.push_back(std::move(job));
      // A stop is answered once the entry's result is in, as before.
      if (stopped) retireAll();
      continue;
    }
    if (!small) {
      job->rc = ExtractToFolder(index, folder, replace, &job->written);
      job->message = m_LastMessage;
    }
    ahead.push_back(std::move(job));
  }
  retireAll();
}
