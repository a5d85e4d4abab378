#include "effects/tone.h"

#include <gtest/gtest.h>

namespace {

// A bitmap whose pixels are the given grey values with alpha 77 (so alpha handling shows).
TBitmap32 Greys(const std::vector<int>& values) {
  TBitmap32 b(int(values.size()), 1);
  for (size_t i = 0; i < values.size(); ++i)
    b.SetPixel(int(i), 0, Gray32(uint8_t(values[i]), 77));
  return b;
}

TGimpHistogram32 HistogramOf(const TBitmap32& b) {
  TGimpHistogram32 h;
  h.Calculate(b);
  return h;
}

TEST(GimpLut, ApplyMapsEachChannelByItsTableAndKeepsAlpha) {
  TGimpLut lut;
  lut.SetIdentity(3);
  for (int i = 0; i < 256; ++i) {
    lut.Luts[0][size_t(i)] = uint8_t(255 - i);
    lut.Luts[2][size_t(i)] = uint8_t(i / 2);
  }
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, Color32(10, 20, 30, 40));
  src.SetPixel(1, 0, Color32(200, 100, 50, 0));
  TBitmap32 dst;
  GimpLutApply(lut, src, dst);
  ASSERT_EQ(dst.Width(), 2);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(245, 20, 15, 40));
  EXPECT_EQ(dst.Pixel(1, 0), Color32(55, 100, 25, 0));
  // In place works the same.
  GimpLutApply(lut, src, src);
  EXPECT_EQ(src.Pixel(1, 0), Color32(55, 100, 25, 0));
}

TEST(GimpHistogram, CountsValueAsMaxAndClampsRanges) {
  TBitmap32 b(3, 1);
  b.SetPixel(0, 0, Color32(10, 200, 30));
  b.SetPixel(1, 0, Color32(10, 20, 30));
  b.SetPixel(2, 0, Color32(255, 0, 0));
  TGimpHistogram32 h = HistogramOf(b);
  EXPECT_EQ(h.NChannels(), 4);
  EXPECT_EQ(h.Value(0, 200), 1);
  EXPECT_EQ(h.Value(0, 30), 1);
  EXPECT_EQ(h.Value(0, 255), 1);
  EXPECT_EQ(h.Value(1, 10), 2);
  EXPECT_EQ(h.Value(3, 30), 2);
  EXPECT_EQ(h.Count(1, -50, 500), 3);  // both ends clamped
  EXPECT_EQ(h.Count(1, 11, 254), 0);
  EXPECT_EQ(h.Count(1, 20, 10), 0);    // to < from
  EXPECT_EQ(h.Count(4, 0, 255), 0);    // no alpha channel counted
  EXPECT_EQ(h.Count(-1, 0, 255), 0);
  TGimpHistogram32 none;
  EXPECT_EQ(none.Count(0, 0, 255), 0);
}

TEST(GimpHistogram, CountsPastFloatPrecision) {
  // 2^24 + 1 pixels of one value: a float count would stop at 2^24.
  const int w = 4097, hgt = 4096;
  TBitmap32 b(w, hgt);
  b.Clear(Color32(7, 7, 7));
  TGimpHistogram32 h = HistogramOf(b);
  EXPECT_EQ(h.Value(1, 7), double(w) * hgt);
  EXPECT_EQ(h.Count(0, 0, 255), double(w) * hgt);
}

TEST(GimpHistogram, DrawBarHeightsRoundHalvesToEven) {
  std::vector<int> v(10, 0);
  v.insert(v.end(), 5, 255);
  TGimpHistogram32 h = HistogramOf(Greys(v));
  h.Draw(1);
  const TBitmap32& bmp = h.Bitmap();
  ASSERT_EQ(bmp.Width(), 256);
  ASSERT_EQ(bmp.Height(), 256);
  // Column 0: the largest count, h = 255: rows 1..255.
  EXPECT_EQ(bmp.Pixel(0, 0), h.BackgroundColor);
  EXPECT_EQ(bmp.Pixel(0, 1), h.Color);
  EXPECT_EQ(bmp.Pixel(0, 255), h.Color);
  // Column 255: half the largest, 127.5 rounds to 128: rows 128..255.
  EXPECT_EQ(bmp.Pixel(255, 127), h.BackgroundColor);
  EXPECT_EQ(bmp.Pixel(255, 128), h.Color);
  // Empty bins draw nothing.
  EXPECT_EQ(bmp.Pixel(100, 255), h.BackgroundColor);
  // A channel that was not counted leaves only the background.
  h.Draw(4);
  EXPECT_EQ(bmp.Pixel(0, 255), h.BackgroundColor);
}

