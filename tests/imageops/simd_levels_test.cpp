// The hot pixel kernels at every instruction-set level the processor has: each must give the
// bytes of the baseline, on pictures with hard edges in awkward shapes (one row, one column,
// tiny ones, widths that are no multiple of the vector blocks, pictures wider than a chunk
// or a column strip). A level the processor lacks is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imageops/direct_filters.h"
#include "imageops/gaussian_blur.h"
#include "imageops/neighbourhood.h"
#include "imageops/pixel_filters.h"
#include "pixlode/lanes.h"
#include "pixlode/pixlode.h"
#include "platform/gr32/bitmap32.h"
#include "platform/gr32/transforms.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/simd.h"

namespace {

// Random colours and alpha with hard edges: black and white blocks, a bright diagonal and
// flat runs, so that clamping at both ends of the byte range is reached.
TBitmap32 EdgePicture(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = rng();
      if ((x / 5 + y / 3) % 4 == 0) c = (c & 0xFF000000u) | ((x / 5) % 2 ? 0xFFFFFFu : 0);
      if (x == y || x == y + 1) c |= 0x00FFFFFFu;
      if (y % 7 == 3) c = 0xFF808080u;
      bmp.SetPixel(x, y, c);
    }
  return bmp;
}

struct Shape {
  int w, h;
};

// One row, one column, tiny, no multiple of 4, 16 or 32 wide, wider than a row chunk (64)
// and than one column strip, lower and higher than a band of rows.
const Shape kShapes[] = {{1, 1},  {1, 9},   {9, 1},   {2, 3},   {3, 2},   {15, 4},  {17, 17}, {31, 5},
                         {33, 1}, {47, 13}, {65, 9},  {100, 7}, {129, 3}, {257, 11}, {300, 40}};

std::string Describe(const Shape& s, const std::string& what) {
  std::ostringstream o;
  o << what << " on " << s.w << " x " << s.h;
  return o.str();
}

// Where two pictures first differ, or an empty text.
std::string FirstDifference(const TBitmap32& a, const TBitmap32& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        std::ostringstream o;
        o << "pixel (" << x << ", " << y << "): " << std::hex << b.Pixel(x, y) << " instead of " << a.Pixel(x, y);
        return o.str();
      }
  return "";
}

// A 32-bit picture as rows of blue, green, red bytes (channels 3) or its grey level (1), and
// back.
TPixBuf BytesOf(const TBitmap32& b, int channels) {
  TPixBuf buf(b.Width(), b.Height(), channels);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      for (int c = 0; c < channels; ++c) buf.Row(y)[x * channels + c] = uint8_t(b.Pixel(x, y) >> (8 * c));
  return buf;
}
void BytesInto(const TPixBuf& buf, TBitmap32& b) {
  const int channels = buf.View().Channels;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint32_t c = 0xFF000000u;
      for (int k = 0; k < channels; ++k) c |= uint32_t(buf.Row(y)[x * channels + k]) << (8 * k);
      b.SetPixel(x, y, c);
    }
}

class KernelsAtLevel : public ::testing::TestWithParam<TSimdLevel> {
protected:
  void SetUp() override {
    if (int(GetParam()) > int(MachineSimdLevel()))
      GTEST_SKIP() << "this processor has no " << SimdLevelName(GetParam()) << " (its best level is "
                   << SimdLevelName(MachineSimdLevel()) << ")";
  }

  // Runs `kernel` on a copy of `picture` at the baseline and at the level under test (for
  // the program's kernels and the pixel library alike) and compares the bytes.
  void ExpectSameBytes(const TBitmap32& picture, const std::function<void(TBitmap32&)>& kernel,
                       const std::string& what) {
    TBitmap32 base(picture), wide(picture);
    {
      const TScopedSimdLevel level(TSimdLevel::Baseline);
      kernel(base);
    }
    {
      const TScopedSimdLevel level(GetParam());
      ASSERT_EQ(SimdLevel(), GetParam());
      kernel(wide);
    }
    ASSERT_EQ(base.Width(), wide.Width()) << what;
    ASSERT_EQ(base.Height(), wide.Height()) << what;
    EXPECT_EQ(FirstDifference(base, wide), "") << what;
  }

