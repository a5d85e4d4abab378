#include "projects/calendarpage.h"

#include <gtest/gtest.h>

#include "platform/gr32/views/layers32.h"

namespace {

// A measurer with simple proportional text: at s points every character is s wide and the
// line 2s high; at a height of p pixels every character is p/2 wide and p high. `huge`
// makes every text too big for any box, so every fit runs to its floor.
class FakeMeasure : public ICalendarMeasure {
public:
  bool huge = false;
  void SetFont(const QString&, TFontStyles, int points) override {
    w = points;
    h = 2 * points;
  }
  void SetFontHeight(const QString&, TFontStyles, int pixels) override {
    w = pixels / 2;
    h = pixels;
  }
  TSize TextExtent(const QString& text) override {
    if (huge) return {1000000, 1000000};
    return {int(text.size()) * w, h};
  }

private:
  int w = 0, h = 0;
};

template <class Page>
void PreparePage(Page& p, int width, int height, bool title = true) {
  p.PageRect = {0, 0, width, height};
  p.Margin = 1;
  p.RowGap = 3;
  p.ColumnGap = 3;
  p.Year = 2009;
  p.TitleVisible = title;
  p.Title.Text = "Календарь 2009";
  p.Title.HorzPos = 1;
  p.Title.VertPos = 1;
  p.Title.Scale = 1.0L;
  p.WeekOrient = 1;
  p.DayNamesPlacement = 1;
}

struct YearCase {
  int variant, width, height;
  TRect title, photo, month1;
};

// Every year layout on an A4 page (upright for the first two, lying for the rest), margin 1,
// gaps 3: title, photo area and January's squared box.
TEST(CalendarYearPage, A4RectanglesPerVariant) {
  const YearCase cases[] = {
      {0, 2480, 3508, {45, 45, 2435, 407}, {45, 457, 2435, 1706}, {86, 1783, 601, 2298}},
      {1, 2480, 3508, {45, 45, 2435, 407}, {45, 457, 2435, 2723}, {102, 2818, 387, 3103}},
      {2, 3508, 2480, {2756, 63, 3445, 2417}, {}, {88, 145, 708, 765}},
      {3, 3508, 2480, {63, 63, 3445, 392}, {}, {916, 639, 1291, 1014}},
      {4, 3508, 2480, {63, 63, 3445, 465}, {63, 501, 3445, 1592}, {167, 1648, 522, 2003}},
      {5, 3508, 2480, {907, 63, 2601, 465}, {548, 501, 2960, 2417}, {97, 82, 452, 437}},
      {6, 3508, 2480, {1053, 1012, 2455, 1360}, {2506, 865, 3445, 1615}, {89, 81, 599, 591}},
      {7, 3508, 2480, {934, 669, 2572, 897}, {934, 933, 2572, 1809}, {210, 82, 760, 632}},
  };
  for (const YearCase& c : cases) {
    SCOPED_TRACE(c.variant);
    TYearCalendar page;
    PreparePage(page, c.width, c.height);
    FakeMeasure m;
    page.Layout(c.variant, m);
    EXPECT_EQ(page.Title.Rect, c.title);
    EXPECT_EQ(page.GetPhotoRect(), c.photo);
    EXPECT_EQ(page.YearData->Month(0).Box(), c.month1);
  }
}

TEST(CalendarYearPage, UnitsAndTitleEdges) {
  TYearCalendar page;
  PreparePage(page, 2480, 3508);
  FakeMeasure m;
  page.Layout(0, m);
  EXPECT_EQ(page.Margin, 45);
  EXPECT_EQ(page.RowGap, 51);
  EXPECT_EQ(page.ColumnGap, 36);
  EXPECT_EQ(page.InnerRect, (TRect{45, 45, 2435, 3463}));

  // Variant 7: the title's bottom edge comes from month 9's left edge (before squaring), and
  // the photo starts one row gap below the title.
  TYearCalendar v7;
  PreparePage(v7, 3508, 2480);
  v7.Layout(7, m);
  EXPECT_EQ(v7.Title.Rect.Bottom, 933 - v7.RowGap);
  EXPECT_EQ(v7.PhotoRect.Top, v7.Title.Rect.Bottom + v7.RowGap);

  // Without a title, variants 0, 1 and 3 clear the title rectangle and the photo grows.
  TYearCalendar none;
  PreparePage(none, 2480, 3508, false);
  none.Layout(0, m);
  EXPECT_EQ(none.Title.Rect, TRect{});
  EXPECT_EQ(none.PhotoRect, (TRect{45, 45, 2435, 1706}));
}

TEST(CalendarPageGeometry, SquaringAndMonthBoxes) {
  EXPECT_EQ(SquareMonthBox({0, 0, 123, 98}, 1), (TRect{14, 2, 109, 97}));
  EXPECT_EQ(SquareMonthBox({0, 0, 123, 98}, 0), (TRect{14, 0, 109, 95}));
  EXPECT_EQ(SquareMonthBox({0, 0, 123, 98}, 2), (TRect{14, 3, 109, 98}));
  EXPECT_EQ(SquareMonthBox({0, 0, 4, 98}, 1), TRect{});
  EXPECT_EQ(SquareMonthBox({50, 50, 10, 10}, 1), TRect{});
  const TRect across = MonthPageBox({0, 0, 500, 400}, 0);
  EXPECT_EQ(across.Width(), 455);
  EXPECT_EQ(across.Height(), 390);
  const TRect down = MonthPageBox({0, 0, 500, 400}, 1);
  EXPECT_EQ(down, (TRect{58, 8, 443, 393}));
  EXPECT_EQ(MonthPageBox({0, 0, 30, 400}, 1), TRect{});
  EXPECT_EQ(CeilScaled(13, 0.8L), 11);
  EXPECT_EQ(CeilScaled(100, 1.0L), 100);
  EXPECT_EQ(CeilScaled(10, 300 / 100.0L), 30);
}

struct LabelCase {
  int variant, orient, placement;
  const char* marks;  // per month: '-' none, 'b' before, 'a' after
};

TEST(CalendarYearPage, WeekdayLabelPlacement) {
  const LabelCase cases[] = {
      {5, 1, 2, "bbbbbbaaaaaa"}, {0, 0, 2, "bbbb----aaaa"}, {0, 1, 0, "b---b---b---"},
      {0, 1, 2, "b--ab--ab--a"}, {7, 0, 0, "bbbb--------"}, {7, 1, 2, "b--aaaa--bbb"},
      {4, 0, 1, "bbbbbbbbbbbb"},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << c.orient << " " << c.placement);
    TYearCalendar page;
    PreparePage(page, 3508, 2480);
    page.WeekOrient = uint8_t(c.orient);
    page.DayNamesPlacement = uint8_t(c.placement);
    FakeMeasure m;
    page.Layout(c.variant, m);
    std::string got;
    for (const TMonthCalendar& mc : page.YearData->Months)
      got += !mc.HasDayNames ? '-' : mc.DayNamesAfter ? 'a' : 'b';
    EXPECT_EQ(got, c.marks);
  }
}

