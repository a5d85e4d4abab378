// Dressing a 24-megapixel photo: borders with an inner contour, the reflection under the
// turned photo, and the 3D compositions (rounded corners; shadow; glow).
#include <benchmark/benchmark.h>

#include "bench/test_picture.h"
#include "projects/photocompose.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const TBitmap32& Picture() {
  static TBitmap32 b;
  if (b.Empty()) {
    b.SetSize(kW, kH);
    bench_picture::MakeTestPicture(kW, kH, [](int y, const std::string& rgb) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < kW; ++x)
        row[x] = 0xFF000000u | uint32_t(uint8_t(rgb[size_t(3 * x)])) << 16 |
                 uint32_t(uint8_t(rgb[size_t(3 * x + 1)])) << 8 | uint8_t(rgb[size_t(3 * x + 2)]);
    });
  }
  return b;
}

// A mask picture as the program folder holds them (800 x 600): white inside a soft edge.
TBitmap32 Mask() {
  TBitmap32 m(800, 600);
  m.Clear(0xFF000000u);
  m.FillRect(40, 40, 760, 560, 0xFFFFFFFFu);
  return m;
}

void BM_ComposeBorders_24MP(benchmark::State& state) {
  Picture();  // drawn once, outside the timing
  TBorderSettings s;
  s.Cont = 12;
  for (auto _ : state) {
    TBitmap32 out = ComposeBorders(Picture(), s);
    benchmark::DoNotOptimize(out.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_ComposeBorders_24MP)->Unit(benchmark::kMillisecond);

void BM_MakeReflection_24MP(benchmark::State& state) {
  const TBitmap32 fade = Mask();
  Picture();
  for (auto _ : state) {
    TBitmap32 out = MakeReflection(Picture(), fade, 0xFFFFFFFFu, 150);
    benchmark::DoNotOptimize(out.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_MakeReflection_24MP)->Unit(benchmark::kMillisecond);

// Argument: 0 rounded corners, 1 rounded corners and shadow, 2 glow.
void BM_Compose3D_24MP(benchmark::State& state) {
  const TBitmap32 mask = Mask();
  Picture();
  TCompose3DOptions o;
  o.Round = state.range(0) != 2;
  o.Shadow = state.range(0) == 1;
  o.Glow = state.range(0) == 2;
  for (auto _ : state) {
    TBitmap32 out = Compose3D(Picture(), 3, o, mask, mask);
    benchmark::DoNotOptimize(out.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_Compose3D_24MP)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
