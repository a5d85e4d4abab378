// The edit panel's corrections, its previews and its crop on a 6000 x 4000 photo, and the
// caption renderer's costly case. Each iteration works on a fresh copy of the picture (the
// copy is not timed, except in the previews, where making it is part of the work).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imageops/crop_frame.h"
#include "imageops/edit_adjust.h"
#include "imageops/pixel_filters.h"
#include "imageops/text_render.h"

namespace {

constexpr int kW = 6000, kH = 4000;

// Gradients with noise from a fixed generator, opaque.
const TBitmap32& Photo() {
  static const TBitmap32 pic = [] {
    TBitmap32 b(kW, kH);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y) {
      TColor32* p = b.ScanLine(y);
      for (int x = 0; x < kW; ++x) {
        seed = seed * 134775813u + 1;
        const int n = int(seed >> 28);
        p[x] = Color32(uint8_t((x * 255 / kW + n) & 0xFF), uint8_t((y * 255 / kH + n) & 0xFF),
                       uint8_t(((x + y) / 40 + n) & 0xFF));
      }
    }
    return b;
  }();
  return pic;
}

template <class Op>
void RunOnCopy(benchmark::State& state, Op op) {
  TBitmap32 b;
  for (auto _ : state) {
    state.PauseTiming();
    b.Assign(Photo());
    state.ResumeTiming();
    op(b);
    benchmark::DoNotOptimize(b.Bits());
  }
}

void BM_Brightness(benchmark::State& s) { RunOnCopy(s, [](TBitmap32& b) { ApplyBrightness(b, 60); }); }
void BM_Contrast(benchmark::State& s) { RunOnCopy(s, [](TBitmap32& b) { ApplyContrast(b, 90); }); }
void BM_ColorBalance(benchmark::State& s) {
  RunOnCopy(s, [](TBitmap32& b) { ApplyColorBalance(b, 30, -20, 10); });
}
void BM_RotateFree17(benchmark::State& s) { RunOnCopy(s, [](TBitmap32& b) { RotateFree(b, 17, true); }); }

// The previews as the panel runs them on a slider's release: the photo made afresh from the
// backup, then the correction.
void BM_BrightnessContrastPreview(benchmark::State& state) {
  TBitmap32 b;
  for (auto _ : state) {
    b.Assign(Photo());
    ApplyBrightnessContrast(b, 60, 90);
    benchmark::DoNotOptimize(b.Bits());
  }
}
void BM_HuePreview(benchmark::State& state) {
  TBitmap32 b;
  for (auto _ : state) {
    HLSCorrect(Photo(), b, 40, 120, -20);
    benchmark::DoNotOptimize(b.Bits());
  }
}
// "ОК" on the crop page with the frame it starts with.
void BM_CropToFrame(benchmark::State& s) {
  RunOnCopy(s, [](TBitmap32& b) { CropToRect(b, InitialCropFrame(b.Width(), b.Height())); });
}

// Two lines at 100 points with outline 7 and shadow blur 20 onto a transparent layer.
void BM_CaptionTwoLines(benchmark::State& state) {
  TBitmap32 layer(1800, 400);
  for (auto _ : state) {
    layer.Clear(0);
    layer.Font().SetSize(100);
    RenderText32(layer, 0, 0, QStringLiteral("Happy birthday"), 0xFFFFFF00u, 20, 0xFF000000u, 7, 7, 7,
                 0xFFC00000u);
    RenderText32(layer, 0, 180, QStringLiteral("to the family"), 0xFFFFFF00u, 20, 0xFF000000u, 7, 7, 7,
                 0xFFC00000u);
    benchmark::DoNotOptimize(layer.Bits());
  }
}

}  // namespace

BENCHMARK(BM_Brightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorBalance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateFree17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrightnessContrastPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuePreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropToFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptionTwoLines)->Unit(benchmark::kMillisecond);
