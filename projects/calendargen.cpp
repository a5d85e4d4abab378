/*
 * Turns a settings tree into a drawn calendar page. Generate creates a year or month page object
 * by Kind, copies the settings into it, lets it lay itself out and then renders it into the bitmap
 * and layers. The last page object of each kind is kept, so PhotoRect can be asked after the
 * drawing.
 */
#include "projects/calendargen.h"

#include "platform/gr32/views/image32.h"
#include "platform/gr32/views/layers32.h"

namespace {

// Has to run before Layout, which works from these fields. The month is not among them; Generate
// sets it on the month page itself.
void CopySettings(TypeCalendar& p, const TInfoOfGen& info) {
  p.PageRect = {0, 0, info.PageWidth, info.PageHeight};
  p.Year = info.Data.Year;
  p.WorkdayColor = info.MonthInfo.WorkdayColor;
  p.HolidayColor = info.MonthInfo.HolidayColor;
  p.WeekOrient = info.Presentation.WeekOrient;
  const InfoHeadMonthCalendar& mh = info.MonthInfo.MonthHead;
  p.MonthNameVisible = mh.Visible;
  p.MonthNameColor = mh.Color;
  p.MonthNameStyle = mh.Style;
  p.MonthNameFont = mh.FontName;
  p.MonthNameAlign = mh.Align;
  p.WorkdayStyle = info.MonthInfo.WorkdayStyle;
  p.HolidayStyle = info.MonthInfo.HolidayStyle;
  p.WorkdayFont = info.MonthInfo.WorkdayFont;
  p.HolidayFont = info.MonthInfo.HolidayFont;
  p.DayNamesPlacement = info.Presentation.DayNamesPlacement;
  p.RowGap = info.Presentation.RowGap;
  p.ColumnGap = info.Presentation.ColumnGap;
  p.AntiAlias = info.AntiAlias;
  p.Margin = info.Margin;
  p.TitleVisible = info.Head.Visible;
  p.Title.HorzPos = info.Head.HorzPos;
  p.Title.VertPos = info.Head.VertPos;
  p.Title.Color = info.Head.Color;
  p.Title.Style = info.Head.Style;
  p.Title.Text = info.Head.Text;
  p.Title.FontName = info.Head.FontName;
  p.Title.Scale = info.Head.Scale;
}

}  // namespace

// Only references are kept, so the bitmap and the layers must outlive the generator.
GeneratorCalendar::GeneratorCalendar(TBitmap32& page, TLayerCollection& layers) : FPage(page), FLayers(layers) {}

GeneratorCalendar::GeneratorCalendar(TCustomImage32& view) : FPage(view.Bitmap()), FLayers(view.Layers()) {}

void GeneratorCalendar::Generate(const TInfoOfGen& info) {
  TBitmapMeasure measure(FPage);
  Generate(info, measure);
}

void GeneratorCalendar::Generate(const TInfoOfGen& info, ICalendarMeasure& measure) {
  TypeCalendar* page = nullptr;
  if (info.Kind == 0) {
    // A fresh object each time, so nothing carries over from earlier settings. The page of the
    // other kind is left in place.
    FYearPage = std::make_unique<TYearCalendar>();
    page = FYearPage.get();
  } else if (info.Kind == 2) {
    FMonthPage = std::make_unique<TMonthsCalendar>();
    FMonthPage->Month = info.Data.Month;
    page = FMonthPage.get();
  } else {
    // An unknown kind leaves before anything is changed: bitmap, layers and both kept pages stay
    // as they were.
    return;
  }
  CopySettings(*page, info);
  page->Layout(info.Variant, measure);
  // BeginUpdate needs its EndUpdate on the exception path too, or the bitmap would go on holding
  // back its change notices. Changed comes after EndUpdate for the same reason, and only when
  // rendering succeeded.
  FPage.BeginUpdate();
  try {
    page->Render(FPage, FLayers);
  } catch (...) {
    FPage.EndUpdate();
    throw;
  }
  FPage.EndUpdate();
  FPage.Changed();
}

// The kinds are remembered separately: after a year page and then a month page, PhotoRect(0) still
// gives the year page's rectangle.
TRect GeneratorCalendar::PhotoRect(int kind) const {
  if (kind == 0 && FYearPage) return FYearPage->GetPhotoRect();
  if (kind == 2 && FMonthPage) return FMonthPage->GetPhotoRect();
  return {};
}