  // The same for every shape.
  void ForEveryShape(const std::function<void(TBitmap32&)>& kernel, const std::string& what) {
    uint32_t seed = 1;
    for (const Shape& s : kShapes) ExpectSameBytes(EdgePicture(s.w, s.h, seed++), kernel, Describe(s, what));
  }
};

// The pixel library reads LUMEREL_ISA itself and must come to the same level as the program.
TEST_P(KernelsAtLevel, PixelLibraryChoosesTheSameLevel) {
  for (TSimdLevel level : {TSimdLevel::Baseline, TSimdLevel::Avx2, TSimdLevel::Avx512}) {
    const TScopedSimdLevel scoped(level);
    EXPECT_EQ(int(pixlode_detail::CallLevel()), int(SimdLevel())) << SimdLevelName(level);
  }
}

TEST_P(KernelsAtLevel, GaussianBlurs) {
  for (double radius : {0.5, 2.0, 7.3, 30.0})
    ForEveryShape([&](TBitmap32& b) { GaussianBlur32(b, radius); }, "GaussianBlur32 " + std::to_string(radius));
  for (double radius : {0.7, 3.0, 10.01})
    ForEveryShape([&](TBitmap32& b) { GaussianBlur32Single(b, radius); },
                  "GaussianBlur32Single " + std::to_string(radius));
}

TEST_P(KernelsAtLevel, LibraryBlur) {
  for (double sigma : {0.5, 2.0, 10.0, 45.0})
    ForEveryShape([&](TBitmap32& b) { blur32(b.Bits(), uint32_t(b.Width()), uint32_t(b.Height()), sigma); },
                  "blur32 " + std::to_string(sigma));
}

TEST_P(KernelsAtLevel, LibraryShadowsHighlights) {
  const TShadowHighlightParams records[] = {{0, 150, 50, 50, 50, 50, 100}, {80, 0, 20, 100, 0, 30, 10},
                                            {-40, 30, 100, 0, 70, 255, 0}};
  for (const TShadowHighlightParams& rec : records)
    ForEveryShape(
        [&](TBitmap32& b) {
          // the neighbourhood copy: the picture turned upside down, so that it differs
          TBitmap32 near(b);
          for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) near.SetPixel(x, y, b.Pixel(x, b.Height() - 1 - y));
          adjust_sh(b.Bits(), near.Bits(), b.Width(), b.Height(), &rec);
          b = near;
        },
        "adjust_sh " + std::to_string(rec.Highlights));
}

TEST_P(KernelsAtLevel, StretchedDrawing) {
  struct Way {
    const char* name;
    std::function<std::unique_ptr<TCustomResampler>()> make;
  };
  const Way ways[] = {
      {"draft", [] { return std::make_unique<TDraftResampler>(); }},
      {"linear", [] { return std::make_unique<TLinearResampler>(); }},
      {"cubic", [] { return std::make_unique<TKernelResampler>(std::make_unique<TCubicKernel>()); }},
      {"spline", [] { return std::make_unique<TKernelResampler>(std::make_unique<TSplineKernel>()); }},
  };
  for (const Way& way : ways)
    for (const TRect& r : {TRect{0, 0, 5, 3}, TRect{-3, 2, 40, 31}, TRect{1, 1, 333, 77}})
      ForEveryShape(
          [&](TBitmap32& b) {
            b.SetResampler(way.make());
            TBitmap32 out = EdgePicture(90, 60, 99);
            b.DrawTo(out, r);
            b = out;
          },
          std::string("stretch ") + way.name + " to " + std::to_string(r.Width()) + " x " +
              std::to_string(r.Height()));
}

