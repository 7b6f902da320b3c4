#pragma once
// Numbers of the application object's start-up requests to the main frame.
#include <cstdint>

namespace qapp {

inline constexpr unsigned kCmdToggleDriveBar = 59420;
inline constexpr unsigned kMsgIdleTick = 1651;
inline constexpr unsigned kFirstMarkedDirCommand = 32813;
inline constexpr int kIdleCountThreshold = 100;
// How long the desktop's file manager may take to answer "show these items" (ms).
inline constexpr int kFileManagerCallMs = 3000;

}  // namespace qapp
