#pragma once
// Numbers and texts of the removable-drive transfer: the drive bar's steps and button states,
// the view modes it asks the main window for, and the texts it shows.
#include <cstdint>

namespace qtransfer {

// Steps of the one-key transfer, as the bar marks them next to its options.
enum : int {
  kStepIdle = 0,
  kStepZip = 1,
  kStepEncrypt = 2,
  kStepCopy = 3,
  kStepVerify = 4,
  kStepRemove = 5,
};

// Kinds and states of a drive button.
enum : int { kKindFolder = 0, kKindDrive = 1 };
enum : int { kButtonGone = 0, kButtonPresent = 1, kButtonEjected = 2, kButtonSeen = 3 };

// Left-pane views the bar and the transfer views ask for (message 1705's lParam).
enum : int { kViewExplorer = 1, kViewCollect = 2, kViewCopyToDrive = 5, kViewCopyToComputer = 6 };

// Row records of the copy-to-computer list.
enum : int { kRowFile = 2048, kRowArchiveFolder = 2064 };

inline constexpr std::uint32_t kFirstDriveButton = 1111;

// Colours of the capacity bar (RGB).
inline constexpr std::uint32_t kColourUsed = 0x6464C4;     // 100,100,196
inline constexpr std::uint32_t kColourPlanned = 0x64EC64;  // 100,236,100
inline constexpr std::uint32_t kColourRest = 0xD6DF15;     // 214,223,21
inline constexpr std::uint32_t kColourOver = 0xE16464;     // 225,100,100

inline constexpr const char* kTextFolder = "Folder";
inline constexpr const char* kTextFreeSpace = "    Free space: ";
inline constexpr const char* kTextCapacity = "    Capacity: ";
inline constexpr const char* kTextTotal = " Tolal \\ ";
inline constexpr const char* kTextFree = " Free";
inline constexpr const char* kTextReady = " Ready Transfer \\ ";
inline constexpr const char* kTextAfter = " After transfer of free";
inline constexpr const char* kTextOverSize = " Over Size";
inline constexpr const char* kTextPulledOut = "No safely remove USB Mass Storage Device";
inline constexpr const char* kTextCopyTo = "Copy Collect set files to ";
inline constexpr const char* kTextSafelyRemove = "Safely remove ";
inline constexpr const char* kTextCopyCompleted = "Copy completed";
inline constexpr const char* kTextBreakCopy = "Copy is not yet complete, do you break it?";
inline constexpr const char* kTextWriting = "Writing to the drive\u2026";
inline constexpr const char* kTextChecking = "Checking the files before anything is written\u2026";
inline constexpr const char* kTextCheckStopped = "Stopped before anything was written.";
inline constexpr const char* kTextVerifying = "Verifying the copy on the drive\u2026";
inline constexpr const char* kTextSelectNewer = "Sellect Newer";
inline constexpr const char* kTextRestore = "Restore";
inline constexpr const char* kTextDetailsBelow = "Details Below";

// The hash manifest written beside the transfer log.
inline constexpr const char* kManifestName = "tallow.sum";
inline constexpr const char* kManifestHeader = "# quillet transfer manifest 1";

}  // namespace qtransfer
