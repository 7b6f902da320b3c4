#pragma once
// Where a transfer worker reports. Calls arrive in the order the worker makes them;
// a window implements this by queueing each call to its event loop.
#include <cstdint>
#include <string>

class CFileInfo;
struct SCopyResult;

class ICopySink {
 public:
  virtual ~ICopySink() = default;
  // Thread status 0: a new, changed or decided record.
  virtual void OnResult(SCopyResult* result) = 0;
  // Thread status 0x10001/0x10002/0x20001/0x20002: an item's copy started or succeeded.
  virtual void OnItemStatus(int code, CFileInfo* item) = 0;
  // Thread status 22 (to the view) or -3 (to the owner panel) with the worker's kind.
  virtual void OnThreadStatus(int code, int kind) = 0;
  // Copy progress: bytes of the current file done so far.
  virtual void OnCopyProgress(std::uint64_t bytes) { (void)bytes; }
  // File size: the size of the file about to be copied.
  virtual void OnFileSize(std::uint64_t size) { (void)size; }
  // The pass or a decision phase is over and the worker waits for decisions.
  virtual void OnWaiting(int kind) { (void)kind; }
  // A path the worker created (for the panes' change notices).
  virtual void OnCreated(const std::string& path) { (void)path; }
};

// What the removable-drive panel tells a drive-mode worker.
class ICopyPanel {
 public:
  virtual ~ICopyPanel() = default;
  virtual std::string DestinationFolder() const = 0;  // copy: the folder on the drive
  virtual std::string DestinationPath() const = 0;    // zip: the archive to write
  virtual bool ZipOption() const = 0;
};
