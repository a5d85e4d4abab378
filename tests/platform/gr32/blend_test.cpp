/*
 * Pins down the colour arithmetic of the bitmap library, from single channels up to whole-bitmap
 * filters. Pixels are 32-bit values with alpha in the top byte, then red, green and blue. Div255
 * is checked over its whole input range, the blend tests fix the alpha extremes and some worked
 * mixes to the exact bit, and the filter test compares bitmaps with single-pixel helpers or with
 * values worked out by hand.
 */
#include "platform/gr32/bitmap32.h"

#include <gtest/gtest.h>

TEST(Blend, Div255IsExactRoundingOverTheWholeRange) {
  // The right side is x / 255 rounded to nearest: 127 gives 509 / 510 = 0 and 128 gives 511 / 510
  // = 1. Ties can't occur because 255 is odd, and 255 * 255 is the largest product of two channel
  // bytes.
  for (uint32_t x = 0; x <= 255u * 255u; ++x) ASSERT_EQ(Div255(x), (2 * x + 255) / 510) << x;
}

TEST(Blend, IdentitiesAtAlphaAndMasterAlphaExtremes) {
  // The last background has colour bits under zero alpha, so a result that normalised transparent
  // pixels to 0 would fail the exact comparisons with b.
  const TColor32 bgs[] = {0xFF102030u, 0x80102030u, 0x00102030u};
  const TColor32 fgs[] = {0xFFC08040u, 0x00C08040u, 0x7FC08040u};
  for (TColor32 b : bgs) {
    for (TColor32 f : fgs) {
      SCOPED_TRACE(testing::Message() << std::hex << f << " over " << b);
      EXPECT_EQ(BlendRegEx(f, b, 0), b);
      EXPECT_EQ(MergeRegEx(f, b, 0), b);
      EXPECT_EQ(BlendRegEx(f, b, 255), BlendReg(f, b));
      EXPECT_EQ(MergeRegEx(f, b, 255), MergeReg(f, b));
    }
    EXPECT_EQ(BlendReg(SetAlpha(0xC08040u, 0), b), b);
    EXPECT_EQ(BlendReg(0xFFC08040u, b), 0xFFC08040u);
    EXPECT_EQ(MergeReg(SetAlpha(0xC08040u, 0), b), b);
    EXPECT_EQ(MergeReg(0xFFC08040u, b), 0xFFC08040u);
  }
}

TEST(Blend, HandComputedMixes) {
  // Half-transparent white over opaque black: 255 * 128 / 255 = 128.
  EXPECT_EQ(BlendReg(0x80FFFFFFu, 0xFF000000u), 0xFF808080u);
  // 64/255 of red 200 over blue 100: red round(200*64/255)=50, blue round(100*191/255)=75.
  EXPECT_EQ(BlendReg(Color32(200, 0, 0, 64), Color32(0, 0, 100)), Color32(50, 0, 75));
  // Blend onto a transparent background darkens towards its colour; alpha is "over".
  EXPECT_EQ(BlendReg(Color32(200, 100, 0, 128), 0u), Color32(100, 50, 0, 128));
  // Merge onto transparent keeps the foreground exactly.
  EXPECT_EQ(MergeReg(Color32(200, 100, 0, 128), 0u), Color32(200, 100, 0, 128));
  // Merge of two half-transparent colours: wf = 128*255 = 32640, wb = 128*127 = 16256,
  // red = (200*32640 + 0 + 24448) / 48896 = 134, alpha = round(48896/255) = 192.
  EXPECT_EQ(MergeReg(Color32(200, 0, 0, 128), Color32(0, 0, 0, 128)), Color32(134, 0, 0, 192));
  // Merge over an opaque background equals blend.
  for (uint32_t a = 1; a < 255; a += 37)
    EXPECT_EQ(MergeReg(Color32(9, 99, 199, uint8_t(a)), 0xFF405060u), BlendReg(Color32(9, 99, 199, uint8_t(a)), 0xFF405060u));
  // Master alpha 127 on an opaque colour gives alpha 127.
  EXPECT_EQ(BlendRegEx(0xFFFFFFFFu, 0xFF000000u, 127), 0xFF7F7F7Fu);
}

