/*
 * Checks picture effects pixel by pixel on small 24-bit bitmaps, so that many expected values can
 * be worked out by hand. Content comes from seeded random bytes or from a ramp whose colours name
 * their own coordinates. The effects overwrite the bitmap they are given, so a test that needs the
 * source keeps a copy before the call and compares afterwards. Where no hand value is given, the
 * expected picture is rebuilt from lower-level calls such as the wrapped sampler, a colorize or a
 * transform. A recording sink takes the place of the progress bar where the order of its calls
 * matters.
 */
#include "effects/presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/noiseeffect.h"
#include "imageops/imageenproc.h"
#include "platform/gr32/transforms.h"
#include "platform/rtl/random.h"

namespace {

// The same size and seed give the same bytes, so a failed comparison can be repeated. A 24-bit row
// holds three bytes per pixel, hence w * 3, and Random(256) stays within a byte.
TIEBitmap Picture(int w, int h, uint32_t seed = 1) {
  TIEBitmap b(w, h, ie24RGB);
  TRandomGen r(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) b.ScanLine(y)[x] = uint8_t(r.Random(256));
  return b;
}

// Each pixel a colour of its own position: red = x * 10, green = y * 10.
TIEBitmap Ramp(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  // Coordinates must stay at 25 or below: 26 * 10 = 260 would wrap to 4, and the source position
  // could no longer be read back from the colour.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.RGBLine(y)[x] = MakeRGB(uint8_t(x * 10), uint8_t(y * 10), 7);
  return b;
}

bool Same(const TIEBitmap& a, const TIEBitmap& b) {
  // The sizes are compared first because the loops index b with the dimensions of a.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.PixelRGB(x, y) == b.PixelRGB(x, y))) return false;
  return true;
}

// Records what a routine shows on its bar: the positions set while it is visible (the rows,
// then 0 as the bar is put back), its maximum, and whether it ended at rest (hidden, 0 of 100).
struct RecordingSink : TEffectProgress {
  std::vector<int> positions;
  int maximum = -1;
  int rows = -1;
  bool visible = false;
  bool ended = false;
  // The verdict falls at the change from visible to hidden, so the maximum must be back at 100 and
  // the last position at 0 before the bar is hidden. Positions set after hiding are not recorded.
  void SetVisible(bool v) override {
    if (visible && !v) ended = maximum == 100 && !positions.empty() && positions.back() == 0;
    visible = v;
  }
  void SetMax(int m) override {
    // 100 counts as the resting maximum, so a picture of exactly 100 rows would leave rows at -1.
    // A maximum set while hidden does not count as rows either.
    if (visible && m != 100) rows = m;
    maximum = m;
  }
  void SetPosition(int p) override {
    if (visible) positions.push_back(p);
  }
};

}  // namespace

