// GaussianBlur32 and GaussianBlur32Single: kernel sizes, byte-for-byte agreement with the
// plain two-pass definition on awkward shapes, truncation on uniform pictures, alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imageops/gaussian_blur.h"

namespace {

// The plain definition: every row in place, then every column gathered, blurred, scattered.
// Sums run from tap -Size to +Size; `Sum` is the accumulator's type.
template <class Sum, class Kernel, class Finish>
void PlainBlur(TBitmap32& bmp, const Kernel& K, Finish finish) {
  auto line = [&](std::vector<TColor32>& run) {
    const int n = int(run.size());
    std::vector<TColor32> out(run.size());
    for (int j = 0; j < n; ++j) {
      Sum s[3] = {0, 0, 0};
      for (int k = -K.Size; k <= K.Size; ++k) {
        const int i = std::clamp(j - k, 0, n - 1);
        for (int c = 0; c < 3; ++c) s[c] += Sum(K[k]) * Sum((run[i] >> (8 * c)) & 0xFF);
      }
      out[j] = 0xFF000000u | finish(s[2]) << 16 | finish(s[1]) << 8 | finish(s[0]);
    }
    run = out;
  };
  std::vector<TColor32> run;
  for (int y = 0; y < bmp.Height(); ++y) {
    run.assign(bmp.ScanLine(y), bmp.ScanLine(y) + bmp.Width());
    line(run);
    std::copy(run.begin(), run.end(), bmp.ScanLine(y));
  }
  for (int x = 0; x < bmp.Width(); ++x) {
    run.resize(size_t(bmp.Height()));
    for (int y = 0; y < bmp.Height(); ++y) run[y] = bmp.Pixel(x, y);
    line(run);
    for (int y = 0; y < bmp.Height(); ++y) bmp.SetPixel(x, y, run[y]);
  }
}

uint32_t TrimReal(double s) { return s >= 255 ? 255 : s <= 0 ? 0 : uint32_t(s); }
uint32_t RoundExtended(long double s) { return uint32_t(std::nearbyint(s)); }

void PlainGaussianBlur32(TBitmap32& bmp, double radius) {
  TGaussKernel K;
  MakeGaussianKernel(K, radius, 256, 0.25);
  PlainBlur<double>(bmp, K, TrimReal);
}

void PlainGaussianBlur32Single(TBitmap32& bmp, double radius) {
  TGaussKernelSingle K;
  MakeGaussianKernelSingle(K, radius);
  PlainBlur<long double>(bmp, K, RoundExtended);
}

TBitmap32 RandomBitmap(int w, int h, std::mt19937& rng) {
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, rng());
  return bmp;
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(GaussianKernel, TrimmedSizePerRadius) {
  const struct { double radius; int size; } cases[] = {
      {0.5, 1}, {1, 2}, {2, 6}, {5, 16}, {10, 34}, {20, 69}, {40, 99}, {75, 99}};
  for (const auto& c : cases) {
    TGaussKernel K;
    MakeGaussianKernel(K, c.radius, 256, 0.25);
    EXPECT_EQ(K.Size, c.size) << "radius " << c.radius;
    double sum = 0;
    for (int j = -K.Size; j <= K.Size; ++j) sum += K[j];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(K[-1], K[1]);
  }
}

TEST(GaussianKernelSingle, SizeIsTwiceTheRadiusWithinOneTo99) {
  const struct { double radius; int size; } cases[] = {
      {0.3, 1}, {0.6, 1}, {1.0, 2}, {2.49, 4}, {10.01, 20}, {49.6, 99}, {60, 99}};
  for (const auto& c : cases) {
    TGaussKernelSingle K;
    MakeGaussianKernelSingle(K, c.radius);
    EXPECT_EQ(K.Size, c.size) << "radius " << c.radius;
    long double sum = 0;
    for (int j = -K.Size; j <= K.Size; ++j) sum += K[j];
    EXPECT_NEAR(double(sum), 1.0, 1e-6);
  }
}

// Shapes that reach every edge of the streamed passes: single rows and columns, pictures
// smaller than the kernel, portrait and landscape, widths that are not multiples of four,
// and a width of more than one column strip that ends in a part strip.
// Radius 0.15 takes GaussianBlur32Single's extended-precision path.
TEST(GaussianBlur32, BothBlursMatchThePlainDefinition) {
  std::mt19937 rng(17);
  const int shapes[][2] = {{1, 1}, {1, 41}, {41, 1}, {13, 50}, {50, 13}, {3, 120}, {66, 7}, {300, 40}};
  const double radii[] = {0.15, 0.5, 1.3, 2, 5, 10.01, 30};
  for (const auto& s : shapes) {
    for (double radius : radii) {
      const TBitmap32 source = RandomBitmap(s[0], s[1], rng);
      TBitmap32 fast = source, plain = source;
      GaussianBlur32(fast, radius);
      PlainGaussianBlur32(plain, radius);
      ASSERT_TRUE(SamePixels(fast, plain)) << "GaussianBlur32 " << s[0] << " x " << s[1] << " r " << radius;
      fast = source;
      plain = source;
      GaussianBlur32Single(fast, radius);
      PlainGaussianBlur32Single(plain, radius);
      ASSERT_TRUE(SamePixels(fast, plain)) << "GaussianBlur32Single " << s[0] << " x " << s[1] << " r " << radius;
    }
  }
}

// GaussianBlur32 truncates after each pass, so a uniform picture keeps its value only where
// the trimmed weights sum to at least one in their order of summation; elsewhere each pass
// takes one level off. Every pixel (alpha 255) must carry exactly that value.
TEST(GaussianBlur32, UniformPictureLosesWhatTruncationTakes) {
  for (double radius : {1.0, 2.0, 10.0}) {
    TGaussKernel K;
    MakeGaussianKernel(K, radius, 256, 0.25);
    auto pass = [&](uint32_t v) {
      double s = 0;
      for (int k = -K.Size; k <= K.Size; ++k) s += K[k] * v;
      return TrimReal(s);
    };
    bool anyDarker = false;
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t e = pass(pass(v));
      anyDarker |= e < v;
      TBitmap32 bmp(9, 6);
      bmp.Clear(0x10000000u | v << 16 | v << 8 | v);
      GaussianBlur32(bmp, radius);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(bmp.Pixel(x, y), 0xFF000000u | e << 16 | e << 8 | e) << v;
    }
    EXPECT_TRUE(anyDarker) << "radius " << radius;  // the weights of these kernels sum below 1
  }
}

TEST(GaussianBlur32, EveryAlphaBecomes255) {
  std::mt19937 rng(2);
  TBitmap32 bmp = RandomBitmap(23, 17, rng);
  GaussianBlur32(bmp, 3);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(AlphaComponent(bmp.Pixel(x, y)), 255);
}

TEST(GaussianBlur32Single, RadiusZeroOrLessLeavesTheBitmap) {
  std::mt19937 rng(4);
  const TBitmap32 source = RandomBitmap(8, 5, rng);
  for (double radius : {0.0, -2.0, std::nan("")}) {
    TBitmap32 bmp = source;
    GaussianBlur32Single(bmp, radius);
    EXPECT_TRUE(SamePixels(bmp, source)) << radius;
  }
  TBitmap32 empty;
  GaussianBlur32(empty, 2);
  GaussianBlur32Single(empty, 2);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
