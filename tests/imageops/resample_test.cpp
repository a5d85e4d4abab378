/*
 * Checks picture rescaling at two levels: functions that fill a ready-made TPixBuf, whose size
 * sets the scale, and ResampleIEBitmap and TImageEnProc::Resample, which take a requested size and
 * change a bitmap in place. Expected values are figures worked out by hand on tiny pictures, the
 * slow recomputation in ReferenceFiltered, or the library's own plain path. Pixel comparisons are
 * exact, with no tolerance, so a change in rounding, edge handling or the order of the two passes
 * makes tests fail. Generated pictures come from fixed seeds, so a failure repeats.
 */
#include "imageops/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "imageops/imageenproc.h"

namespace {

// The buffer is filled as one run of w * h * ch bytes. mt19937 yields the same sequence with every
// standard library, so a seed names one picture.
TPixBuf RandomPicture(int w, int h, int ch, unsigned seed) {
  TPixBuf b(w, h, ch);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size_t(w) * h * ch; ++i) b.Data()[i] = uint8_t(rng() & 0xFF);
  return b;
}

// The filtered rescaling written the plain way: contributor weights straight from the
// kernel, one division per output value.
TPixBuf ReferenceFiltered(const TPixBuf& src, int W2, int H2, TResampleFilter f) {
  const int W = src.Width(), H = src.Height(), CH = src.Channels();
  // Builds, for each of the n2 destination positions, the list of source indices and integer
  // weights that feed it. It serves columns and rows alike.
  auto contribs = [&](int n, int n2) {
    std::vector<std::vector<std::pair<int, int>>> out(static_cast<size_t>(n2));
    // Mapping n2 - 1 steps onto n - 1 makes the first and last pixels of both pictures coincide.
    // With n == 1 that would divide by zero, and with n2 == 1 the ratio would be 0 and i / s
    // undefined, so those cases use the plain size ratio: 5 to 1 gives 0.2.
    const double s = (n == 1 || n2 == 1) ? double(n2) / n : double(n2 - 1) / (n - 1);
    // When reducing, the kernel is stretched to cover the source pixels that would otherwise be
    // skipped. At a ratio of 0.2 a support of 1 reaches 5 source pixels to each side.
    const double r = ResampleSupport(f), width = s >= 1 ? r : r / s;
    for (int i = 0; i < n2; ++i) {
      const double c = i / s;
      for (int k = int(std::floor(c - width)); k <= int(std::ceil(c + width)); ++k) {
        // Weights are whole numbers in units of 1/256. The extra factor s when reducing offsets
        // the larger number of taps, so their sum stays near 256.
        const double w = s >= 1 ? std::nearbyint(ResampleKernel(f, c - k) * 256)
                                : std::nearbyint(ResampleKernel(f, (c - k) * s) * 256 * s);
        if (w == 0) continue;
        // The two edges mirror differently: -1 becomes 1, leaving the edge pixel out, while n
        // becomes n - 1, repeating it.
        int m = k < 0 ? -k : (k >= n ? 2 * n - 1 - k : k);
        m = std::min(std::max(m, 0), n - 1);
        // Mirroring can bring in an index that is already listed. Both entries stay, and their
        // weights add up in the sum.
        out[size_t(i)].push_back({m, int(w)});
      }
    }
    return out;
  };
  auto apply = [](const std::vector<std::pair<int, int>>& c, auto value) {
    int sum = 0, ws = 0;
    for (auto [k, w] : c) {
      sum += w * value(k);
      ws += w;
    }
    // Dividing by the weights actually summed, not by 256, keeps flat areas flat despite rounded
    // weights. The division truncates toward zero. Clamping comes before the cast because negative
    // weights can push the result outside 0..255, where a cast would wrap.
    return uint8_t(std::min(255, std::max(0, ws == 0 ? sum / 256 : sum / ws)));
  };
  const auto cx = contribs(W, W2), cy = contribs(H, H2);
  // Columns are resampled first and stored as 8-bit values, then rows are resampled from those.
  // Each pass truncates, so swapping them could change bytes.
  TPixBuf work(W2, H, CH), dst(W2, H2, CH);
  for (int y = 0; y < H; ++y)
    for (int i = 0; i < W2; ++i)
      for (int ch = 0; ch < CH; ++ch)
        work.Row(y)[i * CH + ch] = apply(cx[size_t(i)], [&](int k) { return src.Row(y)[k * CH + ch]; });
  for (int j = 0; j < H2; ++j)
    for (int x = 0; x < W2 * CH; ++x) dst.Row(j)[x] = apply(cy[size_t(j)], [&](int k) { return work.Row(k)[x]; });
  return dst;
}

