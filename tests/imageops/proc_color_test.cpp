// Colour operations of TImageEnProc: the table arithmetic and the per-pixel results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "imageops/imageenproc.h"
#include "imageops/proc_pixels.h"

namespace {

struct Px {
  int r, g, b;
  friend bool operator==(const Px&, const Px&) = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// A 24-bit bitmap from rows of pixels.
TIEBitmap Picture(const std::vector<std::vector<Px>>& rows) {
  TIEBitmap b(int(rows[0].size()), int(rows.size()), ie24RGB);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const Px& p = rows[size_t(y)][size_t(x)];
      b.RGBLine(y)[x] = TRGB{uint8_t(p.b), uint8_t(p.g), uint8_t(p.r)};
    }
  return b;
}

Px At(const TIEBitmap& b, int x, int y) {
  const TRGB c = b.RGBLine(y)[x];
  return Px{c.r, c.g, c.b};
}

// Runs one operation on a lone pixel (a 1x1 bitmap keeps no undo entry; it is processed).
template <class Op>
Px Apply(Px in, Op op) {
  TIEBitmap b = Picture({{in}});
  TImageEnProc proc;
  proc.IEBitmap()->Assign(b);
  op(proc);
  return At(*proc.IEBitmap(), 0, 0);
}

// A varied picture for "leaves the image unchanged" checks.
TIEBitmap Varied() {
  std::vector<std::vector<Px>> rows;
  for (int y = 0; y < 16; ++y) {
    std::vector<Px> row;
    for (int x = 0; x < 16; ++x) row.push_back(Px{(x * 17) % 256, (y * 16 + x) % 256, (x * y * 7 + 3) % 256});
    rows.push_back(row);
  }
  rows[0][0] = {0, 0, 0};
  rows[0][1] = {255, 255, 255};
  return Picture(rows);
}

bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.RowLen(), b.ScanLine(y))) return false;
  return true;
}

}  // namespace

TEST(ProcRounding, ClampedRoundingMatchesNearbyint) {
  for (int i = -40; i <= 1100; ++i) {
    const double v = i / 4.0;  // quarters: halves of both parities, and plain values
    const double want = std::clamp(std::nearbyint(v), 0.0, 255.0);
    ASSERT_EQ(RoundClampByte(v), want) << v;
    ASSERT_EQ(RoundClampByte(std::nextafter(v, 1e9)), std::clamp(std::nearbyint(std::nextafter(v, 1e9)), 0.0, 255.0)) << v;
    ASSERT_EQ(RoundClampByte(std::nextafter(v, -1e9)), std::clamp(std::nearbyint(std::nextafter(v, -1e9)), 0.0, 255.0)) << v;
  }
  EXPECT_EQ(RoundClampByte(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(RoundClampByte(std::numeric_limits<double>::infinity()), 255);
  EXPECT_EQ(RoundClampByte(-std::numeric_limits<double>::infinity()), 0);
}

TEST(ProcContrast, TableTruncatesTowardZeroAroundTheMean) {
  // (V, mean, input, expected)
  const std::vector<std::tuple<int, int, int, int>> cases = {
      {0, 100, 37, 37},     // factor exactly 1
      {5, 100, 97, 96},     // -4.5 truncates to -4 (a floor would give 95)
      {5, 100, 103, 104},   // +4.5 truncates to +4
      {-25, 100, 97, 99},   // factor 0.5: -1.5 -> -1
      {-100, 100, 0, 100},  // factor 0: everything takes the mean
      {-100, 100, 255, 100},
      {10, 100, 40, 0},     // clamped below
      {10, 100, 200, 255},  // clamped above
  };
  for (const auto& [v, mean, in, want] : cases)
    EXPECT_EQ(ContrastTable(mean, ContrastFactor(v))[size_t(in)], want) << "V=" << v << " in=" << in;
  EXPECT_EQ(ContrastFactor(5), 98304);
  EXPECT_EQ(ContrastFactor(-100), 0);
}

TEST(ProcContrast, MeansTruncateEachRowBeforeAveraging) {
  // Red row means are 2/3 and 5/3: truncated per row 0 + 1, over 2 rows 0 (the exact mean
  // of all six would be 1).
  TIEBitmap b = Picture({{{1, 9, 0}, {1, 9, 0}, {0, 9, 0}}, {{2, 9, 0}, {2, 9, 0}, {1, 9, 0}}});
  const TChannelMeans m = ChannelMeans(RgbRowsOf(b));
  EXPECT_EQ(m.R, 0);
  EXPECT_EQ(m.G, 9);
  EXPECT_EQ(m.B, 0);
}

TEST(ProcContrast, WholePictureMeansAndUnchangedAtZero) {
  TImageEnProc proc;
  proc.IEBitmap()->Assign(Varied());
  proc.Contrast(0);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Varied()));

  // -100: every pixel takes the picture's channel means.
  TIEBitmap b = Picture({{{10, 20, 30}, {30, 60, 90}}, {{10, 20, 30}, {30, 60, 90}}});
  proc.IEBitmap()->Assign(b);
  proc.Contrast(-100);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(At(*proc.IEBitmap(), x, y), (Px{20, 40, 60}));
}

