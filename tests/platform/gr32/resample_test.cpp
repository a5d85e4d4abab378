/*
 * Checks how bitmaps are resampled, both by DrawTo into a rectangle and by Transform through a
 * mapping. A shared table of resampler factories lets the same checks run over several filters:
 * constant pictures must stay constant, interpolating filters must reproduce a picture at its own
 * size, and small stretches must match hand-worked values. The last test hashes whole stretched
 * pictures and compares them with recorded values at each SIMD level, so a change of a single bit
 * in the output shows up.
 */
#include "platform/gr32/bitmap32.h"
#include "platform/gr32/resample_impl.h"
#include "platform/gr32/transforms.h"
#include "platform/rtl/simd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Holds a factory rather than an object because SetResampler takes over the resampler, so each
// bitmap needs a fresh one.
struct ResamplerCase {
  const char* name;
  std::function<std::unique_ptr<TCustomResampler>()> make;
};

// The order matters: the identity test picks entries 0, 2 and 3, and the hash test matches entry i
// with expected[i - 1].
const ResamplerCase kResamplers[] = {
    {"nearest", [] { return std::make_unique<TNearestResampler>(); }},
    {"draft", [] { return std::make_unique<TDraftResampler>(); }},
    {"linear", [] { return std::make_unique<TLinearResampler>(); }},
    {"cubic", [] { return std::make_unique<TKernelResampler>(std::make_unique<TCubicKernel>()); }},
    {"spline", [] { return std::make_unique<TKernelResampler>(std::make_unique<TSplineKernel>()); }},
    {"box", [] { return std::make_unique<TKernelResampler>(std::make_unique<TBoxKernel>()); }},
};

// A picture with detail everywhere: every pixel differs from its neighbours.
TBitmap32 Noise(int w, int h) {
  // The fixed seed and scan order give the same picture on each run. The recorded hashes below
  // depend on both, so changing either invalidates them.
  TBitmap32 b(w, h);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 134775813u + 1u;
      b.SetPixel(x, y, s | 0xFF000000u);
    }
  return b;
}

}  // namespace

TEST(Kernels, KnownValues) {
  const TCubicKernel cubic;
  const TSplineKernel spline;
  const TBoxKernel box;
  EXPECT_DOUBLE_EQ(cubic.Filter(0), 1.0);
  EXPECT_DOUBLE_EQ(cubic.Filter(1), 0.0);
  // Half-way between two pixels the four weights are -0.0625, 0.5625, 0.5625 and -0.0625, which
  // sum to 1. The negative ones are what makes this filter overshoot at hard edges.
  EXPECT_DOUBLE_EQ(cubic.Filter(0.5), 0.5625);
  EXPECT_DOUBLE_EQ(cubic.Filter(-1.5), -0.0625);
  EXPECT_DOUBLE_EQ(cubic.Filter(2), 0.0);
  // The centre weighs 4/6 and each neighbour 1/6, so the spline smooths even at the original size
  // and can't take part in the identity test.
  EXPECT_DOUBLE_EQ(spline.Filter(0), 4.0 / 6.0);
  EXPECT_DOUBLE_EQ(spline.Filter(1), 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(spline.Filter(-2), 0.0);
  EXPECT_DOUBLE_EQ(box.Filter(0.5), 1.0);
  EXPECT_DOUBLE_EQ(box.Filter(0.6), 0.0);
}

TEST(Resamplers, ConstantPictureStaysConstantWhenStretchedAndTransformed) {
  const TColor32 c = Color32(37, 201, 90, 170);
  // From 11 x 9 these widen, shrink, and run over the left, right and bottom edges of the 30 x 30
  // target, where only (0, 2) to (30, 30) is visible.
  const TRect targets[] = {{0, 0, 23, 7}, {0, 0, 3, 2}, {-5, 2, 40, 31}};
  for (const ResamplerCase& r : kResamplers) {
    SCOPED_TRACE(r.name);
    TBitmap32 src(11, 9);
    src.Clear(c);
    src.SetResampler(r.make());
    for (const TRect& t : targets) {
      TBitmap32 dst(30, 30);
      dst.Clear(0u);
      src.DrawTo(dst, t);
      const TRect vis = IntersectRect(t, dst.BoundsRect());
      for (int y = vis.Top; y < vis.Bottom; ++y)
        for (int x = vis.Left; x < vis.Right; ++x) ASSERT_EQ(dst.Pixel(x, y), c) << x << "," << y;
      // For the last target this reads x = 30, outside the bitmap, which is why it uses PixelS
      // rather than Pixel.
      EXPECT_EQ(dst.PixelS(vis.Right, vis.Top), 0u);  // nothing outside the rectangle
    }
    TAffineTransformation t;
    t.SrcRect = FloatRect(src.BoundsRect());
    t.Rotate(5.5, 4.5, 33);
    t.Scale(1.7);
    TBitmap32 dst(30, 30);
    dst.Clear(0u);
    Transform(dst, src, t);
    int drawn = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x)
        if (dst.Pixel(x, y) != 0u) {
          ASSERT_EQ(dst.Pixel(x, y), c) << x << "," << y;
          ++drawn;
        }
    // Guards against the loop passing because nothing was drawn. The shape covers about 99 * 1.7 *
    // 1.7 = 286 pixels, some of them cut off at the left and top.
    EXPECT_GT(drawn, 150);
  }
}

