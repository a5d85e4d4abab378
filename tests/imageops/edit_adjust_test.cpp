/*
 * Pins down the exact arithmetic of the brightness, contrast and colour balance adjustments, then
 * the free rotation. Each function changes its bitmap in place. The colour tests fill a tiny
 * bitmap with one value and compare whole 32-bit pixels, so a touched alpha or a wrong rounding
 * direction shows up as well. The rotation tests check the new size first and then look for a
 * marker or for white background.
 */
#include "imageops/edit_adjust.h"

#include <gtest/gtest.h>

namespace {

// c + (c * amount) div 255, truncated toward zero, clamped; alpha untouched.
TEST(EditAdjust, BrightnessFormula) {
  // With amount 200, 128 gains 128 * 200 div 255 = 100 and becomes 228 (E4), while 1 gains 0.
  // Amounts beyond 255 are accepted and clamp: -300 takes white to black.
  struct Case {
    int amount;
    TColor32 in, out;
  };
  const Case cases[] = {
      {0, 0x80102030u, 0x80102030u},
      {-130, 0xFF804020u, 0xFF3F2010u},  // 128 - 65, 64 - 32, 32 - 16
      {200, 0x40FF8001u, 0x40FFE401u},
      {-300, 0xFFFFFFFFu, 0xFF000000u},
      {255, 0x00000102u, 0x00000204u},
      {100, 0xFF800000u, 0xFFB20000u},  // 128 -> 178, 0 stays 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    TBitmap32 b(2, 1);
    b.Bits()[0] = c.in;
    b.Bits()[1] = c.in;
    ApplyBrightness(b, c.amount);
    EXPECT_EQ(b.Bits()[0], c.out) << std::hex << b.Bits()[0];
    EXPECT_EQ(b.Bits()[1], c.out);
  }
}

// The panel's formulas, one pixel each: which function, its amounts, the pixel before and
// after.
TEST(EditAdjust, PanelFormulaTable) {
  enum Op { Preview, Contrast, Balance };
  // The meaning of a, b and c depends on op: brightness and contrast for Preview, the contrast
  // alone in a for Contrast, and red, green and blue for Balance.
  struct Case {
    const char* what;
    Op op;
    int a, b, c;
    TColor32 in, out;
  };
  // Contrast moves a channel away from 127 by its distance * amount div 255: 73 * 150 div 255 = 42
  // takes 200 to 242. Preview skips amounts of 1 and -1 altogether; by the formula, brightness -1
  // would turn 255 into 254. Its order matters too: contrast before brightness would leave 128 at
  // 178 instead of 208.
  const Case cases[] = {
      {"brightness 1 is untouched", Preview, 1, 0, 0, 0xFFFEC832u, 0xFFFEC832u},
      {"brightness -1 is untouched", Preview, -1, 0, 0, 0xFFFFC832u, 0xFFFFC832u},
      {"contrast 1 is untouched", Preview, 0, 1, 0, 0xFFFFC800u, 0xFFFFC800u},
      {"brightness 2 changes", Preview, 2, 0, 0, 0xFF80C800u, 0xFF81C900u},
      {"brightness then contrast", Preview, 100, 150, 0, 0xFF800000u, 0xFFD00000u},  // 178 -> 178 + 30
      {"contrast 150", Contrast, 150, 0, 0, 0x7FC8327Fu, 0x7FF2057Fu},  // 200 -> 242, 50 -> 5, 127 kept
      {"contrast -150 pulls toward 127", Contrast, -150, 0, 0, 0xFFC83280u, 0xFF9E5F80u},
      {"contrast past 0 clamps", Contrast, 1000, 0, 0, 0xFF0AF000u, 0xFF00FF00u},
      {"red 60 on 200 clamps", Balance, 60, 0, 0, 0x10C8C8C8u, 0x10FFC8C8u},
      {"each channel its own amount", Balance, -60, 30, 10, 0xFF646464u, 0xFF357B6Bu},
      {"all zero", Balance, 0, 0, 0, 0xFF646464u, 0xFF646464u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap32 b(3, 2);
    b.Clear(c.in);
    if (c.op == Preview) ApplyBrightnessContrast(b, c.a, c.b);
    if (c.op == Contrast) ApplyContrast(b, c.a);
    if (c.op == Balance) ApplyColorBalance(b, c.a, c.b, c.c);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(b.Bits()[i], c.out) << std::hex << b.Bits()[i];
  }
}

TEST(EditAdjust, RotateByQuarterTurnsSwapsSizesExactly) {
  TBitmap32 b(40, 20);
  b.Clear(0xFF000000u);
  b.SetPixel(0, 0, 0xFFFF0000u);  // top-left marker
  // A positive angle turns clockwise here, unlike TImageEnProc::Rotate, where 90 turns
  // counter-clockwise.
  RotateFree(b, 90, false);
  ASSERT_EQ(b.Width(), 20);
  ASSERT_EQ(b.Height(), 40);
  // Clockwise: the top-left corner goes to the top-right; nothing is white.
  EXPECT_EQ(b.Pixel(19, 0), 0xFFFF0000u);
  // The picture is black and red, so any white pixel would be background let in by a general
  // rotation; a quarter turn has no corners to fill.
  for (int i = 0; i < 20 * 40; ++i)
    if (b.Bits()[i] == 0xFFFFFFFFu) FAIL() << "white at " << i;
  // Turning back must restore both the size and the marker's place, so the two directions are
  // exact opposites.
  RotateFree(b, -90, false);
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 20);
  EXPECT_EQ(b.Pixel(0, 0), 0xFFFF0000u);
}

TEST(EditAdjust, RotateBy45GivesSquareWithWhiteCorners) {
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    TBitmap32 b(60, 40);
    b.Clear(0xFF204060u);
    RotateFree(b, 45, smooth);
    // The square's side is 0.7071 * 100 = 70.7, rounded to 71.
    const int side = int(std::nearbyint(0.70710678 * (60 + 40)));
    ASSERT_EQ(b.Width(), side);
    ASSERT_EQ(b.Height(), side);
    const int m = side - 1;
    for (auto [x, y] : {std::pair{0, 0}, {m, 0}, {0, m}, {m, m}}) EXPECT_EQ(b.Pixel(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(b.Pixel(side / 2, side / 2), 0xFF204060u);
  }
}

}  // namespace