TEST(ProcBrightnessContrastSaturation, Values) {
  EXPECT_EQ(Apply({10, 20, 31}, [](TImageEnProc& p) { p.AdjustBrightnessContrastSaturation(0, 0, -100); }),
            (Px{20, 20, 20}));  // no saturation: the channel sum / 3 in every channel
  // Brightness 50: j -> ((j - 1) * 384 + 256) / 256, so 100 -> 149 and 0 -> 0.
  EXPECT_EQ(Apply({100, 0, 255}, [](TImageEnProc& p) { p.AdjustBrightnessContrastSaturation(50, 0, 0); }),
            (Px{149, 0, 255}));
  // Contrast pivots on 170, not 128.
  const TBcsTables t = BrightnessContrastSaturationTables(0, 50, 0);
  EXPECT_EQ(t.L[170], 170);
  EXPECT_LT(t.L[128], 128);

  TImageEnProc proc;
  proc.IEBitmap()->Assign(Varied());
  proc.AdjustBrightnessContrastSaturation(0, 0, 0);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Varied()));

  // 100 would divide by cos(pi/2); it is taken as 99.
  const TBcsTables t100 = BrightnessContrastSaturationTables(0, 100, 0);
  const TBcsTables t99 = BrightnessContrastSaturationTables(0, 99, 0);
  EXPECT_EQ(t100.L, t99.L);
}

TEST(ProcSaturation, MinusHundredIsRoundedLumaAndZeroKeepsThePicture) {
  // 0.3*100 + 0.59*50 + 0.11*25 = 62.25
  EXPECT_EQ(Apply({100, 50, 25}, [](TImageEnProc& p) { p.AdjustSaturation(-100); }), (Px{62, 62, 62}));
  // 0.3*1 + 0.59*2 + 0.11*0 = 1.48; 0.3*5 + 0 + 0 = 1.5 rounds to the even 2
  EXPECT_EQ(Apply({5, 0, 0}, [](TImageEnProc& p) { p.AdjustSaturation(-100); }), (Px{2, 2, 2}));
  TImageEnProc proc;
  proc.IEBitmap()->Assign(Varied());
  proc.AdjustSaturation(0);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Varied()));
  // Doubling: luma 130, differences 70, -30, -30 -> 270 (clamped), 70, 70.
  EXPECT_EQ(Apply({200, 100, 100}, [](TImageEnProc& p) { p.AdjustSaturation(100); }), (Px{255, 70, 70}));
}

TEST(ProcTint, ZeroOnlyRounds) {
  TImageEnProc proc;
  proc.IEBitmap()->Assign(Varied());
  proc.AdjustTint(0);
  const TIEBitmap ref = Varied();
  for (int y = 0; y < ref.Height(); ++y)
    for (int x = 0; x < ref.Width(); ++x) {
      const Px a = At(ref, x, y), b = At(*proc.IEBitmap(), x, y);
      EXPECT_LE(std::abs(a.r - b.r), 1);
      EXPECT_LE(std::abs(a.g - b.g), 2);
      EXPECT_LE(std::abs(a.b - b.b), 1);
    }
  // Greys have U = V = 0 and stay as they are at any angle.
  EXPECT_EQ(Apply({77, 77, 77}, [](TImageEnProc& p) { p.AdjustTint(133); }), (Px{77, 77, 77}));
  // Half a turn: Y = round(59.5) = 60, U -60 and V 40 become 60 and -40; green gets
  // round((2040 - 1140) / 100) = 9.
  EXPECT_EQ(Apply({100, 50, 0}, [](TImageEnProc& p) { p.AdjustTint(180); }), (Px{20, 69, 120}));
}

TEST(ProcIntensity, OffsetsClampPerChannel) {
  EXPECT_EQ(Apply({100, 10, 250}, [](TImageEnProc& p) { p.IntensityRGBall(20, -150, 10); }),
            (Px{120, 0, 255}));
}

