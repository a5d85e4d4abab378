/*
 * Lays out year and month calendar pages and turns the result into layers over a white page.
 * Layout scales the margins, splits the inner rectangle into title, photo and month areas for the
 * chosen variant, then fits fonts and day cells by asking a measuring object for text sizes. Those
 * rectangles, positions and font sizes stay in the calendar object, and Render reads them, so
 * Layout has to run first; without it Render leaves a blank page. Areas are in page coordinates,
 * while text and cells are relative to their own layer. The base class holds the fitting and
 * drawing steps shared by both page kinds.
 */
#include "projects/calendarpage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gr32/views/layers32.h"

namespace {

// Fits lower the size one point per pass while `fits` fails; a fit that starts at 7 or more
// ends at 6 at the least, one that starts below 7 keeps its size.
template <class SetSize, class Fits>
int FitDown(int s, SetSize set, Fits fits) {
  set(s);
  // The font is set before each test because the tests measure with whatever font is current; on
  // exit the measurer still holds the returned size.
  while (!fits() && s >= 7) {
    --s;
    set(s);
  }
  return s;
}

// The largest multiple of `step` not greater than `limit`, 0 when limit < step.
int FloorStep(int limit, int step) { return limit < step ? 0 : limit / step * step; }

// Counts empty and inverted rectangles alike as no area, which is how a block squeezed out by
// large margins or gaps gets skipped.
bool HasArea(const TRect& r) { return r.Right > r.Left && r.Bottom > r.Top; }

}  // namespace

void TBitmapMeasure::SetFont(const QString& name, TFontStyles style, int points) {
  TFont32& f = FBitmap.Font();
  f.Name = name;
  f.Style = style;
  f.SetSize(points);
}

// Sets a height in pixels where SetFont takes points, so the same number gives a different text
// size through each. Month names are placed and drawn through the pixel form.
void TBitmapMeasure::SetFontHeight(const QString& name, TFontStyles style, int pixels) {
  TFont32& f = FBitmap.Font();
  f.Name = name;
  f.Style = style;
  f.Height = pixels;
}

TSize TBitmapMeasure::TextExtent(const QString& text) { return FBitmap.TextExtent(text); }

int CeilScaled(int size, long double scale) {
  const long double v = std::ceil((long double)size * scale);
  // The range is tested before the cast, since converting an out-of-range floating value to int is
  // undefined. Size 17 at scale 1.1 gives 18.7 and so 19; a zero, negative, non-finite or
  // over-100000 result falls back to 1.
  if (!std::isfinite(v) || v < 1.0L || v > 100000.0L) return 1;
  return int(v);
}

// ---------------------------------------------------------------------------------------
// TypeCalendar

void TypeCalendar::CommonQuantities() {
  // Margin, RowGap and ColumnGap hold multipliers on entry and pixels on exit. The division comes
  // first and truncates: a width of 1100 with Margin 2 gives 20 * 2 = 40, but a page narrower than
  // 55 gives no margin at all.
  const int pw = PageRect.Right - PageRect.Left;
  const int ph = PageRect.Bottom - PageRect.Top;
  Margin = pw / 55 * Margin;
  // Needs the pixel value of Margin, so it has to follow the conversion above.
  InnerRect = {PageRect.Left + Margin, PageRect.Top + Margin, PageRect.Right - Margin, PageRect.Bottom - Margin};
  RowGap = ph / 195 * RowGap;
  ColumnGap = pw / 195 * ColumnGap;
}

// Takes the size from the title's width alone, with no shrinking: a width of 1100 gives 73 before
// Scale. Title.Rect must already be set, and the resulting position is relative to that
// rectangle's corner.
void TypeCalendar::FitTitle(ICalendarMeasure& m, bool monthPage) {
  const TRect& r = Title.Rect;
  const int W = r.Right - r.Left, H = r.Bottom - r.Top;
  Title.FontSize = CeilScaled(W / 15, Title.Scale);
  m.SetFont(Title.FontName, Title.Style, Title.FontSize);
  const TSize e = m.TextExtent(Title.Text);
  const int tw = e.cx, th = e.cy;
  int x = 10, y = 0;
  if (Title.HorzPos == 1)
    x = W / 2 - tw / 2;
  else if (Title.HorzPos == 2)
    x = monthPage ? W - (tw + tw / 55) : W - tw;
  if (monthPage)
    y = Title.VertPos == 0 ? 10 : Title.VertPos == 1 ? H / 2 - th / 2 : H - th;
  else
    y = Title.VertPos == 0 ? 1 : Title.VertPos == 1 ? H / 2 - th / 2 - th / 10 : H - th;
  Title.Position = {x, y};
}

// Gives the name the top ninth of the box and shrinks the font until the text is narrower than the
// box and lower than one and a half strips. In a box 270 square the strip is 30 high, the size
// starts at 67, and the text must stay under 45 high.
void TypeCalendar::FitMonthName(ICalendarMeasure& m, TMonthCalendar& month) {
  const TRect& box = month.Box();
  month.Head.Rect = {box.Left, box.Top, box.Right, box.Top + month.Height() / 9};
  const int W = month.Head.Rect.Width(), H = month.Head.Rect.Height();
  int tw = 0, th = 0;
  month.Head.FontSize = FitDown(
      W / 4,
      [&](int s) {
        // Stores the extent in tw and th for the test below, which reads them instead of measuring
        // again.
        m.SetFont(MonthNameFont, MonthNameStyle, s);
        const TSize e = m.TextExtent(month.Head.Text);
        tw = e.cx;
        th = e.cy;
      },
      [&] { return tw < W && 1.5 * H > th; });
}

