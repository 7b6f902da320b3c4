#pragma once
// Numbers and texts the collect engine, its filters and the directory monitor depend on.
#include <cstdint>

namespace qcollect {

// ---- messages (the program's own numbers) ----
inline constexpr unsigned kMsgFolderChanged = 1735;  // directory monitor -> its pane

// ---- source kinds ----
enum : int {
  kKindRecent = 1,
  kKindOffice = 2,
  kKindMail = 3,
  kKindFavorites = 4,
  kKindRegistry = 5,
  kKindNone = 6,
  kKindSpecial = 7,
};
// Fixed positions in the criteria list.
enum : int {
  kCriterionRecent = 0,
  kCriterionOffice = 1,
  kCriterionFavorites = 2,
  kCriterionMail = 3,
  kCriterionRegistry = 4,
  kBuiltInCriteria = 5,
};

// ---- time ----
inline constexpr std::int64_t kDaySeconds = 86400;

// ---- waits of the run protocol (milliseconds) ----
inline constexpr int kWaitForRunningWorkerMs = 1000;  // a new worker that finds another registered
inline constexpr int kStopWaitMs = 1000;              // StopCollect's wait for the finished event
inline constexpr int kAfterStopSleepMs = 100;
inline constexpr int kWorkerEndSleepMs = 100;

// ---- registry walk ----
inline constexpr std::size_t kRegistryBufferBytes = 256;  // value names and data longer than this are passed over
inline constexpr std::int32_t kPrefixMatchTag = 65536;    // added to a registry record's tag for a path prefix match

// ---- status texts ----
inline constexpr const char* kTextCollectStopMessage = "Collect stop message";
inline constexpr const char* kTextStopNum = "Stop num is %d";
inline constexpr const char* kTextCollectCompleted = "Collect completed";
inline constexpr const char* kTextCollectStop = "Collect stop";
inline constexpr const char* kTextStopEnd = "Stop end at %d";
inline constexpr const char* kTextStoppingFilterFiles = "Stopping FilterFiles";
inline constexpr const char* kTextStoppingRegistry = "Stopping Registry %d";

// ---- special items' line prefixes ----
inline constexpr char kLineSkip = '-';
inline constexpr char kLineTake = '+';
inline constexpr char kLineTakeWhole = '>';

// ---- special files dialog ----
inline constexpr const char* kConstraintSpecify = "Specify";
inline constexpr const char* kConstraintIgnore = "Ignore";

// ---- where the sources are on this platform (relative to the XDG folders) ----
inline constexpr const char* kRecentListName = "recently-used.xbel";                            // in DataHome
inline constexpr const char* kOfficeListPath = "libreoffice/4/user/registrymodifications.xcu";  // in ConfigHome
inline constexpr const char* kBookmarksPath = "gtk-3.0/bookmarks";                              // in ConfigHome
inline constexpr const char* kOldBookmarksName = ".gtk-bookmarks";                              // in Home
inline constexpr const char* kPlacesListName = "user-places.xbel";                              // in DataHome
// Sandboxed (Flatpak) applications: <Home>/.var/app/<app id>/data/recently-used.xbel
inline constexpr const char* kFlatpakAppsPath = ".var/app";

}  // namespace qcollect
