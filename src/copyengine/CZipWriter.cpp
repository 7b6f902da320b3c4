#include "copyengine/CZipWriter.h"

#include <libdeflate.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include "copyengine/CZipCrypto.h"
#include "copyengine/CZipReader.h"
#include "copyengine/ParallelDeflate.h"
#include "copyengine/ZipFormat.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace {

std::string LowerName(std::string_view name) {
  std::string s = qplat::ToLowerAscii(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

struct SFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, SFileCloser>;

// The archive as minizip writes it: through a buffer of its own, so that going back to fill
// in an entry's header after its data (which minizip does for every entry) costs no system
// call while the header is still in the buffer.
constexpr std::size_t kOutBuffer = 1u << 20;

struct SOutStream {
  std::FILE* file = nullptr;
  std::vector<unsigned char> buffer;
  std::uint64_t start = 0;  // where the buffer's first byte goes in the file
  std::size_t length = 0;
  std::uint64_t pos = 0;
  std::uint64_t fileEnd = 0;
  bool failed = false;

  bool Put(std::uint64_t at, const void* p, std::size_t n) {
    if (n == 0) return true;
    if (std::fseek(file, long(at), SEEK_SET) != 0 || std::fwrite(p, 1, n, file) != n) failed = true;
    fileEnd = std::max(fileEnd, at + n);
    return !failed;
  }
  bool Flush() {
    const bool ok = Put(start, buffer.data(), length);
    start += length;
    length = 0;
    return ok;
  }
};

voidpf ZCALLBACK OpenOut(voidpf, const void* path, int mode) {
  if (!(mode & ZLIB_FILEFUNC_MODE_CREATE)) return nullptr;
  // "x": a file that appeared under the temporary name meanwhile is never taken over.
  std::FILE* f = std::fopen(static_cast<const char*>(path), "wbx");
  if (!f) return nullptr;
  auto* s = new SOutStream;
  s->file = f;
  s->buffer.resize(kOutBuffer);
  return s;
}

uLong ZCALLBACK ReadOut(voidpf, voidpf, void*, uLong) { return 0; }

uLong ZCALLBACK WriteOut(voidpf, voidpf stream, const void* p, uLong n) {
  auto* s = static_cast<SOutStream*>(stream);
  if (s->failed) return 0;
  if (s->pos >= s->start && s->pos <= s->start + s->length && s->pos + n <= s->start + kOutBuffer) {
    const std::size_t at = std::size_t(s->pos - s->start);
    std::memcpy(s->buffer.data() + at, p, n);
    s->length = std::max<std::size_t>(s->length, at + n);
    s->pos += n;
    return n;
  }
  if (!s->Flush()) return 0;
  if (n >= kOutBuffer) {
    if (!s->Put(s->pos, p, n)) return 0;
    s->pos += n;
    s->start = s->pos;
    return n;
  }
  s->start = s->pos;
  std::memcpy(s->buffer.data(), p, n);
  s->length = n;
  s->pos += n;
  return n;
}

ZPOS64_T ZCALLBACK TellOut(voidpf, voidpf stream) { return static_cast<SOutStream*>(stream)->pos; }

long ZCALLBACK SeekOut(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<SOutStream*>(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: s->pos = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: s->pos += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: s->pos = std::max(s->fileEnd, s->start + s->length) + offset; return 0;
    default: return -1;
  }
}

int ZCALLBACK CloseOut(voidpf, voidpf stream) {
  auto* s = static_cast<SOutStream*>(stream);
  bool ok = s->Flush();
  ok = std::fclose(s->file) == 0 && ok;
  delete s;
  return ok ? 0 : -1;
}

int ZCALLBACK ErrorOut(voidpf, voidpf stream) { return static_cast<SOutStream*>(stream)->failed ? 1 : 0; }

zipFile CreateArchiveFile(const std::string& path) {
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenOut;
  io.zread_file = ReadOut;
  io.zwrite_file = WriteOut;
  io.ztell64_file = TellOut;
  io.zseek64_file = SeekOut;
  io.zclose_file = CloseOut;
  io.zerror_file = ErrorOut;
  return zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
}

}  // namespace

// An entry's bytes as they go into the archive: deflated (stored when that does not shrink
// them), with the encryption header in front and encrypted when there is a password.
struct CZipWriter::SPrepared {
  std::vector<unsigned char> bytes;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  int method = 0;

  bool Make(libdeflate_compressor* c, const unsigned char* payload, std::size_t n, const std::string* password) {
    crc = static_cast<std::uint32_t>(libdeflate_crc32(0, payload, n));
    size = n;
    method = 0;
    const std::size_t head = password ? CZipCrypto::kHeaderSize : 0;
    const std::size_t bound = n ? libdeflate_deflate_compress_bound(c, n) : 0;
    bytes.resize(head + std::max(bound, n));
    std::size_t len = n ? libdeflate_deflate_compress(c, payload, n, bytes.data() + head, bound) : 0;
    if (len > 0 && len < n) {
      method = Z_DEFLATED;
    } else {
      if (n) std::memcpy(bytes.data() + head, payload, n);
      len = n;
    }
    bytes.resize(head + len);
    if (password) {
      CZipCrypto crypto;
      crypto.MakeHeader(*password, static_cast<unsigned char>(crc >> 24), bytes.data());
      crypto.Encrypt(bytes.data() + head, len);
    }
    return true;
  }
};

// Files of a tree read, deflated and encrypted on every core while the caller's thread writes
// them into the archive in order.
struct CZipWriter::SFileJob {
  std::string path;
  std::string name;
  qplat::FileTime lastWrite = 0;
  std::uint32_t mode = 0;
  std::uint64_t size = 0;  // as listed
  bool folder = false;
  bool inline_ = false;  // written by the caller's thread itself (folders, big files)
  // Filled in by a worker:
  SPrepared prepared;
  int rc = kZipOk;
  std::string message;
  bool big = false;  // larger than one call holds: streamed by the caller's thread
  bool done = false;
};

struct CZipWriter::SPool {
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake, finished;
  std::deque<SFileJob*> waiting;
  bool quit = false;
  bool dropping = false;
  int level = kZipLevel;
  std::uint64_t oneShotLimit = 0;
  const std::string* password = nullptr;

  ~SPool() {
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    wake.notify_all();
    for (auto& t : threads) t.join();
  }
  void Start() {
    if (!threads.empty()) return;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { Work(); });
  }
  void Submit(SFileJob* job) {
    {
      std::lock_guard lock(mutex);
      waiting.push_back(job);
    }
    wake.notify_one();
  }
  void Wait(SFileJob* job) {
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return job->done; });
  }
  void Work() {
    libdeflate_compressor* c = nullptr;
    int cLevel = -1;
    std::vector<unsigned char> buf;
    for (;;) {
      SFileJob* job = nullptr;
      int lvl = 0;
      std::uint64_t limit = 0;
      const std::string* pw = nullptr;
      bool drop = false;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return quit || !waiting.empty(); });
        if (quit) break;
        job = waiting.front();
        waiting.pop_front();
        lvl = level;
        limit = oneShotLimit;
        pw = password;
        drop = dropping;
      }
      if (!drop) {
        if (cLevel != lvl) {
          if (c) libdeflate_free_compressor(c);
          c = libdeflate_alloc_compressor(std::clamp(lvl, 0, 12));
          cLevel = lvl;
        }
        Run(*job, c, limit, pw, buf);
      }
      {
        std::lock_guard lock(mutex);
        job->done = true;
      }
      finished.notify_all();
    }
    if (c) libdeflate_free_compressor(c);
  }
  static void Run(SFileJob& job, libdeflate_compressor* c, std::uint64_t limit, const std::string* pw,
                  std::vector<unsigned char>& buf) {
    if (!c) {
      job.rc = kZipNoMemory;
      job.message = "compressor";
      return;
    }
    qplat::CFileReader file;
    int err = file.Open(job.path);
    if (err != qplat::kErrNone) {
      job.rc = kZipReadError;
      job.message = job.path + ": " + qplat::ErrorText(err);
      return;
    }
    if (file.Size() > limit) {
      job.big = true;
      return;
    }
    // Read to the end, even past the size just seen: a file that grew is taken whole.
    buf.resize(std::size_t(file.Size()) + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == buf.size()) {
        if (got > limit) {
          job.big = true;
          return;
        }
        buf.resize(buf.size() * 2 + 4096);
      }
      const long long k = file.ReadAt(got, buf.data() + got, buf.size() - got);
      if (k < 0) {
        job.rc = kZipReadError;
        job.message = job.path;
        return;
      }
      if (k == 0) break;
      got += std::size_t(k);
    }
    job.prepared.Make(c, buf.data(), got, pw);
    if (buf.size() > (8u << 20)) std::vector<unsigned char>().swap(buf);
  }
};

