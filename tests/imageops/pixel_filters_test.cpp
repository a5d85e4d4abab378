/*
 * Checks pixel operations on TBitmap32, which carries alpha, and on the 24-bit TIEBitmap, from
 * colour correction and noise to emboss, blurs, tiling and convolution. Expected values are worked
 * out by hand or recomputed from an untouched copy, because many operations overwrite their input.
 * For the random ones a second TRandomGen with the same seed replays the draws, which fixes their
 * number or order. Used in place, HLSCorrect and UnsharpMask32 must match a separate target, while
 * SplitBlur and WetGlass read pixels they have already changed.
 */
#include "imageops/pixel_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// A picture with a distinct value in every pixel and varied alpha.
TBitmap32 Varied(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, Color32(uint8_t(x * 37 + y * 11), uint8_t(x * 5 + y * 71), uint8_t(x * y * 13 + 9),
                               uint8_t(x + y * 3)));
  return b;
}

std::vector<TColor32> Pixels(const TBitmap32& b) {
  // The copy is a snapshot that later changes to the bitmap do not touch. It reads the pixels as
  // one block of Width * Height values, row after row.
  return std::vector<TColor32>(b.Bits(), b.Bits() + size_t(b.Width()) * b.Height());
}

TIEBitmap Rgb(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

// A 24-bit picture whose blue byte is f(x, y), green 2f and red 3f (mod 256).
template <class F>
TIEBitmap RgbFrom(int w, int h, F f) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = f(x, y);
      // TRGB lists blue first, whereas MakeRGB takes red first. The casts wrap: v = 100 gives blue
      // 100, green 200 and red 300 - 256 = 44.
      b.RGBLine(y)[x] = TRGB{uint8_t(v), uint8_t(2 * v), uint8_t(3 * v)};
    }
  return b;
}

// Formats are not compared and the row length comes from a, so both pictures must have the same
// pixel format.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.RowLen(), b.ScanLine(y))) return false;
  return true;
}

// ---------------------------------------------------------------------------------------
// HLSCorrect

TEST(HLSCorrect, SaturationFactorAndLightnessTable) {
  // Zero and negative settings pass through unchanged, while positive ones grow steeply: 1 already
  // gives 15, and 255 gives 2923.
  struct { int s, f; } factors[] = {{1, 15}, {150, 329}, {255, 2923}, {0, 0}, {-40, -40}};
  for (const auto& c : factors) EXPECT_EQ(HLSSaturationFactor(c.s), c.f) << c.s;

  // A positive setting moves the value towards 255 by l / 256 of the remaining distance: 100 + 155
  // * 128 / 256 = 177, truncated. A negative one takes away that share of the value itself: 255 -
  // 255 * 255 / 256 = 255 - 254 = 1, so even -255 does not quite reach black.
  struct { int l, i, out; } light[] = {
      {0, 77, 77}, {128, 0, 127}, {128, 100, 177}, {255, 255, 255}, {-255, 255, 1}, {-128, 200, 100}};
  for (const auto& c : light) EXPECT_EQ(HLSLightnessTable(c.l)[c.i], c.out) << c.l << " " << c.i;
}

TEST(HLSCorrect, TabledDivisionIsExactOverItsRange) {
  // The loops cover all 512 * 65536 pairs, over 33 million, so a plain comparison is made and the
  // test stops at the first mismatch. A divisor of 0 is outside the tested range.
  for (uint32_t d = 1; d <= 512; ++d)
    for (uint32_t n = 0; n <= 65535; ++n)
      if (SmallDivide(n, d) != n / d) FAIL() << n << " / " << d;
}

TEST(HLSCorrect, HandComputedPixels) {
  // Hue is a turn in degrees: 120 takes red to green and 180 takes it to cyan. Full desaturation
  // leaves the midpoint of the largest and smallest channel, (200 + 100) / 2 = 150, and lightness
  // 128 takes grey 100 to the 177 of the table above.
  struct Case { TColor32 in; int hue, sat, light; TColor32 out; } cases[] = {
      {Color32(255, 0, 0), 0, 0, 0, Color32(254, 0, 0)},        // the round trip's rounding
      {Color32(255, 0, 0), 120, 0, 0, Color32(0, 254, 0)},
      {Color32(255, 0, 0), 180, 0, 0, Color32(0, 254, 254)},
      {Color32(255, 0, 0), 200, 0, 0, Color32(0, 254, 254)},    // hue clamped to 180
      {Color32(200, 100, 100), 0, 0, 0, Color32(199, 101, 101)},
      {Color32(200, 100, 100), 0, 1, 0, Color32(202, 98, 98)},  // factor 15 already
      {Color32(200, 100, 100), 0, -255, 0, Color32(150, 150, 150)},
      {Color32(100, 100, 100), 0, 0, 128, Color32(177, 177, 177)},
  };
  for (const auto& c : cases) {
    TBitmap32 src = Filled(1, 1, c.in), dst;
    HLSCorrect(src, dst, c.hue, c.sat, c.light);
    // The target starts empty and must be sized by the call; the assertion ends the test before a
    // pixel is read from a bitmap of the wrong size.
    ASSERT_EQ(dst.Width(), 1);
    EXPECT_EQ(dst.Pixel(0, 0) & 0xFFFFFFu, c.out & 0xFFFFFFu)
        << std::hex << c.in << " h" << std::dec << c.hue << " s" << c.sat << " l" << c.light;
  }
}

