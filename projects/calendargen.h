// The calendar generator: one call turns a settings tree into a page on the document (the
// page bitmap and its layers). The panel fills TInfoOfGen from its controls; the generator
// copies every setting into a new page object, lays it out and renders it.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "platform/gr32/bitmap32.h"
#include "projects/calendarpage.h"

class TCustomImage32;
class TLayerCollection;

struct TDataForCalendar {
  int Month = -1;  // 1..12
  int Year = -1;
};

struct TPresentationCalendar {
  int RowGap = 10;             // units of page height div 195
  uint8_t WeekOrient = 0;      // 1 = weekdays down, 0 = across
  uint8_t DayNamesPlacement = 0;
  int ColumnGap = 10;          // units of page width div 195
};

struct InfoHeadCalendars {
  long double Scale = 1.0L;
  TColor32 Color = 0;
  uint8_t HorzPos = 1;
  uint8_t VertPos = 1;
  QString Text;
  TFontStyles Style = 0;
  QString FontName = QStringLiteral("Arial Cyr");
  bool Visible = true;
  void SetScale(long double s) { Scale = s; }
};

struct InfoHeadMonthCalendar {
  TColor32 Color = 0;
  uint8_t Align = 1;
  TFontStyles Style = 0;
  QString FontName = QStringLiteral("Arial Cyr");
  bool Visible = true;
};

struct InfoMonthCalendar {
  TColor32 WorkdayColor = 0;
  TColor32 HolidayColor = 0;
  InfoHeadMonthCalendar MonthHead;
  TFontStyles WorkdayStyle = 0;
  TFontStyles HolidayStyle = 0;
  QString WorkdayFont = QStringLiteral("Arial Cyr");
  QString HolidayFont = QStringLiteral("Arial Cyr");
};

struct TInfoOfGen {
  TDataForCalendar Data;
  TPresentationCalendar Presentation;
  int PageHeight = 0;
  InfoHeadCalendars Head;
  InfoMonthCalendar MonthInfo;
  int AntiAlias = 0;
  uint8_t Kind = 0;     // 0 = year calendar, 2 = month calendar; other values make nothing
  uint8_t Variant = 0;  // 0..7 year, 8..14 month
  int Margin = 0;       // units of page width div 55
  int PageWidth = 0;
};

class GeneratorCalendar {
public:
  // Draws into a page bitmap and its layer collection (the document view's).
  GeneratorCalendar(TBitmap32& page, TLayerCollection& layers);
  explicit GeneratorCalendar(TCustomImage32& view);

  // Builds the page the settings describe; the settings are not referenced afterwards.
  // A page that cannot be allocated raises EBitmapAllocError.
  void Generate(const TInfoOfGen& info);
  // Generate with a given measurer (tests; the default measures with the page bitmap's font).
  void Generate(const TInfoOfGen& info, ICalendarMeasure& measure);
  // The photo rectangle of the page of that kind generated last; empty when none.
  TRect PhotoRect(int kind) const;

  const TYearCalendar* YearPage() const { return FYearPage.get(); }
  const TMonthsCalendar* MonthPage() const { return FMonthPage.get(); }

private:
  TBitmap32& FPage;
  TLayerCollection& FLayers;
  std::unique_ptr<TYearCalendar> FYearPage;
  std::unique_ptr<TMonthsCalendar> FMonthPage;
};