bool SamePixels(const TPixBuf& a, const TPixBuf& b) {
  // The sizes must match before the bytes are compared, as the length comes from the first picture
  // alone and could overrun the second.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Channels() != b.Channels()) return false;
  return std::equal(a.View().Bits, a.View().Bits + size_t(a.Width()) * a.Height() * a.Channels(), b.View().Bits);
}

}  // namespace

TEST(ResampleSize, Rules) {
  struct Case {
    int w, h;
    bool ok;
    int W2, H2;
  };
  // The source is 400 x 300. A negative side next to a positive one follows the proportions,
  // truncated: 400 * 200 / 300 gives 266. Zero keeps the source side, and a negative side next to
  // zero just loses its sign, so -1,0 gives 1 x 300. Two negative sides are refused.
  const Case cases[] = {
      {200, -1, true, 200, 150}, {-1, 200, true, 266, 200}, {0, 0, true, 400, 300}, {-50, 0, true, 50, 300},
      {0, -20, true, 400, 20},   {-1, -1, false, 0, 0},     {-3, -7, false, 0, 0},  {-1, 0, true, 1, 300},
  };
  for (const Case& c : cases) {
    int w2 = 0, h2 = 0;
    SCOPED_TRACE(std::to_string(c.w) + "," + std::to_string(c.h));
    ASSERT_EQ(ResampleNewSize(400, 300, c.w, c.h, w2, h2), c.ok);
    if (c.ok) {
      EXPECT_EQ(w2, c.W2);
      EXPECT_EQ(h2, c.H2);
    }
  }
  int w2, h2;
  EXPECT_FALSE(ResampleNewSize(0, 10, 5, 5, w2, h2));
}

TEST(ResampleNearest, IndexComesFromTheDoubleRatio) {
  // 26 -> 46 columns: 23 * (26 / 46) is just under 13 in double precision, so column 23
  // takes source column 12 (an exact integer ratio would give 13)
  TPixBuf src(26, 1, 1), dst(46, 1, 1);
  for (int x = 0; x < 26; ++x) src.Row(0)[x] = uint8_t(x);
  ResampleNearest(src.View(), dst.View(), 1);
  EXPECT_EQ(dst.Row(0)[23], 12);
  EXPECT_EQ(dst.Row(0)[45], 25);
  TPixBuf one(1, 1, 3);
  const TPixBuf pic = RandomPicture(5, 4, 3, 1);
  ResampleNearest(pic.View(), one.View(), 3);
  EXPECT_TRUE(std::equal(one.Row(0), one.Row(0) + 3, pic.Row(0)));
}

// At equal sizes the ratio is exactly 1, so each centre falls on a source pixel and a triangle has
// no weight left one pixel away.
TEST(ResampleFiltered, SameSizeTriangleIsIdentity) {
  for (int ch : {1, 3}) {
    const TPixBuf src = RandomPicture(37, 23, ch, 7);
    TPixBuf dst(37, 23, ch);
    ResampleFiltered(src.View(), dst.View(), rfTriangle);
    EXPECT_TRUE(SamePixels(src, dst)) << ch;
  }
}