TEST(PresetEffects, SolarizeStepsWrapPastWhite) {
  struct Case {
    int step, in, out;
  };
  // The results follow Round(in / step) * step, halves to even, kept in one byte. With step 20,
  // 250 gives 12.5 -> 12 -> 240, while 255 gives 12.75 -> 13 -> 260, which wraps to 4.
  for (const Case& c : std::vector<Case>{{20, 250, 240}, {20, 255, 4}, {20, 10, 0}, {20, 30, 40}, {30, 255, 240}, {150, 100, 150}}) {
    TIEBitmap b(1, 1, ie24RGB);
    b.Fill(MakeRGB(uint8_t(c.in), uint8_t(c.in), uint8_t(c.in)));
    SolarizeBitmap(c.step, b);
    EXPECT_EQ(b.PixelRGB(0, 0).r, c.out) << c.step << " " << c.in;
  }
  RecordingSink sink;
  TIEBitmap b = Picture(3, 4);
  SolarizeBitmap(20, b, &sink);
  EXPECT_EQ(sink.rows, 4);
  EXPECT_EQ(sink.positions, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_TRUE(sink.ended);
}

TEST(PresetEffects, WrappedSamplerWeightsAndWrap) {
  const TIEBitmap b = Ramp(4, 3);
  struct Case {
    float x, y;
    int r, g;
  };
  // Exact halves go to the even value: green 2.5 becomes 2 in the second case, and red 7.5 becomes
  // 8 in the fifth.
  const std::vector<Case> cases = {
      {1.0f, 2.0f, 10, 20},     // on a pixel
      {1.5f, 0.25f, 15, 2},     // between pixels: 15, 2.5 -> 2
      {3.0f, 0.0f, 30, 0},      // last column: the second column wraps to 4 - 3 - 1 = 0
      {3.5f, 0.0f, 15, 0},      // half of column 3 and half of column 0
      {-0.25f, 0.0f, 8, 0},     // ix = 0 (Trunc), u = 0.25: column 0 weighs 0.25, column 1 0.75
      {5.0f, 1.0f, 10, 10},     // beyond the right edge: 5 mod 4 = 1
      {-2.0f, 1.0f, 20, 10},    // left of the picture: column 4 - 2 - 1 = 1 weighs 0, column 2 all
  };
  for (const Case& c : cases) {
    uint8_t out[3] = {1, 1, 1};
    // The sampler writes blue, green, red, so index 2 is the red that encodes the column and index
    // 1 the green that encodes the row.
    ASSERT_TRUE(SampleWrapped(b, c.x, c.y, out)) << c.x;
    EXPECT_EQ(out[2], c.r) << c.x << "," << c.y;
    EXPECT_EQ(out[1], c.g) << c.x << "," << c.y;
  }
  // Coordinates that are infinite, NaN or too large for a 32-bit integer (3e9 is above 2147483647)
  // must return false and leave the output bytes as they were.
  uint8_t keep[3] = {1, 2, 3};
  EXPECT_FALSE(SampleWrapped(b, INFINITY, 0, keep));
  EXPECT_FALSE(SampleWrapped(b, 0, NAN, keep));
  EXPECT_FALSE(SampleWrapped(b, 3e9f, 0, keep));
  EXPECT_EQ(keep[0], 1);
}

// The range is not that of atan2: the left half continues past pi, so (-1, -1) is 5/4 pi and not
// -3/4 pi, while straight down stays at -pi/2.
TEST(PresetEffects, PolarAngleQuadrants) {
  EXPECT_FLOAT_EQ(PolarAngle(1, 1), float(M_PI / 4));
  EXPECT_FLOAT_EQ(PolarAngle(-1, 1), float(M_PI * 3 / 4));
  EXPECT_FLOAT_EQ(PolarAngle(-1, -1), float(M_PI * 5 / 4));
  EXPECT_FLOAT_EQ(PolarAngle(0, 2), float(M_PI / 2));
  EXPECT_FLOAT_EQ(PolarAngle(0, -2), float(-M_PI / 2));
}

TEST(PresetEffects, FishEyeAndTwirlKeepTheCentre) {
  TIEBitmap fish = Picture(20, 16), original = fish;
  FishEyeEffect(fish, 0, 1);
  EXPECT_EQ(fish.PixelRGB(10, 8), original.PixelRGB(10, 8));  // the centre samples itself
  EXPECT_FALSE(Same(fish, original));

  TIEBitmap twirl = Picture(21, 15), before = twirl;
  TwirlEffect(twirl, 0, 0);
  // The centre is ((21 - 1) / 2, (15 - 1) / 2) = (10, 7). Its distance is 0, so whatever the
  // angle, it samples itself.
  EXPECT_EQ(twirl.PixelRGB(10, 7), before.PixelRGB(10, 7));
  EXPECT_FALSE(Same(twirl, before));

  // Multi-photo with strength 5 only tiles; the fish-eye follows for other strengths.
  TIEBitmap tiled = Picture(40, 30), fished = tiled;
  MultiPhotoEffect(tiled, 0, 5);
  MultiPhotoEffect(fished, 0, 4);
  EXPECT_EQ(tiled.PixelRGB(4, 3), tiled.PixelRGB(4, 3 + 4));  // squares of Round(40 / 10) = 4
  EXPECT_FALSE(Same(tiled, fished));
}

TEST(PresetEffects, TwirlTurnByDistance) {
  // Preset 15 at width 20: K = 1, so the turn changes by one radian per pixel of distance.
  const TIEBitmap original = Picture(20, 20);
  TIEBitmap b = original;
  TwirlEffect(b, 15, 0);
  const float c = 9.5f;
  // Every pixel, inside samples and wrapped ones alike.
  for (int i = 0; i < 400; ++i) {
    const int x = i % 20, y = i / 20;
    const float dx = float(x) - c, dy = float(y) - c, r = std::sqrt(dx * dx + dy * dy);
    // The source point keeps the distance r and changes only the angle. Pixel (9, 9) has dx = dy =
    // -0.5, r = 0.707 and angle 3.927, so t = 3.927 - 0.707 + 1.571 = 4.791 and the sample lies
    // near (9.56, 8.80).
    const float t = PolarAngle(dx, dy) - r / 1.0f + float(M_PI) / 2.0f;
    uint8_t expected[3];
    ASSERT_TRUE(SampleWrapped(original, r * std::cos(t) + c, r * std::sin(t) + c, expected));
    EXPECT_EQ(b.PixelRGB(x, y), (TRGB{expected[0], expected[1], expected[2]})) << x << "," << y;
  }
  // Narrower than 10 pixels: K = 0 and nothing turns.
  TIEBitmap narrow = Picture(9, 9), same = narrow;
  TwirlEffect(narrow, 0, 0);
  EXPECT_TRUE(Same(narrow, same));
}

TEST(PresetEffects, ScaledRectangleCopy) {
  const TIEBitmap src = Ramp(6, 2);
  TIEBitmap dst(4, 1, ie24RGB);
  // Source positions are 14-bit fixed point and truncated: 0, 1.5, 3 and 4.5 select columns 0, 1,
  // 3 and 4.
  CopyRectScaled(src, 0, 0, 6, 1, dst, 0, 0, 4, 1);  // step Trunc(1.5 * 16384) = 24576
  std::vector<int> columns;
  for (int x = 0; x < 4; ++x) columns.push_back(dst.PixelRGB(x, 0).r / 10);
  EXPECT_EQ(columns, (std::vector<int>{0, 1, 3, 4}));
  TIEBitmap clipped(3, 1, ie24RGB);
  // Target columns 1..3 are asked for but only 1 and 2 exist. They receive source columns 2 and 3,
  // and column 0 keeps its black.
  CopyRectScaled(src, 2, 1, 3, 1, clipped, 1, 0, 3, 1);  // the part past the right edge drops
  EXPECT_EQ(clipped.PixelRGB(0, 0).r, 0);
  EXPECT_EQ(clipped.PixelRGB(1, 0).r, 20);
  EXPECT_EQ(clipped.PixelRGB(2, 0).r, 30);
}

TEST(PresetEffects, MirrorHalves) {
  const TIEBitmap original = Ramp(6, 4);
  TIEBitmap b = original;
  MirrorRotateEffect(b, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 3; x < 6; ++x) EXPECT_EQ(b.PixelRGB(x, y).r, (5 - x) * 10) << x << "," << y;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.PixelRGB(x, y), original.PixelRGB(x, y));
  }
  for (int x = 0; x < 6; ++x) EXPECT_EQ(b.PixelRGB(x, 3), original.PixelRGB(x, 3));  // bottom row kept

  TIEBitmap left = original;
  MirrorRotateEffect(left, 1);
  // The right half is now the source: column 0 shows column 5 (50), and column 2 shows column 3
  // (30), which itself stays.
  EXPECT_EQ(left.PixelRGB(0, 0).r, 50);
  EXPECT_EQ(left.PixelRGB(2, 1).r, 30);
  EXPECT_EQ(left.PixelRGB(3, 1).r, 30);

  TIEBitmap top = original;
  MirrorRotateEffect(top, 7);
  EXPECT_EQ(top.PixelRGB(0, 0).g, 30);
  EXPECT_EQ(top.PixelRGB(0, 1).g, 20);
  EXPECT_EQ(top.PixelRGB(0, 2).g, 20);  // the lower half stays

  TIEBitmap turned = original;
  MirrorRotateEffect(turned, 2);
  // A half turn brings the opposite corner (5, 3) to (0, 0). The quarter turn below swaps the
  // sides, so the width becomes the old height, 4.
  EXPECT_EQ(turned.PixelRGB(0, 0), original.PixelRGB(5, 3));
  TIEBitmap quarter = original;
  MirrorRotateEffect(quarter, 5);
  EXPECT_EQ(quarter.Width(), 4);

  // A picture one pixel wide has no half to mirror and must come back unchanged.
  TIEBitmap thin = Ramp(1, 3), thinCopy = thin;
  MirrorRotateEffect(thin, 0);
  EXPECT_TRUE(Same(thin, thinCopy));
}