struct CZipWriter::SImpl {
  zipFile zf = nullptr;
  std::string finalPath;
  std::string tempPath;
  std::string password;
  bool broken = false;
  std::unique_ptr<CZipReader> old;
  std::unordered_set<std::string> added;
  // Volume and inode of the temporary file and of the file at the final path.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> own;
  libdeflate_compressor* compressor = nullptr;
  int compressorLevel = -1;
  std::vector<unsigned char> in, out;
  std::unique_ptr<zipdeflate::CParallelDeflater> deflater;
  int deflaterLevel = -1;
  std::unique_ptr<SPool> pool;
  std::unique_ptr<SPrepared> prepared;

  ~SImpl() {
    if (compressor) libdeflate_free_compressor(compressor);
  }
};

CZipWriter::CZipWriter() : m_Impl(std::make_unique<SImpl>()) {}

CZipWriter::~CZipWriter() { Abort(); }

bool CZipWriter::IsOpen() const { return m_Impl->zf != nullptr; }

int CZipWriter::Fail(int code, const std::string& message) {
  m_LastMessage = message;
  return code;
}

int CZipWriter::Create(const std::string& path, const std::string& password, bool keepExisting) {
  Abort();
  m_LastMessage.clear();
  m_Count = 0;
  m_BytesDone = 0;
  if (path.empty()) return Fail(kZipBadParameter, "no archive path");
  m_Impl->password = password;
  m_Impl->broken = false;
  m_Impl->added.clear();
  if (keepExisting && qplat::IsFile(path)) {
    auto reader = std::make_unique<CZipReader>();
    int rc = reader->Open(path);
    if (rc != kZipOk) return Fail(rc, path);
    m_Impl->old = std::move(reader);
  }
  // Built under a temporary name beside the archive; Close moves it into place.
  std::random_device rd;
  for (int attempt = 0; attempt < 20 && !m_Impl->zf; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part%08x", unsigned(rd()));
    std::string temp = path + suffix;
    if (qplat::Exists(temp)) continue;
    m_Impl->zf = CreateArchiveFile(temp);
    if (m_Impl->zf) m_Impl->tempPath = temp;
  }
  if (!m_Impl->zf) {
    m_Impl->old.reset();
    return Fail(kZipCreateError, path);
  }
  m_Impl->finalPath = path;
  m_Impl->own.clear();
  for (const std::string* p : {&std::as_const(m_Impl->tempPath), &path}) {
    qplat::SFileData d;
    if (qplat::GetFileData(*p, d) == qplat::kErrNone) m_Impl->own.emplace_back(d.device, d.inode);
  }
  return kZipOk;
}

