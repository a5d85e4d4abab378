/*
 * Checks gradient drawing from the inside out, then two small consumers of the same form library.
 * The first tests call free functions: one turns two colours, a shift and a rotation into a
 * 256-entry ramp, the next lays a ramp out as a pixel pattern for a given style. The fixture tests
 * then drive the TGradient component through its setters and read the result back with
 * CopyPatternToBitmap or a widget grab. The last ones cover a header control's sections and
 * clicks, and a form that hosts a gradient.
 */
#include "platform/forms/gradient.h"
#include "platform/forms/header.h"

#include "fixture.h"

#include <QMouseEvent>
#include <QTest>

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// Splits 0xRRGGBB into an entry whose bytes run blue, green, red, reserved. E(0xFF6400) gives
// {0x00, 0x64, 0xFF, 0}, so swapping the order here would exchange red and blue in every expected
// value.
TGradientEntry E(uint32_t rgb) { return {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0}; }
// Goes the other way, to an opaque pixel: the alpha byte is forced to 0xFF and the entry's
// reserved byte is ignored.
TColor32 Px(const TGradientEntry& e) { return 0xFF000000u | (uint32_t(e.r) << 16) | (uint32_t(e.g) << 8) | e.b; }

using GradientTest = FormsTest;

TEST(GradientRampTest, PlainRampRunsFromStartToEndWithTruncatedSteps) {
  const TGradientColors ramp = GradientRamp(0x000000, 0xFF6400, 0, 0, false);
  EXPECT_EQ(ramp[0], E(0x000000));
  EXPECT_EQ(ramp[255], E(0xFF6400));
  // Green: 100 * 128 / 255 = 50.19 -> 50; red: 255 * 128 / 255 = 128.
  EXPECT_EQ(ramp[128], E(0x803200));
  for (const TGradientEntry& e : ramp) EXPECT_EQ(e.reserved, 0);
}

TEST(GradientRampTest, ShiftMovesOneEndTowardTheOther) {
  // +50: the start colour moves half way to the end colour; -50: the end colour moves.
  const TGradientColors up = GradientRamp(0x000000, 0xC80000, 50, 0, false);
  // 0xC8 is 200, so half way from black is 100, or 0x64. The end that is not shifted must keep its
  // exact colour.
  EXPECT_EQ(up[0], E(0x640000));
  EXPECT_EQ(up[255], E(0xC80000));
  const TGradientColors down = GradientRamp(0x000000, 0xC80000, -50, 0, false);
  EXPECT_EQ(down[0], E(0x000000));
  EXPECT_EQ(down[255], E(0x640000));
  // A full shift gives one colour throughout.
  const TGradientColors full = GradientRamp(0x102030, 0xF0E0D0, 100, 0, false);
  for (const TGradientEntry& e : full) EXPECT_EQ(e, E(0xF0E0D0));
}

TEST(GradientRampTest, RotationFoldsTheRamp) {
  // 50: a = 128, k = 127: rises to the end colour at 127 and falls back to the start at 255.
  const TGradientColors half = GradientRamp(0x000000, 0xFFFFFF, 0, 50, false);
  EXPECT_EQ(half[0], E(0x000000));
  EXPECT_EQ(half[127], E(0xFFFFFF));
  EXPECT_EQ(half[255], E(0x000000));
  // Stops before the peak at 127, which has its own exact check; the falling loop then starts by
  // comparing entry 128 with that peak.
  for (int i = 1; i < 127; ++i) EXPECT_GE(half[i].r, half[i - 1].r) << i;
  for (int i = 128; i < 256; ++i) EXPECT_LE(half[i].r, half[i - 1].r) << i;

  // 100 and -100: the falling ramp, end colour at 0 down to the start colour at 255. The
  // two fold formulas truncate from opposite ends, so inner entries may differ by one.
  const TGradientColors plus = GradientRamp(0x000000, 0xFF8040, 0, 100, false);
  const TGradientColors minus = GradientRamp(0x000000, 0xFF8040, 0, -100, false);
  for (const TGradientColors* r : {&plus, &minus}) {
    EXPECT_EQ((*r)[0], E(0xFF8040));
    EXPECT_EQ((*r)[255], E(0x000000));
  }
  for (int i = 0; i < 256; ++i) {
    // The uint8_t channels are promoted to int before the subtraction, so a difference of -1 stays
    // -1 and abs works.
    EXPECT_LE(std::abs(plus[i].r - minus[i].r), 1) << i;
    EXPECT_LE(std::abs(plus[i].g - minus[i].g), 1) << i;
  }
  // With steps that divide evenly they are the same.
  EXPECT_EQ(GradientRamp(0, 0xFFFFFF, 0, 100, false), GradientRamp(0, 0xFFFFFF, 0, -100, false));
  // Negative folds fall from the end colour to the start colour at entry c and rise back.
  const TGradientColors neg = GradientRamp(0x000000, 0xFFFFFF, 0, -50, false);
  EXPECT_EQ(neg[0], E(0xFFFFFF));
  EXPECT_EQ(neg[128], E(0x000000));
  EXPECT_EQ(neg[255], E(0xFFFFFF));
}