TEST(CalendarYearPage, DayCellsIndentAndSundayStart) {
  for (int orient : {0, 1}) {
    SCOPED_TRACE(orient);
    TYearCalendar page;
    PreparePage(page, 3508, 2480);
    page.WeekOrient = uint8_t(orient);
    FakeMeasure m;
    page.Layout(4, m);
    // March 2009 starts on a Sunday: the 2nd opens the next week.
    const TMonthCalendar& march = page.YearData->Month(2);
    const TDayCalendar &d1 = march.Day(0), &d2 = march.Day(1);
    if (orient == 1) {
      EXPECT_GT(d2.Cell.Left, d1.Cell.Left);
      EXPECT_LT(d2.Cell.Top, d1.Cell.Top);
    } else {
      EXPECT_GT(d2.Cell.Top, d1.Cell.Top);
      EXPECT_LT(d2.Cell.Left, d1.Cell.Left);
    }
    // One-digit numbers are indented by the width of "1" (fake: one character = size).
    EXPECT_EQ(march.Day(4).TextPos.X - march.Day(4).Cell.Left, page.DayFontSize);
    EXPECT_EQ(march.Day(14).TextPos.X, march.Day(14).Cell.Left);
    // Cells stay inside the box.
    for (const TDayCalendar& d : march.Days) {
      EXPECT_GE(d.Cell.Left, 0);
      EXPECT_LE(d.Cell.Right, march.Width());
    }
  }
}

TEST(CalendarPageFits, FitsStopAtSixAndKeepTheHeightRule) {
  FakeMeasure huge;
  huge.huge = true;
  TYearCalendar y2;
  PreparePage(y2, 3508, 2480);
  y2.Layout(2, huge);
  EXPECT_EQ(y2.Title.FontSize, 6);  // the year written downwards stops at 6 like every fit
  EXPECT_EQ(y2.YearData->Month(0).Head.FontSize, 6);
  EXPECT_EQ(y2.DayFontSize, 6);

  // Month page, variant 13, weekdays across, May: box 2205 x 1890 at (652, 523), name band
  // 210 high. The name "Май" (3 x s wide, 2s high) stops at the first s with 2s < 1.5 x 210.
  TMonthsCalendar mp;
  PreparePage(mp, 3508, 2480);
  mp.Month = 5;
  mp.WeekOrient = 0;
  FakeMeasure m;
  mp.Layout(13, m);
  EXPECT_EQ(mp.Title.Rect, (TRect{63, 63, 3445, 483}));
  EXPECT_EQ(mp.MonthArea, (TRect{63, 519, 3445, 2417}));
  const TMonthCalendar& may = mp.MonthData->MonthCalendar();
  EXPECT_EQ(may.Box(), (TRect{652, 523, 2857, 2413}));
  EXPECT_EQ(may.Head.FontSize, 157);
  // Days across: 7 (2s + gx) <= W and 14s + 4gx <= H with W 2205, gx 73, H 1680.
  EXPECT_EQ(mp.DayFontSize, 99);
  // Title: width 3382 div 15 = 225 points, scale 1.
  EXPECT_EQ(mp.Title.FontSize, 225);
}