// Picks one weekday label to stand for all seven when columns and rows are sized. All are compared
// at size 8, before the real day size is known.
QString TypeCalendar::ReferenceLabel(ICalendarMeasure& m, const ManagerLocationNames& names) {
  m.SetFont(WorkdayFont, WorkdayStyle, 8);
  int maxW = 0, maxH = 0;
  QString label = names.ShortDayName(0);
  for (int i = 0; i < 7; ++i) {
    const TSize e = m.TextExtent(names.ShortDayName(i));
    // Width and height records are kept apart, and a label that beats either one takes over. After
    // 12x10 and 14x10, a 13x11 label wins by height, so the result need not be the widest.
    if (e.cx > maxW || e.cy > maxH) {
      label = names.ShortDayName(i);
      maxW = std::max(maxW, e.cx);
      maxH = std::max(maxH, e.cy);
    }
  }
  return label;
}

// Finds the largest day size, at or below the starting one, at which a label and the week's
// numbers fit. WeekOrient 1 puts weekdays in rows and weeks in columns; otherwise weekdays are
// columns. "16" stands for any two-digit day.
int TypeCalendar::FitDayFont(ICalendarMeasure& m, const QString& label, int W, int H, int pad, int gx) {
  const auto set = [&](int s) { m.SetFont(WorkdayFont, WorkdayStyle, s); };
  int s;
  if (WeekOrient == 1) {
    if (W < H)
      s = FitDown(W / 2, set, [&] { return m.TextWidth(label) + pad + 6 * m.TextWidth("16") + 6 * gx <= W; });
    else
      s = FitDown(H / 2, set, [&] { return m.TextWidth(label) + 6 * m.TextHeight("16") + 6 * gx <= H; });
  } else {
    s = FitDown(W / 2, set, [&] {
      const TSize e = m.TextExtent(label);
      // Seven label columns must fit the width and seven text rows the height. With W = 200 and gx
      // = 6, a label may be 22 wide: 7 * 28 = 196.
      return 7 * (e.cx + gx) <= W && 7 * e.cy + 4 * gx <= H;
    });
  }
  // A box one pixel wide starts from size 0, so the result is raised to 1.
  return std::max(1, std::abs(s));
}

void TypeCalendar::ResizePage(TBitmap32& page) const {
  page.SetSize(PageRect.Right - PageRect.Left, PageRect.Bottom - PageRect.Top);
  page.Clear(0xFFFFFFFFu);
}

// Creates a transparent layer with one bitmap pixel per page pixel, so drawing inside it uses
// coordinates relative to r's corner. Callers check HasArea first, because the bitmap takes its
// size straight from r.
TBitmapLayer* TypeCalendar::AddLayer(TLayerCollection& layers, const TRect& r) const {
  auto* layer = layers.Add<TBitmapLayer>();
  layer->Bitmap().SetSize(r.Width(), r.Height());
  layer->Bitmap().Clear(0);
  layer->Bitmap().SetDrawMode(dmBlend);
  layer->Bitmap().SetCombineMode(cmBlend);
  layer->SetLocation(FloatRect(r));
  layer->SetScaled(true);
  return layer;
}

// Uses the same font name, style and point size that FitTitle measured with; a change to one of
// the two would shift the text off its computed position.
void TypeCalendar::RenderTitleLayer(TLayerCollection& layers) const {
  if (!TitleVisible || !HasArea(Title.Rect)) return;
  TBitmapLayer* layer = AddLayer(layers, Title.Rect);
  TBitmap32& b = layer->Bitmap();
  b.Font().Name = Title.FontName;
  b.Font().Style = Title.Style;
  b.Font().SetSize(Title.FontSize);
  b.RenderText(Title.Position.X, Title.Position.Y, Title.Text, AntiAlias, Title.Color);
}

void TypeCalendar::RenderPhotoLayer(TLayerCollection& layers) const {
  // A photo rectangle left at zeros means the variant has no photo. Otherwise the layer is added
  // with nothing drawn in it.
  if (PhotoRect.Right == 0 || PhotoRect.Bottom == 0 || !HasArea(PhotoRect)) return;
  AddLayer(layers, PhotoRect);
}