bool CZipWriter::IsOwnFile(const qplat::SFileData& file) const {
  if (!m_Impl->zf || file.IsFolder()) return false;
  for (const auto& [device, inode] : m_Impl->own)
    if (file.device == device && file.inode == inode) return true;
  return false;
}

bool CZipWriter::IsOwnFile(const std::string& path) const {
  qplat::SFileData d;
  return qplat::GetFileData(path, d) == qplat::kErrNone && IsOwnFile(d);
}

void CZipWriter::Abort() {
  if (m_Impl->zf) {
    zipClose(m_Impl->zf, nullptr);
    m_Impl->zf = nullptr;
    qplat::RemoveFile(m_Impl->tempPath);
  }
  m_Impl->old.reset();
  m_Impl->password.assign(m_Impl->password.size(), '\0');
  m_Impl->password.clear();
}

int CZipWriter::AddFile(const std::string& source, const std::string& name) {
  qplat::SFileData d;
  int err = qplat::GetFileData(source, d);
  if (err != qplat::kErrNone) return Fail(kZipReadError, source + ": " + qplat::ErrorText(err));
  if (d.IsFolder()) return AddFolderEntry(name, d.lastWriteTime);
  if ((d.mode & zipfmt::kUnixTypeMask) != zipfmt::kUnixRegular)
    return Fail(kZipReadError, source + ": not a regular file");
  // Reading the file being written would grow it without end.
  if (IsOwnFile(d)) return Fail(kZipBadParameter, source + ": the archive cannot hold itself");
  return WriteEntry(name, &source, {}, d.lastWriteTime, d.mode & 07777, false);
}

