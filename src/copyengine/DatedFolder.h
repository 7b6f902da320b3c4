#pragma once
// Dated destination folders of the drive transfer: a folder named after the day, such as
// /media/alice/STICK/2026-12-16 (with ".zip" when the transfer packs an archive).
#include <string>

namespace qcopy {

// True when the last component reads as a date "Y-M-D" (year 1970 to 3000, month 1 to 12,
// day 1 to 31), with or without ".zip".
bool IsDatedPath(const std::string& path);
// The path without its date component when it has one.
std::string UndatedPath(const std::string& path);
// Cuts path back to its nearest existing folder (fallback when nothing of it exists) and
// appends today's date ("%Y-%m-%d", plus ".zip" when zip). A dated path is kept as it is.
std::string MakeDatedPath(const std::string& path, const std::string& today, bool zip, const std::string& fallback);
// Today as "%Y-%m-%d" in local time.
std::string TodayText();
// The mount folder of the drive a path lies on: for /media/<user>/<name>/..., /run/media/<user>/<name>/...
// and /mnt/<name>/... that folder, else "/".
std::string DriveRootOf(const std::string& path);

}  // namespace qcopy