TEST(GradientPatternTest, EachStyleHasItsSizeAndCorners) {
  // A ramp whose red channel is the entry number, so a pixel names its entry.
  TGradientColors ramp;
  // Red is the third byte of an entry, so entry 180 is drawn as 0xFFB40000 and a failed corner
  // shows in its red byte which entry was used.
  for (int i = 0; i < 256; ++i) ramp[std::size_t(i)] = {0, 0, uint8_t(i), 0};
  struct Case {
    TGradientStyle style;
    int w, h;
    int tl, tr, bl, br;  // entries at the four corners
  };
  const Case cases[] = {
      {gsRadialC, 362, 362, 255, 255, 255, 255}, {gsRadialT, 362, 181, 180, 180, 255, 255},
      {gsRadialB, 362, 181, 255, 255, 180, 180}, {gsRadialL, 181, 362, 180, 255, 180, 255},
      {gsRadialR, 181, 362, 255, 180, 255, 180}, {gsRadialTL, 181, 181, 0, 180, 180, 255},
      {gsRadialTR, 181, 181, 180, 0, 255, 180},  {gsRadialBL, 181, 181, 180, 255, 0, 180},
      {gsRadialBR, 181, 181, 255, 180, 180, 0},  {gsLinearH, 256, 1, 0, 255, 0, 255},
      {gsLinearV, 1, 256, 0, 0, 255, 255},       {gsReflectedH, 1, 512, 255, 255, 255, 255},
      {gsReflectedV, 512, 1, 255, 255, 255, 255}, {gsDiagonalLF, 128, 129, 0, 127, 128, 255},
      {gsDiagonalLB, 128, 129, 127, 0, 255, 128}, {gsDiagonalRF, 256, 256, 255, 0, 0, 255},
      {gsDiagonalRB, 256, 256, 0, 255, 255, 0},  {gsArrowL, 129, 256, 255, 127, 255, 127},
      {gsArrowR, 129, 256, 127, 255, 127, 255},  {gsArrowU, 256, 129, 255, 255, 127, 127},
      {gsArrowD, 256, 129, 127, 127, 255, 255},  {gsDiamond, 256, 256, 255, 255, 255, 255},
      {gsButterfly, 256, 256, 128, 128, 127, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const TBitmap32 p = GradientPattern(c.style, ramp, 0, 0);
    // The corner reads below use the expected size as coordinates, so a wrong size has to end the
    // test before they run.
    ASSERT_EQ(p.Width(), c.w);
    ASSERT_EQ(p.Height(), c.h);
    EXPECT_EQ(p.Pixel(0, 0), Px(ramp[std::size_t(c.tl)]));
    EXPECT_EQ(p.Pixel(c.w - 1, 0), Px(ramp[std::size_t(c.tr)]));
    EXPECT_EQ(p.Pixel(0, c.h - 1), Px(ramp[std::size_t(c.bl)]));
    EXPECT_EQ(p.Pixel(c.w - 1, c.h - 1), Px(ramp[std::size_t(c.br)]));
  }
  // The radial centre: the two middle columns and rows are both at distance 0.
  const TBitmap32 radial = GradientPattern(gsRadialC, ramp, 0, 0);
  EXPECT_EQ(radial.Pixel(180, 181), Px(ramp[0]));
  EXPECT_EQ(radial.Pixel(181, 180), Px(ramp[0]));
  // Column 0 is 180 steps from the middle column 180, hence entry 180. The corner at (0, 0) is 180
  // away both ways, about 254.6, and the table expects entry 255 there.
  EXPECT_EQ(radial.Pixel(0, 180), Px(ramp[180]));
}

TEST_F(GradientTest, SettersClampAndReverseExchangesTheColours) {
  TGradient g(nullptr, "GDE");
  EXPECT_EQ(g.Style(), gsRadialC);
  EXPECT_EQ(g.ColorBegin(), 0xFFFFFFu);
  g.SetShift(150);
  EXPECT_EQ(g.Shift(), 100);
  g.SetShift(-130);
  EXPECT_EQ(g.Shift(), -100);
  g.SetRotation(101);
  EXPECT_EQ(g.Rotation(), 100);
  // Both must be back at 0 before the pixel checks: a shift still at -100 would move the end
  // colour onto the start colour and make the whole ramp red.
  g.SetShift(0);
  g.SetRotation(0);

  // This style is 256 by 1 with one entry per column, so pixels 0 and 255 are the two ends of the
  // ramp.
  g.SetStyle(gsLinearH);
  g.SetColorBegin(kRed);
  g.SetColorEnd(kBlue);
  TBitmap32 out;
  ASSERT_TRUE(g.CopyPatternToBitmap(&out));
  EXPECT_EQ(out.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(out.Pixel(255, 0), 0xFF0000FFu);
  g.SetReverse(true);
  ASSERT_TRUE(g.CopyPatternToBitmap(&out));
  EXPECT_EQ(out.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(out.Pixel(255, 0), 0xFFFF0000u);
  // Every pixel is opaque.
  for (int x = 0; x < out.Width(); ++x) EXPECT_EQ(out.Pixel(x, 0) >> 24, 0xFFu);
}

TEST_F(GradientTest, CustomStyleWithoutHandlerIsAChecker) {
  TGradient g(nullptr, "GDE");
  g.SetColorBegin(kRed);
  g.SetColorEnd(kBlue);
  g.SetShift(50);  // the checker takes the unshifted colours
  g.SetStyle(gsCustom);
  TBitmap32 out;
  ASSERT_TRUE(g.CopyPatternToBitmap(&out));
  ASSERT_EQ(out.Width(), 2);
  ASSERT_EQ(out.Height(), 2);
  EXPECT_EQ(out.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(out.Pixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(out.Pixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(out.Pixel(0, 1), 0xFF0000FFu);

  int calls = 0;
  g.OnCustom = [&calls](QObject*, const TGradientColors& colors, TBitmap32& pattern) {
    ++calls;
    // The handler sizes the pattern itself. Width 3 afterwards shows that its bitmap took the
    // place of the 2 by 2 checker.
    pattern.SetSize(3, 1);
    pattern.Clear(Px(colors[255]));
  };
  g.UpdatePattern();
  ASSERT_TRUE(g.CopyPatternToBitmap(&out));
  // One call covers UpdatePattern and the copy together; copying must not run the handler a second
  // time.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(out.Width(), 3);
}

TEST_F(GradientTest, UpdatesDeferTheRebuildAndBlockTheCopy) {
  TGradient g(nullptr, "GDE");
  // The vertical style is 1 pixel wide and the horizontal one 256, so the width alone tells which
  // pattern is current.
  g.SetStyle(gsLinearV);
  TBitmap32 out(5, 5);
  out.Clear(0xFF123456u);
  g.BeginUpdate();
  g.BeginUpdate();
  g.SetStyle(gsLinearH);
  EXPECT_FALSE(g.CopyPatternToBitmap(&out));
  // A refused copy leaves the target alone, both its size and its pixels.
  EXPECT_EQ(out.Width(), 5);
  EXPECT_EQ(out.Pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(g.Pattern().Width(), 1);  // not rebuilt yet
  // Updates nest: this closes only the inner one, and the rebuild waits for the outer EndUpdate.
  g.EndUpdate();
  EXPECT_EQ(g.Pattern().Width(), 1);
  g.EndUpdate();
  EXPECT_EQ(g.Pattern().Width(), 256);
  EXPECT_FALSE(g.CopyPatternToBitmap(nullptr));
}

TEST_F(GradientTest, SystemColoursFollowThePalette) {
  TGradient g(nullptr, "GDE");
  g.SetUseSysColors(true);
  EXPECT_EQ(g.ColorBegin(), TGradient::SysActiveCaption());
  EXPECT_EQ(g.ColorEnd(), TGradient::SysGradientActiveCaption());
  QPalette pal = g.palette();
  // The application palette is shared by the whole process, so it is put back below to keep later
  // tests from seeing the changed highlight.
  const QPalette saved = QApplication::palette();
  pal.setColor(QPalette::Highlight, QColor(10, 20, 30));
  QApplication::setPalette(pal);
  // Delivers events still in the queue, so that a posted palette change has arrived before the
  // colour is read.
  QApplication::sendPostedEvents();
  // The start colour follows the Highlight role: 10, 20, 30 is 0x0A, 0x14, 0x1E.
  EXPECT_EQ(g.ColorBegin(), 0x0A141Eu);
  QApplication::setPalette(saved);
  // Setting a colour leaves the system colours.
  g.SetColorBegin(kRed);
  EXPECT_FALSE(g.UseSysColors());
}

TEST_F(GradientTest, PaintsThePatternInsideTheBorder) {
  TGradient g(nullptr, "GDE");
  g.resize(40, 20);
  g.SetStyle(gsLinearH);
  // With both ends red the pixel in the middle does not depend on its place in the ramp.
  g.SetColorBegin(kRed);
  g.SetColorEnd(kRed);
  g.SetBorderColor(0x00FF00);
  g.SetBorderWidth(3);
  const QImage shot = g.grab().toImage();
  // (1, 1) lies within the 3-pixel border, while (20, 10) is the middle of the 40 by 20 widget.
  EXPECT_EQ(shot.pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(shot.pixel(20, 10), 0xFFFF0000u);
}

using HeaderTest = FormsTest;

TEST_F(HeaderTest, SectionsAreTitleAndCloseAndClickByPosition) {
  THeaderControl h(nullptr, "HeaderControl4", "История действий");
  h.resize(200, THeaderControl::kHeight);
  ASSERT_EQ(h.SectionCount(), 2);
  EXPECT_EQ(h.SectionText(0), "История действий");
  EXPECT_TRUE(h.SetStrProp("Sections[0].Text", "History"));
  EXPECT_EQ(h.SectionText(0), "History");
  // Only indexes 0 and 1 exist, so the path is refused by returning false.
  EXPECT_FALSE(h.SetStrProp("Sections[5].Text", "x"));
  // Property paths are matched without regard to case.
  EXPECT_EQ(h.GetStrProp("sections[0].text").value_or(""), "History");

  QList<int> clicks;
  h.OnSectionClick = [&clicks](THeaderControl*, int s) { clicks << s; };
  // At a width of 200, x = 20 falls in the title section and x = 195 in the close section at the
  // right end.
  QTest::mouseClick(&h, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseClick(&h, Qt::LeftButton, {}, QPoint(195, 10));
  // A press on one section released over the other clicks nothing.
  QTest::mousePress(&h, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseRelease(&h, Qt::LeftButton, {}, QPoint(195, 10));
  // Three gestures but two entries: the full clicks report 0 and 1 in order, and the split press
  // adds nothing.
  EXPECT_EQ(clicks, (QList<int>{0, 1}));
}

}  // namespace

namespace {

TEST_F(GradientTest, GeneratorWindowHostsAHiddenGradient) {
  TFormGD form;
  EXPECT_EQ(form.Name(), "FormGD");
  EXPECT_EQ(form.FindComponent("GDE"), form.GDE);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.GDE->ColorEnd(), TGradient::SysButtonFace());
  TBitmap32 out;
  EXPECT_TRUE(form.GDE->CopyPatternToBitmap(&out));
  // 362 is the width of the full radial pattern, the default style, so the pattern is available
  // although the form is never shown.
  EXPECT_EQ(out.Width(), 362);
}

}  // namespace