TEST(PresetEffects, CombinationSizesAndCut) {
  const TIEBitmap original = Picture(10, 6);
  TIEBitmap b = original;
  CombinationEffect(b, 0, 1);
  EXPECT_EQ(b.Width(), 10);
  EXPECT_EQ(b.Height(), 3);
  // Each half is the 9 x 5 "whole" shrunk to 5 x 3 (columns 0, 1, 3, 5, 7; rows 0, 1, 3);
  // the right half reads the mirrored picture.
  const int columns[5] = {0, 1, 3, 5, 7}, rows[3] = {0, 1, 3};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(b.PixelRGB(i, j), original.PixelRGB(columns[i], rows[j])) << i << "," << j;
      EXPECT_EQ(b.PixelRGB(5 + i, j), original.PixelRGB(9 - columns[i], rows[j])) << i << "," << j;
    }

  TIEBitmap odd = Picture(7, 5);  // Round(3.5) = 4: the cut is 8 wide
  CombinationEffect(odd, 1, 1);
  ASSERT_EQ(odd.Width(), 8);
  // Halves round to even here too: Round(2.5) = 2 rows. The source has only columns 0..6, so the
  // eighth column of the cut repeats the seventh.
  EXPECT_EQ(odd.Height(), 2);
  for (int y = 0; y < 2; ++y) EXPECT_EQ(odd.PixelRGB(7, y), odd.PixelRGB(6, y));

  TIEBitmap reflected = Picture(8, 6);
  CombinationEffect(reflected, 3, 1);
  EXPECT_EQ(reflected.Height(), 6);
  EXPECT_EQ(reflected.PixelRGB(2, 3), reflected.PixelRGB(2, 2));  // the pair above its reflection

  TIEBitmap quarters = Picture(8, 6), plain = quarters;
  RecordingSink sink;
  CombinationEffect(quarters, 4, 0, &sink);
  EXPECT_TRUE(sink.ended);
  EXPECT_EQ(quarters.Width(), 8);
  EXPECT_FALSE(Same(quarters, plain));

  TIEBitmap tiny = Picture(1, 6), tinyCopy = tiny;
  CombinationEffect(tiny, 0, 1);
  EXPECT_TRUE(Same(tiny, tinyCopy));
}

