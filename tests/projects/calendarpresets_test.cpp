#include "projects/calendarpresets.h"

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/pixelmem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CalendarRules, FitsOfPhotoAndBackground) {
  // A 3000 x 2000 photo in a 2000 x 1000 area: 2000 x 1333, window from (0, 166).
  const TPictureFit photo = PhotoFit(3000, 2000, 2000, 1000);
  EXPECT_TRUE(photo.Scale);
  EXPECT_EQ(photo.Scaled, (TSize{2000, 1333}));
  EXPECT_EQ(photo.Offset, (TPoint{0, 166}));
  // Wider area than the photo's proportion: scaled to the area's height.
  const TPictureFit tall = PhotoFit(1000, 2000, 1000, 1000);
  EXPECT_EQ(tall.Scaled, (TSize{1000, 2000}));
  EXPECT_EQ(tall.Offset, (TPoint{0, 500}));
  EXPECT_FALSE(PhotoFit(800, 600, 400, 300).Scale);  // same proportions: stretched
  EXPECT_FALSE(PhotoFit(800, 600, 0, 300).Scale);    // empty area: nothing to fit
  EXPECT_FALSE(PhotoFit(0, 0, 400, 300).Scale);
  // Background: close proportions are stretched; others cover the page.
  EXPECT_FALSE(BackgroundFit(1000, 1500, 2480, 3508, false).Scale);
  EXPECT_FALSE(BackgroundFit(3000, 1000, 2480, 3508, true).Scale);
  const TPictureFit cover = BackgroundFit(3000, 1000, 2480, 3508, false);
  EXPECT_EQ(cover.Scaled, (TSize{10524, 3508}));
  EXPECT_EQ(cover.Offset, (TPoint{4022, 0}));
}

// The window drawn straight from the picture has the bytes of the window copied out of the
// scaled picture, shrinking or enlarging, opaque or blended; a picture whose scaled copy would
// take about 3 billion pixels is drawn within a few megabytes.
TEST(CalendarRules, CoverWindowIsTheWindowOfTheScaledPicture) {
  struct Case {
    int pw, ph, w, h;
    TDrawMode mode;
  } cases[] = {{64, 40, 30, 30, dmOpaque}, {40, 64, 50, 20, dmOpaque}, {33, 17, 120, 90, dmBlend},
               {7, 90, 40, 40, dmBlend}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << " x " << c.ph << " into " << c.w << " x " << c.h);
    TBitmap32 picture(c.pw, c.ph);
    for (int y = 0; y < c.ph; ++y)
      for (int x = 0; x < c.pw; ++x) picture.SetPixel(x, y, Color32(x * 7 % 256, y * 13 % 256, (x * y) % 256, 128 + y % 128));
    picture.NewResampler<TDraftResampler>();
    const TPictureFit fit = PhotoFit(c.pw, c.ph, c.w, c.h);
    ASSERT_TRUE(fit.Scale);
    TBitmap32 scaled(fit.Scaled.cx, fit.Scaled.cy);
    picture.SetDrawMode(dmOpaque);
    picture.DrawTo(scaled, scaled.BoundsRect());
    TBitmap32 expected(c.w, c.h), drawn(c.w, c.h);
    expected.Clear(0xFF336699u);
    drawn.Clear(0xFF336699u);
    scaled.SetDrawMode(c.mode);
    scaled.SetMasterAlpha(88);
    scaled.DrawTo(expected, 0, 0, {fit.Offset.X, fit.Offset.Y, fit.Offset.X + c.w, fit.Offset.Y + c.h});
    picture.SetDrawMode(c.mode);
    picture.SetMasterAlpha(88);
    DrawCoverWindow(picture, drawn, fit);
    EXPECT_TRUE(std::equal(drawn.Bits(), drawn.Bits() + c.w * c.h, expected.Bits()));
  }

  TBitmap32 thin(3, 9000);
  for (int y = 0; y < 9000; ++y)
    for (int x = 0; x < 3; ++x) thin.SetPixel(x, y, x == 1 ? 0xFF00FF00u : 0xFFFF0000u);
  const TPictureFit fit = PhotoFit(3, 9000, 1000, 800);
  ASSERT_EQ(fit.Scaled, (TSize{1000, 3000000}));
  TBitmap32 area(1000, 800);
  PixelMemSetBudget(PixelMemLiveBytes() + (size_t(8) << 20));
  DrawCoverWindow(thin, area, fit);
  PixelMemSetBudget(0);
  EXPECT_EQ(area.Pixel(500, 400), 0xFF00FF00u);
  EXPECT_EQ(area.Pixel(0, 0), 0xFFFF0000u);
}

