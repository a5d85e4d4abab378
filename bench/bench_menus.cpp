// The one-step commands and the tone dialogs' work on a 6000 x 4000 photo: the 3x3
// sharpening, the fade, the levels and curves tables, a curve dragged and redrawn, the
// lighting preview on its 600-pixel copy and the enhancement gallery.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/curves.h"
#include "effects/enhance.h"
#include "effects/svemod.h"
#include "effects/tone.h"
#include "imageops/auto_levels.h"
#include "imageops/direct_filters.h"
#include "imageops/montage_filters.h"
#include "imageops/shadows_highlights.h"
#include "platform/ieimage/iebitmap.h"

namespace {

constexpr int kW = 6000, kH = 4000;

// Gradients with noise from a fixed generator, opaque.
TBitmap32 MakePhoto(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    TColor32* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 134775813u + 1;
      const int n = int(seed >> 28);
      p[x] = Color32(uint8_t((x * 255 / w + n) & 0xFF), uint8_t((y * 255 / h + n) & 0xFF),
                     uint8_t(((x + y) / 40 + n) & 0xFF));
    }
  }
  return b;
}

const TBitmap32& Photo() {
  static const TBitmap32 pic = MakePhoto(kW, kH, 12345);
  return pic;
}

void BM_Sharpen3x3(benchmark::State& state) {
  TIEBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    work.Assign(Photo(), false);
    state.ResumeTiming();
    Sharpen3x3(work, 3.0f);
    benchmark::DoNotOptimize(work.ScanLine(0));
  }
}
BENCHMARK(BM_Sharpen3x3)->Unit(benchmark::kMillisecond);

void BM_Fade(benchmark::State& state) {
  static const TBitmap32 previous = MakePhoto(kW, kH, 777);
  TBitmap32 photo;
  for (auto _ : state) {
    state.PauseTiming();
    photo.Assign(Photo());
    state.ResumeTiming();
    FadeWithPrevious(previous, photo);
    benchmark::DoNotOptimize(photo.Bits());
  }
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);

void BM_LevelsMap(benchmark::State& state) {
  TGimpLevelsTool32 tool(Photo());
  tool.Levels().Gamma[0] = 1.4;
  tool.Levels().LowInput[0] = 12;
  TBitmap32 dest(kW, kH);
  for (auto _ : state) {
    tool.Map(dest);
    benchmark::DoNotOptimize(dest.Bits());
  }
}
BENCHMARK(BM_LevelsMap)->Unit(benchmark::kMillisecond);

void BM_CurvesMap(benchmark::State& state) {
  TGimpCurvesTool32 tool(Photo());
  tool.MouseDown(64, 150, 256, 256);
  tool.MouseMove(64, 120, 256, 256);
  tool.MouseUp();
  TBitmap32 dest(kW, kH);
  for (auto _ : state) {
    tool.Map(dest);
    benchmark::DoNotOptimize(dest.Bits());
  }
}
BENCHMARK(BM_CurvesMap)->Unit(benchmark::kMillisecond);

void BM_HistogramCount(benchmark::State& state) {
  TGimpHistogram32 h;
  for (auto _ : state) {
    h.Calculate(Photo());
    benchmark::DoNotOptimize(h.Value(0, 128));
  }
}
BENCHMARK(BM_HistogramCount)->Unit(benchmark::kMillisecond);

// One step of a drag: the point moves, the curve is computed again and the graph redrawn.
void BM_CurveDragRedraw(benchmark::State& state) {
  static const TBitmap32 small = MakePhoto(600, 400, 99);
  TGimpCurvesTool32 tool(small);
  TBitmap32 graph(256, 256);
  tool.MouseDown(128, 128, 256, 256);
  int y = 100;
  for (auto _ : state) {
    y = y == 100 ? 140 : 100;
    tool.MouseMove(128, y, 256, 256);
    tool.Update(TGimpCurvesTool32::uGraph, &graph, nullptr, nullptr);
    benchmark::DoNotOptimize(graph.Bits());
  }
  tool.MouseUp();
}
BENCHMARK(BM_CurveDragRedraw)->Unit(benchmark::kMicrosecond);

// The lighting dialog's preview: the record of a preset on the 600-pixel copy, with the
// contrast step.
void BM_LightingPreview(benchmark::State& state) {
  static const TBitmap32 source = [] {
    TBitmap32 b;
    b.Assign(Photo());
    TAIEffects().ResizeBitmap(b, 600, -1, "Biline");
    return b;
  }();
  const TShadowHighlightParams record = LightingRecordFromGauges(LightingPresetGauges(kLightingContrastPreset));
  TBitmap32 shown(source.Width(), source.Height());
  for (auto _ : state) {
    AdjustShadowsHighlights(source, shown, record, true);
    TImaBest().AutoContrast(shown);
    benchmark::DoNotOptimize(shown.Bits());
  }
}
BENCHMARK(BM_LightingPreview)->Unit(benchmark::kMillisecond);

// The enhancement window's gallery: the reduced copy and its five improvements.
void BM_EnhanceGallery(benchmark::State& state) {
  for (auto _ : state) {
    const TIEBitmap reduced = EnhanceReduced(Photo());
    TBitmap32 small;
    reduced.AssignTo(small, false);
    for (int item = 1; item < kEnhanceItemCount; ++item) {
      TBitmap32 work;
      work.Assign(small);
      RunEnhancement(item, work, kEnhanceThumbSaturation);
      benchmark::DoNotOptimize(work.Bits());
    }
  }
}
BENCHMARK(BM_EnhanceGallery)->Unit(benchmark::kMillisecond);

}  // namespace