TEST(HLSCorrect, GreysKeepTheirValueWhateverHueAndSaturation) {
  TBitmap32 src(256, 1);
  // Alpha 255 - i never equals the grey i, because their sum is odd, so a mix-up of alpha and
  // colour would show in each pixel.
  for (int i = 0; i < 256; ++i) src.SetPixel(i, 0, Color32(uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(255 - i)));
  TBitmap32 dst(3, 3);
  HLSCorrect(src, dst, 90, 255, 0);
  EXPECT_EQ(Pixels(dst), Pixels(src));  // size taken from the source, alpha copied
}

TEST(HLSCorrect, InPlaceMatchesSeparateTarget) {
  TBitmap32 a = Varied(9, 7), b;
  // The separate target has to be filled first, since the next call overwrites the source.
  HLSCorrect(a, b, -35, 60, -20);
  HLSCorrect(a, a, -35, 60, -20);
  EXPECT_EQ(Pixels(a), Pixels(b));
}

// ---------------------------------------------------------------------------------------
// Scatter and noise

TEST(ScatterPixels, RadiusZeroChangesNothingButStillDraws) {
  TBitmap32 b = Varied(5, 4);
  int changes = 0;
  // The handler is set after the picture has been filled, so it counts only what ScatterPixels
  // reports: one change for the whole picture.
  b.OnChange = [&] { ++changes; };
  const auto before = Pixels(b);
  TRandomGen rng(42), ref(42);
  ScatterPixels(b, 0, rng);
  EXPECT_EQ(Pixels(b), before);
  EXPECT_EQ(changes, 1);
  // Equal seeds mean equally many steps. The 20 pixels must take 40 draws even at radius 0, so the
  // generator's later output does not depend on the radius.
  for (int i = 0; i < 2 * 5 * 4; ++i) ref.Next();
  EXPECT_EQ(rng.Seed(), ref.Seed());
}

TEST(ScatterPixels, SeededSwapsArePermutationsAndRepeatable) {
  TBitmap32 a = Varied(16, 11), b = Varied(16, 11);
  TRandomGen r1(7), r2(7), ref(7);
  ScatterPixels(a, 3, r1);
  ScatterPixels(b, 3, r2);
  EXPECT_EQ(Pixels(a), Pixels(b));
  auto before = Pixels(Varied(16, 11)), after = Pixels(a);
  // This must be compared before the sorting below, which removes the difference in position.
  EXPECT_NE(after, before);
  // Equal sorted lists mean that no pixel was lost or doubled, which holds for swaps but not for
  // plain copying from a neighbour.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  // Two draws for every pixel, also where the partner falls outside.
  for (int i = 0; i < 2 * 16 * 11; ++i) ref.Next();
  EXPECT_EQ(r1.Seed(), ref.Seed());
}

TEST(ScatterPixels, DrawsDxBeforeDy) {
  // A 2 x 1 picture at radius 1: the first pixel swaps with its right neighbour only for
  // the draws dx = 2, dy = 1, and the second pixel keeps still unless dy = 1 again. Pick a
  // seed with draws (2, 1, _, 0): drawn the other way round, nothing would move.
  uint32_t seed = 0;
  // Random(3) gives 0 to 2, which stands for an offset of -1 to 1, so a = 2 and b = 1 mean one to
  // the right in the same row. The third draw may be anything, but it has to be made to reach the
  // fourth. Any fourth draw other than 1 points the second pixel out of the single row, so the
  // first swap is not undone.
  for (;; ++seed) {
    TRandomGen g(seed);
    const int a = g.Random(3), b = g.Random(3);
    g.Random(3);
    const int d = g.Random(3);
    if (a == 2 && b == 1 && d != 1) break;
  }
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, 0xFF000001u);
  b.SetPixel(1, 0, 0xFF000002u);
  TRandomGen rng(seed);
  ScatterPixels(b, 1, rng);
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000002u);
  EXPECT_EQ(b.Pixel(1, 0), 0xFF000001u);
}

