// Automatic corrections of TImageEnProc: histogram equalisation and automatic white balance.
#include <gtest/gtest.h>

#include <vector>

#include "imageops/imageenproc.h"
#include "imageops/proc_pixels.h"

namespace {

TIEBitmap Filled(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

// One grey value per column (or per row when transposed).
TIEBitmap Greys(const std::vector<uint8_t>& values, int length, bool transposed) {
  const int n = int(values.size());
  TIEBitmap b(transposed ? length : n, transposed ? n : length, ie24RGB);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint8_t v = values[size_t(transposed ? y : x)];
      b.RGBLine(y)[x] = TRGB{v, v, v};
    }
  return b;
}

}  // namespace

TEST(ProcEqualize, Bounds) {
  // One colour of grey level 100: its range spans the whole scale.
  std::array<uint32_t, 256> one{};
  one[100] = 64;
  const TEqualizeBounds b1 = EqualizeBounds(one, 64);
  EXPECT_EQ(b1.Low[100], 0);
  EXPECT_EQ(b1.High[100], 255);
  EXPECT_EQ(b1.Low[99], 0);
  EXPECT_EQ(b1.High[99], 0);
  EXPECT_EQ(b1.Low[101], 255);

  // Half at 0, half at 255. The step is taken only while the sum is strictly above it, so
  // 8 pixels of step 1/16 advance 127 levels, not 128.
  std::array<uint32_t, 256> two{};
  two[0] = 8;
  two[255] = 8;
  const TEqualizeBounds b2 = EqualizeBounds(two, 16);
  EXPECT_EQ(b2.Low[0], 0);
  EXPECT_EQ(b2.High[0], 127);
  EXPECT_EQ(b2.Low[77], 127);
  EXPECT_EQ(b2.High[77], 127);
  EXPECT_EQ(b2.Low[255], 127);
  EXPECT_EQ(b2.High[255], 255);
}

TEST(ProcEqualize, SingleColourUnchanged) {
  for (TRGB c : {TRGB{100, 100, 100}, TRGB{30, 140, 60}, TRGB{0, 0, 0}, TRGB{255, 255, 255}}) {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Filled(5, 4, c));
    proc.HistAutoEqualize();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(proc.IEBitmap()->RGBLine(y)[x], c) << int(c.r);
  }
}

TEST(ProcEqualize, NeighbourhoodMeansReadTheUnchangedPicture) {
  // Columns (or rows) 0, 0, 255, 255. Inner edge pixels take their 3x3 mean (85 and 170),
  // the outer ones keep 0 and 255 (their edge-repeated neighbourhood is uniform). Reading
  // an already changed row would move the results of the later rows.
  for (bool transposed : {false, true}) {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Greys({0, 0, 255, 255}, 4, transposed));
    proc.HistAutoEqualize();
    const std::vector<uint8_t> want = {0, 85, 170, 255};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint8_t v = want[size_t(transposed ? y : x)];
        ASSERT_EQ(proc.IEBitmap()->RGBLine(y)[x], (TRGB{v, v, v})) << x << "," << y << " t=" << transposed;
      }
  }
}

TEST(ProcEqualize, SpreadsANarrowRange) {
  // Columns of levels 100..103 in equal shares: bounds 0/63, 63/127, 127/191, 191/255.
  // Column 0 has a mean grey of 100, above its high bound: it takes high[100] = 63.
  // Column 3 has a mean of 102, below its low bound: it takes low[103] = 191.
  TImageEnProc proc;
  proc.IEBitmap()->Assign(Greys({100, 101, 102, 103}, 64, false));
  proc.HistAutoEqualize();
  const TIEBitmap& b = *proc.IEBitmap();
  EXPECT_EQ(b.RGBLine(5)[0], (TRGB{63, 63, 63}));
  EXPECT_EQ(b.RGBLine(5)[3], (TRGB{191, 191, 191}));
}

TEST(ProcAutoWhite, Coefficients) {
  // (250, 248, 246): S about 0.29, L about 0.97, H about 0.083: white.
  const THsl c = RgbToHsl(250, 248, 246);
  EXPECT_NEAR(c.S, 0.2857, 1e-3);
  EXPECT_NEAR(c.L, 0.9725, 1e-3);
  EXPECT_NEAR(c.H, 0.0833, 1e-3);
  EXPECT_EQ(RgbToHsl(128, 128, 128).H, 0.0);
  EXPECT_EQ(RgbToHsl(128, 128, 128).S, 0.0);
  EXPECT_NEAR(RgbToHsl(0, 0, 255).H, 4.0 / 6.0, 1e-12);
  EXPECT_NEAR(RgbToHsl(255, 0, 255).H, 5.0 / 6.0, 1e-12);  // negative hue wrapped

  // A whitish picture with a darker pixel: the dark one is scaled by the white's ratios.
  TIEBitmap pic = Filled(4, 2, TRGB{246, 248, 250});
  pic.RGBLine(1)[3] = TRGB{100, 100, 100};
  TImageEnProc proc;
  proc.IEBitmap()->Assign(pic);
  proc.WhiteBalance_AutoWhite();
  const TIEBitmap& b = *proc.IEBitmap();
  EXPECT_EQ(b.RGBLine(0)[0], (TRGB{255, 255, 255}));
  // 100 * 255/250 = 102, 100 * 255/248 = 102.8, 100 * 255/246 = 103.7, truncated.
  EXPECT_EQ(b.RGBLine(1)[3], (TRGB{103, 102, 102}));
}

TEST(ProcAutoWhite, WhatCountsAsWhite) {
  // A single-colour picture is scaled by 255 / its own value when the colour counts as
  // white (each product truncated: 200 * (255 / 200) lands just below 255) and is left as it
  // is otherwise.
  struct Case {
    TRGB in;   // blue, green, red
    TRGB out;
    const char* why;
  };
  const std::vector<Case> cases = {
      {{246, 248, 250}, {255, 255, 255}, "warm white"},
      {{200, 200, 200}, {254, 254, 254}, "grey, L 0.78, H 0"},
      {{178, 178, 178}, {178, 178, 178}, "L 0.698"},
      {{180, 180, 255}, {180, 180, 255}, "S 1"},
      {{180, 182, 200}, {180, 182, 200}, "H 0.017, first band"},
      {{190, 200, 180}, {190, 200, 180}, "H 0.417, second band"},
      {{200, 200, 180}, {200, 200, 180}, "H exactly 0.5, bound included"},
      {{200, 190, 180}, {200, 190, 180}, "H 0.583, third band"},
      {{180, 200, 190}, {255, 254, 255}, "H 0.25, between bands"},
      {{180, 200, 200}, {255, 254, 254}, "H 0.167"},
  };
  for (const Case& c : cases) {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Filled(2, 2, c.in));
    proc.WhiteBalance_AutoWhite();
    EXPECT_EQ(proc.IEBitmap()->RGBLine(1)[1], c.out) << c.why;
  }
}

TEST(ProcAutoWhite, NoWhitePixelLeavesThePicture) {
  TIEBitmap pic = Filled(3, 3, TRGB{20, 90, 200});
  pic.RGBLine(1)[1] = TRGB{0, 0, 0};
  TImageEnProc proc;
  proc.IEBitmap()->Assign(pic);
  proc.WhiteBalance_AutoWhite();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(proc.IEBitmap()->RGBLine(y)[x], pic.RGBLine(y)[x]);
}