int CZipWriter::AddFolderEntry(std::string name, qplat::FileTime lastWrite) {
  if (name.empty() || name.back() != '/') name.push_back('/');
  if (lastWrite == 0) lastWrite = qplat::NowFileTime();
  return WriteEntry(name, nullptr, {}, lastWrite, 0755, true);
}

int CZipWriter::AddData(const std::string& name, std::string_view data, qplat::FileTime lastWrite) {
  if (lastWrite == 0) lastWrite = qplat::NowFileTime();
  return WriteEntry(name, nullptr, data, lastWrite, 0644, false);
}

int CZipWriter::AddTree(const std::string& folder, const std::string& name) {
  qplat::SFileData self;
  int err = qplat::GetFileData(folder, self);
  if (err != qplat::kErrNone) return Fail(kZipReadError, folder + ": " + qplat::ErrorText(err));
  std::string prefix = name;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  std::vector<SFileJob> jobs;
  if (!prefix.empty()) {
    SFileJob& f = jobs.emplace_back();
    f.name = prefix;
    f.lastWrite = self.lastWriteTime;
    f.folder = f.inline_ = true;
    prefix.push_back('/');
  }
  int rc = CollectTree(folder, prefix, jobs);
  if (rc != kZipOk) return rc;
  return WriteJobs(jobs);
}

int CZipWriter::CollectTree(const std::string& folder, const std::string& prefix, std::vector<SFileJob>& jobs) {
  std::vector<qplat::SFileData> children;
  int err = qplat::ListFolder(folder, children);
  if (err != qplat::kErrNone) return Fail(kZipReadError, folder + ": " + qplat::ErrorText(err));
  std::sort(children.begin(), children.end(),
            [](const qplat::SFileData& a, const qplat::SFileData& b) { return a.name < b.name; });
  for (const auto& c : children) {
    std::string path = qplat::JoinPath(folder, c.name);
    if (c.IsFolder()) {
      // Hidden subfolders stay out, and a link to a folder is not followed (it could loop).
      if (c.name[0] == '.' || (c.attributes & qplat::kAttrSymlink)) continue;
      SFileJob& f = jobs.emplace_back();
      f.name = prefix + c.name;
      f.lastWrite = c.lastWriteTime;
      f.folder = f.inline_ = true;
      int rc = CollectTree(path, prefix + c.name + "/", jobs);
      if (rc != kZipOk) return rc;
    } else if ((c.mode & zipfmt::kUnixTypeMask) == zipfmt::kUnixRegular && !IsOwnFile(c)) {
      SFileJob& f = jobs.emplace_back();
      f.path = std::move(path);
      f.name = prefix + c.name;
      f.lastWrite = c.lastWriteTime;
      f.mode = c.mode & 07777;
      f.size = c.size;
      f.inline_ = c.size > m_OneShotLimit;
    }
  }
  return kZipOk;
}

