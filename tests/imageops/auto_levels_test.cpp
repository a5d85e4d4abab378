/*
 * Checks automatic level and contrast correction, first as histogram arithmetic on hand-made
 * counts, then on whole bitmaps changed in place. The arithmetic forms a chain: a pixel count
 * gives a clip limit, the limit gives the low and high ends of a histogram, and the ends give a
 * 256-entry lookup table. The bitmap tests append runs of pixels to a vector and lay it out as one
 * row, so a pixel's x is its position in that vector.
 */
#include "imageops/auto_levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using autolevels::THistogram;

// A 1-row bitmap holding the given pixels.
TBitmap32 Row(const std::vector<TColor32>& pixels) {
  TBitmap32 b(int(pixels.size()), 1);
  for (size_t i = 0; i < pixels.size(); ++i) b.SetPixel(int(i), 0, pixels[i]);
  return b;
}

std::vector<TColor32> Pixels(const TBitmap32& b) {
  return std::vector<TColor32>(b.Bits(), b.Bits() + size_t(b.Width()) * b.Height());
}

// count pixels of the colour c appended to v.
void Add(std::vector<TColor32>& v, int count, TColor32 c) { v.insert(v.end(), count, c); }

TEST(AutoLevelsMath, ClipLimitRoundsHalvesToEven) {
  // The expected limits fit n / 200 + 0.5 with ties going to the even number: 1000 gives 5.5, so
  // 6, while 1000000 gives 5000.5, so 5000.
  struct Case { uint64_t n, limit; } cases[] = {
      {0, 0}, {1, 1}, {100, 1}, {300, 2}, {1000, 6}, {1000000, 5000}, {24000000, 120000}};
  for (const auto& c : cases) EXPECT_EQ(autolevels::ClipLimit(c.n), c.limit) << c.n;
}

TEST(AutoLevelsMath, EndsSkipAtMostLimitPixels) {
  THistogram h{};
  h[0] = 1;  // one outlier: within a limit of 1, so skipped
  h[60] = 49;
  h[160] = 50;
  EXPECT_EQ(autolevels::LowEnd(h, 1), 60);
  EXPECT_EQ(autolevels::HighEnd(h, 1), 160);
  h[0] = 2;  // two outliers exceed the limit and fix the low end
  EXPECT_EQ(autolevels::LowEnd(h, 1), 0);
  h[255] = 1;
  EXPECT_EQ(autolevels::HighEnd(h, 1), 160);
  EXPECT_EQ(autolevels::HighEnd(h, 0), 255);

  // With nothing to count, each scan runs to the far side, so the ends come back crossed, low
  // above high.
  THistogram empty{};
  EXPECT_EQ(autolevels::LowEnd(empty, 0), 255);
  EXPECT_EQ(autolevels::HighEnd(empty, 0), 0);
}

TEST(AutoLevelsMath, StretchTableHalvesToEvenAndClamps) {
  // Inside the range the result is (v - low) * 255 / (high - low); for 0..6, v = 5 gives 1275 / 6
  // = 212.5.
  struct Case { int low, high, v, out; } cases[] = {
      {0, 2, 1, 128},     // 127.5
      {0, 6, 1, 42},      // 42.5
      {0, 6, 3, 128},     // 127.5
      {0, 6, 5, 212},     // 212.5
      {10, 20, 15, 128},  // 127.5
      {10, 20, 5, 0},     // below the low end
      {10, 20, 10, 0},
      {10, 20, 20, 255},
      {10, 20, 25, 255},  // above the high end
      {0, 255, 77, 77},
  };
  for (const auto& c : cases)
    EXPECT_EQ(autolevels::StretchTable(c.low, c.high)[c.v], c.out)
        << c.low << ".." << c.high << " at " << c.v;
}

