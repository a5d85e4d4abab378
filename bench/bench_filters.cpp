// Automatic levels and contrast, the unsharp mask and the HLS correction on a 24-megapixel
// picture (6000 x 4000, 32-bit). Each iteration runs on a fresh copy of the same picture.
#include <benchmark/benchmark.h>

#include "imageops/auto_levels.h"
#include "imageops/pixel_filters.h"

namespace {

// Photo-like: smooth colour gradients with some noise, not spanning the full range, so
// that the stretches have work to do.
const TBitmap32& Picture() {
  static const TBitmap32 pic = [] {
    TBitmap32 b(6000, 4000);
    uint32_t seed = 20261217;
    for (int y = 0; y < b.Height(); ++y) {
      TColor32* p = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        seed = seed * 134775813u + 1u;
        const int n = int(seed >> 28) - 8;
        const int r = 30 + (x * 180) / 6000 + n, g = 50 + (y * 150) / 4000 + n;
        const int bl = 200 - ((x + y) * 140) / 10000 + n;
        p[x] = Color32(uint8_t(r), uint8_t(g), uint8_t(bl));
      }
    }
    return b;
  }();
  return pic;
}

template <class Op>
void RunInPlace(benchmark::State& state, Op op) {
  TBitmap32 work(Picture().Width(), Picture().Height());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(Picture().Bits(), Picture().Bits() + size_t(work.Width()) * work.Height(), work.Bits());
    state.ResumeTiming();
    op(work);
    benchmark::DoNotOptimize(work.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(work.Width()) * work.Height());
}

void BM_AutoLevels(benchmark::State& s) {
  RunInPlace(s, [](TBitmap32& b) { TImaBest().AutoLevels(b); });
}
void BM_AutoContrast(benchmark::State& s) {
  RunInPlace(s, [](TBitmap32& b) { TImaBest().AutoContrast(b); });
}

// The target exists before the timing starts, as the photo does in the editor.
// The editor's sharpen command: mode 0, amount 3.
void BM_UnsharpMask32(benchmark::State& state) {
  TBitmap32 target(Picture().Width(), Picture().Height());
  for (auto _ : state) {
    UnsharpMask32(target, Picture(), 0, 3.0f);
    benchmark::DoNotOptimize(target.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Picture().Width()) * Picture().Height());
}

// The paler-colours command's correction: hue 0, saturation 100, lightness 0; and a hue turn
// with lightness.
void BM_HLSCorrect(benchmark::State& state) {
  TBitmap32 target(Picture().Width(), Picture().Height());
  const int hue = int(state.range(0)), sat = int(state.range(1)), light = int(state.range(2));
  for (auto _ : state) {
    HLSCorrect(Picture(), target, hue, sat, light);
    benchmark::DoNotOptimize(target.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Picture().Width()) * Picture().Height());
}

}  // namespace

BENCHMARK(BM_AutoLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoContrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HLSCorrect)->Args({0, 100, 0})->Args({-60, 40, 30})->Unit(benchmark::kMillisecond);
