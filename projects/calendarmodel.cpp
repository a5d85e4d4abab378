/*
 * Computes the calendar's data: month lengths, weekdays, holidays and names, without any drawing.
 * The year and month classes clamp their input, then build TMonthCalendar objects, each of which
 * takes its title from the names and marks every day as workday or holiday.
 */
#include "projects/calendarmodel.h"

#include <algorithm>

namespace {

int ClampYear(int year) { return std::clamp(year, 1, 9999); }
int ClampMonth(int month) { return std::clamp(month, 1, 12); }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month is clamped before it indexes the table, so 13 counts as December and gives 31.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = ClampMonth(month);
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int IsoWeekDay(int year, int month, int day) {
  // Days since 0001-01-01 (a Monday) in the proleptic Gregorian calendar.
  const long y = year - 1;
  // The divisions count the leap days of the finished years. For 1 January 2024, y = 2023 gives
  // 738395 + 505 - 20 + 5 = 738885, which divides by 7 evenly: Monday, 1. The current year's own
  // leap day comes in through DaysInMonth below.
  long days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  days += day - 1;
  return int(days % 7) + 1;
}

// Entries are month, then day, so {2, 23} is 23 February. They carry no year and apply to every
// one; their order does not matter to the search.
HolidayManager::HolidayManager()
    : FEntries{{1, 1}, {1, 2}, {1, 3}, {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}, {1, 7}} {}

bool HolidayManager::IsHoliday(int month, int day) const {
  return std::any_of(FEntries.begin(), FEntries.end(),
                     [&](const Entry& e) { return e.Month == month && e.Day == day; });
}

ManagerLocationNames::ManagerLocationNames() { Fill(1); }

// Here 1 is Russian and 0 English, unlike LanguageIndex in the album, where 0 is Russian. Any
// other number keeps the current names. Day names start with Monday, so weekday n has index n - 1.
void ManagerLocationNames::Fill(int language) {
  if (language == 1) {
    DayNames = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье"};
    ShortDayNames = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    MonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                  "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    ShortMonthNames = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн", "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
  } else if (language == 0) {
    DayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    ShortDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
    ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  }
}

TMonthCalendar::TMonthCalendar(const ManagerLocationNames& names, int year, int month,
                               const HolidayManager& holidays) {
  year = ClampYear(year);
  month = ClampMonth(month);
  Head.Text = names.MonthName(month - 1);
  const int n = DaysInMonth(year, month);
  Days.reserve(size_t(n));
  int weekDay = IsoWeekDay(year, month, 1);
  for (int d = 1; d <= n; ++d) {
    TDayCalendar day;
    day.Day = d;
    day.WeekDay = weekDay;
    // Saturdays and Sundays are marked as holidays just like the listed dates, so each day gets
    // exactly one of the two marks.
    if (weekDay == 6 || weekDay == 7 || holidays.IsHoliday(month, d))
      day.SetHoliday(true);
    else
      day.SetWorkday(true);
    Days.push_back(day);
    // Steps from 1 to 7 and wraps: 5 becomes 6, 7 becomes 1. The weekday is thus computed only
    // once, for the first of the month.
    weekDay = weekDay % 7 + 1;
  }
}

TYearDataCalendar::TYearDataCalendar(int year) : FYear(ClampYear(year)) {
  Months.reserve(12);
  for (int k = 1; k <= 12; ++k) Months.emplace_back(Names, FYear, k, Holidays);
}

// FMonthCalendar is built from the other four members. Members are initialised in the order the
// class declares them, not the order written here, so it must be declared after them.
TMonthDataCalendar::TMonthDataCalendar(int year, int month)
    : FYear(ClampYear(year)), FMonth(ClampMonth(month)), FMonthCalendar(Names, FYear, FMonth, Holidays) {}