TEST(Noise, ColourNoiseDrawsBlueGreenRedInThatOrder) {
  TIEBitmap b = Rgb(2, 1, MakeRGB(100, 150, 200));
  TRandomGen rng(99), ref(99);
  AddColorNoise(b, 60, rng);
  for (int x = 0; x < 2; ++x) {
    // Declarators in one declaration are evaluated from left to right, so this replays the order;
    // as arguments of a single call the three draws would have no fixed order. The offsets run
    // from -30 to 29, which keeps all three channels within 0 to 255, so no clamping disturbs the
    // equations below.
    const int db = ref.Random(60), dg = ref.Random(60), dr = ref.Random(60);
    const TRGB p = b.RGBLine(0)[x];
    EXPECT_EQ(p.b, 200 + db - 30);
    EXPECT_EQ(p.g, 150 + dg - 30);
    EXPECT_EQ(p.r, 100 + dr - 30);
  }
}

TEST(Noise, ColourNoiseClampsAndZeroAmountIsIdentity) {
  // With amount 200 the offsets run from -100 to 99, so about half of them push the red of 0 below
  // the range.
  TIEBitmap dark = Rgb(20, 20, MakeRGB(0, 255, 3));
  TRandomGen rng(5);
  AddColorNoise(dark, 200, rng);
  bool sawClampLow = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) sawClampLow |= dark.RGBLine(y)[x].r == 0;
  EXPECT_TRUE(sawClampLow);

  TIEBitmap same = Rgb(3, 2, MakeRGB(10, 20, 30));
  AddColorNoise(same, 0, rng);
  AddMonoNoise(same, 0, true, rng);
  EXPECT_TRUE(SamePixels(same, Rgb(3, 2, MakeRGB(10, 20, 30))));
}

TEST(Noise, MonoNoiseAddsOneValueToAllChannels) {
  TIEBitmap up = Rgb(30, 10, MakeRGB(40, 90, 140));
  TRandomGen rng(3), ref(3);
  AddMonoNoise(up, 50, true, rng);
  for (int x = 0; x < 30; ++x) {
    // One draw serves all three channels. Upward noise adds 25 to 74, half the amount more than
    // the draw itself, and 140 + 74 still fits in a byte. Only the first row is replayed, as its
    // draws come first.
    const int v = ref.Random(50) + 25;
    const TRGB p = up.RGBLine(0)[x];
    EXPECT_EQ(p.r, 40 + v);
    EXPECT_EQ(p.g, 90 + v);
    EXPECT_EQ(p.b, 140 + v);
  }
  // Up never darkens; down may go either way around the original.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) EXPECT_GE(up.RGBLine(y)[x].r, 65);
  TIEBitmap down = Rgb(30, 10, MakeRGB(100, 100, 100));
  TRandomGen rng2(3), ref2(3);
  AddMonoNoise(down, 50, false, rng2);
  // Downward noise is centred on the original instead, with offsets from -25 to 24.
  for (int x = 0; x < 30; ++x) EXPECT_EQ(down.RGBLine(0)[x].r, 100 + ref2.Random(50) - 25);
}

TEST(Noise, OtherPixelFormatsAreTakenToTwentyFourBits) {
  TIEBitmap g(4, 4, ie8g);
  TRandomGen rng(1);
  AddMonoNoise(g, 10, true, rng);
  EXPECT_EQ(g.PixelFormat(), ie24RGB);
}

// ---------------------------------------------------------------------------------------
// Emboss

TEST(EmbossFilter, DefaultsAndLightConstants) {
  TEmbossFilter f;
  EXPECT_EQ(f.Azimuth, 30.0);
  EXPECT_EQ(f.Elevation, 45.0);
  EXPECT_EQ(f.Depth, 20);
  EXPECT_EQ(f.EmbossMode, 1);
  EXPECT_EQ(f.Channel, 0);
  // The light vector has length 255.9: Lz = 255.9 * sin 45 = 180.95, and the remaining 255.9 * cos
  // 45 is split by the azimuth into cos 30 for Lx and sin 30 for Ly.
  const auto l = f.EmbossInit();
  EXPECT_NEAR(l.Lx, 156.7061, 1e-4);
  EXPECT_NEAR(l.Ly, 90.4743, 1e-4);
  EXPECT_NEAR(l.Lz, 180.9486, 1e-4);
  EXPECT_DOUBLE_EQ(l.Nz, 76.5);
  EXPECT_DOUBLE_EQ(l.NzLz, 76.5 * l.Lz);
}