int CZipWriter::WriteJobs(std::vector<SFileJob>& jobs) {
  SImpl& m = *m_Impl;
  if (!m.zf) return Fail(kZipBadParameter, "archive not open");
  if (!m.pool) m.pool = std::make_unique<SPool>();
  SPool& pool = *m.pool;
  pool.Start();
  // The workers encrypt with their own copy, so that an Abort on the way (which wipes the
  // password) never changes it under them; it is wiped in turn when they are done.
  std::string password = m.password;
  {
    std::lock_guard lock(pool.mutex);
    pool.level = m_Level;
    pool.oneShotLimit = m_OneShotLimit;
    pool.password = password.empty() ? nullptr : &password;
    pool.dropping = false;
  }
  // Bytes read ahead are bounded; so is the number of files (many empty ones weigh nothing).
  const std::uint64_t maxBytes = std::max<std::uint64_t>(32u << 20, 2 * m_OneShotLimit);
  const std::size_t maxFiles = 256;
  std::size_t next = 0, submitted = 0;
  std::uint64_t inFlight = 0;
  int rc = kZipOk;
  for (std::size_t i = 0; i < jobs.size() && rc == kZipOk; ++i) {
    if (next <= i) next = i;
    while (next < jobs.size() && next - i < maxFiles &&
           (next == i || jobs[next].inline_ || inFlight + jobs[next].size <= maxBytes)) {
      SFileJob& j = jobs[next++];
      if (j.inline_) continue;
      inFlight += j.size;
      ++submitted;
      pool.Submit(&j);
    }
    SFileJob& j = jobs[i];
    if (j.inline_) {
      rc = j.folder ? AddFolderEntry(j.name, j.lastWrite) : WriteEntry(j.name, &j.path, {}, j.lastWrite, j.mode, false);
      continue;
    }
    pool.Wait(&j);
    inFlight -= j.size;
    if (j.rc != kZipOk) {
      rc = Fail(j.rc, j.message);
    } else if (j.big) {
      rc = WriteEntry(j.name, &j.path, {}, j.lastWrite, j.mode, false);
    } else {
      rc = WriteEntry(j.name, &j.path, {}, j.lastWrite, j.mode, false, &j.prepared);
    }
    j.prepared.bytes = {};
  }
  // Files still read ahead are dropped; the workers finish the one in hand.
  {
    std::lock_guard lock(pool.mutex);
    pool.dropping = true;
  }
  for (std::size_t k = 0; k < next; ++k)
    if (!jobs[k].inline_) pool.Wait(&jobs[k]);
  {
    std::lock_guard lock(pool.mutex);
    pool.password = nullptr;
  }
  password.assign(password.size(), '\0');
  (void)submitted;
  return rc;
}

namespace {

int ReadWhole(std::FILE* f, std::vector<unsigned char>& buf, std::uint64_t expected) {
  buf.resize(static_cast<std::size_t>(expected) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == buf.size()) buf.resize(buf.size() * 2 + 4096);
    std::size_t n = std::fread(buf.data() + got, 1, buf.size() - got, f);
    got += n;
    if (n == 0) break;
  }
  if (std::ferror(f)) return kZipReadError;
  buf.resize(got);
  return kZipOk;
}

}  // namespace

