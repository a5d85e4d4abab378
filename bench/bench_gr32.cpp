// Speed of the bitmap library's kernels on a 24-megapixel (6000 x 4000) picture: stretched
// drawing with each smoothing resampler, shrinking and enlarging, and the free rotation's
// affine transformation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/transforms.h"

namespace {

constexpr int kW = 6000;
constexpr int kH = 4000;

const TBitmap32& Picture(int w, int h) {
  static TBitmap32 big, half;
  TBitmap32& b = w == kW ? big : half;
  if (b.Width() != w) {
    b.SetSize(w, h);
    uint32_t s = 1;
    for (int y = 0; y < h; ++y) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        s = s * 134775813u + 1u;
        // Smooth gradients with a little noise, like a photo.
        row[x] = Color32(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) & 0xFF)) ^ (s >> 29);
      }
    }
  }
  return b;
}

enum Kind { Draft, Linear, Cubic, Nearest };

void Install(TBitmap32& b, Kind k) {
  switch (k) {
    case Draft:
      b.NewResampler<TDraftResampler>();
      break;
    case Linear:
      b.NewResampler<TLinearResampler>();
      break;
    case Cubic:
      b.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
      break;
    case Nearest:
      b.NewResampler<TNearestResampler>();
      break;
  }
}

// Shrinks the 6000 x 4000 picture to 4500 x 3000.
void BM_StretchShrink(benchmark::State& state) {
  TBitmap32 src = Picture(kW, kH);
  Install(src, Kind(state.range(0)));
  TBitmap32 dst(kW * 3 / 4, kH * 3 / 4);
  for (auto _ : state) {
    src.DrawTo(dst, dst.BoundsRect());
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["Mpix/s"] = benchmark::Counter(double(kW) * kH, benchmark::Counter::kIsIterationInvariantRate);
}

// Enlarges a 3000 x 2000 picture to 6000 x 4000.
void BM_StretchEnlarge(benchmark::State& state) {
  TBitmap32 src = Picture(kW / 2, kH / 2);
  Install(src, Kind(state.range(0)));
  TBitmap32 dst(kW, kH);
  for (auto _ : state) {
    src.DrawTo(dst, dst.BoundsRect());
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["Mpix/s"] = benchmark::Counter(double(kW) * kH, benchmark::Counter::kIsIterationInvariantRate);
}

// The editor's free rotation by 17 degrees: about the centre into a bitmap of the turned size.
void BM_TransformRotate(benchmark::State& state) {
  TBitmap32 src = Picture(kW, kH);
  Install(src, Kind(state.range(0)));
  src.SetDrawMode(dmBlend);
  const double theta = -17.0 * 3.14159265358979323846 / 180.0;
  const double w2 = std::abs(kW * std::cos(theta)) + std::abs(kH * std::sin(theta));
  const double h2 = std::abs(kW * std::sin(theta)) + std::abs(kH * std::cos(theta));
  TAffineTransformation t;
  t.SrcRect = {0, 0, double(kW), double(kH)};
  t.Translate(-kW / 2.0, -kH / 2.0);
  t.Rotate(-17.0);
  t.Translate(w2 / 2, h2 / 2);
  TBitmap32 dst(int(std::nearbyint(w2)), int(std::nearbyint(h2)));
  for (auto _ : state) {
    dst.Clear(0xFFFFFFFFu);
    Transform(dst, src, t);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["Mpix/s"] = benchmark::Counter(double(kW) * kH, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_StretchShrink)->ArgName("draft0_linear1_cubic2")->Arg(Draft)->Arg(Linear)->Arg(Cubic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StretchEnlarge)->ArgName("draft0_linear1_cubic2")->Arg(Draft)->Arg(Linear)->Arg(Cubic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransformRotate)->ArgName("linear1_cubic2_nearest3")->Arg(Nearest)->Arg(Linear)->Arg(Cubic)->Unit(benchmark::kMillisecond)->Iterations(3);