TEST(EmbossFilter, UniformPictureIsFlatGreyInsideAndIntensityAtTheSides) {
  TBitmap32 b = Filled(6, 5, Color32(200, 100, 50, 77));
  // Without a slope the shade is NzLz / Nz = Lz = 180.95, rounded to 181, whatever the colour. The
  // side columns have no neighbour on one side and get the plain intensity instead.
  TEmbossFilter().Execute(b);
  // The weights add up to 256: (12200 + 17400 + 1050) >> 8 = 119.
  const uint8_t grey = uint8_t((61 * 200 + 174 * 100 + 21 * 50) >> 8);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(b.Pixel(0, y), Color32(grey, grey, grey, 77));
    EXPECT_EQ(b.Pixel(5, y), Color32(grey, grey, grey, 77));
    for (int x = 1; x < 5; ++x) EXPECT_EQ(b.Pixel(x, y), Color32(181, 181, 181, 77)) << x << "," << y;
  }
}

TEST(EmbossFilter, BumpMapShadesTheColours) {
  TBitmap32 b = Filled(4, 4, Color32(200, 100, 50, 9));
  TEmbossFilter f;
  // Mode 0 scales each channel by the shade instead of writing the shade as grey: 200 * 181 =
  // 36200, and 36200 >> 8 = 141.
  f.EmbossMode = 0;
  f.Execute(b);
  // (c * 181) shr 8 inside; the side columns keep their colour in bump-map mode.
  EXPECT_EQ(b.Pixel(1, 2), Color32(141, 70, 35, 9));
  EXPECT_EQ(b.Pixel(0, 2), Color32(200, 100, 50, 9));
}

TEST(EmbossFilter, SlopesAgainstAndAwayFromTheLight) {
  // Red steps between columns: pixel x = 1 sees Nx = 3 * 100 - 3 * 0 = 300.
  TBitmap32 b(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) b.SetPixel(x, y, x == 0 ? Color32(100, 0, 0) : Color32(0, 0, 0));
  TBitmap32 mirrored(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) mirrored.SetPixel(x, y, x == 2 ? Color32(100, 0, 0) : Color32(0, 0, 0));
  TEmbossFilter().Execute(b);
  TEmbossFilter().Execute(mirrored);
  // The 60854 is Nx * Lx + NzLz = 300 * 156.7061 + 13842.6. In the mirrored picture Nx is -300,
  // which makes the sum negative, and the shade becomes 0.
  EXPECT_EQ(b.Pixel(1, 1) & 0xFF, 197u);  // round(60854 / sqrt(300^2 + 76.5^2))
  // The pixel to the left has turned to 197 in the result, so a flat shade here shows that slopes
  // are read from unshaded values.
  EXPECT_EQ(b.Pixel(2, 1) & 0xFF, 181u);  // flat
  EXPECT_EQ(mirrored.Pixel(1, 1) & 0xFF, 0u);  // facing away: e < 0
}

TEST(EmbossFilter, OuterRowsComeFromTheRowsNextToThem) {
  // Copy row 0 := row 1 and row H - 1 := row H - 2: the values of the outer rows never
  // reach the relief. Rows 1 and 2 make Ny = 300 everywhere (shade 132).
  TBitmap32 b(3, 4);
  // If the outer values were read, row 1 would see 255 above it and row 2 would see 7 below it,
  // and neither would have the slope of 300. With it the shade is (300 * 90.4743 + 13842.6) /
  // 309.6 = 132.
  const uint8_t rows[4] = {255, 0, 100, 7};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, Color32(rows[y], 0, 0));
  TEmbossFilter().Execute(b);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(b.Pixel(1, y) & 0xFF, 132u) << y;
}

TEST(EmbossFilter, PicturesUnderThreeRowsOrColumnsAreLeftAlone) {
  // Each slope needs a neighbour on both sides, which these sizes lack in at least one direction.
  for (auto [w, h] : {std::pair{1, 1}, {2, 5}, {5, 2}, {0, 0}}) {
    TBitmap32 b = Varied(w, h);
    const auto before = Pixels(b);
    TEmbossFilter().Execute(b);
    EXPECT_EQ(Pixels(b), before) << w << "x" << h;
  }
}

// ---------------------------------------------------------------------------------------
// Split blur

