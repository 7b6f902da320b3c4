#pragma once
// File and folder facilities of the platform. Paths are UTF-8 with the native separator.
// Every call returns an error code of Errors.h (0 = success) or a plain flag; nothing throws.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTypes.h"

namespace qplat {

inline constexpr char kSeparator = '/';

// Information on one path; symbolic links are followed (kAttrSymlink tells that it was one).
int GetFileData(const std::string& path, SFileData& out);
// Same without following a final symbolic link.
int GetLinkData(const std::string& path, SFileData& out);
bool Exists(const std::string& path);    // anything at the path (a dangling link counts)
bool IsFolder(const std::string& path);  // a folder, or a link to one
bool IsFile(const std::string& path);    // not a folder

// Lists a folder's entries without "." and ".."; the order is the file system's.
int ListFolder(const std::string& folder, std::vector<SFileData>& out);
// Whether the folder holds an entry of exactly this name. A volume that ignores case finds a
// path by any spelling of an entry's name; only its listing tells the spelling it holds.
bool ListsName(const std::string& folder, std::string_view name);
// Calls fn for each entry; fn returns false to stop early.
int EnumerateFolder(const std::string& folder, const std::function<bool(const SFileData&)>& fn);

int CreateFolder(const std::string& path);      // one level; kErrAlreadyExists when present
int CreateFolderTree(const std::string& path);  // all missing levels; 0 when it exists
int RemoveFile(const std::string& path);
int RemoveFolder(const std::string& path);                            // empty folder only
int RemoveTree(const std::string& path);                              // folder and everything in it, or a file
int RenamePath(const std::string& from, const std::string& to);       // replaces a file target
int RenameNoReplace(const std::string& from, const std::string& to);  // kErrAlreadyExists if target exists
int SetFileTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite);
int SetMode(const std::string& path, std::uint32_t mode);

int ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes = UINT64_MAX);

// A file opened for reading at given offsets, with no position of its own to move.
class CFileReader {
 public:
  CFileReader() = default;
  ~CFileReader();
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;
  int Open(const std::string& path);  // 0 or an error code; a folder is kErrAccessDenied
  void Close();
  bool IsOpen() const { return m_Fd >= 0; }
  std::uint64_t Size() const { return m_Size; }
  // Reads up to n bytes at offset; returns the count (0 at the end) or -1 on an error.
  long long ReadAt(std::uint64_t offset, void* buffer, std::size_t n);

 private:
  int m_Fd = -1;
  std::uint64_t m_Size = 0;
};
// Writes to a temporary file in the same folder, flushes, and renames into place,
// so a crash leaves either the old file or the new one.
int WriteFileAtomic(const std::string& path, std::string_view data);

// The same for a file written in pieces, so that a large one is never held whole: Open makes
// the temporary file (with the permissions of the file it will replace), Write appends, Commit
// flushes and renames it into place. Without Commit (or after any failure) the temporary file
// is removed and the old file stays as it was. Each call returns 0 or an error code, and once
// one failed, every later call returns that error.
class CAtomicFile {
 public:
  CAtomicFile() = default;
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;
  int Open(const std::string& path);
  int Write(std::string_view data);
  int Commit();

 private:
  void Abandon();
  std::string m_Path;
  std::string m_Temp;
  int m_Fd = -1;
  int m_Error = 0;
};

// A file without a name for data that outgrows memory: made with O_TMPFILE in the folder (or,
// where the volume cannot, under a name removed at once), so it is gone when closed or when the
// process ends, and nobody else can open it. Reads and writes are at a given position and whole:
// each returns 0 or an error code (a read past the end gives kErrHandleEof).
class CScratchFile {
 public:
  CScratchFile() = default;
  ~CScratchFile() { Close(); }
  CScratchFile(const CScratchFile&) = delete;
  CScratchFile& operator=(const CScratchFile&) = delete;
  int Open(const std::string& folder);
  bool IsOpen() const { return m_Fd >= 0; }
  int WriteAt(std::uint64_t offset, std::string_view data);
  int ReadAt(std::uint64_t offset, char* out, std::size_t size) const;
  void Close();

 private:
  int m_Fd = -1;
};

// Renames a file that cannot be read whole to "<path>.damaged-YYYYMMDD-HHMMSS" (a counter
// when that is taken), so that nothing written afterwards replaces it. The new path, or empty.
std::string KeepAsideDamaged(const std::string& path);

// Free and total bytes of the volume holding the path.
int VolumeSpace(const std::string& path, std::uint64_t& freeBytes, std::uint64_t& totalBytes);
// True when both paths lie on the same volume (device).
bool SameVolume(const std::string& a, const std::string& b);
// Resolves symbolic links and "." / ".." (realpath); empty on failure.
std::string CanonicalPath(const std::string& path);
// The path of the item itself with the links, "." and ".." of the folders above it resolved:
// a final link stays the link, a final "." or ".." names the folder it stands for. Empty when
// the folder above cannot be resolved.
std::string ItemPath(const std::string& path);
// True when `path` is the folder `folder` or lies below it, judged by what they are (device
// and inode of the folder and of every folder above the path), not by their text, so links,
// "..", bind mounts and other spellings are seen through. Missing trailing parts of `path`
// count as folders still to be made. False when `folder` is not a folder.
bool PathResolvesWithin(const std::string& path, const std::string& folder);
std::string CurrentFolder();
// The absolute form of a path, as recorded for undo: relative paths are taken from the current
// folder, "." and empty names are dropped, ".." goes to the true parent of what precedes it
// (links resolved, as the system would go), and no separator trails (except at the root).
std::string AbsolutePath(const std::string& path);
// The granularity, in 100-ns units, at which the volume holding the path keeps
// last-write times (1 for most Linux file systems, 20000000 for FAT, 100000 for exFAT in the kernel,
// 10000000 for FUSE block volumes such as exfat-fuse, which keeps whole seconds).
std::int64_t TimeGranularity(const std::string& path);
// Name of the file system type of the volume holding the path ("ext4", "vfat", "exfat", "fuseblk" ...).
std::string FileSystemType(const std::string& path);

}  // namespace qplat