TEST(Levels, StretchCases) {
  struct Case {
    const char* name;
    std::vector<int> pixels;
    int low, high;
  };
  std::vector<int> uniform;
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 256; ++i) uniform.push_back(i);
  const std::vector<Case> cases = {
      {"one bin", std::vector<int>(50, 90), 90, 90},
      // 1/256 after bin 0 is farther from 0.6 % than 2/256; bin 1 is the last one nearer.
      {"uniform", uniform, 2, 253},
      {"empty", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGimpHistogram32 h = HistogramOf(c.pixels.empty() ? TBitmap32() : Greys(c.pixels));
    TLevels lv;
    lv.Gamma[1] = 3;
    lv.LowOutput[1] = 40;
    lv.Stretch(h, 1);
    EXPECT_EQ(lv.LowInput[1], c.low);
    EXPECT_EQ(lv.HighInput[1], c.high);
    EXPECT_EQ(lv.Gamma[1], 1.0);
    EXPECT_EQ(lv.LowOutput[1], 0);
  }
}

TEST(Levels, AutoStretchesColourChannelsAndResetsValue) {
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, Color32(50, 60, 70));
  b.SetPixel(1, 0, Color32(50, 60, 70));
  TGimpHistogram32 h = HistogramOf(b);
  TLevels lv;
  lv.LowInput[0] = 33;
  lv.Auto(h, true);
  EXPECT_EQ(lv.LowInput[0], 0);
  EXPECT_EQ(lv.HighInput[0], 255);
  EXPECT_EQ(lv.LowInput[1], 50);
  EXPECT_EQ(lv.HighInput[2], 60);
  EXPECT_EQ(lv.LowInput[3], 70);
  TLevels grey;
  grey.Auto(h, false);
  EXPECT_EQ(grey.LowInput[0], 70);  // value = max(R, G, B)
  EXPECT_EQ(grey.LowInput[1], 0);
}

TEST(Levels, TransfersStepOnEqualInputsAndRoundHalvesUp) {
  TLevels lv;
  lv.LowInput[0] = lv.HighInput[0] = 100;
  lv.LowInput[1] = 0;
  lv.HighInput[1] = 6;
  lv.CalculateTransfers();
  EXPECT_EQ(lv.Input[0][0], 0);
  EXPECT_EQ(lv.Input[0][100], 0);
  EXPECT_EQ(lv.Input[0][101], 255);
  EXPECT_EQ(lv.Input[0][255], 255);
  // 1/6 x 255 = 42.5 goes up to 43 (halves to even would give 42).
  EXPECT_EQ(lv.Input[1][1], 43);
  EXPECT_EQ(lv.Input[1][6], 255);
  // Defaults: identity.
  for (int j = 0; j < 256; ++j) EXPECT_EQ(lv.Input[2][size_t(j)], j);
}

TEST(LevelsTool, DefaultTableIsIdentityAndMapUsesTheSourceCopy) {
  TBitmap32 src(256, 1);
  for (int i = 0; i < 256; ++i) src.SetPixel(i, 0, Color32(uint8_t(i), uint8_t(255 - i), uint8_t(i), 9));
  TGimpLevelsTool32 tool(src);
  TBitmap32 out;
  tool.Map(out);
  ASSERT_EQ(tool.Lut.NChannels(), 3);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(tool.Lut.Luts[size_t(k)][size_t(j)], j);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out.Pixel(i, 0), src.Pixel(i, 0));

  // Value levels act on every colour channel after the channel's own levels.
  src.Clear(0);  // the tool keeps its own copy
  tool.Channel = 0;
  tool.SetHighOutput(127);
  tool.Channel = 1;
  tool.SetLowInput(100);
  tool.SetHighInput(100);
  EXPECT_EQ(tool.GetLowInput(), 100);
  tool.Map(out);
  EXPECT_EQ(RedComponent(out.Pixel(100, 0)), 0);
  EXPECT_EQ(RedComponent(out.Pixel(101, 0)), 127);
  EXPECT_EQ(GreenComponent(out.Pixel(0, 0)), 127);  // 255 x 127/255
  EXPECT_EQ(AlphaComponent(out.Pixel(5, 0)), 9);
  tool.ResetAll();
  tool.Map(out);
  EXPECT_EQ(GreenComponent(out.Pixel(0, 0)), 255);
}

