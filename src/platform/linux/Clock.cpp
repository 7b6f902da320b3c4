/*
 * Wall-clock time with an optional fixed value, a monotonic counter, conversions between Unix
 * seconds and calendar fields, and ISO 8601 UTC text for FileTime values. While SetFixedClock
 * holds a value, Now and NowFileTime return it; MonotonicMillis and the conversions are
 * unaffected.
 */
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
  // The nanoseconds are split into whole seconds and the remainder for FileTimeFromUnix; the fixed
  // clock above has no fraction.
  return FileTimeFromUnix(ns / 1000000000LL, ns % 1000000000LL);
}

std::int64_t MonotonicMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetFixedClock(std::optional<std::int64_t> seconds) {
  // The seconds are stored before the flag is raised, so a reader that sees the flag set also sees
  // the value; clearing leaves the old seconds unused.
  if (seconds) g_fixedSeconds = *seconds;
  g_fixed = seconds.has_value();
}

namespace {
SLocalTime FromTm(const std::tm& tm) {
  SLocalTime t;
  // std::tm counts years from 1900 and months from 0; dayOfWeek keeps tm's 0 for Sunday.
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
  // -1 lets mktime decide whether daylight saving applies; mktime also normalises out-of-range
  // fields, so day 32 of January becomes 1 February.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&tm));
}

std::string FileTimeToIso(FileTime t) {
  std::string out;
  AppendFileTimeIso(out, t);
  return out;
}

void AppendFileTimeIso(std::string& out, FileTime t) {
  const std::int64_t secs = UnixFromFileTime(t);
  const std::int64_t frac = t - FileTimeFromUnix(secs);  // 0 to 9,999,999 (floor division)
  // Years 0 to 9999 fill the four digits exactly: the date comes from the day count (the
  // calendar gmtime uses, continued backwards). Other years take gmtime's own reading.
  constexpr std::int64_t kFirst = -62167219200LL;  // 0000-01-01T00:00:00Z
  constexpr std::int64_t kLast = 253402300799LL;   // 9999-12-31T23:59:59Z
  if (secs < kFirst || secs > kLast) {
    const SLocalTime u = ToUtcTime(secs);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", u.year, u.month, u.day, u.hour, u.minute,
                  u.second, static_cast<long long>(frac));
    out += buf;
    return;
  }
  // Floor division, so instants before 1970 land on the previous day: secs -1 gives days -1 and
  // second 86399, that is 23:59:59.
  std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  const std::int64_t second = secs - days * 86400;
  // days since 1970-01-01 to year, month and day (a 400-year cycle starts on 0000-03-01)
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  // 28 characters fit "YYYY-MM-DDTHH:MM:SS.fffffffZ" exactly; put writes digits right to left in a
  // fixed width, padding with zeros, and no terminator is needed since append takes the length.
  char buf[28];
  auto put = [&buf](int at, std::int64_t value, int width) {
    for (int i = at + width - 1; i >= at; --i, value /= 10) buf[i] = static_cast<char>('0' + value % 10);
  };
  put(0, year, 4);
  buf[4] = '-';
  put(5, month, 2);
  buf[7] = '-';
  put(8, day, 2);
  buf[10] = 'T';
  put(11, second / 3600, 2);
  buf[13] = ':';
  put(14, second / 60 % 60, 2);
  buf[16] = ':';
  put(17, second % 60, 2);
  buf[19] = '.';
  put(20, frac, 7);
  buf[27] = 'Z';
  out.append(buf, sizeof buf);
}

}  // namespace qplat