TEST(SplitBlur, InPlaceAlongARow) {
  // One row, d = 1: the row is its own neighbour above and below, and pixels to the left
  // are already blurred when they are read.
  TIEBitmap b(4, 1, ie24RGB);
  const uint8_t v[4] = {0, 100, 200, 40};
  for (int x = 0; x < 4; ++x) b.RGBLine(0)[x] = TRGB{v[x], 0, 0};
  SplitBlur(b, 1);
  // Each value is the mean of its left and right neighbours, without the pixel itself, and
  // positions outside are clamped: (0 + 100) / 2 = 50, (50 + 200) / 2 = 125, (125 + 40) / 2 = 82
  // and (82 + 40) / 2 = 61.
  const uint8_t want[4] = {50, 125, 82, 61};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(b.RGBLine(0)[x].b, want[x]) << x;
}

TEST(SplitBlur, InPlaceDownAColumn) {
  TIEBitmap b(1, 3, ie24RGB);
  const uint8_t v[3] = {0, 100, 200};
  for (int y = 0; y < 3; ++y) b.RGBLine(y)[0] = TRGB{0, v[y], 0};
  SplitBlur(b, 1);
  // The same happens down the column: (0 + 100) / 2 = 50, (50 + 200) / 2 = 125, and the last row
  // uses itself as the row below, (125 + 200) / 2 = 162.
  const uint8_t want[3] = {50, 125, 162};
  for (int y = 0; y < 3; ++y) EXPECT_EQ(b.RGBLine(y)[0].g, want[y]) << y;
}

TEST(SplitBlur, ZeroDistanceAndRepeatCounts) {
  auto pic = [] { return RgbFrom(9, 8, [](int x, int y) { return x * 29 + y * y * 7; }); };
  TIEBitmap a = pic();
  SplitBlur(a, 0);
  EXPECT_TRUE(SamePixels(a, pic()));
  SplitBlurRepeated(a, -1);
  EXPECT_TRUE(SamePixels(a, pic()));

  TIEBitmap twice = pic(), ref = pic();
  // The argument is one less than the number of passes: 1 equals two passes at distance 3, and -1
  // above runs none.
  SplitBlurRepeated(twice, 1);
  SplitBlur(ref, 3);
  // Without this check the comparison below would also hold if neither call did anything.
  EXPECT_FALSE(SamePixels(ref, pic()));
  SplitBlur(ref, 3);
  EXPECT_TRUE(SamePixels(twice, ref));
}

// ---------------------------------------------------------------------------------------
// Wet glass

TEST(WetGlass, UniformMapShiftsThePicture) {
  // Amplitude 0.03 counts as 5, period 10: m = 0 gives (5, 0), m = 16 gives (0, -5).
  const TIEBitmap src = RgbFrom(12, 12, [](int x, int y) { return x + 16 * y; });
  struct { uint8_t m; int dx, dy; } cases[] = {{0, 5, 0}, {16, 0, -5}};
  for (const auto& c : cases) {
    const TIEBitmap map = Rgb(12, 12, MakeRGB(200, 100, c.m));  // only blue counts
    TIEBitmap dst = Rgb(12, 12, MakeRGB(1, 2, 3));
    WetGlass(src, map, dst, 0.03, 10.0);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const int sx = x + c.dx, sy = y + c.dy;
        const bool inside = sx >= 0 && sx < 12 && sy >= 0 && sy < 12;
        // A pixel whose source falls outside the picture is not written, so the colour dst was
        // filled with must still be there.
        const TRGB want = inside ? src.RGBLine(sy)[sx] : MakeRGB(1, 2, 3);
        EXPECT_EQ(dst.RGBLine(y)[x], want) << int(c.m) << " at " << x << "," << y;
      }
  }
}

TEST(WetGlass, InPlaceReadsPixelsAlreadyMoved) {
  TIEBitmap a = RgbFrom(1, 12, [](int, int y) { return y * 10; });
  const TIEBitmap map = Rgb(1, 12, MakeRGB(0, 0, 16));  // (0, -5)
  WetGlass(a, map, a, 5.0, 10.0);
  // The first five rows have no source and stay. Row 5 takes the 0 of row 0, and row 10 then reads
  // that new 0 instead of the original 50, so the pattern repeats every five rows.
  const int want[12] = {0, 10, 20, 30, 40, 0, 10, 20, 30, 40, 0, 10};
  for (int y = 0; y < 12; ++y) EXPECT_EQ(a.RGBLine(y)[0].b, want[y]) << y;
}

