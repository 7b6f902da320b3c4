// Criteria become time windows; the options dialog's values.
#include <gtest/gtest.h>

#include "FakeHome.h"
#include "collect/TimeCriteria.h"

using namespace qcollect;

namespace {
SItemState Criterion(int period, std::int64_t first = 0, std::int64_t second = 0, int basis = 1) {
  SItemState c;
  c.m_Period = period;
  c.m_TimeBasis = basis;
  c.m_FirstDate = first ? qplat::FileTimeFromUnix(first) : 0;
  c.m_SecondDate = second ? qplat::FileTimeFromUnix(second) : 0;
  return c;
}
}  // namespace

TEST(TimeWindow, RecentSlidesWithTheNewestFile) {
  SCondition w = InitialWindow();
  SetFilterWindow(w, Criterion(1));
  EXPECT_TRUE(WindowTest(w, kNow - 3 * kDay));
  EXPECT_TRUE(WindowTest(w, kNow));  // slides
  EXPECT_EQ(w.m_Bound, kNow - kDay);
  EXPECT_FALSE(WindowTest(w, kNow - kDay - 1));
  EXPECT_TRUE(WindowTest(w, kNow - kDay));  // the scan keeps the edge; the final pass does not
}

TEST(TimeWindow, PeriodsTable) {
  struct Case {
    int period;
    std::int64_t t;
    bool pass;
  };
  // First date: kNow - 10 days; second date: kNow - 5 days. Files met in this order.
  const std::int64_t first = kNow - 10 * kDay, second = kNow - 5 * kDay;
  const std::vector<Case> cases = {
      {2, first - kDay, true},
      {2, first - kDay - 1, false},
      {3, first - 2 * kDay, true},
      {3, first - 2 * kDay - 1, false},
      {4, first - 3 * kDay, true},
      {4, first - 3 * kDay - 1, false},
      {5, first, true},
      {5, first - 1, false},
      {5, kNow, true},
      {6, first, true},
      {6, second, true},
      {6, second + 1, false},
      {6, first - 1, false},
  };
  for (auto& c : cases) {
    SCondition w = InitialWindow();
    SetFilterWindow(w, Criterion(c.period, first, second));
    EXPECT_EQ(WindowTest(w, c.t), c.pass) << "period " << c.period << " t " << c.t - kNow;
  }
  // "Last" windows slide up from the first date when newer files come.
  SCondition w = InitialWindow();
  SetFilterWindow(w, Criterion(2, first));
  EXPECT_TRUE(WindowTest(w, kNow));
  EXPECT_FALSE(WindowTest(w, first));
  // A between window whose start is later than its end takes nothing.
  SetFilterWindow(w, Criterion(6, second, first));
  EXPECT_FALSE(WindowTest(w, kNow - 7 * kDay));
  // A criterion that never had a first date starts at the newest file found.
  SetFilterWindow(w, Criterion(3));
  EXPECT_TRUE(WindowTest(w, kNow));
  EXPECT_EQ(w.m_Bound, kNow - 2 * kDay);
}

TEST(TimeWindow, RegistryWindowsAndBases) {
  SCondition w;
  SetRegistryWindow(w, Criterion(1, 0, 0, 2));
  EXPECT_EQ(w.m_TimeBasis, 2);
  EXPECT_EQ(w.m_Bound, w.m_Mark - kDay);
  SetRegistryWindow(w, Criterion(9));
  EXPECT_EQ(w.m_Bound, 0);
  SetRegistryWindow(w, Criterion(6, kNow - kDay, kNow));
  EXPECT_TRUE(w.m_Between);
  EXPECT_FALSE(WindowTest(w, kNow + 1));  // a between window keeps its end

  const qplat::FileTime c = qplat::FileTimeFromUnix(100), a = qplat::FileTimeFromUnix(300),
                        wr = qplat::FileTimeFromUnix(200);
  EXPECT_EQ(TimeByBasis(0, c, a, wr), 300);
  EXPECT_EQ(TimeByBasis(1, c, a, wr), 200);
  EXPECT_EQ(TimeByBasis(2, c, a, wr), 300);
  EXPECT_EQ(TimeByBasis(3, c, a, wr), 100);
  EXPECT_EQ(CalendarSeconds(0), 0);  // before 1900
}

TEST(OptionsDialog, OpensOnTheCriterionAndStoresIt) {
  SItemState c = Criterion(3, kNow - kDay, kNow);
  SOptionValues v = OptionValuesFor(c);
  EXPECT_EQ(v.m_PeriodRadio, kRadioLast);
  EXPECT_EQ(v.m_DaysIndex, 1);
  SOptionEnabling e = EnablingFor(v.m_PeriodRadio);
  EXPECT_TRUE(e.m_Days);
  EXPECT_FALSE(e.m_From || e.m_Between);
  EXPECT_FALSE(v.m_LatestTime);

  v.m_DaysIndex = 2;
  SItemState stored = c;
  StoreOptionValues(v, stored);
  EXPECT_EQ(stored.m_Period, 4);
  EXPECT_EQ(stored.m_FirstDate, c.m_FirstDate);
  EXPECT_EQ(stored.m_SecondDate, c.m_SecondDate);

  v.m_LatestTime = true;
  v.m_BasisRadio = 2;
  StoreOptionValues(v, stored);
  EXPECT_EQ(stored.m_TimeBasis, 0);

  // From: the date of one picker and the time of the other, as local time.
  v.m_PeriodRadio = kRadioFrom;
  v.m_FromDate = qplat::ToLocalTime(kNow);
  v.m_FromTime = qplat::ToLocalTime(kNow + 3600);
  StoreOptionValues(v, stored);
  EXPECT_EQ(stored.m_Period, 5);
  qplat::SLocalTime back = qplat::ToLocalTime(qplat::UnixFromFileTime(stored.m_FirstDate));
  EXPECT_EQ(back.day, v.m_FromDate.day);
  EXPECT_EQ(back.hour, v.m_FromTime.hour);

  SOptionValues b = OptionValuesFor(Criterion(6, kNow - kDay, kNow, 0));
  EXPECT_EQ(b.m_PeriodRadio, kRadioBetween);
  EXPECT_TRUE(b.m_LatestTime);
  EXPECT_EQ(b.m_BasisRadio, 0);
}

TEST(OptionsDialog, CaptionShowsTheCurrentLocalTime) {
  qplat::SetFixedClock(kNow);
  std::string caption = OptionCaption("Favorites");
  qplat::SetFixedClock(std::nullopt);
  qplat::SLocalTime t = qplat::ToLocalTime(kNow);
  char expect[64];
  std::snprintf(expect, sizeof expect, "Favorites   %04d-%02d-%02d  %02d:%02d:%02d  ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  EXPECT_EQ(caption.substr(0, std::string(expect).size()), expect);
  EXPECT_NE(caption.find("day"), std::string::npos);
}
