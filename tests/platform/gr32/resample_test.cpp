#include "platform/gr32/bitmap32.h"
#include "platform/gr32/transforms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct ResamplerCase {
  const char* name;
  std::function<std::unique_ptr<TCustomResampler>()> make;
};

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
  EXPECT_DOUBLE_EQ(cubic.Filter(0.5), 0.5625);
  EXPECT_DOUBLE_EQ(cubic.Filter(-1.5), -0.0625);
  EXPECT_DOUBLE_EQ(cubic.Filter(2), 0.0);
  EXPECT_DOUBLE_EQ(spline.Filter(0), 4.0 / 6.0);
  EXPECT_DOUBLE_EQ(spline.Filter(1), 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(spline.Filter(-2), 0.0);
  EXPECT_DOUBLE_EQ(box.Filter(0.5), 1.0);
  EXPECT_DOUBLE_EQ(box.Filter(0.6), 0.0);
}

TEST(Resamplers, ConstantPictureStaysConstantWhenStretchedAndTransformed) {
  const TColor32 c = Color32(37, 201, 90, 170);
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
    if (x < 6) {
      EXPECT_LT(RedComponent(dst.Pixel(x, 0)), 20) << x;  // never wraps to a bright value
    }
  }
  EXPECT_EQ(RedComponent(dst.Pixel(0, 0)), 0);
  EXPECT_EQ(RedComponent(dst.Pixel(15, 0)), 255);
  // Monotone across the edge for the spline.
  src.NewResampler<TKernelResampler>(std::make_unique<TSplineKernel>());
  src.DrawTo(dst, dst.BoundsRect());
  for (int x = 1; x < 16; ++x) EXPECT_GE(RedComponent(dst.Pixel(x, 0)), RedComponent(dst.Pixel(x - 1, 0)));
}
