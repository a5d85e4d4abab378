/*
 * Checks the blur, sharpen, median, Sobel, preset filter and wave operations of TImageEnProc by
 * running them on small pictures and comparing bytes. A test assigns a picture to the bitmap
 * behind IEBitmap(), calls an operation that works on that bitmap in place, and reads the same
 * bitmap back. Blur and median results are also compared with slow, plain versions written here.
 * Those take their weights and ranks from the same MakeBlurKernel and MedianRanks, so an error
 * there would move both sides alike; separate tests pin these values as numbers. Random pictures
 * come from fixed seeds, so a failure repeats.
 */
#include "imageops/neighbourhood.h"

#include <gtest/gtest.h>

#include <random>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "imageops/imageenproc.h"

namespace {

TIEBitmap RandomBitmap(int w, int h, TIEPixelFormat f, unsigned seed) {
  TIEBitmap b(w, h, f);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < b.RowLen(); ++i) b.ScanLine(y)[i] = uint8_t(rng() & 0xFF);
  return b;
}

TIEBitmap Uniform(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

// The size and format are compared first, because memcmp takes the row length from a alone and
// needs rows of equal layout in b.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
  return true;
}

// The blur written out plainly: each tap reads the clamped position.
TIEBitmap ReferenceBlur(const TIEBitmap& src, double sigma) {
  const TBlurKernel k = MakeBlurKernel(sigma);
  const int ch = src.PixelFormat() == ie8g ? 1 : 3, W = src.Width(), H = src.Height();
  // The passes run src to a, then a to b, so neither reads a pixel it has already written.
  // Starting as copies of src gives both the right size and format.
  TIEBitmap a = src, b = src;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < ch; ++c) {
        // The weights are fixed point with 65536 for 1.0, and 32768 is half of that, so the shift
        // rounds to nearest: a sum of 1.5 * 65536 gives (98304 + 32768) >> 16 = 2.
        int64_t s = 32768;
        // The pixel index is clamped before it is multiplied by ch; clamping the byte offset
        // instead would mix channels at the left and right edges.
        for (int i = -k.Half; i <= k.Half; ++i) s += int64_t(k.At(i)) * src.ScanLine(y)[std::clamp(x + i, 0, W - 1) * ch + c];
        a.ScanLine(y)[x * ch + c] = uint8_t(s >> 16);
      }
  // The vertical pass stays within one byte column, so it needs no channel loop. It reads values
  // already rounded to 8 bits, and that intermediate rounding is part of the expected result.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W * ch; ++x) {
      int64_t s = 32768;
      for (int i = -k.Half; i <= k.Half; ++i) s += int64_t(k.At(i)) * a.ScanLine(std::clamp(y + i, 0, H - 1))[x];
      b.ScanLine(y)[x] = uint8_t(s >> 16);
    }
  return b;
}

}  // namespace

TEST(Blur, HalfWidthPerSigma) {
  // The half-width grows with sigma and stops at 100: 26 and 1e9 give the same kernel size.
  const std::pair<double, int> cases[] = {{1, 4}, {2, 9}, {5, 21}, {26, 100}, {1e9, 100}};
  for (auto [sigma, n] : cases) EXPECT_EQ(MakeBlurKernel(sigma).Half, n) << sigma;
  // A very small sigma still has one tap on each side, but their weight is 0 and the centre holds
  // the full 65536, so such a blur changes nothing.
  const TBlurKernel tiny = MakeBlurKernel(0.1);
  EXPECT_EQ(tiny.Half, 1);
  EXPECT_EQ(tiny.At(0), 65536);
  EXPECT_EQ(tiny.At(1), 0);
}

TEST(Blur, MatchesPlainConvolution) {
  // The 1 x 1 and 2 x 2 pictures are narrower than even the three-tap kernel of sigma 0.1, so the
  // clamping at the edges is exercised for each of their pixels.
  for (TIEPixelFormat f : {ie24RGB, ie8g})
    for (double sigma : {0.1, 0.7, 1.5, 4.0, 30.0})
      for (auto [w, h] : {std::pair{45, 31}, std::pair{3, 70}, std::pair{1, 1}, std::pair{2, 2}}) {
        TImageEnProc proc;
        *proc.IEBitmap() = RandomBitmap(w, h, f, unsigned(w * 7 + h));
        const TIEBitmap ref = ReferenceBlur(*proc.IEBitmap(), sigma);
        proc.Blur(sigma);
        EXPECT_TRUE(SamePixels(*proc.IEBitmap(), ref)) << f << " sigma " << sigma << " " << w << "x" << h;
      }
}

