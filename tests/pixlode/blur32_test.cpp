// blur32: kernel sizes, a plain two-pass reference on awkward shapes, the darkening of a
// uniform picture by truncation, and the calls that must leave the picture alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pixlode/blur_kernel.h"
#include "pixlode/pixlode.h"

using pixlode_detail::BuildBlurKernel;
using pixlode_detail::kBlurKernelTaps;

// The out-of-memory test asks for terabytes; under AddressSanitizer that must come back as a
// null pointer, as it does from the plain allocator, instead of ending the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:detect_leaks=0"; }
#endif

namespace {

uint32_t Byte(double s) { return s < 0 ? 0 : s > 255 ? 255 : uint32_t(s); }

// One line as the definition reads: centre weight first, then pairs from the inside out.
void RefLine(std::vector<uint32_t>& run, const double* k, int n) {
  const int c = int(run.size());
  std::vector<uint32_t> out(run.size());
  auto at = [&](int i) { return run[i < 0 ? 0 : i > c - 1 ? c - 1 : i]; };
  for (int i = 0; i < c; ++i) {
    double ch[3];
    for (int s = 0; s < 3; ++s) {
      double acc = k[0] * double((run[i] >> (8 * s)) & 0xFF);
      for (int j = 1; j < n; ++j)
        acc = (k[j] * double((at(i - j) >> (8 * s)) & 0xFF) + acc) + k[j] * double((at(i + j) >> (8 * s)) & 0xFF);
      ch[s] = acc;
    }
    out[i] = (run[i] & 0xFF000000u) | (Byte(ch[2]) << 16) | (Byte(ch[1]) << 8) | Byte(ch[0]);
  }
  run = out;
}

void RefBlur(std::vector<uint32_t>& px, int w, int h, double sigma) {
  double k[kBlurKernelTaps];
  const int n = BuildBlurKernel(sigma, k);
  for (int y = 0; y < h; ++y) {
    std::vector<uint32_t> run(px.begin() + y * w, px.begin() + (y + 1) * w);
    RefLine(run, k, n);
    std::copy(run.begin(), run.end(), px.begin() + y * w);
  }
  for (int x = 0; x < w; ++x) {
    std::vector<uint32_t> run(h);
    for (int y = 0; y < h; ++y) run[y] = px[y * w + x];
    RefLine(run, k, n);
    for (int y = 0; y < h; ++y) px[y * w + x] = run[y];
  }
}

TEST(Blur32Kernel, TapsPerSigma) {
  const struct { double sigma; int n; } cases[] = {{0.5, 1}, {1, 3}, {2, 7}, {5, 16}, {10, 33},
                                                   {20, 66}, {40, 98}, {50, 99}, {200, 99}};
  for (const auto& c : cases) {
    double k[kBlurKernelTaps];
    const int n = BuildBlurKernel(c.sigma, k);
    EXPECT_EQ(n, c.n) << "sigma " << c.sigma;
    double sum = k[0];
    for (int i = 1; i < n; ++i) {
      sum += 2 * k[i];
      EXPECT_LT(k[i], k[i - 1]);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << "sigma " << c.sigma;
  }
}

// Random pictures, alpha included, in shapes that reach every edge case of the streaming
// passes: single rows and columns, pictures narrower or lower than the kernel, portrait and
// landscape, widths that are not multiples of four.
TEST(Blur32, MatchesTwoPlainPasses) {
  std::mt19937 rng(3);
  const int shapes[][2] = {{1, 1}, {1, 37}, {37, 1}, {13, 50}, {50, 13}, {3, 200}, {64, 9}, {7, 7}};
  const double sigmas[] = {0.7, 2, 5, 10, 33};
  for (const auto& s : shapes) {
    for (double sigma : sigmas) {
      const int w = s[0], h = s[1];
      std::vector<uint32_t> px(size_t(w) * h);
      for (uint32_t& p : px) p = rng();
      std::vector<uint32_t> expected = px;
      RefBlur(expected, w, h, sigma);
      blur32(px.data(), uint32_t(w), uint32_t(h), sigma);
      ASSERT_EQ(px, expected) << w << " x " << h << ", sigma " << sigma;
    }
  }
}

// A uniform picture loses what the truncation of each pass takes: the weights sum to one only
// up to rounding, and any sum just below an integer drops to the integer below.
TEST(Blur32, UniformPictureChangesOnlyByTruncation) {
  for (double sigma : {1.0, 2.0, 5.0}) {
    double k[kBlurKernelTaps];
    const int n = BuildBlurKernel(sigma, k);
    auto pass = [&](uint32_t v) {
      double acc = k[0] * v;
      for (int j = 1; j < n; ++j) acc = (k[j] * v + acc) + k[j] * v;
      return Byte(acc);
    };
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t e = pass(pass(v));
      std::vector<uint32_t> px(6 * 5, 0x40000000u | v << 16 | v << 8 | v);
      blur32(px.data(), 6, 5, sigma);
      for (uint32_t p : px) ASSERT_EQ(p, 0x40000000u | e << 16 | e << 8 | e) << "v " << v << " sigma " << sigma;
    }
  }
}

// Sigma 0.5 keeps one tap of weight exactly 1: the picture comes back unchanged (the
// normalisation alone would leave k0 * (1 / k0) a hair below 1 and darken every channel).
TEST(Blur32, SigmaHalfIsTheIdentity) {
  double k[kBlurKernelTaps];
  ASSERT_EQ(BuildBlurKernel(0.5, k), 1);
  EXPECT_EQ(k[0], 1.0);
  std::mt19937 rng(5);
  std::vector<uint32_t> px(40 * 30);
  for (uint32_t& p : px) p = rng();
  px[0] = 0xFF000102u;  // channels 0, 1 and 2
  const std::vector<uint32_t> before = px;
  blur32(px.data(), 40, 30, 0.5);
  EXPECT_EQ(px, before);
}

TEST(Blur32, CallsThatDoNothing) {
  std::vector<uint32_t> px(16, 0x12345678u);
  const std::vector<uint32_t> before = px;
  blur32(nullptr, 4, 4, 2);
  blur32(px.data(), 0, 4, 2);
  blur32(px.data(), 4, 0, 2);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) blur32(px.data(), 4, 4, bad);
  EXPECT_EQ(px, before);
}

// A size whose working memory cannot exist: the call returns (nothing thrown across the
// C boundary) before it reads a single pixel of the 16-pixel buffer.
TEST(Blur32, MemoryThatCannotBeHadLeavesThePicture) {
  std::vector<uint32_t> px(16, 0x12345678u);
  blur32(px.data(), 0xFFFFFFFFu, 0xFFFFFFFFu, 50);
  EXPECT_EQ(px, std::vector<uint32_t>(16, 0x12345678u));
}

}  // namespace
