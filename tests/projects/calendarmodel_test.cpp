#include "projects/calendarmodel.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
  int year, month, day;
  int weekDay;
  bool holiday;
};

// Weekdays and days off across the cases that matter: fixed holidays (7 January is last in
// the list), 23/24 February, weekends, leap years and the ends of the supported range.
TEST(CalendarModel, DatesTable) {
  const DateCase cases[] = {
      {2009, 1, 1, 4, true},    {2009, 1, 7, 3, true},    {2009, 1, 8, 4, false},
      {2009, 2, 23, 1, true},   {2009, 2, 24, 2, false},  {2009, 2, 28, 6, true},
      {2009, 3, 1, 7, true},    {2009, 3, 2, 1, false},   {2009, 3, 8, 7, true},
      {2008, 2, 29, 5, false},  {2000, 2, 29, 2, false},  {2026, 12, 17, 4, false},
      {1, 1, 1, 1, true},       {9999, 12, 31, 5, false}, {2009, 11, 4, 3, true},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    TMonthDataCalendar data(c.year, c.month);
    const TDayCalendar& d = data.MonthCalendar().Day(c.day - 1);
    EXPECT_EQ(d.Day, c.day);
    EXPECT_EQ(d.WeekDay, c.weekDay);
    EXPECT_EQ(d.IsHoliday(), c.holiday);
    EXPECT_NE(d.IsWorkday(), d.IsHoliday());
  }
}

TEST(CalendarModel, MonthLengthsAndYear) {
  EXPECT_EQ(TMonthDataCalendar(2008, 2).MonthCalendar().DayCount(), 29);
  EXPECT_EQ(TMonthDataCalendar(2009, 2).MonthCalendar().DayCount(), 28);
  EXPECT_EQ(TMonthDataCalendar(1900, 2).MonthCalendar().DayCount(), 28);
  TYearDataCalendar year(2009);
  ASSERT_EQ(year.Count(), 12);
  int days = 0, off = 0;
  for (const TMonthCalendar& m : year.Months)
    for (const TDayCalendar& d : m.Days) {
      ++days;
      off += d.IsHoliday();
      if (d.WeekDay >= 6) {
        EXPECT_TRUE(d.IsHoliday());
      }
    }
  EXPECT_EQ(days, 365);
  // 104 weekend days in 2009 plus the listed holidays that fall on working days
  // (1, 2, 7 Jan, 23 Feb, 1 May, 12 Jun, 4 Nov; 3 Jan, 8 Mar and 9 May are weekends).
  EXPECT_EQ(off, 104 + 7);
  // March 2009 starts on a Sunday.
  EXPECT_EQ(year.Month(2).Day(0).WeekDay, 7);
}

TEST(CalendarModel, NamesAreRussianWhateverTheLanguage) {
  TYearDataCalendar year(2009);
  EXPECT_EQ(year.Month(7).Head.Text, QStringLiteral("Август"));
  EXPECT_EQ(year.Names.ShortDayName(6), QStringLiteral("Вс"));
  ManagerLocationNames names;
  names.Fill(0);
  EXPECT_EQ(names.MonthName(7), QStringLiteral("August"));
  EXPECT_EQ(names.ShortDayName(0), QStringLiteral("Mon"));
  EXPECT_EQ(HolidayManager().Count(), 10);
}

TEST(CalendarModel, BoxKeepsItsSize) {
  TMonthDataCalendar data(2009, 5);
  data.MonthCalendar().SetBox({10, 20, 110, 70});
  EXPECT_EQ(data.MonthCalendar().Width(), 100);
  EXPECT_EQ(data.MonthCalendar().Height(), 50);
  EXPECT_EQ(data.MonthCalendar().Head.Color, 0xFF000000u);
}

}  // namespace