TEST(Blur, UniformPictureUnchangedAndNoBlurForZero) {
  // In a uniform picture a value v becomes (v * S + 32768) >> 16, with S the sum of the weights.
  // 255 survives only while S is within 128 of 65536, so it is the strictest of the three
  // channels.
  for (double sigma : {0.5, 2.0, 20.0, 1e12}) {
    TImageEnProc proc;
    *proc.IEBitmap() = Uniform(40, 30, TRGB{255, 1, 128});
    proc.Blur(sigma);
    EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Uniform(40, 30, TRGB{255, 1, 128}))) << sigma;
  }
  TImageEnProc proc;
  proc.AutoUndo = true;
  int finished = 0;
  proc.OnFinishWork = [&](TImageEnProc*) { ++finished; };
  const TIEBitmap pic = RandomBitmap(9, 9, ie24RGB, 3);
  *proc.IEBitmap() = pic;
  // Sigma 0 leaves the pixels alone but still counts as an operation: it records an undo caption
  // and calls OnFinishWork once.
  proc.Blur(0);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), pic));
  EXPECT_EQ(proc.UndoCaptions(0), "Blur 0");
  EXPECT_EQ(finished, 1);
  // NaN compares false with every number, so a check such as sigma <= 0 would not catch it.
  proc.Blur(std::nan(""));
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), pic));
}

TEST(Sharpen, IntensityAgainstTheMean) {
  TImageEnProc proc;
  const TIEBitmap pic = RandomBitmap(12, 9, ie24RGB, 5);
  *proc.IEBitmap() = pic;
  // The first argument divided by ten is the factor k in v + (v - mean) * k.
  proc.Sharpen(0, 5);  // k = 0
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), pic));
  proc.Sharpen(10, 1);  // r = 0: empty neighbourhood, mean 0, so every value doubles
  for (int y = 0; y < 9; ++y)
    for (size_t i = 0; i < pic.RowLen(); ++i)
      ASSERT_EQ(proc.IEBitmap()->ScanLine(y)[i], std::min(255, 2 * pic.ScanLine(y)[i]));
  // a dark dot in grey: pulled away from the mean of its 3 x 3 window without its row and column
  TIEBitmap dot = Uniform(5, 5, TRGB{100, 100, 100});
  // Leaving out the window's own row and column leaves the four diagonal neighbours, all 100, so
  // the dot does not lower its own mean. The corner checked below has (1, 1) as its diagonal
  // neighbour and never sees the dot.
  dot.RGBLine(2)[2] = TRGB{90, 90, 90};
  *proc.IEBitmap() = dot;
  proc.Sharpen(15, 2);  // k = 1.5: 90 + (90 - 100) * 1.5 = 75
  EXPECT_EQ(proc.IEBitmap()->RGBLine(2)[2], (TRGB{75, 75, 75}));
  EXPECT_EQ(proc.IEBitmap()->RGBLine(0)[0], (TRGB{100, 100, 100}));
}

TEST(MedianFilter, Ranks) {
  // The ranks are zero-based positions in the sorted window, so the median of 25 values is at 12.
  // Lower and upper need not lie equally far from it, as 9 and 13 show; the last argument 1 widens
  // the same setting to 6 and 18.
  const TMedianRanks a = MedianRanks(5, 5, 20, 0);
  EXPECT_EQ(a.N, 25);
  EXPECT_EQ(a.Lower, 9);
  EXPECT_EQ(a.Median, 12);
  EXPECT_EQ(a.Upper, 13);
  const TMedianRanks b = MedianRanks(5, 5, 20, 1);
  EXPECT_EQ(b.Lower, 6);
  EXPECT_EQ(b.Upper, 18);
  const TMedianRanks c = MedianRanks(3, 3, 50, 0);
  EXPECT_EQ(c.Lower, 2);
  EXPECT_EQ(c.Median, 4);
  EXPECT_EQ(c.Upper, 6);
}