TEST(WetGlass, LargerPeriodAndAmplitudeAreUsedAsGiven) {
  // A = 20, P = 40: m = 0 shifts by (20, 0), beyond a 12-pixel picture: nothing changes.
  const TIEBitmap src = RgbFrom(12, 3, [](int x, int) { return x; });
  TIEBitmap dst = Rgb(12, 3, MakeRGB(1, 2, 3));
  WetGlass(src, Rgb(12, 3, MakeRGB(0, 0, 0)), dst, 20.0, 40.0);
  EXPECT_TRUE(SamePixels(dst, Rgb(12, 3, MakeRGB(1, 2, 3))));
  // m = 63 with P = 40 (63 / 40 = 1.575 rad): dx = round(20 cos) = 0, dy = round(-20 sin) = -20.
  TIEBitmap dst2 = Rgb(12, 3, MakeRGB(1, 2, 3));
  WetGlass(src, Rgb(12, 3, MakeRGB(0, 0, 63)), dst2, 20.0, 40.0);
  EXPECT_TRUE(SamePixels(dst2, Rgb(12, 3, MakeRGB(1, 2, 3))));
}

TEST(WetGlass, SmallerMapOrTargetLimitsTheArea) {
  const TIEBitmap src = RgbFrom(8, 8, [](int x, int y) { return x + 8 * y; });
  TIEBitmap dst = Rgb(8, 8, MakeRGB(1, 2, 3));
  WetGlass(src, Rgb(4, 3, MakeRGB(0, 0, 0)), dst, 5.0, 10.0);  // (5, 0) where the map is
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool moved = x < 3 && y < 3;  // x + 5 must stay inside too
      EXPECT_EQ(dst.RGBLine(y)[x], moved ? src.RGBLine(y)[x + 5] : MakeRGB(1, 2, 3)) << x << "," << y;
    }
  TIEBitmap small = Rgb(2, 2, MakeRGB(1, 2, 3));
  // Here the target is the smallest of the three pictures and limits the loop, while the shifted
  // position (6, 1) is still looked up in the full source.
  WetGlass(src, Rgb(8, 8, MakeRGB(0, 0, 0)), small, 5.0, 10.0);
  EXPECT_EQ(small.RGBLine(1)[1], src.RGBLine(1)[6]);  // the target's own 2 x 2 only
}

// ---------------------------------------------------------------------------------------
// Tiling

void ExpectTiled(const TIEBitmap& orig, const TIEBitmap& tiled, int c) {
  const int W = orig.Width(), H = orig.Height();
  // Block limits are multiplied before they are divided, so neighbouring blocks meet without gaps
  // even when c does not divide the size: with W = 250 and c = 60, tile pixel 1 covers columns 4
  // to 7. Both W and H must be at least c, or a block would be empty and n would be 0.
  for (int ty = 0; ty < c; ++ty)
    for (int tx = 0; tx < c; ++tx) {
      // The tile pixel is the rounded mean of the block it stands for.
      const int x0 = tx * W / c, x1 = (tx + 1) * W / c, y0 = ty * H / c, y1 = (ty + 1) * H / c;
      int sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += orig.RGBLine(y)[x].b;
      const int n = (x1 - x0) * (y1 - y0);
      ASSERT_EQ(tiled.RGBLine(ty)[tx].b, (sum + n / 2) / n) << tx << "," << ty;
    }
  // The loop covers the whole picture, so tiles cut off at the right and bottom edges must match
  // the first tile too.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(tiled.RGBLine(y)[x], tiled.RGBLine(y % c)[x % c]) << x << "," << y;
}

TEST(TileImage, SquareTilesFromTheTopLeft) {
  // In each case c is the smallest of s, w / 2 and h / 2: 120 / 2 = 60 in the second and 9 / 2 = 4
  // in the third.
  struct { int w, h, s, c; } cases[] = {
      {800, 600, 100, 100},  // 8 x 6 whole tiles
      {250, 120, 100, 60},   // 5 columns (the last 10 wide) by 2 rows
      {9, 40, 100, 4},       // narrow: W div 2
  };
  for (const auto& c : cases) {
    // The remainder stays below 251, so the blue bytes do not wrap and block means can be computed
    // from them directly.
    const TIEBitmap orig = RgbFrom(c.w, c.h, [](int x, int y) { return (x * 7 + y * 3) % 251; });
    TIEBitmap b = orig;
    TileImage(b, c.s);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " s" << c.s);
    ExpectTiled(orig, b, c.c);
  }
}

TEST(TileImage, NoTileSideLeavesThePicture) {
  // By the same rule each of these gives a side of 0 or less, for example 1 / 2 = 0 for a picture
  // one pixel wide.
  for (auto [w, h, s] : {std::tuple{800, 600, 0}, {1, 50, 10}, {50, 1, 10}, {1, 1, 5}, {10, 10, -3}}) {
    const TIEBitmap orig = RgbFrom(w, h, [](int x, int y) { return x * 3 + y; });
    TIEBitmap b = orig;
    TileImage(b, s);
    EXPECT_TRUE(SamePixels(b, orig)) << w << "x" << h << " s" << s;
  }
}