TEST(ResampleFiltered, MatchesPlainComputation) {
  struct Case {
    int W, H, W2, H2;
  };
  // The sizes cover reducing, enlarging and strong reduction. 33 x 1 to 12 x 4 also takes the
  // single-row branch of the ratio, 4 / 1.
  const Case sizes[] = {{61, 40, 30, 20}, {40, 33, 97, 71}, {50, 50, 7, 3}, {2, 2, 9, 5}, {33, 1, 12, 4},
                        // kernels reaching past the whole source on both sides
                        {5, 4, 1, 1}, {6, 5, 2, 1}};
  // Walks the filters by number, so it relies on the enumerators from rfTriangle to rfLinear being
  // consecutive.
  for (int f = rfTriangle; f <= rfLinear; ++f)
    for (const Case& c : sizes)
      for (int ch : {1, 3}) {
        SCOPED_TRACE("filter " + std::to_string(f) + " " + std::to_string(c.W) + "x" + std::to_string(c.H) + " -> " +
                     std::to_string(c.W2) + "x" + std::to_string(c.H2) + " ch " + std::to_string(ch));
        const TPixBuf src = RandomPicture(c.W, c.H, ch, unsigned(f * 100 + c.W));
        TPixBuf dst(c.W2, c.H2, ch);
        ResampleFiltered(src.View(), dst.View(), TResampleFilter(f));
        EXPECT_TRUE(SamePixels(dst, ReferenceFiltered(src, c.W2, c.H2, TResampleFilter(f))));
      }
}

// A tap index is mirrored once at the edge it passes, then kept inside the source.
TEST(ResampleFiltered, TapIndexMirrorsOnceThenClamps) {
  struct Case {
    int k, n, index;
  };
  // For k = 7 and n = 5 the mirror gives 2 * 5 - 1 - 7 = 2. For k = 12 it gives -3, which is
  // clamped to 0, and for k = -6 it gives 6, clamped to 4. With n = 1 everything ends at 0.
  const Case cases[] = {{-6, 5, 4}, {-5, 5, 4}, {-4, 5, 4}, {-1, 5, 1}, {0, 5, 0}, {4, 5, 4},
                        {5, 5, 4}, {7, 5, 2}, {12, 5, 0}, {-3, 1, 0}, {2, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ResampleMirrorIndex(c.k, c.n), c.index) << c.k << " of " << c.n;
}

TEST(ResampleAllMethods, UniformPictureStaysUniform) {
  TPixBuf src(23, 17, 3);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      // Each channel has its own value, so a mix-up between channels shows as well as weights that
      // do not add up.
      src.Row(y)[x * 3] = 201;
      src.Row(y)[x * 3 + 1] = 77;
      src.Row(y)[x * 3 + 2] = 3;
    }
  for (int f = rfNone; f <= rfBicubic; ++f)
    for (auto [w2, h2] : {std::pair{11, 8}, std::pair{50, 41}, std::pair{23, 40}, std::pair{1, 1}}) {
      TIEBitmap b(23, 17, ie24RGB);
      // Rows are copied one at a time, 69 bytes each, so nothing depends on how the bitmap spaces
      // its rows.
      for (int y = 0; y < 17; ++y) std::memcpy(b.ScanLine(y), src.Row(y), 23 * 3);
      ASSERT_TRUE(ResampleIEBitmap(b, w2, h2, TResampleFilter(f)));
      ASSERT_EQ(b.Width(), w2);
      ASSERT_EQ(b.Height(), h2);
      for (int y = 0; y < h2; ++y)
        for (int x = 0; x < w2; ++x)
          ASSERT_EQ(b.PixelRGB(x, y), (TRGB{201, 77, 3})) << "filter " << f << " " << w2 << "x" << h2 << " at " << x
                                                          << "," << y;
    }
}

TEST(ResampleFastLinear, HalvingAveragesThreeColumnsButTheLast) {
  TPixBuf src(8, 1, 1), dst(4, 1, 1);
  const uint8_t v[8] = {0, 30, 60, 90, 120, 150, 180, 210};
  std::copy(v, v + 8, src.Row(0));
  ResampleFastLinear(src.View(), dst.View());
  // Neighbouring windows share a column: the 60 counts here and again in the next result.
  EXPECT_EQ(dst.Row(0)[0], (0 + 30 + 60) / 3);
  EXPECT_EQ(dst.Row(0)[1], (60 + 90 + 120) / 3);
  EXPECT_EQ(dst.Row(0)[2], (120 + 150 + 180) / 3);
  EXPECT_EQ(dst.Row(0)[3], 180);  // the end column is the start of the last one
}