TEST(MedianFilter, ReplacesOutliersByTheNearestNeighbourColour) {
  // 3 x 3 window: only the centre is inner. The mean of the eight others is (20, 20, 20);
  // three pixels lie 4 away from it; the first of them, row by row, wins
  TIEBitmap b = Uniform(3, 3, TRGB{0, 0, 0});
  // The green values add up to 162, and 162 / 8 must be truncated to 20. With the exact mean of
  // 20.25, {20, 22, 18} would be nearer (3.75 against 4.25) and would win over the first
  // candidate.
  const TRGB ring[8] = {{0, 0, 0}, {18, 20, 22}, {40, 40, 40}, {40, 40, 40}, {20, 22, 18}, {22, 22, 22}, {0, 0, 0}, {20, 18, 18}};
  int k = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      if (!(x == 1 && y == 1)) b.RGBLine(y)[x] = ring[k++];
  b.RGBLine(1)[1] = TRGB{250, 250, 250};
  TImageEnProc proc;
  *proc.IEBitmap() = b;
  proc.MedianFilter(3, 3, 50, 50, 1, 20, 0);
  EXPECT_EQ(proc.IEBitmap()->RGBLine(1)[1], (TRGB{18, 20, 22}));
  EXPECT_EQ(proc.IEBitmap()->RGBLine(0)[2], (TRGB{40, 40, 40}));  // border copied

  // threshold 0 replaces every inner pixel; a uniform picture stays as it is
  *proc.IEBitmap() = Uniform(9, 7, TRGB{5, 6, 7});
  // Each neighbour has the colour of the pixel it would replace, so replacing all of them cannot
  // show.
  proc.MedianFilter(5, 5, 50, 50, 1, 0, 0);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Uniform(9, 7, TRGB{5, 6, 7})));
}

TEST(MedianFilter, KeepsPixelsWithinTheRankSpread) {
  // a noisy ramp: pixels inside the spread of lower and upper rank stay, and only the
  // spike is replaced
  TIEBitmap b(7, 7, ie24RGB);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint8_t v = uint8_t(100 + 3 * x + 2 * y);
      b.RGBLine(y)[x] = TRGB{v, v, v};
    }
  b.RGBLine(3)[3] = TRGB{255, 255, 255};
  TImageEnProc proc;
  *proc.IEBitmap() = b;
  proc.MedianFilter(5, 5, 50, 50, 1, 50, 0);
  const TIEBitmap& r = *proc.IEBitmap();
  EXPECT_NE(r.RGBLine(3)[3], (TRGB{255, 255, 255}));
  // Both pixels equal the median of their own window, 110 and 114. The spike took the place of a
  // 115, which was already above both, so it does not shift either median.
  EXPECT_EQ(r.RGBLine(2)[2], b.RGBLine(2)[2]);
  EXPECT_EQ(r.RGBLine(4)[2], b.RGBLine(4)[2]);
}

