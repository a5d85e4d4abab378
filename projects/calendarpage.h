// Calendar pages: the year page (eight layouts) and the month page (seven layouts). A page
// takes its settings from the generator, computes the geometry of the title, the photo area,
// the month boxes, the day cells and the labels, fits every font to the space it gets, and
// renders the result as layers over the document bitmap.
//
// All lengths are integer page pixels; divisions truncate toward zero as the layouts were
// designed with. Text is measured through ICalendarMeasure, so tests can replace the fonts.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"
#include "projects/calendarmodel.h"

class TLayerCollection;
class TBitmapLayer;

// Layer tags the calendar panel looks for.
constexpr int CalendarUnderlayTag = 57;
constexpr int CalendarPhotoTag = 490;

// Measures text in one font at a time. SetFont takes a size in points, SetFontHeight a cell
// height in pixels (the month names are fitted as point sizes but drawn as heights).
class ICalendarMeasure {
public:
  virtual ~ICalendarMeasure() = default;
  virtual void SetFont(const QString& name, TFontStyles style, int points) = 0;
  virtual void SetFontHeight(const QString& name, TFontStyles style, int pixels) = 0;
  virtual TSize TextExtent(const QString& text) = 0;
  int TextWidth(const QString& text) { return TextExtent(text).cx; }
  int TextHeight(const QString& text) { return TextExtent(text).cy; }
};

// Measures with a bitmap's font (the document bitmap), as the pages draw with it.
class TBitmapMeasure : public ICalendarMeasure {
public:
  explicit TBitmapMeasure(TBitmap32& bitmap) : FBitmap(bitmap) {}
  void SetFont(const QString& name, TFontStyles style, int points) override;
  void SetFontHeight(const QString& name, TFontStyles style, int pixels) override;
  TSize TextExtent(const QString& text) override;

private:
  TBitmap32& FBitmap;
};

// size x scale rounded up to the next integer, computed in extended precision (a title of
// 13 points at scale 0.8 gets 11). Non-finite or out-of-range results give 1.
int CeilScaled(int size, long double scale);

// A year page's month box squared: the largest side that is a multiple of 5 and fits,
// centred across, and at the top (align 0), centred (1) or at the bottom (2).
TRect SquareMonthBox(const TRect& box, int align);
// A month page's box in its area: 7k x 7k (weekdays down) or 7k x 6k (across), k the largest
// multiple of 5 that fits, centred both ways; empty when nothing fits.
TRect MonthPageBox(const TRect& area, int weekOrient);

// The part both pages share.
class TypeCalendar {
public:
  virtual ~TypeCalendar() = default;

  // Settings (copied in by the generator).
  TColor32 WorkdayColor = 0xFF000000u;
  TColor32 HolidayColor = 0xFFFF0000u;
  TRect PhotoRect;  // (0, 0, 0, 0) = no photo area
  TCalendarHead Title;
  uint8_t WeekOrient = 1;  // 1 = one row per weekday, 0 = one column per weekday
  TRect PageRect;
  TFontStyles WorkdayStyle = 0, HolidayStyle = 0;
  QString WorkdayFont, HolidayFont;
  uint8_t DayNamesPlacement = 0;  // 0 outer row/column, 1 every month, 2 both outer sides
  int Margin = 0;                 // units on input, pixels after the layout
  bool TitleVisible = true;
  bool MonthNameVisible = true;
  int Year = 1;
  uint8_t MonthNameAlign = 1;
  TColor32 MonthNameColor = 0xFF000000u;
  int RowGap = 0, ColumnGap = 0;  // units on input, pixels after the layout
  TFontStyles MonthNameStyle = 0;
  int AntiAlias = 0;
  QString MonthNameFont;
  int DayFontSize = 0;
  TRect InnerRect;

  TRect GetPhotoRect() const { return PhotoRect; }

  virtual void Layout(int variant, ICalendarMeasure& measure) = 0;
  // Resizes the page bitmap to the page, clears it to opaque white and adds the layers.
  virtual void Render(TBitmap32& page, TLayerCollection& layers) = 0;

protected:
  // Margin, inner rectangle and gaps in pixels.
  void CommonQuantities();
  // Title font size and position inside Title.Rect. monthPage picks the month page's
  // position rules.
  void FitTitle(ICalendarMeasure& m, bool monthPage);
  // Month-name band and fitted size of one month.
  void FitMonthName(ICalendarMeasure& m, TMonthCalendar& month);
  // The weekday label the day fit measures with: the widest or tallest short name.
  QString ReferenceLabel(ICalendarMeasure& m, const ManagerLocationNames& names);
  // The day font size of a month's day area.
  int FitDayFont(ICalendarMeasure& m, const QString& label, int W, int H, int pad, int gx);

  void ResizePage(TBitmap32& page) const;
  TBitmapLayer* AddLayer(TLayerCollection& layers, const TRect& r) const;
  void RenderTitleLayer(TLayerCollection& layers) const;
  void RenderPhotoLayer(TLayerCollection& layers) const;
  void RenderMonth(TLayerCollection& layers, const TMonthCalendar& month, const ManagerLocationNames& names) const;
};

class TYearCalendar : public TypeCalendar {
public:
  TYearCalendar() { Year = 1; }
  TRect MonthsArea;
  std::unique_ptr<TYearDataCalendar> YearData;

  void Layout(int variant, ICalendarMeasure& measure) override;
  void Render(TBitmap32& page, TLayerCollection& layers) override;

private:
  void MarkDayNames(int variant);
  void FitMonth(ICalendarMeasure& m, TMonthCalendar& month, int align);
  void DayGrid(ICalendarMeasure& m, TMonthCalendar& month, const ManagerLocationNames& names);
  void PlaceMonthName(ICalendarMeasure& m, TMonthCalendar& month);
  void FitYearTitle(ICalendarMeasure& m);
  int FVariant = 0;
};

class TMonthsCalendar : public TypeCalendar {
public:
  int Month = 1;
  TRect MonthArea;
  std::unique_ptr<TMonthDataCalendar> MonthData;

  void Layout(int variant, ICalendarMeasure& measure) override;
  void Render(TBitmap32& page, TLayerCollection& layers) override;

private:
  void FitMonth(ICalendarMeasure& m);
  void DayGrid(ICalendarMeasure& m, TMonthCalendar& month, const ManagerLocationNames& names);
};