TEST(ResampleFastLinear, EnlargingInterpolatesWith17BitFractions) {
  TPixBuf src(2, 1, 1), dst(5, 1, 1);
  src.Row(0)[0] = 10;
  src.Row(0)[1] = 200;
  ResampleFastLinear(src.View(), dst.View());
  // p = i / 2.5: fractions 0, 0.4, 0.8 of the way from 10 to 200, then the edge pixel
  EXPECT_EQ(dst.Row(0)[0], 10);
  // The fraction is cut to 17 bits before multiplying: int(0.4 * 131072) is 52428, and 190 * 52428
  // >> 17 is 75, so the result is 85 where exact arithmetic gives 86.
  EXPECT_EQ(dst.Row(0)[1], 10 + ((190 * int((0.4) * 131072)) >> 17));
  EXPECT_EQ(dst.Row(0)[2], 10 + ((190 * int((0.8) * 131072)) >> 17));
  EXPECT_EQ(dst.Row(0)[3], 200);
}

TEST(ResampleArea, HalvingBilinearIsTheBoxMean) {
  TPixBuf src(4, 2, 1), dst(2, 1, 1);
  // The last value is 81 so that the second box has a remainder: 221 / 4 is 55.25 and must come
  // out as 55.
  const uint8_t v[8] = {10, 20, 30, 40, 50, 60, 70, 81};
  std::copy(v, v + 8, src.Data());
  ResampleArea(src.View(), dst.View(), false);
  EXPECT_EQ(dst.Row(0)[0], (10 + 20 + 50 + 60) / 4);
  EXPECT_EQ(dst.Row(0)[1], (30 + 40 + 70 + 81) / 4);
  // 2.5 source pixels per destination pixel: the middle pixel counts half on each side
  TPixBuf five(5, 1, 1), two(2, 1, 1);
  const uint8_t f[5] = {10, 20, 30, 40, 50};
  std::copy(f, f + 5, five.Data());
  for (bool bicubic : {false, true}) {
    ResampleArea(five.View(), two.View(), bicubic);
    EXPECT_EQ(two.Row(0)[0], 18);  // (10 + 20 + 15) / 2.5
    EXPECT_EQ(two.Row(0)[1], 42);  // (15 + 40 + 50) / 2.5
  }
  // enlarging: the pieces sample interpolated values at their far ends
  TPixBuf pair(2, 1, 1), four(4, 1, 1);
  pair.Row(0)[0] = 0;
  pair.Row(0)[1] = 200;
  ResampleArea(pair.View(), four.View(), false);
  EXPECT_EQ(four.Row(0)[0], 100);  // [0, 0.5) of pixel 0, sampled at 0.5
  EXPECT_EQ(four.Row(0)[1], 200);  // [0.5, 1) ends at the boundary: fraction 1, pixel 1
  EXPECT_EQ(four.Row(0)[3], 200);  // beyond the edge the edge pixel
}