TEST(CalendarRules, PageOrientationYearTitleAndUnderlay) {
  EXPECT_EQ(CalendarPageSize(2480, 3508, 2), (TSize{3508, 2480}));  // year variant 2 lies
  EXPECT_EQ(CalendarPageSize(2480, 3508, 0), (TSize{2480, 3508}));
  EXPECT_EQ(CalendarPageSize(3508, 2480, 1), (TSize{2480, 3508}));
  EXPECT_EQ(CalendarPageSize(3508, 2480, 10), (TSize{2480, 3508}));
  EXPECT_EQ(CalendarPageSize(1000, 1000, 11), (TSize{1000, 1000}));
  EXPECT_EQ(CalendarPageSize(1000, 1000, 8), (TSize{1000, 1000}));  // square: swapped, same size
  EXPECT_EQ(CalendarFormatSize(0), (TSize{2480, 3508}));
  EXPECT_EQ(CalendarFormatSize(6), (TSize{1200, 1600}));

  struct YearCase {
    const char* text;
    int year;
  };
  for (const YearCase& c : {YearCase{"2010", 2010}, YearCase{" 1 ", 1}, YearCase{"9999", 9999},
                            YearCase{"0", 2009}, YearCase{"10000", 2009}, YearCase{"-5", 2009},
                            YearCase{"20x0", 2009}, YearCase{"", 2009}})
    EXPECT_EQ(CalendarYearFromText(c.text), c.year) << c.text;

  // Each preview of a big page with a custom title takes a fifth off HeadK, down to the
  // slider's minimum; a year title or a page of at most 3200 pixels leaves it.
  int k = 100;
  for (int expected : {80, 64, 51, 50, 50}) {
    k = CalendarHeadK(k, true, 3508, 2480);
    EXPECT_EQ(k, expected);
  }
  EXPECT_EQ(CalendarHeadK(100, true, 2480, 3508), 80);
  EXPECT_EQ(CalendarHeadK(100, false, 3508, 2480), 100);
  EXPECT_EQ(CalendarHeadK(150, true, 2480, 3200), 150);
  EXPECT_EQ(CalendarUnderlayAlpha(50), 128);
  EXPECT_EQ(CalendarUnderlayAlpha(80), 204);
  EXPECT_EQ(CalendarUnderlayAlpha(100), 255);
}

TEST(CalendarRules, TemplateAndStyleTables) {
  EXPECT_EQ(CalendarTemplateGroup(true, true), 0);
  EXPECT_EQ(CalendarTemplateGroup(true, false), 1);
  EXPECT_EQ(CalendarTemplateGroup(false, true), 2);
  EXPECT_EQ(CalendarTemplateGroup(false, false), 3);
  EXPECT_EQ(CalendarTemplateFolder(2), "Templates/Month/Hor");
  EXPECT_EQ(CalendarTemplate(0, 10), nullptr);
  EXPECT_EQ(CalendarTemplate(4, 0), nullptr);
  EXPECT_EQ(CalendarTemplate(0, -1), nullptr);
  EXPECT_EQ(CalendarStyle(8), nullptr);
  // Every row names a layout of its group and an existing kind of photo file.
  for (int g = 0; g < 4; ++g)
    for (int n = 0; n < 10; ++n) {
      const TCalendarLook* t = CalendarTemplate(g, n);
      ASSERT_NE(t, nullptr);
      EXPECT_GE(t->LayoutItem, 0);
      EXPECT_LE(t->LayoutItem, g < 2 ? 7 : 6);
      const int variant = g < 2 ? t->LayoutItem : 8 + t->LayoutItem;
      EXPECT_EQ(CalendarVariantUpright(variant), g % 2 == 1) << g << " " << n;
      EXPECT_EQ(t->Photo != TCalPhoto::Unchanged, t->PhotoFile != nullptr);
    }
  const TCalendarLook* g2n6 = CalendarTemplate(2, 6);
  EXPECT_TRUE(g2n6->VerticalWeek);
  EXPECT_STREQ(g2n6->Margin, "3");
  EXPECT_FALSE(CalendarTemplate(2, 5)->VerticalWeek);
  const TCalendarLook* s6 = CalendarStyle(6);
  EXPECT_EQ(s6->Background, TCalBackground::Colour);
  EXPECT_EQ(s6->Colour, 0xFFA6CAF0u);
  EXPECT_TRUE(s6->AlsoGradient);
  EXPECT_EQ(s6->GradientStyle, 16);
  EXPECT_EQ(CalendarStyle(1)->Title, TCalTitle::Custom);
}

}  // namespace