TEST(MedianFilter, MatchesPlainSortAndSearch) {
  // ranks by sorting each window, nearest colour by a plain scan in reading order
  for (auto [w, h, t] : {std::tuple{5, 5, 20}, std::tuple{3, 5, 60}, std::tuple{5, 3, 0}, std::tuple{4, 4, 35}}) {
    const TIEBitmap src = RandomBitmap(41, 23, ie24RGB, unsigned(w * 10 + h));
    TIEBitmap ref = src;
    const TMedianRanks rk = MedianRanks(w, h, t, 0);
    const int qx = w / 2, qy = h / 2, n = w * h;
    // The weights add up to 256, so the shift gives 0 to 255 and a grey pixel keeps its own value.
    auto grey = [&](int x, int y) {
      const TRGB p = src.RGBLine(y)[x];
      return (54 * p.r + 182 * p.g + 20 * p.b) >> 8;
    };
    for (int y = qy; y < 23 - qy; ++y)
      for (int x = qx; x < 41 - qx; ++x) {
        std::vector<int> levels;
        int sum[3] = {0, 0, 0};
        // The window starts qy rows above the pixel and has h rows, so an even size is lopsided: h
        // = 4 covers y - 2 to y + 1.
        for (int yy = y - qy; yy < y - qy + h; ++yy)
          for (int xx = x - qx; xx < x - qx + w; ++xx) {
            levels.push_back(grey(xx, yy));
            const uint8_t* p = src.ScanLine(yy) + xx * 3;
            // The centre counts among the sorted levels but not in the colour sums, which is why
            // the mean below divides by n - 1.
            for (int c = 0; c < 3; ++c) sum[c] += (xx == x && yy == y) ? 0 : p[c];
          }
        std::sort(levels.begin(), levels.end());
        const int med = levels[size_t(rk.Median)], spread = levels[size_t(rk.Upper)] - levels[size_t(rk.Lower)];
        const uint8_t* p = src.ScanLine(y) + x * 3;
        // A pixel stays only if each of its channels is strictly nearer to the grey median than
        // the spread. With a spread of 0, or a threshold of 0, nothing is kept.
        if (int(t * 2.56) != 0 && std::abs(p[0] - med) < spread && std::abs(p[1] - med) < spread &&
            std::abs(p[2] - med) < spread)
          continue;
        int best = 1 << 30;
        const uint8_t* pick = p;
        for (int yy = y - qy; yy < y - qy + h; ++yy)
          for (int xx = x - qx; xx < x - qx + w; ++xx) {
            if (xx == x && yy == y) continue;
            const uint8_t* q = src.ScanLine(yy) + xx * 3;
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(q[c] - sum[c] / (n - 1));
            // The strict comparison lets the first pixel in reading order win a tie.
            if (d < best) best = d, pick = q;
          }
        // The colour is taken from src, so a replaced pixel never influences a later window; the
        // border keeps what ref was copied with.
        std::memcpy(ref.ScanLine(y) + x * 3, pick, 3);
      }
    TImageEnProc proc;
    *proc.IEBitmap() = src;
    proc.MedianFilter(w, h, 50, 50, 1, t, 0);
    EXPECT_TRUE(SamePixels(*proc.IEBitmap(), ref)) << w << "x" << h << " t " << t;
  }
}

TEST(MedianFilter, ModeTwoIsBlackAndWhiteWithWhiteBorder) {
  TImageEnProc proc;
  *proc.IEBitmap() = RandomBitmap(12, 10, ie24RGB, 9);
  proc.MedianFilter(5, 5, 50, 50, 1, 20, 2);
  const TIEBitmap& r = *proc.IEBitmap();
  EXPECT_EQ(r.RGBLine(0)[0], (TRGB{255, 255, 255}));
  EXPECT_EQ(r.RGBLine(5)[11], (TRGB{255, 255, 255}));
  // A 5 x 5 window leaves a border two pixels wide, so the inner part of the 12 x 10 picture is x
  // 2 to 9 and y 2 to 7.
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 10; ++x) {
      const TRGB p = r.RGBLine(y)[x];
      ASSERT_TRUE(p == (TRGB{0, 0, 0}) || p == (TRGB{255, 255, 255}));
    }
}

TEST(Sobel, StepAndUniform) {
  TImageEnProc proc;
  proc.AutoUndo = true;
  int finished = 0;
  proc.OnFinishWork = [&](TImageEnProc*) { ++finished; };
  TIEBitmap b = Uniform(8, 5, TRGB{0, 0, 0});
  for (int y = 0; y < 5; ++y)
    for (int x = 4; x < 8; ++x) b.RGBLine(y)[x] = TRGB{255, 255, 255};
  *proc.IEBitmap() = b;
  proc.Sobel();
  const TIEBitmap& r = *proc.IEBitmap();
  ASSERT_EQ(r.PixelFormat(), ie8g);
  // The step lies between columns 3 and 4, and both see it: gx = (1 + 2 + 1) * 255 = 1020, and
  // 1020 / 4 = 255. Columns 2 and 5 have equal values on either side and stay 0.
  for (int y = 1; y < 4; ++y) {
    EXPECT_EQ(r.ScanLine(y)[3], 255);
    EXPECT_EQ(r.ScanLine(y)[4], 255);
    EXPECT_EQ(r.ScanLine(y)[2], 0);
    EXPECT_EQ(r.ScanLine(y)[5], 0);
  }
  EXPECT_EQ(r.ScanLine(0)[3], 0);  // the border stays black
  EXPECT_EQ(proc.UndoCaptions(0), "Sobel");
  EXPECT_EQ(finished, 0);  // no FinishWork

  // a gentle ramp: sqrt(gx^2) / 4 with gx = 4 * step
  TIEBitmap ramp(6, 3, ie8g);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 3; ++y) ramp.ScanLine(y)[x] = uint8_t(10 * x);
  *proc.IEBitmap() = ramp;
  // At x = 2 the neighbours are 10 and 30, so gx = 4 * 20. With three rows only the middle one has
  // a full window.
  proc.Sobel();
  EXPECT_EQ(proc.IEBitmap()->ScanLine(1)[2], 20);  // gx = 80
}