struct MonthCase {
  int variant, width, height;
  bool title;
  TRect titleRect, photo, area;
};

TEST(CalendarMonthPage, RectanglesPerVariant) {
  const MonthCase cases[] = {
      {8, 2480, 3508, true, {45, 45, 2435, 438}, {45, 489, 2435, 1731}, {45, 1782, 2435, 3463}},
      {9, 2480, 3508, true, {45, 45, 2435, 877}, {}, {45, 928, 2435, 3463}},
      {9, 2480, 3508, false, {}, {}, {45, 877, 2435, 3463}},
      {10, 2480, 3508, true, {45, 1535, 2435, 1973}, {45, 45, 2435, 1484}, {45, 2024, 2435, 3463}},
      {11, 3508, 2480, true, {63, 63, 1729, 483}, {1779, 63, 3445, 2417}, {63, 519, 1729, 2417}},
      {12, 3508, 2480, true, {1779, 63, 3445, 483}, {63, 63, 1729, 2417}, {1779, 519, 3445, 2417}},
      {13, 3508, 2480, false, {}, {}, {63, 63, 3445, 2417}},
      {14, 3508, 2480, true, {63, 63, 3445, 483}, {1779, 519, 3445, 2417}, {63, 519, 1729, 2417}},
  };
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << c.title);
    TMonthsCalendar page;
    PreparePage(page, c.width, c.height, c.title);
    page.Month = 2;
    FakeMeasure m;
    page.Layout(c.variant, m);
    EXPECT_EQ(page.Title.Rect, c.titleRect);
    EXPECT_EQ(page.PhotoRect, c.photo);
    EXPECT_EQ(page.MonthArea, c.area);
  }
}

TEST(CalendarPageRender, LayersInOrderAndHolidaysRed) {
  TYearCalendar page;
  PreparePage(page, 1169, 826);
  TBitmap32 doc;
  TBitmapMeasure real(doc);
  page.Layout(4, real);
  TLayerCollection layers;
  page.Render(doc, layers);
  EXPECT_EQ(doc.Width(), 1169);
  EXPECT_EQ(doc.Height(), 826);
  EXPECT_EQ(doc.Pixel(5, 5), 0xFFFFFFFFu);
  ASSERT_EQ(layers.Count(), 15);  // underlay, title, photo, twelve months
  EXPECT_EQ(layers.Items(0)->Tag, CalendarUnderlayTag);
  auto* jan = static_cast<TBitmapLayer*>(layers.Items(3));
  int red = 0, black = 0;
  const TBitmap32& b = jan->Bitmap();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      if (AlphaComponent(c) < 128) continue;
      if (RedComponent(c) > 200 && GreenComponent(c) < 60 && BlueComponent(c) < 60) ++red;
      if (RedComponent(c) < 60 && GreenComponent(c) < 60 && BlueComponent(c) < 60) ++black;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(black, 20);
}

// A margin or gap that leaves no room lays out nothing there and draws nothing, without
// dividing by zero or asking for negative bitmaps.
TEST(CalendarPageRender, NoRoomDrawsNothing) {
  for (int variant = 0; variant <= 7; ++variant) {
    SCOPED_TRACE(variant);
    TYearCalendar page;
    PreparePage(page, 300, 200);
    page.Margin = 40;
    page.RowGap = 90;
    FakeMeasure m;
    page.Layout(variant, m);
    TBitmap32 doc;
    TLayerCollection layers;
    page.Render(doc, layers);
    for (int i = 0; i < layers.Count(); ++i) {
      auto* l = static_cast<TBitmapLayer*>(layers.Items(i));
      EXPECT_FALSE(l->Bitmap().Empty());
    }
  }
  for (int variant = 8; variant <= 14; ++variant) {
    SCOPED_TRACE(variant);
    TMonthsCalendar page;
    PreparePage(page, 300, 200);
    page.Margin = 40;
    FakeMeasure m;
    page.Layout(variant, m);
    TBitmap32 doc;
    TLayerCollection layers;
    page.Render(doc, layers);
    EXPECT_EQ(doc.Width(), 300);
  }
}

}  // namespace