// ---------------------------------------------------------------------------------------
// Convolution and unsharp mask

TEST(Convolve3x3, TruncatesTowardZeroAddsBiasAndKeepsTheBorder) {
  TBitmap32 b = Filled(4, 4, Color32(5, 5, 5, 33));
  b.SetPixel(1, 1, Color32(0, 200, 7, 99));
  const TBitmap32 before = b;
  // Only the centre weighs, -1, divisor 2, bias 10: 10 + (-5 div 2) = 8 (not 7).
  ConvolveBitmap3x3({0, 0, 0, 0, -1, 0, 0, 0, 0}, 2, 10, b);
  EXPECT_EQ(b.Pixel(2, 2), Color32(8, 8, 8, 33));
  EXPECT_EQ(b.Pixel(1, 1), Color32(10, 0, 7, 99));  // 10 - 0; 10 - 100 clamps; 10 - 3
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.Pixel(i, 0), before.Pixel(i, 0));
    EXPECT_EQ(b.Pixel(i, 3), before.Pixel(i, 3));
    EXPECT_EQ(b.Pixel(0, i), before.Pixel(0, i));
    EXPECT_EQ(b.Pixel(3, i), before.Pixel(3, i));
  }
}

TEST(Convolve3x3, ReadsTheUnchangedInput) {
  // Stripes 0, 90, 0, 90, ... both ways under a box mean: every output depends on input
  // neighbours only, never on outputs already written.
  TBitmap32 b(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) b.SetPixel(x, y, Color32(uint8_t(y % 2 ? 90 : 0), uint8_t(x % 2 ? 90 : 0), 0));
  ConvolveBitmap3x3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, b);
  // Row 1 has one bright row among its three, 3 * 90 / 9 = 30, and row 2 has two, 6 * 90 / 9 = 60.
  // If row 2 read the finished row 1, it would get (3 * 30 + 3 * 90) / 9 = 40.
  const int rows[5] = {0, 30, 60, 30, 0};
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) {
      EXPECT_EQ(RedComponent(b.Pixel(x, y)), rows[y]) << x << "," << y;
      EXPECT_EQ(GreenComponent(b.Pixel(x, y)), rows[x]) << x << "," << y;
    }
}

TEST(Convolve3x3, LargeWeightsAndOddDivisors) {
  struct Case { TKernel3x3 k; int divisor, bias; int out; } cases[] = {
      {{0, 0, 0, 0, 1 << 22, 0, 0, 0, 0}, 1 << 22, 0, 77},  // sums beyond 32 bits
      {{0, 0, 0, 0, -3, 0, 0, 0, 0}, 7, 100, 67},            // -231 div 7 = -33
      {{0, 0, 0, 0, 3, 0, 0, 0, 0}, -2, 200, 85},           // 231 div -2 = -115
      {{0, 0, 0, 0, 2, 0, 0, 0, 0}, 0, 0, 154},             // divisor 0 counts as 1
  };
  for (const auto& c : cases) {
    // A 3 x 3 picture has one inner pixel, and only the centre weight is set, so the result is
    // bias + 77 * weight / divisor.
    TBitmap32 b = Filled(3, 3, Color32(77, 77, 77));
    ConvolveBitmap3x3(c.k, c.divisor, c.bias, b);
    EXPECT_EQ(RedComponent(b.Pixel(1, 1)), c.out) << c.divisor;
  }
}

TEST(UnsharpMask32, SharpensAroundABrightPixel) {
  // Centre 100 in a field of 50: blur 1000 div 16 = 62 at the centre, 56 beside it and 53
  // at the corners. Amount 0.5 rounds -1.5 to -2 (halves to even).
  TBitmap32 src = Filled(5, 5, Color32(50, 50, 50, 200));
  src.SetPixel(2, 2, Color32(100, 100, 100, 10));
  // The result is v + (v - blur) * amount. With amount 3 the centre gives 100 + 38 * 3 = 214, the
  // side 50 - 6 * 3 = 32 and the corner 50 - 3 * 3 = 41.
  struct { float amount; int centre, side, corner; } cases[] = {{3.0f, 214, 32, 41}, {0.5f, 119, 47, 48}};
  for (const auto& c : cases) {
    TBitmap32 dst;
    UnsharpMask32(dst, src, 0, c.amount);
    ASSERT_EQ(dst.Width(), 5);
    EXPECT_EQ(dst.Pixel(2, 2), Color32(uint8_t(c.centre), uint8_t(c.centre), uint8_t(c.centre), 10));
    EXPECT_EQ(GreenComponent(dst.Pixel(3, 2)), c.side);
    EXPECT_EQ(BlueComponent(dst.Pixel(1, 1)), c.corner);
    EXPECT_EQ(dst.Pixel(0, 0), Color32(50, 50, 50, 200));  // border
  }
}