int CZipWriter::WriteEntry(const std::string& name, const std::string* source, std::string_view data,
                           qplat::FileTime lastWrite, std::uint32_t mode, bool folder, const SPrepared* prepared) {
  SImpl& m = *m_Impl;
  if (!m.zf) return Fail(kZipBadParameter, "archive not open");
  if (m.broken) return Fail(kZipWriteError, "archive damaged by an earlier failure");
  if (name.empty() || name == "/" || name.find('\0') != std::string::npos)
    return Fail(kZipBadParameter, "invalid entry name");
  // minizip keeps lengths in 16-bit fields and would cut longer ones silently.
  if (name.size() > kZipMaxFieldLength) return Fail(kZipNameTooLong, name.substr(0, 200) + "...");

  const bool encrypt = !m.password.empty() && !folder;
  std::uint32_t dos = zipfmt::DosFromFileTime(lastWrite);
  zip_fileinfo zi{};
  zi.dosDate = dos;
  std::uint32_t unixMode = (folder ? zipfmt::kUnixFolder : zipfmt::kUnixRegular) | (mode & 0777);
  zi.external_fa = (uLong(unixMode) << 16) | (folder ? 0x10u : 0u) | ((mode & 0200) ? 0u : 0x01u);
  std::string extra = zipfmt::TimestampExtra(lastWrite);
  // Bit 11 promises UTF-8; a name that is not (raw bytes from a file system) goes without it,
  // as other zip tools write such names, and comes back with the same bytes.
  uLong flags = (zipfmt::IsUtf8(name) ? zipfmt::kFlagUtf8 : 0) | (encrypt ? zipfmt::kFlagEncrypted : 0);

  FilePtr file;
  std::uint64_t size = data.size();
  if (source && !prepared) {
    file.reset(std::fopen(source->c_str(), "rb"));
    if (!file) return Fail(kZipReadError, *source);
    qplat::SFileData d;
    if (qplat::GetFileData(*source, d) == qplat::kErrNone) size = d.size;
  }
  const bool streaming = source && !prepared && size > m_OneShotLimit;

  if (m.compressorLevel != m_Level) {
    if (m.compressor) libdeflate_free_compressor(m.compressor);
    m.compressor = libdeflate_alloc_compressor(std::clamp(m_Level, 0, 12));
    m.compressorLevel = m_Level;
    if (!m.compressor) return Fail(kZipNoMemory, "compressor");
  }

  auto progress = [&](std::uint64_t n) {
    m_BytesDone += n;
    return !(m_Callback && m_Callback->Progress(m_BytesDone));
  };
  auto write = [&](const unsigned char* p, std::size_t n) {
    while (n > 0) {
      unsigned chunk = unsigned(std::min<std::size_t>(n, 1u << 30));
      if (zipWriteInFileInZip(m.zf, p, chunk) != ZIP_OK) return false;
      p += chunk;
      n -= chunk;
    }
    return true;
  };
  auto open = [&](int method, int zip64) {
    return zipOpenNewFileInZip4_64(m.zf, name.c_str(), &zi, extra.data(), uInt(extra.size()), extra.data(),
                                   uInt(extra.size()), nullptr, method, method ? m_Level : 0, 1, -MAX_WBITS, 8,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, zipfmt::kVersionMadeBy, flags, zip64);
  };
  auto writeFailed = [&]() {
    m.broken = true;
    return Fail(kZipWriteError, m.finalPath);
  };

  if (!streaming) {
    if (!prepared) {
      const unsigned char* payload = nullptr;
      std::size_t n = 0;
      if (source) {
        if (ReadWhole(file.get(), m.in, size) != kZipOk) return Fail(kZipReadError, *source);
        payload = m.in.data();
        n = m.in.size();
      } else {
        payload = reinterpret_cast<const unsigned char*>(data.data());
        n = data.size();
      }
      if (!m.prepared) m.prepared = std::make_unique<SPrepared>();
      m.prepared->Make(m.compressor, payload, n, encrypt ? &m.password : nullptr);
      prepared = m.prepared.get();
    }
    if (open(prepared->method, 0) != ZIP_OK) return writeFailed();
    if (!write(prepared->bytes.data(), prepared->bytes.size())) return writeFailed();
    if (zipCloseFileInZipRaw64(m.zf, prepared->size, prepared->crc) != ZIP_OK) return writeFailed();
    if (m.prepared && prepared == m.prepared.get() && m.prepared->bytes.size() > (8u << 20)) m.prepared->bytes = {};
    if (!progress(prepared->size)) {
      Abort();
      return Fail(kZipStopped, name);
    }
  } else {
    // Too large to hold: deflated in chunks on every core and joined into one stream. Whether
    // deflating pays is known for sure only at the end, and an entry cannot be taken back once
    // written, so the pieces are held until the output is sure to stay smaller than the data
    // (for most files after the first piece); data that does not shrink is stored. An
    // encrypted entry needs the CRC before its first byte: a first pass reads it.
    std::uint32_t crcFirst = 0;
    if (encrypt) {
      if (m.in.size() < kZipChunk) m.in.resize(kZipChunk);
      std::uint32_t c = 0;
      for (;;) {
        const std::size_t k = std::fread(m.in.data(), 1, kZipChunk, file.get());
        if (std::ferror(file.get())) return Fail(kZipReadError, *source);
        if (k == 0) break;
        c = static_cast<std::uint32_t>(libdeflate_crc32(c, m.in.data(), k));
        if (m_Callback && m_Callback->Progress(m_BytesDone)) {
          Abort();
          return Fail(kZipStopped, name);
        }
      }
      crcFirst = c;
      std::rewind(file.get());
    }
    if (!m.deflater || m.deflaterLevel != m_Level || m.deflater->Chunk() != m_Chunk) {
      m.deflater = std::make_unique<zipdeflate::CParallelDeflater>(m_Level, m_Chunk);
      m.deflaterLevel = m_Level;
    }
    CZipCrypto crypto;
    bool opened = false, stopped = false, failed = false, readFailed = false;
    auto begin = [&](int method) {
      if (open(method, size >= kZip64Threshold ? 1 : 0) != ZIP_OK) return false;
      opened = true;
      if (encrypt) {
        unsigned char header[CZipCrypto::kHeaderSize];
        crypto.MakeHeader(m.password, static_cast<unsigned char>(crcFirst >> 24), header);
        if (!write(header, sizeof header)) return false;
      }
      return true;
    };
    auto put = [&](unsigned char* p, std::size_t n) {
      if (encrypt) crypto.Encrypt(p, n);
      return write(p, n);
    };
    std::uint32_t crc = 0;
    std::uint64_t total = 0;
    auto reader = [&](unsigned char* p, std::size_t n) -> long long {
      const std::size_t k = std::fread(p, 1, n, file.get());
      if (std::ferror(file.get())) {
        readFailed = true;
        return -1;
      }
      crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, p, k));
      total += k;
      return static_cast<long long>(k);
    };
    // While undecided the pieces wait here; past this much, only their sizes are kept and a
    // second pass writes the stream (files that shrink only late).
    const std::size_t holdLimit = std::size_t(4) * m_Chunk;
    std::vector<unsigned char>& held = m.out;
    held.clear();
    bool decided = false, overflow = false;
    std::uint64_t seen = 0, produced = 0;
    auto piece = [&](const unsigned char* p, std::size_t n, std::size_t in) {
      seen += in;
      produced += n;
      if (!decided) {
        const std::uint64_t left = size > seen ? size - seen : 0;
        if (!overflow && produced + zipdeflate::JoinedBound(left, m_Chunk) < size) {
          decided = true;
          if (!begin(Z_DEFLATED) || !put(held.data(), held.size())) {
            failed = true;
            return false;
          }
          held.clear();
        } else {
          if (!overflow && held.size() + n > holdLimit) {
            overflow = true;
            std::vector<unsigned char>().swap(held);
          }
          if (!overflow) held.insert(held.end(), p, p + n);
          if (m_Callback && m_Callback->Progress(m_BytesDone)) {
            stopped = true;
            return false;
          }
          return true;
        }
      }
      // The piece is the deflater's own buffer: encrypting in place changes nothing it keeps.
      if (!put(const_cast<unsigned char*>(p), n)) {
        failed = true;
        return false;
      }
      if (!progress(in)) {
        stopped = true;
        return false;
      }
      return true;
    };
    auto run = [&]() {
      crc = 0;
      total = 0;
      return m.deflater->Run(reader, piece);
    };
    zipdeflate::CParallelDeflater::EResult r = run();
    int method = Z_DEFLATED;
    if (r == zipdeflate::CParallelDeflater::kDone && !decided) {
      // The whole file went through without a decision: deflate only if it shrank.
      if (produced >= seen) {
        method = 0;
      } else if (!overflow) {
        decided = true;
        if (!begin(Z_DEFLATED) || !put(held.data(), held.size())) failed = true;
      } else {
        std::rewind(file.get());
        decided = true;
        seen = produced = 0;
        if (!begin(Z_DEFLATED)) failed = true;
        else r = run();
      }
    }
    held.clear();
    if (r == zipdeflate::CParallelDeflater::kNoMemory) return Fail(kZipNoMemory, "deflate");
    if (failed) return writeFailed();
    if (stopped) {
      Abort();
      return Fail(kZipStopped, name);
    }
    if (r == zipdeflate::CParallelDeflater::kReadFailed || readFailed) {
      if (opened) m.broken = true;
      return Fail(kZipReadError, *source);
    }
    if (method == 0) {
      // Stored as it is, read once more.
      std::rewind(file.get());
      if (!begin(0)) return writeFailed();
      if (m.in.size() < kZipChunk) m.in.resize(kZipChunk);
      crc = 0;
      total = 0;
      for (;;) {
        const long long k = reader(m.in.data(), kZipChunk);
        if (k < 0) {
          m.broken = true;
          return Fail(kZipReadError, *source);
        }
        if (k == 0) break;
        if (!put(m.in.data(), std::size_t(k))) return writeFailed();
        if (!progress(std::uint64_t(k))) {
          Abort();
          return Fail(kZipStopped, name);
        }
      }
    }
    if (zipCloseFileInZipRaw64(m.zf, total, crc) != ZIP_OK) return writeFailed();
    // A file that changed between the passes: an encrypted entry's check byte no longer fits it.
    if (encrypt && crc != crcFirst) {
      m.broken = true;
      return Fail(kZipFileChanged, *source);
    }
  }
  m.added.insert(LowerName(name));
  ++m_Count;
  return kZipOk;
}