TEST(ApplyFilter, PresetsAndAbsoluteSums) {
  EXPECT_EQ(FilterPresetName(1), "Blur");
  EXPECT_EQ(FilterPreset(8).Divisor, 16);
  TImageEnProc proc;
  int finished = 0;
  proc.OnFinishWork = [&](TImageEnProc*) { ++finished; };
  const TIEBitmap pic = RandomBitmap(7, 6, ie24RGB, 11);
  *proc.IEBitmap() = pic;
  proc.ApplyFilterPreset(0);  // divisor 0 counts as 1: identity
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), pic));
  *proc.IEBitmap() = Uniform(6, 6, TRGB{33, 66, 99});
  proc.ApplyFilterPreset(1);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Uniform(6, 6, TRGB{33, 66, 99})));
  // Edges on one bright pixel: |-8 v| clamps at the pixel, |v| at each neighbour
  TIEBitmap dot = Uniform(5, 5, TRGB{0, 0, 0});
  dot.RGBLine(2)[2] = TRGB{20, 40, 10};
  *proc.IEBitmap() = dot;
  // Taking the absolute value keeps a negative sum visible instead of clamping it to 0. At the
  // dot, 8 * 20 = 160 and 8 * 10 = 80 fit, while 8 * 40 = 320 is cut to 255.
  proc.ApplyFilterPreset(2);
  EXPECT_EQ(proc.IEBitmap()->RGBLine(2)[2], (TRGB{160, 255, 80}));
  EXPECT_EQ(proc.IEBitmap()->RGBLine(1)[1], (TRGB{20, 40, 10}));
  EXPECT_EQ(proc.IEBitmap()->RGBLine(0)[0], (TRGB{0, 0, 0}));
  EXPECT_EQ(finished, 0);
}

TEST(Wave, ZeroAmplitudeOrWavelengthChangesNothingAndWaveMoves) {
  TImageEnProc proc;
  const TIEBitmap pic = RandomBitmap(20, 14, ie24RGB, 13);
  *proc.IEBitmap() = pic;
  proc.Wave(0, 10, 0, false);
  proc.Wave(5, 0, 0, false);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), pic));
  proc.Wave(3, 4, 0, false);
  EXPECT_FALSE(SamePixels(*proc.IEBitmap(), pic));
  *proc.IEBitmap() = Uniform(20, 14, TRGB{7, 8, 9});
  // A moved pixel has the same colour as the one it replaces, so only a sample filled in from
  // outside the picture with another colour would show.
  proc.Wave(3, 4, 90, true);
  EXPECT_TRUE(SamePixels(*proc.IEBitmap(), Uniform(20, 14, TRGB{7, 8, 9})));
}

TEST(Neighbourhood, TinyPicturesAndSelection) {
  // No pixel of these pictures has a complete 3 x 3 neighbourhood. The calls run one after another
  // on the same bitmap, with window sizes down to 0 and -3, and must all complete. Sobel comes
  // last, when all pixels count as border and turn black.
  for (int s : {1, 2}) {
    TImageEnProc proc;
    *proc.IEBitmap() = RandomBitmap(s, s, ie24RGB, unsigned(s));
    proc.Blur(3);
    proc.Sharpen(10, 4);
    proc.MedianFilter(5, 5, 50, 50, 1, 20, 0);
    proc.MedianFilter(1, 1, 50, 50, 109, 20, 1);
    proc.MedianFilter(1, 1, 50, 50, 1, 20, 2);
    proc.MedianFilter(0, -3, 50, 50, 1, 20, 0);
    proc.ApplyFilterPreset(5);
    proc.Wave(5, 3, 1, false);
    proc.Wave(5, 3, 1, true);
    proc.Sobel();
    EXPECT_EQ(proc.IEBitmap()->PixelFormat(), ie8g);
    EXPECT_EQ(proc.IEBitmap()->ScanLine(0)[0], 0);
  }
}