TEST(ProcColorize, SectorsHueWrapAndSaturationLimit) {
  auto colorize = [](Px in, int hue, int sat, double factor) {
    return Apply(in, [&](TImageEnProc& p) { p.Colorize(hue, sat, factor); });
  };
  const Px white{255, 255, 255};
  EXPECT_EQ(colorize(white, 0, 99, 1.0), (Px{255, 0, 0}));
  EXPECT_EQ(colorize(white, 120, 99, 1.0), (Px{0, 255, 0}));
  // Sector 5, h mod 60 = 30: f = 99 - 294030 / 5940 = 50 -> round(50 / 99 * 255) = 129.
  EXPECT_EQ(colorize(white, 330, 99, 1.0), (Px{255, 0, 129}));
  EXPECT_EQ(colorize(white, 0, 0, 1.0), white);              // no saturation: grey
  EXPECT_EQ(colorize({0, 0, 0}, 200, 80, 10.0), (Px{0, 0, 0}));
  // The grey step is (21R + 71G + 8B) >> 8 scaled by the factor and limited to 99.
  EXPECT_EQ(colorize({100, 100, 100}, 0, 0, 1.0), (Px{100, 100, 100}));  // step 39 -> 100
  EXPECT_EQ(colorize({100, 100, 100}, 0, 0, 2.0), (Px{201, 201, 201}));  // step 78 -> 201
  EXPECT_EQ(colorize({100, 100, 100}, 0, 0, 50.0), white);

  // Equivalent arguments give identical tables.
  const std::vector<std::tuple<int, int, int, int>> same = {
      {-30, 60, 330, 60}, {360, 60, 0, 60}, {720, 60, 0, 60}, {-390, 60, 330, 60}, {45, 100, 45, 99},
      {45, 250, 45, 99},  {45, -5, 45, 0}};
  for (const auto& [h1, s1, h2, s2] : same)
    EXPECT_EQ(ColorizeTable(h1, s1).Rgb, ColorizeTable(h2, s2).Rgb) << h1 << "/" << s1;
}

TEST(ProcNegativeAndGray, TwentyFourBit) {
  EXPECT_EQ(Apply({0, 100, 255}, [](TImageEnProc& p) { p.Negative(); }), (Px{255, 155, 0}));
  // (21*200 + 71*100 + 8*50) / 100 = 117
  EXPECT_EQ(Apply({200, 100, 50}, [](TImageEnProc& p) { p.ConvertToGray(); }), (Px{117, 117, 117}));
}

TEST(ProcNegative, OtherFormats) {
  TImageEnProc proc;
  TIEBitmap& b = *proc.IEBitmap();

  b.Allocate(10, 1, ie1g);
  b.SetPixel1g(3, 0, true);
  proc.Negative();
  ASSERT_EQ(b.PixelFormat(), ie1g);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(b.Pixel1g(x, 0), x != 3) << x;

  b.Allocate(2, 1, ie16g);
  const uint16_t g16[2] = {0, 1000};
  std::memcpy(b.ScanLine(0), g16, 4);
  proc.Negative();
  uint16_t out16[2];
  std::memcpy(out16, b.ScanLine(0), 4);
  EXPECT_EQ(out16[0], 65535);
  EXPECT_EQ(out16[1], 64535);

  b.Allocate(2, 1, ie8p);
  b.SetPalette({TRGB{10, 20, 30}, TRGB{0, 0, 255}});
  b.ScanLine(0)[0] = 1;
  proc.Negative();
  EXPECT_EQ(b.ScanLine(0)[0], 1);  // indices stay, the palette is inverted
  EXPECT_EQ(b.Palette()[0], (TRGB{245, 235, 225}));
  EXPECT_EQ(b.Palette()[1], (TRGB{255, 255, 0}));

  b.Allocate(1, 1, ie32RGB);
  b.ScanLine(0)[0] = 10;
  b.ScanLine(0)[1] = 20;
  b.ScanLine(0)[2] = 30;
  b.ScanLine(0)[3] = 255;
  proc.Negative();
  EXPECT_EQ(std::vector<uint8_t>(b.ScanLine(0), b.ScanLine(0) + 4), (std::vector<uint8_t>{245, 235, 225, 255}));
}

TEST(ProcGray, OtherFormatsStayButTheFrameRuns) {
  TImageEnProc proc;
  TIEBitmap& b = *proc.IEBitmap();
  b.Allocate(4, 4, ie8g);
  b.ScanLine(1)[1] = 77;
  int finished = 0;
  proc.OnFinishWork = [&](TImageEnProc*) { ++finished; };
  proc.AutoUndo = true;
  proc.ConvertToGray();
  EXPECT_EQ(b.PixelFormat(), ie8g);
  EXPECT_EQ(b.ScanLine(1)[1], 77);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(finished, 1);
}