int CZipWriter::Close(const std::string& comment) {
  SImpl& m = *m_Impl;
  if (!m.zf) return Fail(kZipBadParameter, "archive not open");
  if (comment.size() > kZipMaxFieldLength) return Fail(kZipNameTooLong, "archive comment");
  if (m.broken) {
    Abort();
    return Fail(kZipWriteError, m.finalPath);
  }
  if (m.old) {
    // Entries of the earlier archive that were not replaced, copied as they are stored.
    for (const SZipEntry& e : m.old->Entries()) {
      if (m.added.count(LowerName(e.name))) continue;
      zip_fileinfo zi{};
      zi.dosDate = e.dosDateTime;
      zi.external_fa = e.externalAttributes;
      std::string extra = zipfmt::WithoutZip64(e.extra);
      uLong flags = e.flags & ~uLong(zipfmt::kFlagDataDescriptor);
      // An encrypted entry checked against its time keeps the bit that says so.
      if (e.encrypted) flags |= (e.flags & zipfmt::kFlagDataDescriptor);
      // The name as read (a code-page name already turned into UTF-8) goes out as UTF-8 when it is.
      flags = (flags & ~uLong(zipfmt::kFlagUtf8)) | (zipfmt::IsUtf8(e.name) ? zipfmt::kFlagUtf8 : 0);
      if (zipOpenNewFileInZip4_64(m.zf, e.name.c_str(), &zi, extra.data(), uInt(extra.size()), extra.data(),
                                  uInt(extra.size()), nullptr, e.method, e.method ? 6 : 0, 1, -MAX_WBITS, 8,
                                  Z_DEFAULT_STRATEGY, nullptr, 0, e.versionMadeBy, flags,
                                  e.size >= kZip64Threshold || e.compressedSize >= kZip64Threshold) != ZIP_OK) {
        Abort();
        return Fail(kZipWriteError, m.finalPath);
      }
      bool ok = true;
      int rc = m.old->CopyRaw(e.index, [&](const char* p, std::size_t n) {
        ok = zipWriteInFileInZip(m.zf, p, unsigned(n)) == ZIP_OK;
        return ok;
      });
      if (rc != kZipOk || !ok || zipCloseFileInZipRaw64(m.zf, e.size, e.crc) != ZIP_OK) {
        Abort();
        return Fail(rc != kZipOk ? rc : kZipWriteError, e.name);
      }
      ++m_Count;
    }
    m.old.reset();
  }
  int rc = zipClose(m.zf, comment.empty() ? nullptr : comment.c_str());
  m.zf = nullptr;
  if (rc != ZIP_OK) {
    qplat::RemoveFile(m.tempPath);
    return Fail(kZipWriteError, m.finalPath);
  }
  if (!zipfmt::EnsureZip64End(m.tempPath, m_Count)) {
    qplat::RemoveFile(m.tempPath);
    return Fail(kZipWriteError, m.finalPath);
  }
  int err = qplat::RenamePath(m.tempPath, m.finalPath);
  if (err != qplat::kErrNone) {
    qplat::RemoveFile(m.tempPath);
    // Only a full volume is a write error; a name that cannot be taken (a folder of that name,
    // no permission) means the archive could not be made.
    return Fail(err == qplat::kErrDiskFull ? kZipWriteError : kZipCreateError,
                m.finalPath + ": " + qplat::ErrorText(err));
  }
  m.password.clear();
  return kZipOk;
}
