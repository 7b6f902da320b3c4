#pragma once
// Change notification for one folder (its own entries, not those of its subfolders).
// All watches share one notification instance of the process (the per-user limit on
// instances is small); a reader thread of the platform hands every event to the
// callback of the watch it belongs to.
#include <functional>
#include <string>

namespace qplat {

enum class DirWatchEvent {
  Changed,   // an entry of the folder was created, deleted, renamed, written or had its attributes changed
  Overflow,  // events were lost: the folder must be listed again as a whole
  Gone,      // the folder was removed, moved away, unmounted or can no longer be read; the watch has ended
};

// Called on the platform's reader thread. It must return quickly and must not call
// AddDirWatch or RemoveDirWatch.
using DirWatchCallback = std::function<void(DirWatchEvent)>;

// Starts watching a folder. Returns 0 and a watch id (> 0), or an error code of Errors.h.
int AddDirWatch(const std::string& folder, DirWatchCallback callback, int& watchId);
// Ends a watch. No callback of it runs any more once this returns. Unknown ids are ignored.
void RemoveDirWatch(int watchId);
// Number of watches in force (for tests).
int DirWatchCount();

}  // namespace qplat