TEST(ProcWhiteBalanceCoef, TruncatedProducts) {
  EXPECT_EQ(Apply({100, 100, 250}, [](TImageEnProc& p) { p.WhiteBalance_coef(1.5, 0.999, 1.1); }),
            (Px{150, 99, 255}));
  EXPECT_EQ(CoefficientTable(-1.0)[200], 0);
  EXPECT_EQ(CoefficientTable(std::numeric_limits<double>::quiet_NaN())[200], 0);
}

TEST(ProcThreshold, FixedAutomaticAndEntropy) {
  // Grey levels 0, 117, 255 in one row.
  const TIEBitmap src = Picture({{{0, 0, 0}, {200, 100, 50}, {255, 255, 255}}, {{0, 0, 0}, {200, 100, 50}, {255, 255, 255}}});
  // (threshold, expected whites of the row)
  const std::vector<std::pair<int, std::vector<bool>>> cases = {
      {0, {true, true, true}},      // nothing is below 0
      {-3, {true, true, true}},
      {117, {false, true, true}},   // black only strictly below
      {118, {false, false, true}},
      {255, {false, false, true}},
      {256, {false, false, false}},  // above 255 everything is black
      {1000, {false, false, false}},
  };
  for (const auto& [t, whites] : cases) {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(src);
    proc.ConvertToBWThreshold(t);
    const TIEBitmap& b = *proc.IEBitmap();
    ASSERT_EQ(b.PixelFormat(), ie1g);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel1g(x, 1), whites[size_t(x)]) << "t=" << t << " x=" << x;
  }
  // -1: grey of the integer channel means (151, 118, 101) -> (3171 + 8378 + 808) / 100 = 123.
  EXPECT_EQ(BWThresholdFor(RgbRowsOf(const_cast<TIEBitmap&>(src)), -1), 123);

  // Entropy: levels 20 (1/4), 100 (1/4) and 200 (1/2). The criterion is 0.636 for cuts
  // 21..100 and 0.693 for 101..200; the first of the equal best wins.
  std::array<uint32_t, 256> hist{};
  hist[20] = 1;
  hist[100] = 1;
  hist[200] = 2;
  EXPECT_EQ(MaxEntropyThreshold(hist), 101);
  // Two equal levels: every criterion is 0, none exceeds it; the threshold stays -2.
  std::array<uint32_t, 256> two{};
  two[20] = 5;
  two[200] = 5;
  EXPECT_EQ(MaxEntropyThreshold(two), -2);
  std::array<uint32_t, 256> one{};
  one[50] = 9;
  EXPECT_EQ(MaxEntropyThreshold(one), -2);
}

TEST(ProcConvertTo, OrderedDitherOrientationAndWhites) {
  // Grey 160 -> level 40. M[1][0] = 48 (black at x=1, y=0); M[0][1] = 32 (white at x=0, y=1).
  std::vector<std::vector<Px>> rows(8, std::vector<Px>(8, Px{160, 160, 160}));
  TImageEnProc proc;
  proc.IEBitmap()->Assign(Picture(rows));
  proc.ConvertTo(2, false);
  const TIEBitmap& b = *proc.IEBitmap();
  ASSERT_EQ(b.PixelFormat(), ie1g);
  EXPECT_FALSE(b.Pixel1g(1, 0));
  EXPECT_TRUE(b.Pixel1g(0, 1));
  int whites = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) whites += b.Pixel1g(x, y);
  EXPECT_EQ(whites, 40);  // the entries 0..39 of the matrix

  // Near-white pixels (all channels >= 251) are always white; 250 is not.
  for (int v : {251, 250}) {
    TImageEnProc p2;
    p2.IEBitmap()->Assign(Picture(std::vector<std::vector<Px>>(8, std::vector<Px>(8, Px{v, v, v}))));
    p2.ConvertTo(2, false);
    int w = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) w += p2.IEBitmap()->Pixel1g(x, y);
    EXPECT_EQ(w, v == 251 ? 64 : 62) << v;  // level 62 -> entries 0..61
  }
}

