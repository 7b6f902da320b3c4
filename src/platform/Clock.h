#pragma once
// Time source. Tests may fix the clock so that dates in names and records are known.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileTypes.h"

namespace qplat {

// Seconds since 1970-01-01 UTC (the 64-bit time kept in stores and logs).
std::int64_t Now();
FileTime NowFileTime();
std::int64_t MonotonicMillis();

// Fixes the clock at the given 64-bit time, or lets it run again with nullopt.
void SetFixedClock(std::optional<std::int64_t> seconds);

// Broken-down local time.
struct SLocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};
SLocalTime ToLocalTime(std::int64_t seconds);
// Local broken-down time back to seconds since 1970 (mktime).
std::int64_t FromLocalTime(const SLocalTime& t);
SLocalTime ToUtcTime(std::int64_t seconds);

// "YYYY-MM-DDTHH:MM:SS.fffffffZ" for a file time (used in JSON output).
std::string FileTimeToIso(FileTime t);
// The same text appended to `out`, for output that prints many times.
void AppendFileTimeIso(std::string& out, FileTime t);

}  // namespace qplat