TEST(Resamplers, InterpolatingResamplersAreTheIdentityAtTheSameSize) {
  // Nearest, linear and the cubic convolution pass through the pixel centres.
  const TBitmap32 src = Noise(13, 7);
  for (const ResamplerCase& r : {kResamplers[0], kResamplers[2], kResamplers[3]}) {
    SCOPED_TRACE(r.name);
    TBitmap32 s = src;
    s.SetResampler(r.make());
    TAffineTransformation identity;
    identity.SrcRect = FloatRect(s.BoundsRect());
    TBitmap32 dst(13, 7);
    Transform(dst, s, identity);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y));
    TBitmap32 d2(13, 7);
    s.DrawTo(d2, TRect{0, 0, 13, 7});
    EXPECT_EQ(d2.Pixel(12, 6), src.Pixel(12, 6));
  }
}

TEST(Resamplers, HandComputedStretches) {
  // 2 x 1 source: 0 and 200 in every channel.
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, Gray32(0, 0));
  src.SetPixel(1, 0, Gray32(200, 200));
  auto row = [](const TBitmap32& b) {
    std::vector<int> v;
    for (int x = 0; x < b.Width(); ++x) v.push_back(RedComponent(b.Pixel(x, 0)));
    return v;
  };
  TBitmap32 dst(4, 1);
  // Nearest doubles each pixel.
  src.DrawTo(dst, dst.BoundsRect());
  EXPECT_EQ(row(dst), (std::vector<int>{0, 0, 200, 200}));
  // Linear: centres at u = -0.25, 0.25, 0.75, 1.25 -> 0, 50, 150, 200 (edges repeat).
  src.NewResampler<TLinearResampler>();
  src.DrawTo(dst, dst.BoundsRect());
  EXPECT_EQ(row(dst), (std::vector<int>{0, 50, 150, 200}));
  EXPECT_EQ(AlphaComponent(dst.Pixel(1, 0)), 50);  // alpha interpolated alike

  // Draft shrinking by 2 averages 2 x 2 blocks.
  TBitmap32 big(4, 2);
  const int v[2][4] = {{0, 40, 100, 100}, {80, 120, 0, 200}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) big.SetPixel(x, y, Gray32(uint8_t(v[y][x])));
  big.NewResampler<TDraftResampler>();
  TBitmap32 small(2, 1);
  big.DrawTo(small, small.BoundsRect());
  // The left block averages (0 + 40 + 80 + 120) / 4 = 60 and the right one (100 + 100 + 0 + 200) /
  // 4 = 100.
  EXPECT_EQ(row(small), (std::vector<int>{60, 100}));
  // From a source rectangle: only its pixels count.
  big.DrawTo(small, TRect{0, 0, 1, 1}, TRect{2, 0, 4, 2});
  EXPECT_EQ(RedComponent(small.Pixel(0, 0)), 100);
}

TEST(Resamplers, CubicOvershootIsLimitedAndSplineSmooths) {
  // A hard edge 0 | 255 enlarged 4x: cubic rings but stays within 0..255 (no wrap-around),
  // the spline never leaves the range of its neighbours.
  TBitmap32 src(4, 1);
  for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, x < 2 ? Gray32(0) : Gray32(255));
  TBitmap32 dst(16, 1);
  src.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
  src.DrawTo(dst, dst.BoundsRect());
  for (int x = 0; x < 16; ++x) {
    EXPECT_LE(RedComponent(dst.Pixel(x, 0)), 255);
    // Pixel 5 samples source position 5.5 / 4 - 0.5 = 0.875, so the first white pixel is 1.125
    // away and weighs about -0.048. The sum is near -12 and must be clamped to 0; cut to a byte it
    // would be 244.
    if (x < 6) {
      EXPECT_LT(RedComponent(dst.Pixel(x, 0)), 20) << x;  // never wraps to a bright value
    }
  }
  EXPECT_EQ(RedComponent(dst.Pixel(0, 0)), 0);
  EXPECT_EQ(RedComponent(dst.Pixel(15, 0)), 255);
  // Monotone across the edge for the spline.
  src.NewResampler<TKernelResampler>(std::make_unique<TSplineKernel>());
  src.DrawTo(dst, dst.BoundsRect());
  // The spline has no negative weights, so a single step up can't produce a dip anywhere.
  for (int x = 1; x < 16; ++x) EXPECT_GE(RedComponent(dst.Pixel(x, 0)), RedComponent(dst.Pixel(x - 1, 0)));
}