TEST(PresetEffects, EngravingInksAndHues) {
  const TIEBitmap original = Picture(12, 10, 4);
  struct Ink {
    int preset;
    TRGB ink;
  };
  for (const Ink& c : std::vector<Ink>{{4, MakeRGB(0, 0, 255)}, {5, MakeRGB(0x25, 0xA4, 0x13)},
                                       {6, MakeRGB(0xFF, 0x64, 0x1A)}, {7, MakeRGB(0, 0, 0xA0)}}) {
    TIEBitmap b = original;
    EngravingEffect(b, c.preset, 1);
    int inks = 0, whites = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const TRGB p = b.PixelRGB(x, y);
        inks += p == c.ink;
        whites += p == MakeRGB(255, 255, 255);
      }
    // Each of the 12 * 10 = 120 pixels must be exactly the ink or white. The two counts below rule
    // out a picture of one colour, which would also add up to 120.
    EXPECT_EQ(inks + whites, 120) << c.preset;
    EXPECT_GT(inks, 0) << c.preset;
    EXPECT_GT(whites, 0) << c.preset;
  }
  // Presets 0 and 8..11 stay black and white; 1..3 are coloured with hues 65, 170, 240.
  for (int preset : {0, 8, 11}) {
    TIEBitmap b = original;
    EngravingEffect(b, preset, 1);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const TRGB p = b.PixelRGB(x, y);
        EXPECT_TRUE(p == MakeRGB(0, 0, 0) || p == MakeRGB(255, 255, 255)) << preset;
      }
  }
  for (auto [preset, hue] : {std::pair{1, 65}, std::pair{2, 170}, std::pair{3, 240}}) {
    TIEBitmap b = original;
    EngravingEffect(b, preset, 1);
    TImageEnProc proc;
    *proc.IEBitmap() = original;
    // The coloured presets are tied to this sequence: reduce to two colours, return to 24 bits,
    // then colorize. The order matters, as colorizing first would change what the threshold sees.
    proc.ConvertToBWThreshold(-1);
    proc.ConvertTo24Bit();
    proc.Colorize(hue, 50, 50.0);
    EXPECT_TRUE(Same(b, *proc.IEBitmap())) << preset;
  }
}

