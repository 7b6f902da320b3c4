#pragma once
// Writes a zip archive: files and folder entries under given names, deflated at level 6,
// optionally with the traditional PKWARE password encryption. The archive is built under a
// temporary name beside the target and takes its final name only at Close, so a failed or
// stopped run never leaves a damaged archive (and never harms an existing one).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "copyengine/ArchiveCodes.h"
#include "copyengine/IArchiveCallback.h"
#include "copyengine/ParallelDeflate.h"
#include "platform/FileTypes.h"

class CZipWriter {
 public:
  CZipWriter();
  ~CZipWriter();  // an archive not closed is discarded
  CZipWriter(const CZipWriter&) = delete;
  CZipWriter& operator=(const CZipWriter&) = delete;

  // Starts an archive at path. An empty password writes unencrypted entries. With keepExisting
  // the entries of an archive already at path are carried over (those replaced by a later Add
  // of the same name, ignoring case, are dropped at Close); otherwise an existing file is replaced.
  int Create(const std::string& path, const std::string& password = {}, bool keepExisting = false);
  bool IsOpen() const;

  // Adds a file under an archive name ('/' between components). The archive being written
  // (its temporary file, and the file it is to replace) is never added: kZipBadParameter.
  int AddFile(const std::string& source, const std::string& name);
  // Adds a folder entry; a '/' is appended to the name when missing.
  int AddFolderEntry(std::string name, qplat::FileTime lastWrite = 0);
  // Adds bytes from memory as a file entry.
  int AddData(const std::string& name, std::string_view data, qplat::FileTime lastWrite = 0);
  // Adds a folder entry and everything below it; subfolders whose names begin with '.' are
  // left out, symbolic links to folders are not followed, and the archive's own files are
  // passed over.
  int AddTree(const std::string& folder, const std::string& name);

  // Whether a file is the archive being written or the one it is to replace, by identity
  // (volume and inode), so another name or a link to it counts too.
  bool IsOwnFile(const qplat::SFileData& file) const;
  bool IsOwnFile(const std::string& path) const;

  // Finishes the archive and moves it into place.
  int Close(const std::string& comment = {});
  // Drops the unfinished archive.
  void Abort();

  void SetCallback(IArchiveCallback* callback) { m_Callback = callback; }
  void SetLevel(int level) { m_Level = level; }
  // Files above this size are read in chunks deflated on every core instead of in one call.
  void SetOneShotLimit(std::uint64_t bytes) { m_OneShotLimit = bytes; }
  // The chunk each core deflates at a time (tests use small ones to try many joins).
  void SetChunkSize(std::size_t bytes) { m_Chunk = bytes ? bytes : zipdeflate::kChunk; }
  std::uint64_t EntryCount() const { return m_Count; }
  const std::string& LastMessage() const { return m_LastMessage; }

 private:
  struct SImpl;
  struct SPrepared;
  struct SFileJob;
  struct SPool;
  int Fail(int code, const std::string& message);
  // With prepared, the entry's bytes are those (made from source by a worker).
  int WriteEntry(const std::string& name, const std::string* source, std::string_view data, qplat::FileTime lastWrite,
                 std::uint32_t mode, bool folder, const SPrepared* prepared = nullptr);
  int CollectTree(const std::string& folder, const std::string& prefix, std::vector<SFileJob>& jobs);
  int WriteJobs(std::vector<SFileJob>& jobs);

  std::unique_ptr<SImpl> m_Impl;
  IArchiveCallback* m_Callback = nullptr;
  int m_Level = kZipLevel;
  std::uint64_t m_OneShotLimit = kZipWriteOneShotLimit;
  std::size_t m_Chunk = zipdeflate::kChunk;
  std::uint64_t m_Count = 0;
  std::uint64_t m_BytesDone = 0;
  std::string m_LastMessage;
};
