#include "copyengine/CZipWriter.h"

#include <libdeflate.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_set>
#include <vector>

#include "copyengine/CZipCrypto.h"
#include "copyengine/CZipReader.h"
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
  libdeflate_compressor* compressor = nullptr;
  int compressorLevel = -1;
  std::vector<unsigned char> in, out;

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
  return kZipOk;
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
    } else if ((c.mode & zipfmt::kUnixTypeMask) == zipfmt::kUnixRegular) {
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
  uLong flags = zipfmt::kFlagUtf8 | (encrypt ? zipfmt::kFlagEncrypted : 0);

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
    // Too large to hold: raw deflate through zlib in chunks. An encrypted entry needs its CRC
    // before the first byte (for the password check byte), so the file is read twice then.
    std::uint32_t crcFirst = 0;
    if (encrypt) {
      std::vector<unsigned char> buf(kZipChunk);
      uLong c = crc32(0, nullptr, 0);
      std::size_t k;
      while ((k = std::fread(buf.data(), 1, buf.size(), file.get())) > 0) c = crc32(c, buf.data(), uInt(k));
      if (std::ferror(file.get())) return Fail(kZipReadError, *source);
      crcFirst = static_cast<std::uint32_t>(c);
      std::rewind(file.get());
    }
    z_stream zs{};
    if (deflateInit2(&zs, m_Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return Fail(kZipNoMemory, "deflate");
    struct SEnd {
      z_stream* z;
      ~SEnd() { deflateEnd(z); }
    } end{&zs};
    if (open(Z_DEFLATED, size >= kZip64Threshold ? 1 : 0) != ZIP_OK) return writeFailed();
    CZipCrypto crypto;
    if (encrypt) {
      unsigned char header[CZipCrypto::kHeaderSize];
      crypto.MakeHeader(m.password, static_cast<unsigned char>(crcFirst >> 24), header);
      if (!write(header, sizeof header)) return writeFailed();
    }
    std::vector<unsigned char> inBuf(kZipChunk), outBuf(kZipChunk + 1024);
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t total = 0;
    int flush = Z_NO_FLUSH;
    do {
      std::size_t k = std::fread(inBuf.data(), 1, inBuf.size(), file.get());
      if (std::ferror(file.get())) {
        m.broken = true;
        return Fail(kZipReadError, *source);
      }
      if (k < inBuf.size()) flush = Z_FINISH;
      crc = crc32(crc, inBuf.data(), uInt(k));
      total += k;
      zs.next_in = inBuf.data();
      zs.avail_in = uInt(k);
      do {
        zs.next_out = outBuf.data();
        zs.avail_out = uInt(outBuf.size());
        deflate(&zs, flush);
        std::size_t produced = outBuf.size() - zs.avail_out;
        if (encrypt) crypto.Encrypt(outBuf.data(), produced);
        if (!write(outBuf.data(), produced)) return writeFailed();
      } while (zs.avail_out == 0);
      if (!progress(k)) {
        Abort();
        return Fail(kZipStopped, name);
      }
    } while (flush != Z_FINISH);
    if (zipCloseFileInZipRaw64(m.zf, total, crc) != ZIP_OK) return writeFailed();
    if (encrypt && static_cast<std::uint32_t>(crc) != crcFirst) {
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
    return Fail(kZipWriteError, m.finalPath + ": " + qplat::ErrorText(err));
  }
  m.password.clear();
  return kZipOk;
}
