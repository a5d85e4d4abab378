// The date side of calendar pages: for a year or one month, which weekday each date falls
// on, whether it is a working day or a day off, the month and weekday names, and the
// geometry the page layouts compute for every month box, day cell and label. No pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"

// ---- Dates (proleptic Gregorian, years 1..9999) ----
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // month 1..12
// ISO weekday: 1 = Monday .. 7 = Sunday.
int IsoWeekDay(int year, int month, int day);

// ---- Headings ----
struct THead {
  TColor32 Color = 0;
  TPoint Position;  // where the text starts, in the heading's own layer
  TRect Rect;       // the heading's area on the page
  TFontStyles Style = 0;
  QString Text = QStringLiteral("Unknown");
  QString FontName;
};

struct TMonthHead : THead {
  TMonthHead() { Color = 0xFF000000u; }
  int FontSize = 0;  // fitted size of the month name; drawn as a height in pixels
};

struct TCalendarHead : THead {
  uint8_t HorzPos = 0;  // 0 left, 1 centre, 2 right
  uint8_t VertPos = 0;  // 0 top, 1 centre, 2 bottom
  long double Scale = 1.0L;
  int FontSize = 0;  // points
};

// ---- Holidays: the built-in list of fixed days off ----
class HolidayManager {
public:
  struct Entry {
    int Month;
    int Day;
  };
  HolidayManager();
  int Count() const { return int(FEntries.size()); }
  const Entry& Item(int i) const { return FEntries.at(size_t(i)); }
  bool IsHoliday(int month, int day) const;

private:
  std::vector<Entry> FEntries;
};

// ---- Month and weekday names (the Russian table is the one in use) ----
class ManagerLocationNames {
public:
  ManagerLocationNames();  // fills language 1 (Russian)
  // 0 = English, 1 = Russian; other values leave the tables as they are.
  void Fill(int language);
  const QString& MonthName(int index) const { return MonthNames.at(size_t(index)); }
  const QString& ShortDayName(int index) const { return ShortDayNames.at(size_t(index)); }

  std::array<QString, 7> DayNames;
  std::array<QString, 12> MonthNames;
  std::array<QString, 7> ShortDayNames;
  std::array<QString, 12> ShortMonthNames;
};

// ---- Days and months ----
class TDayCalendar {
public:
  int WeekDay = 1;  // ISO 1..7
  int Day = 1;
  TPoint TextPos;  // in the month box's coordinates
  TRect Cell;      // in the month box's coordinates

  bool IsWorkday() const { return FWorkday; }
  bool IsHoliday() const { return !FWorkday; }
  void SetWorkday(bool flag) { FWorkday = flag; }
  void SetHoliday(bool flag) { FWorkday = !flag; }

private:
  bool FWorkday = true;
};

class TMonthCalendar {
public:
  // Builds the days of month `month` of `year` from its first day.
  TMonthCalendar(const ManagerLocationNames& names, int year, int month, const HolidayManager& holidays);

  TMonthHead Head;
  std::vector<TDayCalendar> Days;
  std::array<TPoint, 7> DayNamePos{};  // Monday..Sunday labels, in the box's coordinates
  bool HasDayNames = false;
  bool DayNamesAfter = false;

  int DayCount() const { return int(Days.size()); }
  TDayCalendar& Day(int index) { return Days.at(size_t(index)); }
  const TDayCalendar& Day(int index) const { return Days.at(size_t(index)); }
  TPoint GetDayNamePos(int index) const { return DayNamePos.at(size_t(index)); }
  void SetDayNamePos(int index, TPoint p) { DayNamePos.at(size_t(index)) = p; }

  void SetBox(const TRect& r) {
    FBox = r;
    FWidth = r.Right - r.Left;
    FHeight = r.Bottom - r.Top;
  }
  const TRect& Box() const { return FBox; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

private:
  TRect FBox;
  int FWidth = 0;
  int FHeight = 0;
};

class DataCalendar {
public:
  HolidayManager Holidays;
  ManagerLocationNames Names;
};

class TYearDataCalendar : public DataCalendar {
public:
  explicit TYearDataCalendar(int year);
  int Year() const { return FYear; }
  int Count() const { return int(Months.size()); }
  TMonthCalendar& Month(int index) { return Months.at(size_t(index)); }
  const TMonthCalendar& Month(int index) const { return Months.at(size_t(index)); }

  std::vector<TMonthCalendar> Months;  // January first
  uint8_t Variant = 0;

private:
  int FYear;
};

class TMonthDataCalendar : public DataCalendar {
public:
  TMonthDataCalendar(int year, int month);
  int Year() const { return FYear; }
  int MonthNo() const { return FMonth; }
  TMonthCalendar& MonthCalendar() { return FMonthCalendar; }
  const TMonthCalendar& MonthCalendar() const { return FMonthCalendar; }

private:
  int FYear;
  int FMonth;
  TMonthCalendar FMonthCalendar;
};