TEST(UnsharpMask32, EdgeModeAndInPlace) {
  TBitmap32 src = Filled(5, 5, Color32(50, 50, 50));
  src.SetPixel(2, 2, Color32(100, 100, 100));
  TBitmap32 dst;
  // Mode 1 adds an edge value times the amount instead: 4 * (100 - 50) = 200 at the centre, and
  // half of that is added to 100.
  UnsharpMask32(dst, src, 1, 0.5f);
  EXPECT_EQ(dst.Pixel(2, 2), Color32(200, 200, 200));  // edge 200, 100 + 100
  EXPECT_EQ(dst.Pixel(3, 2), Color32(50, 50, 50));     // edge clamped at 0

  TBitmap32 a = Varied(12, 9), b;
  TColor32 seen = 0;  // the target's change is told after its pixels are written
  // The target starts empty, so the width check keeps the handler from reading a pixel that does
  // not exist yet. The last call leaves its value in seen.
  b.OnChange = [&] { seen = b.Width() > 5 ? b.Pixel(5, 5) : 0; };
  UnsharpMask32(b, a, 0, 1.7f);
  EXPECT_EQ(seen, b.Pixel(5, 5));
  EXPECT_NE(seen, a.Pixel(5, 5));
  UnsharpMask32(a, a, 0, 1.7f);
  EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(CopyBitmap32, CopiesAndSizesAndIgnoresMissingBitmaps) {
  TBitmap32 src = Varied(7, 3);
  src.SetDrawMode(dmBlend);
  src.SetMasterAlpha(90);
  src.SetOuterColor(0x12345678u);
  TBitmap32 dst(2, 2), plain;
  // The flag decides whether draw mode, master alpha and outer colour come along; with false, the
  // target below keeps its own opaque mode and alpha 255. Size and pixels are copied either way.
  CopyBitmap32(&dst, &src, true);
  EXPECT_EQ(dst.Width(), 7);
  EXPECT_EQ(Pixels(dst), Pixels(src));
  EXPECT_EQ(dst.DrawMode(), dmBlend);
  EXPECT_EQ(dst.MasterAlpha(), 90);
  EXPECT_EQ(dst.OuterColor(), 0x12345678u);
  CopyBitmap32(&plain, &src, false);
  EXPECT_EQ(Pixels(plain), Pixels(src));
  EXPECT_EQ(plain.DrawMode(), dmOpaque);
  EXPECT_EQ(plain.MasterAlpha(), 255);
  CopyBitmap32(nullptr, &src, false);
  CopyBitmap32(&dst, nullptr, false);
  EXPECT_EQ(Pixels(dst), Pixels(src));
  TBitmap32 empty;
  // An empty source is a valid picture of no pixels and empties the target, whereas a null source
  // leaves it as it was.
  CopyBitmap32(&dst, &empty, false);
  EXPECT_TRUE(dst.Empty());
}

TEST(PixelFilters, OnePixelPictures) {
  const TColor32 c = Color32(12, 200, 99, 7);
  TBitmap32 b = Filled(1, 1, c), t;
  // The output goes to t and only its width is checked, because the colour round trip may change a
  // value by one. b therefore still holds c for the calls below.
  HLSCorrect(b, t, 0, 0, 0);
  EXPECT_EQ(t.Width(), 1);
  TRandomGen rng(1);
  ScatterPixels(b, 4, rng);
  ConvolveBitmap3x3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, b);
  UnsharpMask32(b, b, 0, 3.0f);
  EXPECT_EQ(b.Pixel(0, 0), c);

  TIEBitmap r = Rgb(1, 1, MakeRGB(12, 200, 99));
  // A single pixel is its own clamped neighbour in the split blur, half its side is 0 for the
  // tiling, and the wet glass shift of length 5 always leaves the picture, so the colour must
  // survive all four calls.
  SplitBlur(r, 3);
  SplitBlurRepeated(r, 4);
  TileImage(r, 1);
  WetGlass(r, r, r, 5.0, 10.0);
  EXPECT_EQ(r.RGBLine(0)[0], MakeRGB(12, 200, 99));
  AddMonoNoise(r, 20, true, rng);
  AddColorNoise(r, 20, rng);
  EXPECT_EQ(r.Width(), 1);
}

}  // namespace