TEST(ResampleArea, EnlargingWithBothSamplers) {
  // 3 x 2 to 7 x 5 (enlarged both ways) and to 7 x 1 (enlarged across, reduced down);
  // figures from a separate plain implementation of the piece-by-piece sums
  const uint8_t src[6] = {0, 90, 255, 200, 30, 120};
  struct Case {
    bool bicubic;
    int h2;
    std::vector<int> expect;
  };
  // Values run row by row, seven to a row. In the first list rows 2 to 4 are equal, because from
  // 0.8 source rows on each piece ends at or beyond the last source row.
  const Case cases[] = {
      {false, 5, {74, 68, 91, 162, 201, 201, 201, 109, 58, 62, 117, 147, 147, 147, 127, 54, 47, 94,
                  120, 120, 120, 127, 54, 47, 94, 120, 120, 120, 127, 54, 47, 94, 120, 120, 120}},
      {true, 5, {59, 53, 90, 161, 202, 204, 201, 97, 47, 50, 109, 149, 154, 147, 123, 43, 23, 75,
                 114, 120, 111, 126, 42, 20, 71, 110, 116, 107, 117, 44, 30, 84, 123, 129, 120}},
      {false, 1, {82, 65, 84, 151, 187, 187, 187}},
      {true, 1, {69, 52, 80, 148, 189, 192, 187}},
  };
  TPixBuf in(3, 2, 1);
  std::copy(src, src + 6, in.Data());
  for (const Case& c : cases) {
    TPixBuf out(7, c.h2, 1);
    ResampleArea(in.View(), out.View(), c.bicubic);
    const std::vector<int> got(out.Data(), out.Data() + 7 * c.h2);
    EXPECT_EQ(got, c.expect) << c.bicubic << " " << c.h2;
  }
}

TEST(ResampleBitmap, OneBitImages) {
  TIEBitmap b(10, 6, ie1g);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) b.SetPixel1g(x, y, (x + y) % 3 == 0);
  // Resampling replaces the bitmap it is given, so each case works on its own copy of the pattern.
  TIEBitmap near = b;
  ASSERT_TRUE(ResampleIEBitmap(near, 5, 3, rfNone));
  EXPECT_EQ(near.PixelFormat(), ie1g);
  // Both sides are halved, so destination pixel (1, 1) comes from source pixel (2, 2).
  EXPECT_EQ(near.Pixel1g(1, 1), b.Pixel1g(2, 2));
  for (TResampleFilter f : {rfLinear, rfLanczos3, rfFastLinear, rfBilinear, rfBicubic}) {
    TIEBitmap g = b;
    ASSERT_TRUE(ResampleIEBitmap(g, 7, 13, f));
    ASSERT_EQ(g.PixelFormat(), ie24RGB) << f;
    bool grey = false;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 7; ++x) {
        const TRGB p = g.PixelRGB(x, y);
        ASSERT_TRUE(p.r == p.g && p.g == p.b);
        // At least one value strictly between black and white must appear, which shows that the
        // filter blended bits and did not just pick them.
        grey = grey || (p.r != 0 && p.r != 255);
      }
    EXPECT_TRUE(grey) << f;
  }
  // A request of 0,0 keeps both sides, and then the picture must also keep its 1-bit format.
  TIEBitmap same = b;
  ASSERT_TRUE(ResampleIEBitmap(same, 0, 0, rfFastLinear));
  EXPECT_EQ(same.PixelFormat(), ie1g);
  // reduced in both directions: the mean of the covered bits
  TIEBitmap white(8, 8, ie1g);
  white.Fill(TRGB{255, 255, 255});
  ASSERT_TRUE(ResampleIEBitmap(white, 2, 2, rfBilinear));
  EXPECT_EQ(white.PixelRGB(1, 1), (TRGB{255, 255, 255}));
}

TEST(ResampleBitmap, AlphaFollowsAndTransparentPixelsTurnGrey) {
  TIEBitmap b(4, 4, ie24RGB);
  b.Fill(TRGB{0, 0, 255});
  TIEBitmap& a = b.AlphaChannel();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) a.ScanLine(y)[x] = x < 2 ? 0 : 255;
  // The alpha bytes were written directly through ScanLine, so the plane's opaque mark is cleared
  // by hand.
  a.SetFull(false);
  ASSERT_TRUE(ResampleIEBitmap(b, 8, 8, rfNone));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_FALSE(b.IsAlphaFullyOpaque());
  EXPECT_EQ(b.AlphaChannel().ScanLine(0)[0], 0);
  EXPECT_EQ(b.AlphaChannel().ScanLine(7)[7], 255);
  // Where alpha is 0 the red is replaced by mid grey, while opaque pixels keep their colour.
  EXPECT_EQ(b.PixelRGB(0, 0), (TRGB{128, 128, 128}));
  EXPECT_EQ(b.PixelRGB(7, 0), (TRGB{0, 0, 255}));
}

