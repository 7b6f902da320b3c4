#pragma once
// Copying one file without ever leaving a damaged target: the data goes to a
// temporary file in the target folder (an unnamed one for a new file, where the
// volume has them), is flushed, gets the source's times and permissions, and only
// then takes the target's name. A copy that fails, is
// stopped, or whose process is killed leaves the old target (if any) untouched.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTypes.h"

namespace qplat {

struct SFileStamp {
  std::uint64_t size = 0;
  FileTime lastWriteTime = 0;
};

// Called after each chunk with the bytes written so far and the source size;
// returning false stops the copy (the result is then kErrCancelled).
using CopyProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The new files of a batch on their way to the disk, for copies that leave their flush to the
// end (SFileCopyOptions::deferSync). Finish flushes each volume: where the volume's journal
// orders every change (journaled ext4, XFS), one commit after the last write covers all the
// files and flushes the disk's cache, and other programs' unflushed data stays where it is;
// other volumes (no journal, FAT and exFAT drives, FUSE...) are flushed whole. On the former,
// each file's write-back starts as soon as it is written and its end is waited for a window of
// files later (so that few descriptors stay open), and Finish waits for the rest first. Copies
// on several threads may Add at once.
class CWriteBack {
 public:
  CWriteBack() = default;
  ~CWriteBack();
  CWriteBack(const CWriteBack&) = delete;
  CWriteBack& operator=(const CWriteBack&) = delete;
  // A new file whose data was just written; the descriptor stays the caller's.
  void Add(int fd);
  // Waits for the data of every file added, then flushes the volumes that hold `folders`
  // (each volume once). 0 or the first error.
  int Finish(const std::vector<std::string>& folders);

 private:
  // Waits for one file's data; closes fd when close is set.
  void Wait(int fd, bool close);
  int DrainLocked();  // the whole window, under m_Lock
  std::mutex m_Lock;  // guards the members below
  std::deque<int> m_Window;
  std::map<std::uint64_t, bool> m_Journaled;  // by volume: does one journal commit end the batch?
  int m_Error = 0;
};

struct SFileCopyOptions {
  // Replace an existing target file. Without it an existing target (on a volume
  // that ignores case: one whose name differs only in case) gives kErrFileExists.
  bool replace = false;
  // New files only: skip the per-file flush; the caller flushes the volume once
  // with SyncVolumeOf when its batch is done. A replacing copy always flushes,
  // because the old file is at stake.
  bool deferSync = false;
  CopyProgressFn progress;
  // Called once the source is open and known to be a file, with its size (a caller that lists
  // folders by name and type learns the size here, without a lookup of its own). Returning
  // false leaves the file alone: nothing is written and the result is kErrCancelled.
  std::function<bool(std::uint64_t size)> opened;
  // Bytes per chunk (progress and stop granularity); 0 takes the default.
  std::uint64_t chunkBytes = 0;
  // With deferSync: where the new file's write-back is started and waited for.
  CWriteBack* writeBack = nullptr;
  // Descriptors of the folders that hold the source and the target, for a caller that
  // copies a whole folder and keeps them open: the files are then reached by their names
  // from there instead of walking the whole path again for each file. -1: use the paths.
  int sourceFolderFd = -1;
  int targetFolderFd = -1;
  // The source is taken only as a file of its own, never through a link (files of a folder on
  // a drive: a link put there after the folder was listed must not lead to another file).
  bool noFollowSource = false;
  // When set, gets the new file's size and last-write time as the volume keeps them, read from
  // the open file (a caller that records them needs no lookup of the path afterwards).
  SFileStamp* written = nullptr;
};

inline constexpr std::uint64_t kDefaultCopyChunk = 8ull << 20;

// Copies source to target. Returns 0 or an error code of Errors.h:
// kErrFileExists, kErrPathNotFound (target folder missing), kErrFileNotFound
// (source missing or vanished during the copy), kErrSourceChanged (the source
// shrank, grew or was written during the copy), kErrCancelled, kErrDiskFull,
// kErrFileTooLarge, kErrAccessDenied, kErrInvalidName ...
int CopyFileSafe(const std::string& source, const std::string& target, const SFileCopyOptions& options = {});

// A folder held open for the folder descriptors of SFileCopyOptions. Fd() is -1 when the
// folder could not be opened; the copy then goes by the paths.
class CFolderRef {
 public:
  explicit CFolderRef(const std::string& path);
  ~CFolderRef();
  CFolderRef(const CFolderRef&) = delete;
  CFolderRef& operator=(const CFolderRef&) = delete;
  int Fd() const { return m_Fd; }

 private:
  int m_Fd = -1;
};

// A file written whole and only then given its name, for data that does not come from another
// file (an archive's entry): until then it is unnamed where the volume allows it, else it has
// a temporary name beside the target (see CleanCopyLeftovers). A file not committed is
// discarded when the object goes.
class CNewFile {
 public:
  CNewFile() = default;
  ~CNewFile();
  CNewFile(const CNewFile&) = delete;
  CNewFile& operator=(const CNewFile&) = delete;
  // Starts the file that is to become target. Without replace, an existing target will be
  // refused at Commit. Returns 0 or an error code (kErrPathNotFound: no such folder).
  int Create(const std::string& target, bool replace);
  // Appends data; returns 0 or an error code (kErrDiskFull ...).
  int Write(const void* data, std::size_t n);
  // The file as n bytes of memory to write into, for data that comes out in one piece; its
  // space is reserved on the volume first, so a full volume is an error here (kErrDiskFull)
  // and never a fault later. Nullptr with the error in err; nullptr with kErrInvalidParameter
  // where the volume cannot reserve space or map files (the file is then still empty and
  // takes Write). The mapping ends at Commit or
  // Discard, and the file is then exactly n bytes long.
  void* Map(std::uint64_t n, int& err);
  // Brings the mapped pages from `from` on into memory, ready to be written, without changing
  // them, so that another thread can take that cost off the writer running behind. Stops
  // early when `stop` turns true; does nothing where the system cannot.
  void Prefault(std::uint64_t from, std::uint64_t n, const std::atomic<bool>* stop = nullptr);
  // Gives the file its times (last access and last write alike; 0 keeps them) and, when
  // setMode, its permission bits, then the target's name. Returns 0, kErrFileExists (a file
  // of that name is there and replace was not given) or another error code.
  int Commit(FileTime lastWrite, bool setMode, std::uint32_t mode);
  void Discard();

 private:
  void Unmap();
  void Shrink();  // back to an empty file after a reservation that is not used
  int m_Fd = -1;
  void* m_Map = nullptr;
  std::uint64_t m_MapSize = 0;
  bool m_Unnamed = false;
  bool m_Replace = false;
  std::string m_Target, m_Temp;
};

// Flushes the whole volume that holds the path (after deferred copies).
int SyncVolumeOf(const std::string& path);
// Whether one journal commit makes every earlier change of the volume that holds the folder
// durable (a journaled ext4, ext3 or XFS volume).
bool JournalCoversVolume(const std::string& folder);

// Named temporary files of copies in progress are called ".~qcopy-<pid>-<n>.tmp".
inline constexpr std::string_view kCopyTempPrefix = ".~qcopy-";
bool IsCopyTempName(std::string_view name);
// Removes temporary files that a killed copy left in the folder. Files of copies
// still running (in this or another process) are kept: each copy holds a lock
// on its temporary file. Returns the number removed.
int CleanCopyLeftovers(const std::string& folder);

}  // namespace qplat
