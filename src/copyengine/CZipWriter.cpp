#include "copyengine/CZipWriter.h"

#include <libdeflate.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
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

}  // namespace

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
    m_Impl->zf = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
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
  if (!prefix.empty()) {
    int rc = AddFolderEntry(prefix, self.lastWriteTime);
    if (rc != kZipOk) return rc;
    prefix.push_back('/');
  }
  std::vector<qplat::SFileData> children;
  err = qplat::ListFolder(folder, children);
  if (err != qplat::kErrNone) return Fail(kZipReadError, folder + ": " + qplat::ErrorText(err));
  std::sort(children.begin(), children.end(),
            [](const qplat::SFileData& a, const qplat::SFileData& b) { return a.name < b.name; });
  for (const auto& c : children) {
    std::string path = qplat::JoinPath(folder, c.name);
    if (c.IsFolder()) {
      // Hidden subfolders stay out, and a link to a folder is not followed (it could loop).
      if (c.name[0] == '.' || (c.attributes & qplat::kAttrSymlink)) continue;
      int rc = AddTree(path, prefix + c.name);
      if (rc != kZipOk) return rc;
    } else if ((c.mode & zipfmt::kUnixTypeMask) == zipfmt::kUnixRegular && !IsOwnFile(c)) {
      int rc = WriteEntry(prefix + c.name, &path, {}, c.lastWriteTime, c.mode & 07777, false);
      if (rc != kZipOk) return rc;
    }
  }
  return kZipOk;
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
                           qplat::FileTime lastWrite, std::uint32_t mode, bool folder) {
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
  if (source) {
    file.reset(std::fopen(source->c_str(), "rb"));
    if (!file) return Fail(kZipReadError, *source);
    qplat::SFileData d;
    if (qplat::GetFileData(*source, d) == qplat::kErrNone) size = d.size;
  }
  const bool streaming = source && size > m_OneShotLimit;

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
                                   uInt(extra.size()), nullptr, method, method ? m_Level : 0, 1, -MAX_WBITS,
                                   8, Z_DEFAULT_STRATEGY, nullptr, 0, zipfmt::kVersionMadeBy, flags, zip64);
  };
  auto writeFailed = [&]() {
    m.broken = true;
    return Fail(kZipWriteError, m.finalPath);
  };

  if (!streaming) {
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
    std::uint32_t crc = static_cast<std::uint32_t>(libdeflate_crc32(0, payload, n));
    int method = 0;
    std::size_t outLen = 0;
    if (n > 0) {
      std::size_t bound = libdeflate_deflate_compress_bound(m.compressor, n);
      if (m.out.size() < bound) m.out.resize(bound);
      outLen = libdeflate_deflate_compress(m.compressor, payload, n, m.out.data(), bound);
      // Data that does not shrink is stored as it is.
      if (outLen > 0 && outLen < n) method = Z_DEFLATED;
    }
    if (method == 0) {
      if (m.out.size() < n) m.out.resize(n);
      if (n) std::copy(payload, payload + n, m.out.begin());
      outLen = n;
    }
    if (open(method, 0) != ZIP_OK) return writeFailed();
    if (encrypt) {
      CZipCrypto crypto;
      unsigned char header[CZipCrypto::kHeaderSize];
      crypto.MakeHeader(m.password, static_cast<unsigned char>(crc >> 24), header);
      crypto.Encrypt(m.out.data(), outLen);
      if (!write(header, sizeof header)) return writeFailed();
    }
    if (!write(m.out.data(), outLen)) return writeFailed();
    if (zipCloseFileInZipRaw64(m.zf, n, crc) != ZIP_OK) return writeFailed();
    if (!progress(n)) {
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