TEST(ResampleBitmap, TinyPicturesAndTargetsWithEveryFilter) {
  for (int f = rfNone; f <= rfProjectWB; ++f)
    for (int s : {1, 2})
      for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, -1}, std::pair{-1, 5}, std::pair{1, 7}}) {
        TIEBitmap b(s, s, ie24RGB);
        b.Fill(TRGB{9, 99, 199});
        // The return value is left unchecked. Whatever size results, the bitmap must not be empty
        // and must hold only the fill colour.
        ResampleIEBitmap(b, w, h, TResampleFilter(f));
        ASSERT_FALSE(b.IsEmpty());
        for (int y = 0; y < b.Height(); ++y)
          for (int x = 0; x < b.Width(); ++x)
            ASSERT_EQ(b.PixelRGB(x, y), (TRGB{9, 99, 199})) << f << " " << s << " " << w << "," << h;
      }
}

TEST(ResampleProc, CaptionUndoAndEmptyBitmap) {
  TImageEnProc proc;
  // A processing object created without an owner starts with AutoUndo off, so the snapshots
  // checked below need it switched on.
  proc.AutoUndo = true;
  int finished = 0;
  proc.OnFinishWork = [&](TImageEnProc*) { ++finished; };
  proc.Resample(10, 10, rfTriangle);  // empty bitmap: nothing at all
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(finished, 0);
  proc.IEBitmap()->Allocate(400, 300, ie24RGB);
  proc.Resample(-1, 200, rfTriangle);
  EXPECT_EQ(proc.IEBitmap()->Width(), 266);
  EXPECT_EQ(proc.IEBitmap()->Height(), 200);
  // The caption holds the numbers as requested, not the 266 x 200 they led to.
  EXPECT_EQ(proc.UndoCaptions(0), "Resample -1,200");
  EXPECT_EQ(finished, 1);
  proc.Resample(-1, -1, rfTriangle);  // both negative: unchanged, but a snapshot is taken
  EXPECT_EQ(proc.IEBitmap()->Width(), 266);
  EXPECT_EQ(proc.UndoCaptions(0), "Resample -1,-1");
}

namespace {

// The fast path for bilinear enlarging gives the plain path's bytes.
TEST(ResampleArea, BilinearEnlargingFastPathMatchesThePlainPath) {
  struct Size {
    int w, h, w2, h2, ch;
  };
  // The sizes range from barely enlarged, 40 to 41 columns, to nearly fourfold, with one
  // single-channel case.
  const Size sizes[] = {{7, 5, 23, 17, 3}, {3, 2, 4, 3, 3}, {16, 12, 60, 40, 3}, {5, 9, 6, 31, 1}, {40, 30, 41, 33, 3}, {160, 120, 600, 400, 3}};
  uint32_t seed = 99;
  for (const Size& z : sizes) {
    TPixBuf in(z.w, z.h, z.ch), fast(z.w2, z.h2, z.ch), plain(z.w2, z.h2, z.ch);
    for (int y = 0; y < z.h; ++y)
      for (int x = 0; x < z.w * z.ch; ++x) {
        // The multiplication wraps at 32 bits on purpose. The top byte is used because the low
        // bits of such a generator repeat after short periods.
        seed = seed * 134775813u + 1u;
        in.Row(y)[x] = uint8_t(seed >> 24);
      }
    ResampleArea(in.View(), fast.View(), false);
    ResampleAreaPlain(in.View(), plain.View(), false);
    for (int y = 0; y < z.h2; ++y)
      ASSERT_EQ(0, std::memcmp(fast.Row(y), plain.Row(y), size_t(z.w2) * size_t(z.ch)))
          << z.w << "x" << z.h << " -> " << z.w2 << "x" << z.h2 << " row " << y;
  }
}

}  // namespace