namespace {

// Takes the channels by shifting, lowest byte first, so the hash doesn't depend on the machine's
// byte order. Position counts too, because each byte is multiplied into the running value.
uint64_t Fnv(const TBitmap32& b) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      for (int k = 0; k < 4; ++k) {
        h ^= (c >> (8 * k)) & 0xFF;
        h *= 1099511628211ull;
      }
    }
  return h;
}

// The stretched pictures' bytes, recorded from the plain per-channel implementation the
// vector one replaced: reducing, enlarging, a destination partly outside the target, a
// blended source with transparency and a master alpha.
TEST(Resamplers, StretchedBytesAreThoseOfThePlainImplementation) {
  struct Case {
    int sw, sh;
    TRect dst;
    bool blend;
    uint64_t expected[5];  // draft, linear, cubic, spline, box
  };
  // In the second row draft and linear share a hash: when enlarging, the draft resampler must give
  // the same bytes as the linear one.
  const Case cases[] = {
      {97, 61, {0, 0, 40, 25}, false, {0x4fdbae67e63f5059ull, 0x60281d40a0d3d81bull, 0x02a87e9f68be4f3cull, 0x2732a4835ef64840ull, 0xe69e7ca91c7f1a44ull}},
      {31, 23, {0, 0, 90, 70}, false, {0x4eb93acfbdf8af9cull, 0x4eb93acfbdf8af9cull, 0x74d2db0f739abac6ull, 0x2ebf3eb55390344full, 0xf333dc7c2c80894bull}},
      {64, 48, {-10, 5, 50, 35}, false, {0xa16057463bdd27adull, 0x9cfe140fbc6d4704ull, 0x8ef6b3027f5ad361ull, 0xbcb7dd4bbffc14e9ull, 0x0f25aa16c5958b4cull}},
      {50, 40, {3, 2, 37, 52}, true, {0x31a1fd2b3ebe9cefull, 0x9c49d9c687bf09beull, 0x9b62172214c8ef7full, 0xa3f71c171e091e4bull, 0x8bb4831ebd4bc8a7ull}},
  };
  // With this variable set the hashes are printed in the table's own format and nothing is
  // compared.
  const bool record = std::getenv("LUMEREL_RECORD_STRETCH") != nullptr;
  // Every instruction-set level (those this processor lacks run its best).
  for (int level = 0; level < kSimdLevelCount; ++level) {
    // All levels are held to the same table, so vector code must round exactly like the scalar
    // code.
    const TScopedSimdLevel scoped{TSimdLevel(level)};
    for (const Case& c : cases) {
      TBitmap32 src = Noise(c.sw, c.sh);
      if (c.blend) {
        // The alpha pattern starts at 0 and wraps past 255, so the blend meets transparent,
        // partial and nearly opaque pixels.
        for (int y = 0; y < c.sh; ++y)
          for (int x = 0; x < c.sw; ++x) src.SetPixel(x, y, (src.Pixel(x, y) & 0xFFFFFFu) | uint32_t((x * 7 + y * 3) & 0xFF) << 24);
        src.SetDrawMode(dmBlend);
        src.SetMasterAlpha(200);
      }
      for (int i = 1; i < 6; ++i) {
        src.SetResampler(kResamplers[i].make());
        // A fresh noisy target for each draw means that pixels outside the rectangle are hashed
        // too, so a stray write changes the result.
        TBitmap32 dst = Noise(45, 60);
        src.DrawTo(dst, c.dst);
        const uint64_t h = Fnv(dst);
        if (record) std::printf("0x%016llxull, ", static_cast<unsigned long long>(h));
        else
          EXPECT_EQ(h, c.expected[i - 1]) << kResamplers[i].name << " " << c.sw << "x" << c.sh << " level "
                                          << SimdLevelName(TSimdLevel(level));
      }
      if (record) std::printf("\n");
    }
  }
}

}  // namespace
