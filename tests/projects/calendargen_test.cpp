/*
 * Runs one generator through four page requests in a row and checks the page bitmap, the layers
 * and the photo rectangles after each. The generator keeps its pages between calls, so the order
 * of the requests matters. Text is measured by a fixed rule instead of real fonts, which keeps the
 * expected coordinates exact.
 */
#include "projects/calendargen.h"

#include <gtest/gtest.h>

#include "platform/gr32/views/layers32.h"

namespace {

class FixedMeasure : public ICalendarMeasure {
public:
  void SetFont(const QString&, TFontStyles, int points) override { s = points; }
  // Integer halving: 40 pixels give s = 20 and a text height of 40 again, but 41 give 40.
  void SetFontHeight(const QString&, TFontStyles, int pixels) override { s = pixels / 2; }
  TSize TextExtent(const QString& text) override { return {int(text.size()) * s, 2 * s}; }

private:
  int s = 0;
};

TInfoOfGen Settings(int kind, int variant, int w, int h) {
  TInfoOfGen info;
  info.Kind = uint8_t(kind);
  info.Variant = uint8_t(variant);
  info.PageWidth = w;
  info.PageHeight = h;
  info.Data.Year = 2009;
  info.Data.Month = 8;
  info.Margin = 1;
  info.Presentation.RowGap = info.Presentation.ColumnGap = 3;
  info.Presentation.WeekOrient = 1;
  info.Presentation.DayNamesPlacement = 1;
  info.Head.Text = "2009";
  info.MonthInfo.HolidayColor = 0xFFFF0000u;
  return info;
}

TEST(CalendarGenerator, KindsAndPhotoRects) {
  TBitmap32 page(10, 10);
  page.Clear(0xFF123456u);
  TLayerCollection layers;
  GeneratorCalendar gen(page, layers);
  FixedMeasure m;

  // Kind 1 makes nothing and leaves the page alone.
  gen.Generate(Settings(1, 0, 300, 400), m);
  EXPECT_EQ(page.Width(), 10);
  EXPECT_EQ(page.Pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(layers.Count(), 0);
  EXPECT_EQ(gen.PhotoRect(0), TRect{});

  gen.Generate(Settings(0, 0, 2480, 3508), m);
  EXPECT_EQ(page.Width(), 2480);
  EXPECT_EQ(page.Height(), 3508);
  EXPECT_EQ(page.Pixel(0, 0), 0xFFFFFFFFu);
  // The side margins match: 45 on the left and 2480 - 2435 = 45 on the right.
  EXPECT_EQ(gen.PhotoRect(0), (TRect{45, 457, 2435, 1706}));
  EXPECT_EQ(gen.YearPage()->Title.Text, "2009");
  EXPECT_EQ(gen.YearPage()->HolidayColor, 0xFFFF0000u);
  const int yearLayers = layers.Count();
  EXPECT_EQ(yearLayers, 15);

  // A month page leaves the year page's rectangle in place.
  layers.Clear();
  gen.Generate(Settings(2, 14, 3508, 2480), m);
  EXPECT_EQ(gen.PhotoRect(2), (TRect{1779, 519, 3445, 2417}));
  EXPECT_EQ(gen.PhotoRect(0), (TRect{45, 457, 2435, 1706}));
  // Month 8 counts from one, and its name stands here although Settings puts "2009" in the head.
  EXPECT_EQ(gen.MonthPage()->MonthData->MonthCalendar().Head.Text, QStringLiteral("Август"));
  EXPECT_EQ(layers.Count(), 4);  // title, photo, underlay, month
  EXPECT_EQ(layers.Items(2)->Tag, CalendarUnderlayTag);

  // A second year page replaces the first one.
  gen.Generate(Settings(0, 3, 3508, 2480), m);
  // Variant 3 yields an empty rectangle, so the one variant 0 left must not survive.
  EXPECT_EQ(gen.PhotoRect(0), TRect{});
}

}  // namespace