TEST(PresetEffects, NightAndBrightnessPresets) {
  TImageEnProc proc;
  proc.IEBitmap()->Allocate(2, 1, ie24RGB);
  proc.IEBitmap()->Fill(MakeRGB(200, 200, 200));
  NightEffect(proc, 0);
  EXPECT_EQ(proc.IEBitmap()->PixelRGB(0, 0), MakeRGB(50, 50, 90));

  // The first preset has overwritten the picture, so the grey is restored before the second one
  // runs.
  proc.IEBitmap()->Fill(MakeRGB(200, 200, 200));
  NightEffect(proc, 1);
  EXPECT_EQ(proc.IEBitmap()->PixelRGB(0, 0), MakeRGB(50, 80, 50));

  TImageEnProc a, b;
  *a.IEBitmap() = Picture(6, 5);
  *b.IEBitmap() = *a.IEBitmap();
  BrightnessContrastPreset(a, 9);
  b.AdjustBrightnessContrastSaturation(70, 70, 80);
  EXPECT_TRUE(Same(*a.IEBitmap(), *b.IEBitmap()));
}

TEST(PresetEffects, DefocusClampsFarRowsAndColumns) {
  TIEBitmap b = Picture(5, 4);
  RecordingSink sink;
  // An amount of 9 on a 5 x 4 picture puts every offset outside, so each sample depends on the
  // edge handling.
  BlurEffect(b, 9, kProgressFlag, 0, &sink);  // the amount reaches past every edge
  EXPECT_EQ(sink.positions.size(), 5u);  // four rows, then back to 0
  EXPECT_TRUE(sink.ended);

  // Amount 1 on a 3 x 3 picture, in place: the top row becomes 27, 10, 55 first, so the
  // centre is (27 + 24 + 55 + 33) div 4.
  TIEBitmap c(3, 3, ie24RGB);
  const uint8_t v[9] = {8, 0, 16, 0, 100, 0, 24, 0, 33};
  for (int i = 0; i < 9; ++i) c.RGBLine(i / 3)[i % 3] = MakeRGB(v[i], 0, 0);
  BlurEffect(c, 1, 0, 0);
  // The 27 is (8 + 0 + 0 + 100) div 4: the diagonal neighbours, with those above and to the left
  // pulled back to row and column 0. The 55 fits (10 + 10 + 100 + 100) div 4, with both right-hand
  // samples taken from column 1 and the 10 already rewritten.
  EXPECT_EQ(c.PixelRGB(0, 0).r, 27);
  EXPECT_EQ(c.PixelRGB(2, 0).r, 55);
  EXPECT_EQ(c.PixelRGB(1, 1).r, 34);
}

TEST(PresetEffects, LensPowerTenIsTheFishEye) {
  TBitmap32 photo(40, 30);
  // The factors keep each channel within a byte: 39 * 6 = 234 and 29 * 8 = 232.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) photo.SetPixel(x, y, 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8);
  TBitmap32 lens(photo), expected(photo), bloat(photo);
  LensTransform32(lens, 10.0f);
  TFishEyeTransformation fish;
  // The rectangle ends at the last pixel, 39 and 29, not at the size 40 x 30. The comparison then
  // covers all 40 * 30 = 1200 pixels.
  fish.SrcRect = {0, 0, 39, 29};
  Transform(expected, photo, fish);
  EXPECT_EQ(std::vector<uint32_t>(lens.Bits(), lens.Bits() + 1200), std::vector<uint32_t>(expected.Bits(), expected.Bits() + 1200));
  LensTransform32(bloat, 0.2f);
  EXPECT_NE(std::vector<uint32_t>(lens.Bits(), lens.Bits() + 1200), std::vector<uint32_t>(bloat.Bits(), bloat.Bits() + 1200));
}

TEST(PresetEffects, NoiseTypes) {
  TIEBitmap white(4, 4, ie24RGB), black(4, 4, ie24RGB);
  white.Fill(MakeRGB(100, 100, 100));
  black.Fill(MakeRGB(100, 100, 100));
  // Each call has its own generator with the same seed, so the second result does not depend on
  // how many numbers the first one drew.
  TRandomGen r1(5), r2(5);
  NoiseEffect(white, 40, 0, r1);
  NoiseEffect(black, 40, 1, r2);
  int up = 0, down = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      up += white.PixelRGB(x, y).r >= 100;
      // The bound for type 1 is 100 + 40 / 2 = 120, not 100, so pixels may end up slightly
      // brighter than the source. Type 0 may not darken any.
      down += black.PixelRGB(x, y).r <= 120;
    }
  EXPECT_EQ(up, 16);
  EXPECT_EQ(down, 16);
}