TEST(ColorHelpers, ComponentsIntensityAndConversions) {
  const TColor32 c = Color32(10, 20, 30, 40);
  EXPECT_EQ(c, 0x280A141Eu);
  EXPECT_EQ(RedComponent(c), 10);
  EXPECT_EQ(AlphaComponent(c), 40);
  EXPECT_EQ(Intensity(0xFFFFFFFFu), 255);
  // The weights 61, 174 and 21 sum to 256, so white stays exactly 255 after the shift. The shift
  // truncates: the mix on the next line is 36040 >> 8 = 140.
  EXPECT_EQ(Intensity(Color32(100, 0, 0)), (61 * 100) >> 8);
  EXPECT_EQ(Intensity(Color32(10, 200, 30)), (61 * 10 + 174 * 200 + 21 * 30) >> 8);
  EXPECT_EQ(WinColor(Color32(1, 2, 3)), 0x030201);
  EXPECT_EQ(Color32FromWin(0x030201), Color32(1, 2, 3));
  EXPECT_EQ(Gray32(7, 9), 0x09070707u);
  EXPECT_EQ(SetAlpha(0xFF123456u, 0), 0x00123456u);
  EXPECT_EQ(InvertColor(0x80102030u), 0x80EFDFCFu);
}

TEST(ColorHelpers, HslRoundTripAndKnownValues) {
  float h, s, l;
  RGBtoHSL(Color32(255, 0, 0), h, s, l);
  EXPECT_FLOAT_EQ(h, 0.0f);
  EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(l, 0.5f);
  RGBtoHSL(Color32(0, 0, 255), h, s, l);
  EXPECT_NEAR(h, 2.0f / 3.0f, 1e-6);
  RGBtoHSL(Color32(128, 128, 128), h, s, l);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(HSLtoRGB(1.0f / 3.0f, 1.0f, 0.5f), Color32(0, 255, 0));
  EXPECT_EQ(HSLtoRGB(0.0f, 0.0f, 1.0f, 7), Color32(255, 255, 255, 7));
  // The way back must round to the nearest byte, since the float trip gets no tolerance here.
  for (TColor32 c : {Color32(12, 200, 99), Color32(250, 251, 3), Color32(1, 2, 3), Color32(77, 0, 140)}) {
    RGBtoHSL(c, h, s, l);
    EXPECT_EQ(HSLtoRGB(h, s, l), c);
  }
}

TEST(ColorFilters, GrayscaleInvertAndIntensityToAlpha) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, Color32(200, 100, 50, 77));
  src.SetPixel(1, 0, Color32(0, 255, 0, 255));
  TBitmap32 g;
  ColorToGrayscale(g, src);
  ASSERT_EQ(g.Width(), 2);
  EXPECT_EQ(g.Pixel(0, 0), Gray32(Intensity(src.Pixel(0, 0)), 77));
  InvertRGB(g, src);
  EXPECT_EQ(g.Pixel(0, 0), Color32(55, 155, 205, 77));
  TBitmap32 mask(2, 1);
  mask.Clear(0xFFFFFFFFu);
  mask.SetPixel(1, 0, Color32(0, 0, 0));
  TBitmap32 t = src;
  IntensityToAlpha(t, mask);
  // White in the mask gives alpha 255 in place of the old 77, while the colour channels of t stay.
  EXPECT_EQ(t.Pixel(0, 0), Color32(200, 100, 50, 255));
  EXPECT_EQ(t.Pixel(1, 0), Color32(0, 255, 0, 0));
  AlphaToGrayscale(g, src);
  EXPECT_EQ(g.Pixel(0, 0), Gray32(77));
}
