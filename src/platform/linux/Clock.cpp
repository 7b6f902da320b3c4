#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace qplat {

namespace {
std::atomic<bool> g_fixed{false};
std::atomic<std::int64_t> g_fixedSeconds{0};
}  // namespace

std::int64_t Now() {
  if (g_fixed.load()) return g_fixedSeconds.load();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

FileTime NowFileTime() {
  if (g_fixed.load()) return FileTimeFromUnix(g_fixedSeconds.load());
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return FileTimeFromUnix(ns / 1000000000LL, ns % 1000000000LL);
}

std::int64_t MonotonicMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetFixedClock(std::optional<std::int64_t> seconds) {
  if (seconds) g_fixedSeconds = *seconds;
  g_fixed = seconds.has_value();
}

namespace {
SLocalTime FromTm(const std::tm& tm) {
  SLocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.dayOfWeek = tm.tm_wday;
  return t;
}
}  // namespace

SLocalTime ToLocalTime(std::int64_t seconds) {
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return FromTm(tm);
}

SLocalTime ToUtcTime(std::int64_t seconds) {
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return FromTm(tm);
}

std::int64_t FromLocalTime(const SLocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&tm));
}

std::string FileTimeToIso(FileTime t) {
  std::int64_t secs = UnixFromFileTime(t);
  std::int64_t frac = t - FileTimeFromUnix(secs);
  SLocalTime u = ToUtcTime(secs);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", u.year, u.month, u.day, u.hour, u.minute,
                u.second, static_cast<long long>(frac));
  return buf;
}

}  // namespace qplat