TEST(ProcConvertTo, PaletteReductions) {
  // Grey picture: the grey ramp. r -> entry r * 4 / 256 -> trunc(64 * entry).
  {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Picture({{{100, 100, 100}, {255, 255, 255}, {63, 63, 63}, {64, 64, 64}}}));
    proc.ConvertTo(4);
    const TIEBitmap& b = *proc.IEBitmap();
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(At(b, 0, 0), (Px{64, 64, 64}));
    EXPECT_EQ(At(b, 1, 0), (Px{192, 192, 192}));
    EXPECT_EQ(At(b, 2, 0), (Px{0, 0, 0}));
    EXPECT_EQ(At(b, 3, 0), (Px{64, 64, 64}));
  }
  // At most n colours: kept as they are.
  {
    const TIEBitmap src = Picture({{{1, 2, 3}, {200, 10, 10}, {1, 2, 3}, {5, 250, 5}}});
    TImageEnProc proc;
    proc.IEBitmap()->Assign(src);
    proc.ConvertTo(4);
    EXPECT_TRUE(SamePixels(*proc.IEBitmap(), src));
  }
  // Many colours: at most n remain, each close to its source.
  {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Varied());
    proc.ConvertTo(20);
    std::set<std::tuple<int, int, int>> colours;
    const TIEBitmap& b = *proc.IEBitmap();
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const Px p = At(b, x, y);
        colours.insert({p.r, p.g, p.b});
      }
    EXPECT_LE(colours.size(), 20u);
    EXPECT_GE(colours.size(), 10u);
  }
  // Large palettes: at most n colours, each pixel close to its source.
  {
    std::vector<std::vector<Px>> rows;
    for (int y = 0; y < 256; ++y) {
      std::vector<Px> row;
      for (int x = 0; x < 256; ++x) row.push_back(Px{x, y, (x * y / 64) % 256});
      rows.push_back(row);
    }
    const TIEBitmap src = Picture(rows);
    TImageEnProc proc;
    proc.IEBitmap()->Assign(src);
    proc.ConvertTo(200);
    std::set<std::tuple<int, int, int>> colours;
    double error = 0;
    const TIEBitmap& b = *proc.IEBitmap();
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const Px p = At(b, x, y), q = At(src, x, y);
        colours.insert({p.r, p.g, p.b});
        error += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      }
    EXPECT_LE(colours.size(), 200u);
    EXPECT_GE(colours.size(), 150u);
    EXPECT_LT(error / (256 * 256 * 3), 12.0);
  }
  // A picture smaller than the quantizer's sampling stride (225 pixels, all different).
  {
    std::vector<std::vector<Px>> rows;
    for (int y = 0; y < 15; ++y) {
      std::vector<Px> row;
      for (int x = 0; x < 15; ++x) row.push_back(Px{x * 17, y * 17, (x * 7 + y * 11) % 256});
      rows.push_back(row);
    }
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Picture(rows));
    proc.ConvertTo(128);
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        const Px p = At(*proc.IEBitmap(), x, y);
        colours.insert({p.r, p.g, p.b});
      }
    EXPECT_LE(colours.size(), 128u);
  }
  // Above 1024 nothing is converted.
  {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Varied());
    proc.ConvertTo(2000);
    EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Varied()));
  }
}

TEST(ProcConvertTo24Bit, ExpandsBitsAndIgnoresOtherFormats) {
  TImageEnProc proc;
  proc.AutoUndo = true;
  TIEBitmap& b = *proc.IEBitmap();
  b.Allocate(11, 2, ie1g);  // a width that is not a multiple of 8
  b.SetPixel1g(0, 0, true);
  b.SetPixel1g(9, 1, true);
  b.SetPixel1g(10, 1, true);
  proc.ConvertTo24Bit();
  ASSERT_EQ(b.PixelFormat(), ie24RGB);
  ASSERT_EQ(b.Width(), 11);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 11; ++x) {
      const bool white = (x == 0 && y == 0) || (y == 1 && x >= 9);
      EXPECT_EQ(At(b, x, y), white ? (Px{255, 255, 255}) : (Px{0, 0, 0})) << x << "," << y;
    }
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoSource(0), ieuImage);
  EXPECT_EQ(proc.UndoCaptions(0), "ConvertTo24Bit");

  // On a 24-bit picture: nothing, no undo entry, no notification.
  int finished = 0;
  proc.OnFinishWork = [&](TImageEnProc*) { ++finished; };
  proc.ClearUndo();
  proc.ConvertTo24Bit();
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(finished, 0);
}

TEST(ProcCaptions, NumbersAndSigns) {
  TImageEnProc proc;
  proc.AutoUndo = true;
  proc.IEBitmap()->Assign(Varied());
  proc.Contrast(-7);
  EXPECT_EQ(proc.UndoCaptions(0), "Contrast -7");
  proc.IntensityRGBall(-150, 0, 20);
  EXPECT_EQ(proc.UndoCaptions(0), "IntensityRGBall -150,0,20");
  proc.ConvertToBWThreshold(-1);
  EXPECT_EQ(proc.UndoCaptions(0), "ConvertToBWThreshold -1");
}
