#pragma once
// Removable drives: which mounted volumes sit on a USB stick or card (or on a mount point
// the user declared removable), their label, type and space, whether the device behind a
// volume that went away is still attached, and safe removal and re-mounting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qplat {

struct SDriveInfo {
  std::string root;      // mount point
  std::string device;    // block device of the volume ("/dev/sdb1"), empty when unknown
  std::string deviceId;  // the device that goes away when the stick is pulled (USB device path in sysfs)
  std::string label;     // volume label, or empty
  std::string fsType;    // "vfat", "exfat", "ntfs3", "fuseblk" ...
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  bool declared = false;  // a mount point declared removable in the settings
};

// Results of Eject and Remount.
enum : int {
  kDriveOk = 0,
  kDriveNoService = 1,  // UDisks2 cannot be reached (no system bus, or the service is not there)
  kDriveRefused = 2,    // the service refused (busy, not authorised ...); the message says why
  kDriveNotFound = 3,   // the service knows no such volume
};

// Texts of the drive facility's own.
inline constexpr const char* kTextNoUDisks =
    "Safe removal needs the UDisks2 service, which is not running on this computer. "
    "Close the files on the drive and unmount it with the system's tools.";

class IDriveFacility {
 public:
  virtual ~IDriveFacility() = default;
  // The mounted removable volumes, in the order of the mount table.
  virtual std::vector<SDriveInfo> Drives() = 0;
  // Whether the device of a drive that was seen is still attached.
  virtual bool DeviceAttached(const std::string& deviceId) = 0;
  // Free and total bytes of a mounted root; 0 or an error code.
  virtual int Space(const std::string& root, std::uint64_t& freeBytes, std::uint64_t& totalBytes) = 0;
  // Unmounts the volume and, when powerOff, powers its drive off. kDrive*; message explains a failure.
  virtual int Eject(const SDriveInfo& drive, bool powerOff, std::string& message) = 0;
  // Mounts again a volume that was ejected (its device still attached); the new root goes to root.
  virtual int Remount(const SDriveInfo& drive, std::string& root, std::string& message) = 0;
  // Mount points that count as removable drives whatever their bus (card readers, images).
  virtual void SetDeclaredRoots(const std::vector<std::string>& roots) = 0;
  // Starts keeping watch over the writes to the volume holding path: the function returned
  // flushes that volume and returns 0, or the error of a write to it that failed since this
  // call (also one the system wrote back on its own before the flush), each failure once.
  virtual std::function<int()> WatchWrites(const std::string& path) = 0;
};

// The watch of WatchWrites on this computer's volumes.
std::function<int()> WatchVolumeWrites(const std::string& path);

// The facility of this computer.
std::unique_ptr<IDriveFacility> CreateDriveFacility();

// Watches the mount table and the kernel's device events on a thread of its own; changed()
// is called on that thread (coalesced) after volumes or devices came or went.
class CDriveWatch {
 public:
  explicit CDriveWatch(std::function<void()> changed);
  ~CDriveWatch();
  CDriveWatch(const CDriveWatch&) = delete;
  CDriveWatch& operator=(const CDriveWatch&) = delete;
  // True when the kernel's device events are heard too (not only mount-table changes).
  bool HearsDeviceEvents() const { return m_Uevent >= 0; }

 private:
  void Loop();
  std::function<void()> m_Changed;
  int m_Mounts = -1, m_Uevent = -1, m_Wake[2] = {-1, -1};
  std::thread m_Thread;
};

// Flushes the volume holding path once before its files are read back from the device; where
// the volume is served by a process on a block device (FUSE), the device's cached pages are
// dropped too. 0 or the flush's error.
int PrepareReadBack(const std::string& path);
// Reads a whole file that came from a place nobody here answers for (a removable drive): only a
// regular file reached from `folder` by `relative` without passing through any link, and only
// when it holds at most maxBytes. A link anywhere on the way, a named pipe, a device or a
// socket is kErrAccessDenied (none of them is opened, so nothing blocks or runs without end),
// a larger file kErrFileTooLarge, a relative path with an empty, "." or ".." part
// kErrInvalidName.
int ReadPlainFile(const std::string& folder, std::string_view relative, std::string& out, std::uint64_t maxBytes);

// Reads a whole file from the device, not from the page cache (its cached pages are dropped
// first; dirty pages cannot be: PrepareReadBack first), and hashes it (XXH3, 128 bits, as 32
// hex digits). The file is one on a drive: only a regular file reached from `folder` by
// `relative` through no link is read (see ReadPlainFile). keepGoing is asked between chunks;
// false stops with kErrCancelled. 0 or an error code.
int HashFileUncached(const std::string& folder, std::string_view relative, std::string& hexHash, std::uint64_t& size,
                     const std::function<bool(std::uint64_t done)>& keepGoing = {});
// The same from the page cache (the source side, which was just read).
int HashFile(const std::string& path, std::string& hexHash, std::uint64_t& size,
             const std::function<bool(std::uint64_t done)>& keepGoing = {});
// Drops the cached pages of a file after flushing it, so the next read comes from the device.
int DropCachedPages(const std::string& path);

}  // namespace qplat
