#pragma once
// Reads a zip archive: entries by index, lookup by name ignoring case, extraction to a file,
// to a folder (refusing names that would leave it) or to memory. Stored and deflated entries,
// Zip64, and the traditional PKWARE encryption are understood.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "copyengine/ArchiveCodes.h"
#include "copyengine/IArchiveCallback.h"
#include "copyengine/SZipEntry.h"

namespace qplat {
class CNewFile;
}

class CZipReader {
 public:
  CZipReader();
  ~CZipReader();
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;

  // kZipOk, kZipArchiveNotFound or kZipBadArchive. Reads the whole central directory.
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  const std::string& Path() const { return m_Path; }

  std::int64_t Count() const { return std::int64_t(m_Entries.size()); }
  const std::vector<SZipEntry>& Entries() const { return m_Entries; }
  // kZipOk or kZipEntryNotFound.
  int GetEntry(std::int64_t index, SZipEntry& out) const;
  // Index of the entry with the name, compared ignoring case ('\' counts as '/'); -1 if none.
  // A folder matches with or without its trailing '/'.
  std::int64_t FindEntry(std::string_view name) const;

  void SetCallback(IArchiveCallback* callback) { m_Callback = callback; }
  // Password tried first for encrypted entries (kept in memory only).
  void SetPassword(const std::string& password) { m_Password = password; }
  const std::string& Password() const { return m_Password; }
  // Entries above this size are inflated in chunks instead of in one call.
  void SetOneShotLimit(std::uint64_t bytes) { m_OneShotLimit = bytes; }

  // Extracts an entry to exactly this path. The data goes to a temporary file in the
  // target's folder that takes the final name only when complete and checked.
  // Without replace an existing target gives kZipTargetExists. A folder entry makes the folder.
  int ExtractToFile(std::int64_t index, const std::string& target, bool replace);
  // Extracts an entry below a folder under its own name (or under `relative` when given).
  // Absolute names and names with ".." are refused (kZipUnsafeName) and nothing is written
  // through a symbolic link. Symbolic-link entries are skipped (kZipWarning).
  int ExtractToFolder(std::int64_t index, const std::string& folder, bool replace, std::string* writtenPath = nullptr,
                      std::string_view relative = {});
  // Extracts the entries, in the order given, below a folder as ExtractToFolder does one by
  // one, with the same checks and results. Small files are written on a few threads of their
  // own (see SetWriters) while this thread reads and inflates the next entries; folders are
  // made here, in order, before the files inside them are handed on. done is called on this
  // thread for each entry in the order given, with its result, the path written (on success)
  // and LastMessage() telling the details; done returning false ends the run: nothing after
  // that entry is started. A full volume (kZipWriteError) always ends the run. Files after it
  // that a writer had already finished are still told (with kZipOk and their path, done's
  // answer no longer asked), so that every file left behind is reported.
  using EntryDone = std::function<bool(std::int64_t index, int rc, const std::string& written)>;
  void ExtractEntries(const std::vector<std::int64_t>& indices, const std::string& folder, bool replace,
                      const EntryDone& done);
  // Threads that write small files for ExtractEntries; 0 writes every file on the caller's
  // thread, -1 (the default) takes one per core where there are at least two. With a free
  // second core they take about a quarter off the wall time of an archive of many small
  // files, for about 8 % more processor time; with the second core busy they gain nothing.
  void SetWriters(int writers) { m_Writers = writers; }

  // Reads an entry into memory; entries larger than maxBytes give kZipNoMemory.
  int ExtractToMemory(std::int64_t index, std::string& out, std::uint64_t maxBytes = 256u << 20);
  // Decompresses an entry and checks its CRC without writing anything.
  int TestEntry(std::int64_t index);

  // Hands the entry's stored bytes, as they are, to sink in chunks (for copying entries
  // between archives); sink returns false to stop.
  int CopyRaw(std::int64_t index, const std::function<bool(const char*, std::size_t)>& sink);

  // Details of the last failure (the entry name, the path written, the system's text).
  const std::string& LastMessage() const { return m_LastMessage; }

  // Checks an entry name for extraction and turns it into a relative native path.
  // False for absolute names, drive letters, "..", empty names and names with NUL.
  static bool SafeRelativePath(std::string_view name, std::string& out);

 private:
  struct SImpl;
  int Fail(int code, const std::string& message);
  using Sink = std::function<bool(const unsigned char*, std::size_t)>;
  // Decompresses (and decrypts) an entry into sink, checking size and CRC.
  int ReadEntry(std::int64_t index, const Sink& sink);
  enum { kMappedNotTaken = -1 };
  // Inflates a large entry into the new file in one call; kMappedNotTaken for entries that go
  // the streaming way. err gets the system's reason when the file could not be written.
  int InflateMapped(const SZipEntry& e, qplat::CNewFile& file, int& err);
  int OpenPassword(const SZipEntry& e, const unsigned char* header, class CZipCrypto& crypto);
  int MakeFolders(const std::string& folder, const std::string& relative, std::string& out);
  struct SWriteJob;
  // Reads a small entry for a writer thread: the checks ExtractToFolder makes before a file is
  // started, then the data, inflated and checked. False when the entry's result is known here.
  bool PrepareSmallFile(std::int64_t index, const std::string& folder, bool replace, SWriteJob& job);

  std::unique_ptr<SImpl> m_Impl;
  std::string m_Path;
  std::vector<SZipEntry> m_Entries;
  IArchiveCallback* m_Callback = nullptr;
  std::string m_Password;
  std::uint64_t m_OneShotLimit = kZipOneShotLimit;
  int m_Writers = -1;  // -1: one per core
  std::string m_LastMessage;
};
