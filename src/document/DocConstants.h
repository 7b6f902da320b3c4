#pragma once
// Numbers the document's lists and its stored files depend on. Changing any of them
// changes what existing stores, history files and transfer logs mean.
#include <cstddef>
#include <cstdint>

#include "platform/VirtualKeys.h"

namespace qdoc {

// ---- document store "data.sur" ----
inline constexpr std::uint32_t kStoreMagic = 0x00081101;  // SStoreHeader magic
inline constexpr std::uint32_t kStoreVersion = 1;
inline constexpr std::uint32_t kTagDriveBar = 0x00081120;  // first section
inline constexpr std::uint32_t kTagPanePaths = 0x00081109;
inline constexpr std::uint32_t kTagItemStates = 0x00081102;
inline constexpr std::uint32_t kTagItems = 0x00081103;
inline constexpr std::uint32_t kTagTransfer = 0x00081104;
inline constexpr std::uint32_t kTagRecentFiles = 0x00081105;
inline constexpr std::uint32_t kTagBackups = 0x00081106;
inline constexpr std::uint32_t kTagDataFolder = 0x00081107;
inline constexpr std::uint32_t kTagDestinations = 0x00081108;
inline constexpr std::uint32_t kTagLeftHistory = 0x00081110;
inline constexpr std::uint32_t kTagRightHistory = 0x00081111;
inline constexpr std::uint32_t kTagMarkedDirs = 0x00081112;
// After the marked folders, only when some change record has one: the size and time each
// recorded file had when the transfer wrote it. Stores without it are read as before.
inline constexpr std::uint32_t kTagChangeStamps = 0x00081113;

inline constexpr std::uint32_t kStoreHeaderSize = 80;
inline constexpr std::uint32_t kItemStateSize = 32;
inline constexpr std::uint32_t kItemStoredSize = 52;  // stored part of an SItem
inline constexpr std::uint32_t kTransferHeaderSize = 24;

// ---- transfer header / transfer log "tallow.log" ----
inline constexpr std::uint32_t kTransferMagic = 0x00081104;

// ---- history file "hisrec.sur" ----
inline constexpr std::uint32_t kHistoryMagic = 0x00005524;
inline constexpr std::uint32_t kHistoryVersion = 2;
inline constexpr std::uint64_t kHistoryBlockOffset = 32;
inline constexpr std::uint32_t kHistoryHeaderSize = 56;

// ---- file names in the data folder ----
inline constexpr const char* kStoreFileName = "data.sur";
inline constexpr const char* kHistoryFileName = "hisrec.sur";
inline constexpr const char* kAliasFileName = "twrestory.log";
inline constexpr const char* kTransferLogName = "tallow.log";
// The file a zipped drive transfer's copy step carries along (never changed at run time).
inline constexpr const char* kArchiveFileName = "tallow.zip";

// ---- backups: the backed-up path, the mark, the date, a day digit, a counter ----
inline constexpr const char* kBackupMark = ".tw";
inline constexpr int kMaxBackupCounter = 201;         // counters tried after a taken backup name
inline constexpr std::size_t kMaxBackupsPerPath = 3;  // the oldest of them gives way to a new one

// ---- change records "[path" letter "]" path ----
inline constexpr const char* kChangePrefix = "[path";
inline constexpr std::size_t kChangePathOffset = 7;  // the path starts at the eighth character
inline constexpr int kMaxChangeCode = 256;           // codes from here on record nothing
// Letter by the lowest set bit of the change code (index 8: code 0).
inline constexpr char kChangeLetters[9] = {'n', 'o', 'b', 'd', 'p', 'B', 'P', 'D', 'N'};

// ---- list limits ----
inline constexpr std::size_t kMaxRecentFiles = 201;
inline constexpr std::size_t kMaxRecentDestinations = 6;
inline constexpr int kHistoryLimit = 64;    // entries of a pane history
inline constexpr int kHistoryLive = 20001;  // position while a pane is not moving through its history
inline constexpr std::size_t kMaxPathChars = 260;
inline constexpr std::size_t kSpareResults = 200;

// ---- source kinds (low four bits of SItem's kind word) ----
enum : std::uint32_t {
  kKindRecentFiles = 1,
  kKindOffice = 2,
  kKindMail = 3,
  kKindFavorites = 4,
  kKindRegistry = 5,
  kKindSpecialFolder = 7,
};

// ---- criterion periods and time bases ----
enum : std::int32_t {
  kPeriodRecent = 1,
  kPeriodOneDay = 2,
  kPeriodTwoDays = 3,
  kPeriodThreeDays = 4,
  kPeriodFrom = 5,
  kPeriodBetween = 6,
};
enum : std::int32_t {
  kBasisLatest = 0,
  kBasisModified = 1,
  kBasisAccessed = 2,
  kBasisCreated = 3,
};

// ---- FindRecords modes ----
enum : int {
  kFindChange = 1,      // position in m_ChangeRecords
  kFindRecent = 2,      // position in m_RecentFiles
  kFindBackupPath = 3,  // position in m_BackupItems
  kFindBackupsOf = 4,   // backups of a path, newest first
  kFindRecentName = 5,  // recent files of the same name in any folder
};

// ---- drive bar state, command panel pages ----
inline constexpr std::int32_t kDriveBarShown = 1;
inline constexpr std::int32_t kDriveBarHidden = 2;
enum : std::int32_t { kPanelNone = 0, kPanelCommand = 1, kPanelAlias = 2, kPanelSearch = 3 };

// ---- shortcut codes: virtual key in the low 16 bits, modifiers from bit 16 ----
enum : std::uint32_t {
  kHotCtrl = 1u << 16,
  kHotAlt = 1u << 17,
  kHotShift = 1u << 18,
  kHotLeftSuper = 1u << 19,
  kHotRightSuper = 1u << 20,
  kHotMenu = 1u << 21,
  kHotKeyMask = 0xFFFFu,
};
inline constexpr int kHotKeyCount = 19;
// The shortcuts a new store starts with, by index (panes::EHotKeyIndex names those the panes use).
inline constexpr std::uint32_t kDefaultHotKeys[kHotKeyCount] = {
    qplat::vk::FunctionKey(12),
    kHotCtrl | qplat::vk::CharKey('F'),
    qplat::vk::kEnter,
    qplat::vk::FunctionKey(2),
    qplat::vk::FunctionKey(3),
    qplat::vk::FunctionKey(5),
    qplat::vk::FunctionKey(6),
    qplat::vk::FunctionKey(7),
    qplat::vk::kDelete,
    kHotCtrl | qplat::vk::CharKey('M'),
    kHotCtrl | qplat::vk::kPadSubtract,
    kHotCtrl | qplat::vk::CharKey('P'),
    kHotCtrl | qplat::vk::FunctionKey(1),
    kHotShift | qplat::vk::FunctionKey(5),
    kHotCtrl | qplat::vk::FunctionKey(5),
    kHotShift | qplat::vk::CharKey('E'),
    kHotShift | qplat::vk::kPad5,
    kHotCtrl | qplat::vk::CharKey('E'),
    kHotCtrl | qplat::vk::kPad5,
};
static_assert(kDefaultHotKeys[0] == 123 && kDefaultHotKeys[13] == 262260 && kDefaultHotKeys[18] == 65637,
              "the stored default shortcut numbers");

// ---- result and selection tags ----
inline constexpr std::int32_t kTagFromTree = 2;

// ---- ComparePaths results ----
enum : int { kPathsDiffer = 0, kPathsSame = 1, kPathAInsideB = 2, kPathBInsideA = 3 };

}  // namespace qdoc

namespace qdoc {

// ---- outcome of reading a stored file ----
enum : int {
  kLoadOk = 0,
  kLoadNoFile = 1,       // nothing at the path, or it cannot be opened
  kLoadBadMagic = 2,     // not a file of this kind: ignored
  kLoadBadFirstTag = 3,  // header fine, first section wrong: ignored
  kLoadTagMismatch = 4,  // a later section's tag is wrong: what was read stays
  kLoadTruncated = 5,    // the file ends early or a length is impossible: what was read stays
};

}  // namespace qdoc
