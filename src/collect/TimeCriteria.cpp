/*
 * Builds time windows from criteria, tests file times against them, and maps criteria to and from
 * the option dialog's values. SetPeriodWindow chooses the window shape from the criterion's
 * period. WindowTest then slides any window that is not fixed forward with each newer time, so the
 * order in which files are tested matters. Times are compared as Unix seconds through
 * CalendarSeconds, which maps anything before 1900 to 0.
 */
#include "collect/TimeCriteria.h"

#include <algorithm>
#include <cstdio>

#include "collect/CollectConstants.h"

namespace qcollect {

namespace {
// 1900-01-01 00:00 UTC as a file time.
constexpr qplat::FileTime kYear1900 = qplat::FileTimeFromUnix(-2208988800LL);

// Takes the calendar day from date and the clock time from time, both read as local time.
qplat::FileTime FileTimeOfLocal(const qplat::SLocalTime& date, const qplat::SLocalTime& time) {
  qplat::SLocalTime t = date;
  t.hour = time.hour;
  t.minute = time.minute;
  t.second = time.second;
  return qplat::FileTimeFromUnix(qplat::FromLocalTime(t));
}
}  // namespace

std::int64_t CalendarSeconds(qplat::FileTime t) {
  if (t < kYear1900) return 0;
  return qplat::UnixFromFileTime(t);
}

std::int64_t LocalMidnight(int year, int month, int day) {
  qplat::SLocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  return qplat::FromLocalTime(t);
}

// Basis 0 takes the newest of the three times, 2 the access time, 3 the creation time, and any
// other basis the write time.
std::int64_t TimeByBasis(int basis, qplat::FileTime created, qplat::FileTime accessed, qplat::FileTime written) {
  switch (basis) {
    case 0: return CalendarSeconds(std::max({created, accessed, written}));
    case 2: return CalendarSeconds(accessed);
    case 3: return CalendarSeconds(created);
    default: return CalendarSeconds(written);
  }
}

SCondition InitialWindow() {
  SCondition w;
  // Mark and bound both start at local midnight of 1970-02-02. The first file time above that
  // slides the window to itself.
  w.m_Mark = w.m_Bound = LocalMidnight(1970, 2, 2);
  w.m_Span = kDaySeconds;
  w.m_Fixed = w.m_Between = false;
  w.m_TimeBasis = 1;
  return w;
}

namespace {
// Sets the window from a criterion's period starting at `mark`; false for the periods
// (Recent and unknown ones) that the two kinds of window treat differently.
bool SetPeriodWindow(SCondition& w, const SItemState& c, std::int64_t mark) {
  w.m_Mark = mark;
  w.m_Span = kDaySeconds;
  w.m_Fixed = w.m_Between = false;
  w.m_TimeBasis = c.m_TimeBasis;
  std::int64_t first = CalendarSeconds(c.m_FirstDate);
  switch (c.m_Period) {
    case 2:
    case 3:
    case 4:
      w.m_Mark = first;
      // Periods 2 to 4 span 1 to 3 days. For example, period 3 with first date F gives a span of
      // 172800 and a bound of F - 172800; the window still slides on newer times.
      w.m_Span = kDaySeconds * (c.m_Period - 1);
      w.m_Bound = w.m_Mark - w.m_Span;
      return true;
    case 5:
      w.m_Fixed = true;
      // Fixed window: every time at or after the first date passes.
      w.m_Mark = w.m_Bound = first;
      return true;
    case 6:
      w.m_Fixed = w.m_Between = true;
      w.m_Mark = first;
      w.m_Bound = CalendarSeconds(c.m_SecondDate);
      return true;
    default: return false;
  }
}
}  // namespace

void SetFilterWindow(SCondition& w, const SItemState& c) {
  // Recent: the bound keeps its value
  SetPeriodWindow(w, c, LocalMidnight(1970, 1, 2));
}

void SetRegistryWindow(SCondition& w, const SItemState& c) {
  if (SetPeriodWindow(w, c, LocalMidnight(1970, 2, 2))) return;
  // Recent gets a one-day window below the mark. Unknown periods get bound 0, so every
  // non-negative time passes.
  w.m_Bound = c.m_Period == 1 ? w.m_Mark - w.m_Span : 0;
}

bool WindowTest(SCondition& w, std::int64_t t) {
  if (w.m_Between) return w.m_Mark <= t && t <= w.m_Bound;
  // Example: with a span of 86400, t = 200000 sets the mark to 200000 and the bound to 113600. A
  // later t = 300000 raises the bound to 213600, so a time of 150000 that passed earlier would now
  // fail.
  if (t > w.m_Mark && !w.m_Fixed) {
    w.m_Mark = t;
    w.m_Bound = t - w.m_Span;
  }
  return t >= w.m_Bound;
}

SOptionValues OptionValuesFor(const SItemState& c) {
  SOptionValues v;
  qplat::SLocalTime first = qplat::ToLocalTime(qplat::UnixFromFileTime(c.m_FirstDate));
  qplat::SLocalTime second = qplat::ToLocalTime(qplat::UnixFromFileTime(c.m_SecondDate));
  v.m_FromDate = v.m_FromTime = v.m_StartDate = v.m_StartTime = first;
  v.m_EndDate = v.m_EndTime = second;
  switch (c.m_Period) {
    case 2:
    case 3:
    case 4:
      v.m_PeriodRadio = kRadioLast;
      // Periods 2, 3 and 4 map to days index 0, 1 and 2. StoreOptionValues maps back with 2 +
      // index, clamped to 0..2.
      v.m_DaysIndex = c.m_Period - 2;
      break;
    case 5: v.m_PeriodRadio = kRadioFrom; break;
    case 6: v.m_PeriodRadio = kRadioBetween; break;
    default: v.m_PeriodRadio = kRadioRecent; break;
  }
  // Bases 1 to 3 select a radio button, and any other basis shows as the latest-time check box.
  // StoreOptionValues reverses this, storing 0 for the check box.
  if (c.m_TimeBasis >= 1 && c.m_TimeBasis <= 3) {
    v.m_BasisRadio = c.m_TimeBasis - 1;
    v.m_LatestTime = false;
  } else {
    v.m_BasisRadio = 0;
    v.m_LatestTime = true;
  }
  return v;
}

SOptionEnabling EnablingFor(int periodRadio) {
  SOptionEnabling e;
  e.m_Days = periodRadio == kRadioLast;
  e.m_From = periodRadio == kRadioFrom;
  e.m_Between = periodRadio == kRadioBetween;
  return e;
}

void StoreOptionValues(const SOptionValues& v, SItemState& c) {
  switch (v.m_PeriodRadio) {
    case kRadioLast: c.m_Period = 2 + std::clamp(v.m_DaysIndex, 0, 2); break;
    case kRadioFrom:
      c.m_Period = 5;
      c.m_FirstDate = FileTimeOfLocal(v.m_FromDate, v.m_FromTime);
      break;
    case kRadioBetween:
      c.m_Period = 6;
      c.m_FirstDate = FileTimeOfLocal(v.m_StartDate, v.m_StartTime);
      c.m_SecondDate = FileTimeOfLocal(v.m_EndDate, v.m_EndTime);
      break;
    default: c.m_Period = 1; break;
  }
  c.m_TimeBasis = v.m_LatestTime ? 0 : v.m_BasisRadio + 1;
}

std::string OptionCaption(const std::string& name) {
  static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  qplat::SLocalTime t = qplat::ToLocalTime(qplat::Now());
  char buf[96];
  std::snprintf(buf, sizeof buf, "   %04d-%02d-%02d  %02d:%02d:%02d  %s", t.year, t.month, t.day, t.hour, t.minute,
                t.second, kDays[(t.dayOfWeek % 7 + 7) % 7]);
  return name + buf;
}

}  // namespace qcollect