void TypeCalendar::RenderMonth(TLayerCollection& layers, const TMonthCalendar& month,
                               const ManagerLocationNames& names) const {
  if (!HasArea(month.Box())) return;
  TBitmapLayer* layer = AddLayer(layers, month.Box());
  TBitmap32& b = layer->Bitmap();
  TFont32& f = b.Font();
  if (MonthNameVisible) {
    f.Name = MonthNameFont;
    f.Style = MonthNameStyle;
    // FontSize goes in as a pixel height here, matching the SetFontHeight call used when the name
    // was positioned.
    f.Height = month.Head.FontSize;
    b.RenderText(month.Head.Position.X, month.Head.Position.Y, month.Head.Text, AntiAlias, MonthNameColor);
  }
  // Switches the shared font and returns the matching colour, so it has to run before each text is
  // drawn. It also replaces the month name's font, which is why the name comes first.
  const auto useFont = [&](bool holiday) {
    f.Name = holiday ? HolidayFont : WorkdayFont;
    f.Style = holiday ? HolidayStyle : WorkdayStyle;
    f.SetSize(DayFontSize);
    return holiday ? HolidayColor : WorkdayColor;
  };
  for (const TDayCalendar& d : month.Days) {
    const TColor32 c = useFont(d.IsHoliday());
    b.RenderText(d.TextPos.X, d.TextPos.Y, QString::number(d.Day), AntiAlias, c);
  }
  if (month.HasDayNames) {
    for (int i = 0; i < 7; ++i) {
      // Indexes 5 and 6 are Saturday and Sunday, whose labels take the day-off look whatever the
      // month's holidays are.
      const TColor32 c = useFont(i >= 5);
      b.RenderText(month.DayNamePos[size_t(i)].X, month.DayNamePos[size_t(i)].Y, names.ShortDayName(i), AntiAlias, c);
    }
  }
}

// ---------------------------------------------------------------------------------------
// TYearCalendar

