// Resampling, rotation, blur, median and soft shadow on a 6000 x 4000 24-bit picture,
// single-threaded. Each iteration works on a fresh copy of the picture (the copy is not timed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "imageops/geometry.h"
#include "imageops/neighbourhood.h"
#include "imageops/resample.h"
#include "imageops/shadows_fills.h"

namespace {

// Measures geometry and neighbourhood operations against one generated source picture. RunOnCopy
// hands each operation its own copy, so the operation may overwrite or resize its bitmap without
// changing what the next iteration starts from. The benchmark functions only turn their arguments
// into a lambda; the registrations at the end choose those arguments.
constexpr int kW = 6000, kH = 4000;

// A photo-like picture: gradients, a disc, fine texture and noise from a fixed generator.
const TIEBitmap& Picture() {
  // Built on the first call, which RunOnCopy makes while the timer is paused, so generating the
  // picture is not measured.
  static const TIEBitmap pic = [] {
    TIEBitmap b(kW, kH, ie24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y) {
      TRGB* r = b.RGBLine(y);
      for (int x = 0; x < kW; ++x) {
        seed = seed * 134775813u + 1;
        // The top five bits give 0 to 31, so the noise runs from -16 to 15; all three channels of
        // a pixel share it.
        const int n = int(seed >> 27) - 16;
        const double fx = double(x) / kW, fy = double(y) / kH;
        // The radius is about 0.141 of each side, so in pixels the disc is an ellipse of about 849
        // by 566 half-axes.
        const bool disc = (fx - 0.3) * (fx - 0.3) + (fy - 0.6) * (fy - 0.6) < 0.02;
        auto c = [&](double v) { return uint8_t(std::clamp(int(v) + n, 0, 255)); };
        const double k = disc ? 0.35 : 1.0;
        r[x] = TRGB{c(k * (200 - 150 * fx * fy + 20 * std::sin((x + y) * 0.05))),
                    c(k * (60 + 120 * fy + 40 * std::cos(fx * 7 + fy * 3))), c(k * (40 + 170 * fx))};
      }
    }
    return b;
  }();
  return pic;
}

template <class Op>
void RunOnCopy(benchmark::State& state, Op op) {
  for (auto _ : state) {
    state.PauseTiming();
    TIEBitmap b = Picture();
    state.ResumeTiming();
    op(b);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
  // Counts source pixels, 24 million an iteration, even when resampling produces 3000 x 2000 or
  // 9000 x 6000.
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_Resample(benchmark::State& state) {
  const auto filter = TResampleFilter(state.range(0));
  const int percent = int(state.range(1));
  // Multiplying before dividing keeps the integer size exact: 6000 * 150 / 100 is 9000, whereas
  // 150 / 100 first would give 1.
  RunOnCopy(state, [&](TIEBitmap& b) { ResampleIEBitmap(b, kW * percent / 100, kH * percent / 100, filter); });
}

void BM_Rotate(benchmark::State& state) {
  // Arguments are integers, so angles come in tenths: 125 means 12.5 and -900 means -90.
  const double angle = double(state.range(0)) / 10.0;
  RunOnCopy(state, [&](TIEBitmap& b) { RotateIEBitmap(b, angle, false, TRGB{}); });
}

void BM_Blur(benchmark::State& state) {
  // The kernel is built once before the loop, so only applying it is timed.
  const TBlurKernel k = MakeBlurKernel(double(state.range(0)));
  RunOnCopy(state, [&](TIEBitmap& b) { BlurPlane(PixViewOf(b, 3), k); });
}

void BM_Median5x5(benchmark::State& state) {
  // Allocated once outside the loop, so the filter's output memory is not part of the measurement.
  TIEBitmap out(kW, kH, ie24RGB);
  RunOnCopy(state, [&](TIEBitmap& b) {
    MedianFilterInto(PixViewOf(b, 3), PixViewOf(out, 3), 5, 5, 50, 50, 1, 20, 0);
  });
}

void BM_SoftShadow(benchmark::State& state) {
  RunOnCopy(state, [&](TIEBitmap& b) { AddSoftShadowBitmap(b, 69, 69, 86, true, TRGB{}, 100); });
}

void ResampleArgs(benchmark::internal::Benchmark* b) {
  // Walks the enumeration by value, so a filter added between these two ends is picked up with
  // both percentages.
  for (int f = rfNone; f <= rfBicubic; ++f)
    for (int percent : {50, 150}) b->Args({f, percent});
}

}  // namespace

BENCHMARK(BM_Resample)->Apply(ResampleArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate)->Arg(900)->Arg(-900)->Arg(125)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftShadow)->Unit(benchmark::kMillisecond)->UseRealTime();