TEST_P(KernelsAtLevel, SharpeningAndConvolution) {
  for (float alpha : {1.5f, 3.0f, 5.9f})
    ForEveryShape(
        [&](TBitmap32& b) {
          if (b.Width() < 3 || b.Height() < 3) return;  // refused below 3 x 3
          TIEBitmap rgb;
          rgb.Assign(b, false);
          Sharpen3x3(rgb, alpha);
          rgb.AssignTo(b, false);
        },
        "Sharpen3x3 " + std::to_string(alpha));
  for (int mode : {0, 1})
    for (float amount : {0.5f, 3.0f, -2.0f})
      ForEveryShape(
          [&](TBitmap32& b) {
            const TBitmap32 source(b);
            UnsharpMask32(b, source, mode, amount);
          },
          "UnsharpMask32 mode " + std::to_string(mode) + " amount " + std::to_string(amount));
  // small weights (32-bit sums, a power-of-two divisor) and big ones (64-bit sums)
  const struct {
    TKernel3x3 k;
    int divisor, bias;
  } kernels[] = {{{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},
                 {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, 0},
                 {{-3, 0, 3, -5, 7, 5, -3, 0, 3}, -3, 128},
                 {{1 << 22, -(1 << 22), 5, 0, 1, 0, -7, 1 << 21, 3}, 1 << 20, 9}};
  for (const auto& c : kernels)
    ForEveryShape([&](TBitmap32& b) { ConvolveBitmap3x3(c.k, c.divisor, c.bias, b); },
                  "ConvolveBitmap3x3 divisor " + std::to_string(c.divisor));
}

TEST_P(KernelsAtLevel, NeighbourhoodFilters) {
  for (int channels : {1, 3})
    for (double sigma : {0.8, 2.0, 9.0})
      ForEveryShape(
          [&](TBitmap32& b) {
            TPixBuf buf = BytesOf(b, channels);
            BlurPlane(buf.View(), MakeBlurKernel(sigma));
            BytesInto(buf, b);
          },
          "BlurPlane " + std::to_string(channels) + " channels, sigma " + std::to_string(sigma));
  // window, offset, scale, sharpness, threshold, mode
  const int medians[][7] = {{3, 3, 50, 50, 1, 20, 0}, {5, 5, 50, 50, 1, 0, 0}, {5, 3, 40, 60, 3, 70, 1},
                            {5, 5, 50, 50, 1, 30, 2}, {7, 5, 55, 10, 2, 50, 0}};
  for (const auto& m : medians)
    ForEveryShape(
        [&](TBitmap32& b) {
          const TPixBuf src = BytesOf(b, 3);
          TPixBuf dst(b.Width(), b.Height(), 3);
          MedianFilterInto(src.View(), dst.View(), m[0], m[1], m[2], m[3], m[4], m[5], m[6], nullptr);
          BytesInto(dst, b);
        },
        "MedianFilterInto " + std::to_string(m[0]) + " x " + std::to_string(m[1]) + " mode " + std::to_string(m[6]));
}

// Turns, a perspective quadrilateral (part of it behind the horizon) and a fish-eye, with
// every sampler and way of combining (master alpha too), onto a picture with transparency.
TEST_P(KernelsAtLevel, Transformations) {
  struct Way {
    const char* name;
    std::function<std::unique_ptr<TCustomResampler>()> make;
  };
  const Way samplers[] = {
      {"nearest", [] { return std::make_unique<TNearestResampler>(); }},
      {"linear", [] { return std::make_unique<TLinearResampler>(); }},
      {"draft", [] { return std::make_unique<TDraftResampler>(); }},
      {"cubic", [] { return std::make_unique<TKernelResampler>(std::make_unique<TCubicKernel>()); }},
  };
  const struct {
    TDrawMode mode;
    TCombineMode combine;
    uint8_t master;
  } combinations[] = {
      {dmOpaque, cmBlend, 255}, {dmBlend, cmBlend, 255}, {dmBlend, cmBlend, 170}, {dmBlend, cmMerge, 200}};
  const std::function<std::unique_ptr<TTransformation>(const TBitmap32&)> transformations[] = {
      [](const TBitmap32& b) {
        auto t = std::make_unique<TAffineTransformation>();
        t->SrcRect = {0, 0, double(b.Width()), double(b.Height())};
        t->Rotate(b.Width() / 2.0, b.Height() / 2.0, 33);
        t->Scale(1.7, 0.8);
        return std::unique_ptr<TTransformation>(std::move(t));
      },
      [](const TBitmap32& b) {
        auto t = std::make_unique<TProjectiveTransformation>();
        const double w = b.Width(), h = b.Height();
        t->SrcRect = {0, 0, w, h};
        t->X0 = 2, t->Y0 = 1, t->X1 = 0.9 * w + 20, t->Y1 = 0.1 * h;
        t->X2 = 0.6 * w + 9, t->Y2 = h + 13, t->X3 = -3, t->Y3 = 0.7 * h + 4;
        return std::unique_ptr<TTransformation>(std::move(t));
      },
      [](const TBitmap32& b) {
        auto t = std::make_unique<TFishEyeTransformation>();
        t->SrcRect = {0, 0, double(b.Width()), double(b.Height())};
        return std::unique_ptr<TTransformation>(std::move(t));
      },
  };
  for (size_t which = 0; which < std::size(transformations); ++which)
    for (const Way& sampler : samplers)
      for (const auto& c : combinations)
        ForEveryShape(
            [&](TBitmap32& b) {
              b.SetResampler(sampler.make());
              b.SetDrawMode(c.mode);
              b.SetCombineMode(c.combine);
              b.SetMasterAlpha(c.master);
              TBitmap32 out = EdgePicture(std::max(3, b.Width() + 7), std::max(3, b.Height() + 5), 77);
              Transform(out, b, *transformations[which](b));
              b = out;
            },
            "transformation " + std::to_string(which) + " " + sampler.name + " mode " + std::to_string(int(c.mode)) +
                " combine " + std::to_string(int(c.combine)) + " master " + std::to_string(c.master));
}

// Drawing at a point with each way of combining, over destinations with transparency.
TEST_P(KernelsAtLevel, DrawingAtAPoint) {
  const struct {
    TDrawMode mode;
    TCombineMode combine;
    uint8_t master;
  } combinations[] = {{dmOpaque, cmBlend, 255}, {dmBlend, cmBlend, 255}, {dmBlend, cmBlend, 99},
                      {dmBlend, cmMerge, 255}, {dmBlend, cmMerge, 140}};
  for (const auto& c : combinations)
    for (const TPoint& at : {TPoint{0, 0}, TPoint{-5, 3}, TPoint{40, -2}})
      ForEveryShape(
          [&](TBitmap32& b) {
            b.SetDrawMode(c.mode);
            b.SetCombineMode(c.combine);
            b.SetMasterAlpha(c.master);
            TBitmap32 out = EdgePicture(b.Width() + 70, b.Height() + 4, 5);
            b.DrawTo(out, at.X, at.Y);
            b = out;
          },
          "DrawTo mode " + std::to_string(int(c.mode)) + " combine " + std::to_string(int(c.combine)) + " master " +
              std::to_string(c.master) + " at " + std::to_string(at.X) + ", " + std::to_string(at.Y));
}

INSTANTIATE_TEST_SUITE_P(Levels, KernelsAtLevel, ::testing::Values(TSimdLevel::Avx2, TSimdLevel::Avx512),
                         [](const ::testing::TestParamInfo<TSimdLevel>& info) {
                           return std::string(SimdLevelName(info.param));
                         });

}  // namespace