TEST(AutoLevels, StretchesEachChannelOnItsOwnAndKeepsAlpha) {
  // 100 pixels: limit 1. Red spans 50..150, green 20..120 with one clipped outlier at 255,
  // blue 0..200.
  std::vector<TColor32> v;
  Add(v, 10, Color32(50, 20, 0, 7));
  Add(v, 79, Color32(100, 70, 100, 200));
  Add(v, 10, Color32(150, 120, 200, 0));
  Add(v, 1, Color32(100, 255, 100, 255));
  TBitmap32 b = Row(v);
  TImaBest().AutoLevels(b);
  EXPECT_EQ(b.Pixel(0, 0), Color32(0, 0, 0, 7));
  EXPECT_EQ(b.Pixel(10, 0), Color32(128, 128, 128, 200));  // 127.5 each, to even
  EXPECT_EQ(b.Pixel(89, 0), Color32(255, 255, 255, 0));
  EXPECT_EQ(b.Pixel(99, 0), Color32(128, 255, 128, 255));  // the outlier saturates
}

TEST(AutoLevels, OneConstantChannelLeavesEverythingUnchanged) {
  std::vector<TColor32> v;
  // Red has no spread, while green covers 40..139 and could be stretched; one flat channel must
  // stop the correction for all three.
  for (int i = 0; i < 300; ++i) v.push_back(Color32(90, uint8_t(40 + i % 100), uint8_t(i % 200)));
  TBitmap32 b = Row(v);
  TImaBest().AutoLevels(b);
  EXPECT_EQ(Pixels(b), v);
}

TEST(AutoLevels, FullRangeWithSaturatedEndsIsUnchanged) {
  std::vector<TColor32> v;
  // The extra black and white pixels lift both end counts to 11, above the clip limit. The ramp
  // alone has one pixel per level, so its ends would be clipped and the picture would change.
  Add(v, 10, Color32(0, 0, 0));
  for (int i = 0; i < 256; ++i) v.push_back(Color32(uint8_t(i), uint8_t(255 - i), uint8_t(i)));
  Add(v, 10, Color32(255, 255, 255));
  TBitmap32 b = Row(v);
  TImaBest().AutoLevels(b);
  EXPECT_EQ(Pixels(b), v);
}

TEST(AutoContrast, OneStretchFromIntensityKeepsGreysGrey) {
  // 100 pixels, limit 1: intensities 50 (greys), 150 (greys), and coloured pixels between.
  std::vector<TColor32> v;
  Add(v, 10, Color32(50, 50, 50, 1));
  Add(v, 10, Color32(150, 150, 150, 2));
  // The weights 61, 174 and 21 add up to 256, so a grey's intensity is its own value and the range
  // here is exactly 50..150.
  Add(v, 80, Color32(120, 100, 80, 3));  // intensity (7320 + 17400 + 1680) >> 8 = 103
  TBitmap32 b = Row(v);
  TImaBest().AutoContrast(b);
  EXPECT_EQ(b.Pixel(0, 0), Color32(0, 0, 0, 1));
  EXPECT_EQ(b.Pixel(10, 0), Color32(255, 255, 255, 2));
  // round((v - 50) * 2.55): 178.5 -> 178, 127.5 -> 128, 76.5 -> 76
  EXPECT_EQ(b.Pixel(20, 0), Color32(178, 128, 76, 3));
}

TEST(AutoContrast, UniformIntensityIsUnchanged) {
  // Different colours of one intensity: no spread, nothing to do.
  std::vector<TColor32> v;
  Add(v, 50, Color32(100, 100, 100));
  Add(v, 50, Color32(105, 100, 88));  // (6405 + 17400 + 1848) >> 8 = 100
  // Guards the premise: if the weights changed and the two intensities differed, the check below
  // would no longer test a uniform picture.
  ASSERT_EQ(autolevels::Intensity(v[0]), autolevels::Intensity(v[50]));
  TBitmap32 b = Row(v);
  TImaBest().AutoContrast(b);
  EXPECT_EQ(Pixels(b), v);
}

TEST(AutoLevels, TinyAndEmptyBitmapsAreLeftAlone) {
  // For a single pixel the clip limit is already 1, so the pixel itself falls within the clipped
  // share and leaves no range to stretch.
  TBitmap32 one(1, 1);
  one.SetPixel(0, 0, Color32(10, 200, 30, 40));
  TImaBest().AutoLevels(one);
  TImaBest().AutoContrast(one);
  EXPECT_EQ(one.Pixel(0, 0), Color32(10, 200, 30, 40));
  TBitmap32 empty;
  TImaBest().AutoLevels(empty);
  TImaBest().AutoContrast(empty);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