TEST(LevelsTool, AlphaOfFourChannelImagePassesUnchanged) {
  TLevels lv;
  lv.HighOutput[0] = 10;
  lv.HighOutput[4] = 10;
  EXPECT_DOUBLE_EQ(lv.LutValue(4, 3, 0.7), 0.7 * 10 / 255);  // own levels only
  EXPECT_NEAR(lv.LutValue(3, 2, 1.0), 10.0 / 255, 1e-12);
}

TEST(LevelsTool, SliderPositions) {
  TBitmap32 src(1, 1);
  TGimpLevelsTool32 tool(src);
  TBitmap32 canvas(262, 24);
  canvas.Clear(0xFF123456u);
  tool.DrawInputSliders(canvas, 3);
  tool.DrawOutputSliders(canvas, 3);
  // w = 256: low at 3, high at 3 + 255, gamma 1 in the middle 130.5, rounded to even.
  EXPECT_EQ(tool.SliderPos, (std::array<int, 5>{3, 130, 258, 3, 258}));
  // The gamma triangle: grey inside, black outline at the base.
  EXPECT_EQ(canvas.Pixel(130, 15), 0xFF808080u);
  EXPECT_EQ(canvas.Pixel(130, 19), 0xFF000000u);
  EXPECT_EQ(canvas.Pixel(130, 11), 0xFF123456u);

  tool.Channel = 2;
  tool.SetGamma(2);
  tool.SetLowInput(64);
  tool.SetHighOutput(128);
  TBitmap32 narrow(200, 24);
  tool.DrawInputSliders(narrow, 3);
  tool.DrawOutputSliders(narrow, 3);
  // w = 194: x0 = 3 + Round(48.5) = 51, x2 = 3 + Round(193.24) = 196, mid 123.5,
  // t = log10(0.5): 123.5 - 0.30103 x 72.5 = 101.67 -> 102; outputs 3 and 3 + 97.
  EXPECT_EQ(tool.SliderPos, (std::array<int, 5>{51, 102, 196, 3, 100}));
}

TEST(ColorBar, EndsHalfFlagAndVertical) {
  TGimpColorBar32 bar;
  TBitmap32 b(512, 10);
  b.Clear(0x40FFFFFFu);
  bar.SetChannel(1);
  bar.Draw(b);
  EXPECT_EQ(b.Pixel(0, 9), 0x40000000u);  // alpha kept, entry 0 black
  EXPECT_EQ(b.Pixel(511, 9), 0x40FF0000u);
  EXPECT_TRUE(bar.Half);
  // The next horizontal draw touches only the upper half.
  bar.SetChannel(3);
  bar.Draw(b);
  EXPECT_EQ(b.Pixel(511, 4), 0x400000FFu);
  EXPECT_EQ(b.Pixel(511, 5), 0x40FF0000u);

  bar.SetColor(1.0, 0.5, 0.25);
  EXPECT_EQ(bar.Buffer[255], (TGimpColorBar32::TTriple{255, 128, 64}));  // 127.5 -> 128, 63.75
  EXPECT_EQ(bar.Buffer[5], (TGimpColorBar32::TTriple{5, 2, 1}));         // 2.5 -> 2, 1.25

  std::array<uint8_t, 256> r{}, g{}, bl{};
  for (int i = 0; i < 256; ++i) { r[size_t(i)] = uint8_t(i); g[size_t(i)] = 7; bl[size_t(i)] = uint8_t(255 - i); }
  bar.SetBuffers(r.data(), g.data(), bl.data());
  bar.Orientation = 1;
  TBitmap32 v(3, 128);
  bar.Draw(v);
  EXPECT_EQ(v.Pixel(1, 0), Color32(255, 7, 0, 0));     // bright end on top
  EXPECT_EQ(v.Pixel(1, 127), Color32(1, 7, 254, 0));   // 255 - 254
}

}  // namespace