namespace {

// The outer rows and columns of a variant's month arrangement (month numbers 1..12).
struct OuterSets {
  // The top and bottom sets never share a month, nor do left and right, so marking both opposite
  // sides cannot overwrite a flag. Corner months do appear in two sets, such as month 1 in top and
  // left.
  std::vector<int> top, bottom, left, right;
};

OuterSets Outer(int variant) {
  switch (variant) {
    case 1: case 4: case 6:
      return {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {1, 7}, {6, 12}};
    case 5:
      return {{1, 7}, {6, 12}, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    case 7:
      return {{1, 2, 3, 4}, {7, 8, 9, 10}, {1, 10, 11, 12}, {4, 5, 6, 7}};
    default:
      return {{1, 2, 3, 4}, {9, 10, 11, 12}, {1, 5, 9}, {4, 8, 12}};
  }
}

}  // namespace

void TYearCalendar::Layout(int variant, ICalendarMeasure& m) {
  // Clamped first because the layout switch, MarkDayNames and Render all depend on a variant from
  // 0 to 7.
  FVariant = std::clamp(variant, 0, 7);
  // Rebuilt on each call, so label flags and cells from an earlier layout cannot carry over.
  YearData = std::make_unique<TYearDataCalendar>(Year);
  YearData->Variant = uint8_t(FVariant);
  CommonQuantities();
  const int iL = InnerRect.Left, iT = InnerRect.Top, iR = InnerRect.Right, iB = InnerRect.Bottom;
  const int rg = RowGap / 2, cg = ColumnGap / 2;
  auto box = [&](int n) -> TMonthCalendar& { return YearData->Month(n - 1); };
  // Row-by-row grid of R x C boxes over an area.
  auto grid = [&](const TRect& a, int R, int C) {
    // Each cell gives up half a gap on every side, so neighbours end up a whole gap apart. For an
    // area 1000 wide with 4 columns and cg = 5, the first two boxes span 5..245 and 255..495.
    // Pixels lost to the division stay at the right and bottom.
    const int w = (a.Right - a.Left) / C, h = (a.Bottom - a.Top) / R;
    for (int j = 0; j < R; ++j)
      for (int k = 0; k < C; ++k)
        box(j * C + k + 1).SetBox({a.Left + k * w + cg, a.Top + j * h + rg, a.Left + (k + 1) * w - cg,
                                   a.Top + (j + 1) * h - rg});
  };
  const bool tv = TitleVisible;
  switch (FVariant) {
    case 0:
      MonthsArea = {iL, iB / 2 + rg, iR, iB};
      grid(MonthsArea, 3, 4);
      if (tv) Title.Rect = {iL, iT, iR, iB / 8 - rg};
      else Title.Rect = {};
      PhotoRect = tv ? TRect{iL, iB / 8 + rg, iR, iB / 2 - rg} : TRect{iL, iT, iR, iB / 2 - rg};
      break;
    case 1:
      MonthsArea = {iL, iB / 5 * 4 + rg, iR, iB};
      grid(MonthsArea, 2, 6);
      if (tv) Title.Rect = {iL, iT, iR, iB / 8 - rg};
      else Title.Rect = {};
      PhotoRect = tv ? TRect{iL, iB / 8 + rg, iR, iB / 5 * 4 - iL} : TRect{iL, iT, iR, iB / 5 * 4 - iL};
      break;
    case 2:
      MonthsArea = {iL, iT, iR / 5 * 4 - 10, iB};
      grid(MonthsArea, 3, 4);
      // A strip down the right-hand fifth of the page, which FitYearTitle fills with the year's
      // digits one under another.
      if (tv) Title.Rect = {iR / 5 * 4, iT, iR, iB};
      PhotoRect = {};
      break;
    case 3: {
      const int S = iB + iT;
      // Takes half the height, centred, and makes the area 1.4 times as wide. With iT = 40 and iB
      // = 1040 it runs from 270 to 810, so h = 540 and the width is 54 * 14 = 756; the twelve
      // cells are then 189 by 180, close to square.
      const int top = S / 2 - S / 4, bottom = S / 2 + S / 4;
      const int h = bottom - top, c = (iR + iL) / 2;
      MonthsArea = {c - (h / 10 * 14) / 2, top, c + (h / 10 * 14) / 2, bottom};
      grid(MonthsArea, 3, 4);
      if (tv) Title.Rect = {iL, iT, iR, (iB - iT) / 6};
      else Title.Rect = {};
      PhotoRect = {};
      break;
    }
    case 4:
      MonthsArea = {iL, iB / 3 * 2 + rg, iR, iB};
      grid(MonthsArea, 2, 6);
      if (tv) Title.Rect = {iL, iT, iR, iB / 5 - rg};
      PhotoRect = tv ? TRect{iL, iB / 5 + rg, iR, iB / 3 * 2 - rg} : TRect{iL, iT, iR, iB / 3 * 2 - rg};
      break;
    case 5: {
      MonthsArea = InnerRect;
      // Two columns, each an eighth of the width: months 1 to 6 down the left and 7 to 12 down the
      // right. The right one is measured back from iR, so rounding leftovers fall in the middle.
      const int w = (iR - iL) / 8, h = (iB - iT) / 6;
      for (int j = 0; j < 6; ++j) {
        const int y0 = iT + j * h, y1 = iT + (j + 1) * h;
        box(j + 1).SetBox({iL + cg, y0 + rg, iL + w - cg, y1 - rg});
        box(j + 7).SetBox({iR - w + cg, y0 + rg, iR - cg, y1 - rg});
      }
      if (tv) Title.Rect = {iL + 2 * w, iT, iR - 2 * w, iB / 5 - rg};
      PhotoRect = tv ? TRect{2 * iL + w, iB / 5 + rg, iR - w - iL, iB} : TRect{2 * iL + w, iT, iR - w - iL, iB};
      break;
    }
    case 6: {
      MonthsArea = InnerRect;
      const int w = (iR - iL) / 6, h = (iB - iT) / 3;
      for (int k = 0; k < 6; ++k) {
        const int x0 = iL + k * w, x1 = iL + (k + 1) * w;
        box(k + 1).SetBox({x0 + cg, iT + rg, x1 - cg, iT + h - rg});
        // The lower row is anchored to the bottom edge, leaving the spare height in the middle
        // band for title and photo.
        box(k + 7).SetBox({x0 + cg, iB - h + rg, x1 - cg, iB - rg});
      }
      const int S = iR + iL, q = (iB - iT) / 16;
      // These edges are read while the boxes are still full grid cells; FitMonth later shrinks
      // them to squares, which would move the band.
      const int m3b = box(3).Box().Bottom, m10t = box(10).Box().Top;
      if (tv) Title.Rect = {S / 2 - S / 5, m3b + RowGap + q, S / 2 + S / 5, m10t - 4 * RowGap - q};
      PhotoRect = tv ? TRect{Title.Rect.Right + ColumnGap, m3b + RowGap, iR, m10t - RowGap}
                     : TRect{iL, m3b + RowGap, iR, m10t - RowGap};
      break;
    }
    case 7: {
      MonthsArea = InnerRect;
      const int w = (iR - iL) / 4, h = (iB - iT) / 4;
      // Clockwise around the edge from the top-left cell: (row, column) of months 1..12.
      static constexpr int kCells[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                            {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
      // Months follow the ring of a 4 by 4 grid, leaving the inner 2 by 2 cells free. Month 5, at
      // n = 4, gets row 1, column 3, just under the top-right corner.
      for (int n = 0; n < 12; ++n) {
        const int j = kCells[n][0], k = kCells[n][1];
        box(n + 1).SetBox({iL + k * w + cg, iT + j * h + rg, iL + (k + 1) * w - cg, iT + (j + 1) * h - rg});
      }
      const TRect m1 = box(1).Box(), m5 = box(5).Box(), m9 = box(9).Box(), m12 = box(12).Box();
      // The title's bottom edge comes from month 9's left edge, as the layout always had it.
      if (tv) Title.Rect = {m12.Right + ColumnGap, m1.Bottom + RowGap, m5.Left - ColumnGap, m9.Left - RowGap};
      PhotoRect = tv ? TRect{m12.Right + ColumnGap, Title.Rect.Bottom + RowGap, m5.Left - ColumnGap, m9.Top - RowGap}
                     : TRect{m12.Right + ColumnGap, m1.Bottom + RowGap, m5.Left - ColumnGap, m9.Top - RowGap};
      break;
    }
  }
  if (tv) {
    if (FVariant == 2)
      FitYearTitle(m);
    else
      FitTitle(m, false);
  }
  // Must come before the fitting loop, because DayGrid reads the label flags to decide where weeks
  // start.
  MarkDayNames(FVariant);
  for (int n = 1; n <= 12; ++n) {
    int align = 1;
    // Variant 6 pushes its upper row to the top of the cells and its lower row to the bottom, away
    // from the title and photo band; elsewhere the squares are centred.
    if (FVariant == 6) align = n <= 6 ? 0 : 2;
    FitMonth(m, box(n), align);
  }
}

void TYearCalendar::FitYearTitle(ICalendarMeasure& m) {
  const TRect& r = Title.Rect;
  const int W = r.Width(), H = r.Height();
  const auto set = [&](int s) { m.SetFont(Title.FontName, Title.Style, s); };
  // "9" stands for any digit. Room for five digit heights is demanded although at most four are
  // drawn, which leaves one as slack.
  const int s = FitDown(H / 4, set, [&] { return !(m.TextWidth("9") >= W || 5 * m.TextHeight("9") >= H); });
  Title.FontSize = CeilScaled(s, Title.Scale);
  set(Title.FontSize);
  // Measured again at the scaled size, since that is what Render draws with and both offsets
  // depend on it. Scaling happens after the fit, so a large Scale can outgrow the strip.
  const int w9 = m.TextWidth("9"), h9 = m.TextHeight("9");
  const int x = Title.HorzPos == 0 ? 10 : Title.HorzPos == 1 ? W / 2 - w9 / 2 : W - w9;
  const int y = Title.VertPos == 0 ? r.Top + 10
                : Title.VertPos == 1 ? r.Bottom / 2 - (4 * h9) / 2
                                     : r.Bottom - (4 * h9 + r.Bottom / 30);
  Title.Position = {x, y};
}

// Placement 0 puts weekday labels on the leading edge of the page only, 2 adds the trailing edge,
// 1 labels every month, and other values label none. The edge is the top row when weekdays are
// columns and the left column when they are rows.
void TYearCalendar::MarkDayNames(int variant) {
  const OuterSets o = Outer(variant);
  auto mark = [&](const std::vector<int>& months, bool after) {
    for (int n : months) {
      TMonthCalendar& mc = YearData->Month(n - 1);
      mc.HasDayNames = true;
      mc.DayNamesAfter = after;
    }
  };
  if (DayNamesPlacement == 1) {
    // DayNamesAfter stays false from construction, so each month has its labels ahead of the days.
    for (TMonthCalendar& mc : YearData->Months) mc.HasDayNames = true;
    return;
  }
  if (DayNamesPlacement != 0 && DayNamesPlacement != 2) return;
  mark(WeekOrient == 0 ? o.top : o.left, false);
  if (DayNamesPlacement == 2) mark(WeekOrient == 0 ? o.bottom : o.right, true);
}

// Cuts the cell to its largest square with a side divisible by 5, always centred horizontally. A
// cell spanning 10..153 by 20..180 gives side 140, and when centred the square 11..151 by 30..170.
// Under 5 pixels the result is empty.
TRect SquareMonthBox(const TRect& b, int align) {
  const int s = FloorStep(std::min(b.Width(), b.Height()), 5);
  if (s == 0) return {};
  TRect r;
  // The far edges are the near ones plus the side, so an odd side keeps its full length.
  r.Left = (b.Right + b.Left) / 2 - s / 2;
  r.Right = r.Left + s;
  r.Top = align == 0 ? b.Top : align == 2 ? b.Bottom - s : (b.Bottom + b.Top) / 2 - s / 2;
  r.Bottom = r.Top + s;
  return r;
}

TRect MonthPageBox(const TRect& a, int weekOrient) {
  const int aw = a.Width(), ah = a.Height();
  // k is the side of one square cell. An 800 by 600 area gives min(114, 100) = 100, a 700 by 600
  // box; with weekdays in rows it gives 600 / 7 = 85, a 595 square.
  const int k = weekOrient == 1 ? FloorStep(std::min(aw, ah) / 7, 5) : FloorStep(std::min(aw / 7, ah / 6), 5);
  if (k == 0) return {};
  const int bw = 7 * k, bh = weekOrient == 1 ? 7 * k : 6 * k;
  const int left = (a.Right + a.Left) / 2 - bw / 2, top = (a.Bottom + a.Top) / 2 - bh / 2;
  return {left, top, left + bw, top + bh};
}

void TYearCalendar::FitMonth(ICalendarMeasure& m, TMonthCalendar& month, int align) {
  const TRect r = SquareMonthBox(month.Box(), align);
  // Stored even when empty, because RenderMonth tests the box to skip this month.
  month.SetBox(r);
  // No room for this month (huge margin or gap): it is not laid out and not drawn.
  if (!HasArea(r)) return;
  // The order matters: the heading's height tells DayGrid where the days begin, and PlaceMonthName
  // lines the name up with cells that DayGrid has just filled.
  if (MonthNameVisible) FitMonthName(m, month);
  DayGrid(m, month, YearData->Names);
  if (MonthNameVisible) PlaceMonthName(m, month);
}

void TYearCalendar::DayGrid(ICalendarMeasure& m, TMonthCalendar& month, const ManagerLocationNames& names) {
  int y0 = 0, H = month.Height();
  if (MonthNameVisible) {
    y0 = month.Head.Rect.Height();
    H = month.Box().Bottom - month.Head.Rect.Bottom;
  }
  const int x0 = 0, W = month.Width();
  const int gx = W / 30, gy = H / 27, pad = W / 20;
  const QString L = ReferenceLabel(m, names);
  // One field serves the whole page: each fitted month overwrites it, and drawing uses the value
  // the last one left.
  DayFontSize = FitDayFont(m, L, W, H, pad, gx);
  m.SetFont(WorkdayFont, WorkdayStyle, DayFontSize);
  const int twL = m.TextWidth(L), thL = m.TextHeight(L);
  const int w16 = m.TextWidth("16"), h16 = m.TextHeight("16"), w1 = m.TextWidth("1");
  const bool labels = month.HasDayNames, after = labels && month.DayNamesAfter;
  // Column and row edges in the box's coordinates; cell i lies between entries i and i + 1, hence
  // eight entries for seven cells.
  int xs[8] = {}, ys[8] = {};
  int firstWeek = 1;
  if (WeekOrient == 1) {
    for (int j = 0; j <= 7; ++j) ys[j] = y0 + j * ((H - y0) / 7);
    const int T6 = 6 * (w16 + 2 * gx);
    xs[0] = x0;
    if (after) {
      // Trailing labels take slot 6 and the weeks take slots 0 to 5. xs[7] stays 0 here, which is
      // harmless because a month spans at most six weeks and reads no further than xs[6].
      xs[6] = T6 - (twL + pad);
      const int w = (xs[6] - x0) / 6;
      for (int k = 1; k <= 5; ++k) xs[k] = x0 + k * w;
      firstWeek = 0;
    } else {
      // Without labels half a label's width is still kept free on the left. Weeks begin at slot 1
      // either way.
      xs[1] = labels ? x0 + pad + twL : x0 + pad + twL / 2;
      const int w = (T6 - xs[1]) / 6;
      for (int k = 2; k <= 7; ++k) xs[k] = xs[1] + w * (k - 1);
      firstWeek = 1;
    }
  } else {
    for (int k = 0; k <= 6; ++k) xs[k] = x0 + k * ((W - x0) / 7);
    // The last column takes the remainder of the division: with W = 200 the step is 28, so Sunday
    // spans 168..200.
    xs[7] = W;
    // Row height comes from the text rather than the box: one label row, six number rows and some
    // padding, shared over seven rows.
    const int T7 = thL + 2 * pad + y0 + 6 * h16 + 2 * gy;
    const int h = (T7 - y0) / 7;
    for (int j = 0; j <= 7; ++j) ys[j] = y0 + j * h;
    if (!after) ys[7] = T7;
    // Row 0 is kept for leading labels; otherwise the first week moves up into it, and trailing
    // labels use row 6.
    firstWeek = labels && !after ? 1 : 0;
  }
  int week = firstWeek;
  for (TDayCalendar& d : month.Days) {
    const int wd = d.WeekDay - 1;
    const int c = WeekOrient == 1 ? week : wd;
    const int r = WeekOrient == 1 ? wd : week;
    // Keeps c + 1 and r + 1 inside the eight-entry edge arrays.
    if (c < 7 && r < 7) {
      d.Cell = {xs[c] + gx, ys[r] + gy, xs[c + 1] - gx, ys[r + 1] - gy};
      // A single-digit day is moved right by the width of "1", so its digit falls under the units
      // of two-digit days.
      d.TextPos = {d.Cell.Left + (d.Day < 10 ? w1 : 0), d.Cell.Top};
    }
    // The week advances after Sunday is placed. If the 1st is a Saturday and weeks start at 1, the
    // 1st and 2nd are in week 1, the 3rd opens week 2 and the 31st lands in week 6.
    if (d.WeekDay == 7) ++week;
  }
  if (!labels) return;
  if (WeekOrient == 1) {
    for (int i = 0; i < 7; ++i) {
      // Each label borrows the height of its weekday's numbers. All dates of one weekday share a
      // row, and every weekday occurs in a month, so y is always replaced.
      int y = 0;
      for (const TDayCalendar& d : month.Days)
        if (d.WeekDay == i + 1) y = d.TextPos.Y;
      month.SetDayNamePos(i, {after ? xs[6] + pad / 2 : x0 + pad, y});
    }
  } else {
    for (int k = 0; k < 7; ++k) {
      const int w = xs[k + 1] - xs[k];
      month.SetDayNamePos(k, {xs[k] + w / 5, after ? ys[6] : y0 + pad / 2});
    }
  }
}

void TYearCalendar::PlaceMonthName(ICalendarMeasure& m, TMonthCalendar& month) {
  if (month.Days.empty()) return;
  // Measures at the pixel height used for drawing; tw would not match the drawn name with the
  // point size from the fit.
  m.SetFontHeight(MonthNameFont, MonthNameStyle, month.Head.FontSize);
  const int tw = m.TextWidth(month.Head.Text);
  const TDayCalendar& first = month.Days.front();
  const TDayCalendar& last = month.Days.back();
  const int a = MonthNameAlign;
  int x = 0;
  if (WeekOrient == 1) {
    // Without labels this is still 0, but the branch for that case does not use it.
    const int labelX = month.GetDayNamePos(0).X;
    if (month.HasDayNames && !month.DayNamesAfter) {
      x = a == 0 ? labelX : a == 1 ? (labelX + last.Cell.Right) / 2 - tw / 2 : last.Cell.Right - (tw + 5);
    } else if (!month.HasDayNames) {
      x = a == 0 ? first.Cell.Left
          : a == 1 ? (last.Cell.Right + first.Cell.Left) / 2 - tw / 2
                   : last.Cell.Right - (tw + 5);
    } else {
      // Both widths are taken in the month name's font set above, and the fixed strings give every
      // month the same reference span at a given size.
      const int wJan = m.TextWidth(QStringLiteral("Январь"));
      const int wMon = m.TextWidth(QStringLiteral("Пн"));
      x = a == 0 ? first.Cell.Left
          : a == 1 ? (labelX + wJan - first.Cell.Left) / 2 - tw / 2
                   : labelX + wMon - (tw + 5);
    }
  } else {
    // Finds the left and right edges of the whole grid. The first and last days would not do, as
    // they can fall in any column. With W = 210 and gx = 7 the span is 7..203, so a centred name
    // 60 wide starts at 75.
    const TDayCalendar* monday = &first;
    const TDayCalendar* sunday = &first;
    for (const TDayCalendar& d : month.Days)
      if (d.WeekDay == 1) { monday = &d; break; }
    for (const TDayCalendar& d : month.Days)
      if (d.WeekDay == 7) { sunday = &d; break; }
    x = a == 0 ? monday->Cell.Left
        : a == 1 ? (sunday->Cell.Right + monday->Cell.Left) / 2 - tw / 2
                 : sunday->Cell.Right - tw - 5;
  }
  month.Head.Position = {x, 0};
}

// Only adds layers and never empties the collection, so calling it twice on one collection doubles
// them.
void TYearCalendar::Render(TBitmap32& page, TLayerCollection& layers) {
  ResizePage(page);
  if (!YearData) return;
  if (FVariant != 2) {
    if (HasArea(MonthsArea)) {
      TBitmapLayer* u = AddLayer(layers, MonthsArea);
      // Starts the underlay 1 percent of its height higher than the months, 5 pixels for an area
      // 500 high. Its bitmap keeps the unraised size.
      u->SetLocation({double(MonthsArea.Left), MonthsArea.Top - 0.01 * MonthsArea.Height(), double(MonthsArea.Right),
                      double(MonthsArea.Bottom)});
      u->Tag = CalendarUnderlayTag;
    }
    RenderTitleLayer(layers);
    RenderPhotoLayer(layers);
  } else {
    if (TitleVisible && HasArea(Title.Rect)) {
      TBitmapLayer* t = AddLayer(layers, Title.Rect);
      TBitmap32& b = t->Bitmap();
      b.Font().Name = Title.FontName;
      b.Font().Style = Title.Style;
      b.Font().SetSize(Title.FontSize);
      const QString year = QString::number(YearData->Year());
      // Read after the font is set, so the step between digits equals the one FitYearTitle used to
      // centre the stack.
      const int h9 = b.TextHeight("9");
      // A year below 1000 has fewer digits, and the limit keeps the loop within them.
      for (int i = 0; i < std::min<int>(4, int(year.size())); ++i)
        b.RenderText(Title.Position.X, Title.Position.Y + i * h9, year.mid(i, 1), AntiAlias, Title.Color);
    }
    if (HasArea(MonthsArea)) AddLayer(layers, MonthsArea)->Tag = CalendarUnderlayTag;
  }
  for (const TMonthCalendar& mc : YearData->Months) RenderMonth(layers, mc, YearData->Names);
}

// ---------------------------------------------------------------------------------------
// TMonthsCalendar

void TMonthsCalendar::Layout(int variant, ICalendarMeasure& m) {
  variant = std::clamp(variant, 8, 14);
  MonthData = std::make_unique<TMonthDataCalendar>(Year, Month);
  CommonQuantities();
  const int iL = InnerRect.Left, iT = InnerRect.Top, iR = InnerRect.Right, iB = InnerRect.Bottom;
  const int cg = ColumnGap / 2, pB = PageRect.Bottom, RG = RowGap;
  const bool tv = TitleVisible;
  // Two halves with a column gap between them: edges 40 and 1060 with cg = 10 give 540 and 560.
  const int midL = (iL + iR) / 2 - cg, midR = (iR + iL) / 2 + cg;
  // Cleared up front because variants 9 and 13 set no photo area.
  PhotoRect = {};
  switch (variant) {
    case 8: {
      if (tv) Title.Rect = {iL, iT, iR, pB / 8};
      const int t = tv ? Title.Rect.Bottom + RG : iT;
      PhotoRect = {iL, t, iR, iB / 2};
      MonthArea = {iL, PhotoRect.Bottom + RG, iR, iB};
      break;
    }
    case 9:
      if (tv) Title.Rect = {iL, iT, iR, pB / 4};
      // Without a title the month still starts a quarter of the way down the page.
      MonthArea = tv ? TRect{iL, Title.Rect.Bottom + RG, iR, iB} : TRect{iL, pB / 4, iR, iB};
      break;
    case 10:
      if (tv) {
        // A band an eighth of the page high, centred on its middle: 700..900 on a page 1600 high.
        // Photo and month take what is left above and below.
        Title.Rect = {iL, pB / 2 - pB / 16, iR, pB / 2 + pB / 16};
        PhotoRect = {iL, iT, iR, Title.Rect.Top - RG};
        MonthArea = {iL, Title.Rect.Bottom + RG, iR, iB};
      } else {
        PhotoRect = {iL, iT, iR, iB / 2 - RG / 2};
        MonthArea = {iL, iB / 2 + RG / 2, iR, iB};
      }
      break;
    case 11:
      if (tv) Title.Rect = {iL, iT, midL, iB / 5};
      PhotoRect = {midR, iT, iR, iB};
      MonthArea = {iL, tv ? Title.Rect.Bottom + RG : iT, midL, iB};
      break;
    case 12:
      if (tv) Title.Rect = {midR, iT, iR, iB / 5};
      PhotoRect = {iL, iT, midL, iB};
      MonthArea = {midR, tv ? Title.Rect.Bottom + RG : iT, iR, iB};
      break;
    case 13:
      if (tv) Title.Rect = {iL, iT, iR, iB / 5};
      MonthArea = {iL, tv ? Title.Rect.Bottom + RG : iT, iR, iB};
      break;
    case 14: {
      if (tv) Title.Rect = {iL, iT, iR, iB / 5};
      const int t = tv ? Title.Rect.Bottom + RG : iT;
      PhotoRect = {midR, t, iR, iB};
      MonthArea = {iL, t, midL, iB};
      break;
    }
  }
  if (tv) FitTitle(m, true);
  FitMonth(m);
}

void TMonthsCalendar::FitMonth(ICalendarMeasure& m) {
  TMonthCalendar& month = MonthData->MonthCalendar();
  // A month page always carries weekday labels ahead of the days, so DayGrid here can start weeks
  // at slot 1 without checking the flags.
  month.HasDayNames = true;
  month.DayNamesAfter = false;
  month.SetBox(MonthPageBox(MonthArea, WeekOrient));
  if (!HasArea(month.Box())) return;
  if (MonthNameVisible) {
    FitMonthName(m, month);
    m.SetFontHeight(MonthNameFont, MonthNameStyle, month.Head.FontSize);
    const int W = month.Head.Rect.Width(), tw = m.TextWidth(month.Head.Text);
    // Aligned within the heading's width rather than to the day cells, so unlike on the year page
    // it can be done before the grid exists.
    const int x = MonthNameAlign == 0 ? 3 : MonthNameAlign == 1 ? W / 2 - tw / 2 : W - (tw + 10);
    month.Head.Position = {x, 0};
  }
  DayGrid(m, month, MonthData->Names);
}

// Works like the year version but spreads the cells over the box instead of deriving them from
// text size, and handles leading labels only.
void TMonthsCalendar::DayGrid(ICalendarMeasure& m, TMonthCalendar& month, const ManagerLocationNames& names) {
  int y0 = 0, H = month.Height();
  if (MonthNameVisible) {
    y0 = month.Head.Rect.Height();
    H = month.Box().Bottom - month.Head.Rect.Bottom;
  }
  const int x0 = 0, W = month.Width();
  const int gx = W / 30, gy = H / 580, pad = W / 20, v = H / 30;
  const QString L = ReferenceLabel(m, names);
  DayFontSize = FitDayFont(m, L, W, H, pad, gx);
  m.SetFont(WorkdayFont, WorkdayStyle, DayFontSize);
  const int twL = m.TextWidth(L), w1 = m.TextWidth("1");
  const int rowH = (H - y0) / (MonthNameVisible ? 6 : 7);
  int xs[8] = {}, ys[8] = {};
  if (WeekOrient == 1) {
    for (int j = 0; j <= 7; ++j) ys[j] = y0 + j * rowH;
    xs[0] = x0;
    xs[1] = x0 + twL;
    // The label column is exactly one label wide and the six week columns share the rest. With W =
    // 595 and twL = 55 each gets 90, and the last edge lands on 595.
    const int w = (W - twL - x0) / 6;
    for (int k = 2; k <= 7; ++k) xs[k] = xs[1] + (k - 1) * w;
  } else {
    for (int k = 0; k <= 6; ++k) xs[k] = x0 + k * ((W - x0) / 7);
    xs[7] = W;
    ys[0] = y0;
    for (int j = 1; j <= 6; ++j) ys[j] = y0 + j * rowH;
    // The last row runs to H and absorbs whatever the row division left over.
    ys[7] = H;
  }
  int week = 1;
  for (TDayCalendar& d : month.Days) {
    const int wd = d.WeekDay - 1;
    const int c = WeekOrient == 1 ? week : wd;
    const int r = WeekOrient == 1 ? wd : week;
    if (c < 7 && r < 7) {
      d.Cell = {xs[c] + gx, ys[r] + gy, xs[c + 1] - gx, ys[r + 1] - gy};
      const int x = d.Cell.Left + (d.Day < 10 ? w1 : 0);
      // With weekdays in rows the number is centred vertically in its cell; otherwise it sits at
      // the top.
      const int y = WeekOrient == 1 ? (d.Cell.Bottom + d.Cell.Top) / 2 - m.TextHeight(QString::number(d.Day)) / 2
                                    : d.Cell.Top;
      d.TextPos = {x, y};
    }
    if (d.WeekDay == 7) ++week;
  }
  for (int i = 0; i < 7; ++i) {
    if (WeekOrient == 1) {
      // Takes the centred height of that weekday's numbers, so this loop must follow the placing
      // of the days.
      int y = 0;
      for (const TDayCalendar& d : month.Days)
        if (d.WeekDay == i + 1) y = d.TextPos.Y;
      month.SetDayNamePos(i, {x0, y});
    } else {
      // Each label starts a fifth of the way into its column, just below the heading.
      month.SetDayNamePos(i, {xs[i] + (xs[i + 1] - xs[i]) / 5, y0 + v / 2});
    }
  }
}

void TMonthsCalendar::Render(TBitmap32& page, TLayerCollection& layers) {
  ResizePage(page);
  if (!MonthData) return;
  RenderTitleLayer(layers);
  RenderPhotoLayer(layers);
  // The tagged underlay is added before the month layer, so the two stay separate and the days are
  // not drawn into it.
  if (HasArea(MonthArea)) AddLayer(layers, MonthArea)->Tag = CalendarUnderlayTag;
  RenderMonth(layers, MonthData->MonthCalendar(), MonthData->Names);
}
