#pragma once
// Time criteria: how a source's criterion (period, time basis, dates) becomes a time
// window, how a file's time is tested against it, and the values the options dialog
// shows and takes.
#include <cstdint>
#include <string>

#include "collect/SCondition.h"
#include "document/SItemState.h"
#include "platform/Clock.h"
#include "platform/FileTypes.h"

namespace qcollect {

// Seconds since 1970 of a file time; a time before 1900 counts as 0.
std::int64_t CalendarSeconds(qplat::FileTime t);
// Seconds of a local calendar date at midnight.
std::int64_t LocalMidnight(int year, int month, int day);
// The time a basis selects (0: the latest of the three).
std::int64_t TimeByBasis(int basis, qplat::FileTime created, qplat::FileTime accessed, qplat::FileTime written);

// The window of a filter (shortcut and folder scans). Period 1 leaves the bound as it was.
void SetFilterWindow(SCondition& w, const SItemState& criterion);
// The window of the settings walk, one per pattern group.
void SetRegistryWindow(SCondition& w, const SItemState& criterion);
// A filter's window at construction: sliding, one day, last-write time.
SCondition InitialWindow();
// Tests time t; a sliding window moves up to t when t is newer than its mark.
bool WindowTest(SCondition& w, std::int64_t t);

// A symbolic link whose target is missing (the listing could only describe the link).
inline bool IsDanglingLink(const qplat::SFileData& d) { return (d.mode & 0170000) == 0120000; }

// ---- options dialog values ----
enum : int { kRadioRecent = 0, kRadioLast = 1, kRadioFrom = 2, kRadioBetween = 3 };

struct SOptionValues {
  int m_PeriodRadio = kRadioRecent;  // "Recent", "Last", "From", "Between"
  int m_DaysIndex = 0;               // "One Day", "Two Days", "Three Days"
  qplat::SLocalTime m_FromDate, m_FromTime;
  qplat::SLocalTime m_StartDate, m_StartTime;
  qplat::SLocalTime m_EndDate, m_EndTime;
  int m_BasisRadio = 0;       // "Modified Time", "Accessed Time", "Created Time"
  bool m_LatestTime = false;  // "Latest time"
};

// Which controls are enabled for a period radio.
struct SOptionEnabling {
  bool m_Days = false, m_From = false, m_Between = false;
};

SOptionValues OptionValuesFor(const SItemState& criterion);
SOptionEnabling EnablingFor(int periodRadio);
// OK: the controls into the criterion; dates a period does not name stay as they were.
void StoreOptionValues(const SOptionValues& v, SItemState& criterion);
// The dialog's caption: the source's name and the current local time.
std::string OptionCaption(const std::string& name);

}  // namespace qcollect
