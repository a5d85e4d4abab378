// The special effects on a 650 x 433 copy (what the catalogue's working view holds) and on a
// 6000 x 4000 picture, single-threaded: mosaic and cubism, twirl, fish-eye and multi-photo,
// watercolor, lens, one warp stroke of the largest brush and a level re-render of the warp.
// Each iteration works on a fresh copy of the picture (the copy is not timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/mosaic.h"
#include "effects/presets.h"
#include "effects/warpmesh.h"
#include "effects/watercolor.h"
#include "platform/rtl/random.h"

namespace {

TIEBitmap MakePicture(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    TRGB* r = b.RGBLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 134775813u + 1;
      const int n = int(seed >> 27) - 16;
      const double fx = double(x) / w, fy = double(y) / h;
      auto c = [&](double v) { return uint8_t(std::clamp(int(v) + n, 0, 255)); };
      r[x] = TRGB{c(200 - 150 * fx * fy + 20 * std::sin((x + y) * 0.05)), c(60 + 120 * fy + 40 * std::cos(fx * 7 + fy * 3)),
                  c(40 + 170 * fx)};
    }
  }
  return b;
}

const TIEBitmap& Picture(bool big) {
  static const TIEBitmap small = MakePicture(650, 433);
  static const TIEBitmap large = MakePicture(6000, 4000);
  return big ? large : small;
}

template <class Op>
void RunOnCopy(benchmark::State& state, Op op) {
  const TIEBitmap& pic = Picture(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    TIEBitmap b = pic;
    state.ResumeTiming();
    op(b);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(pic.Width()) * pic.Height());
}

// Shape 0 square, 1 diamond, 2 hexagon; about 300 cells, contour 1, smoothed.
void BM_Mosaic(benchmark::State& state) {
  const int shape = int(state.range(1));
  RunOnCopy(state, [&](TIEBitmap& b) { Mosaic(b, 300, shape == 1 ? 45 : 0, true, 1, shape == 2 ? 1 : 0); });
}

// Narrow pictures and their transposes with the same cell count: the count the catalogue
// derives for the narrow picture at its default detail (35), cells of about W / 52.5 pixels
// a side (so a 3-pixel-wide picture has cells of one pixel and lattice indices of +-60000),
// and 300 cells. Square cells, contour 1.
int NarrowCells(int w, int h) {
  const int narrow = std::min(w, h), wide = std::max(w, h);
  const double k = 35.0 / (narrow / 1.5);
  return std::max(1, int(std::nearbyint(double(narrow) * wide * k * k)));
}

void BM_MosaicNarrow(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const int cells = state.range(2) ? int(state.range(2)) : NarrowCells(w, h);
  const TIEBitmap pic = MakePicture(w, h);
  for (auto _ : state) {
    state.PauseTiming();
    TIEBitmap b = pic;
    state.ResumeTiming();
    Mosaic(b, cells, 0, false, 1, 0);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void BM_Cubism(benchmark::State& state) {
  RunOnCopy(state, [&](TIEBitmap& b) {
    TRandomGen r(7);
    Cubism(b, 200, 0, true, r);
  });
}

void BM_Twirl(benchmark::State& state) {
  RunOnCopy(state, [&](TIEBitmap& b) { TwirlEffect(b, 8, 0); });
}

void BM_FishEye(benchmark::State& state) {
  RunOnCopy(state, [&](TIEBitmap& b) { FishEyeEffect(b, 0, 8); });
}

void BM_MultiPhoto(benchmark::State& state) {
  RunOnCopy(state, [&](TIEBitmap& b) { MultiPhotoEffect(b, 0, 4); });
}

void BM_Watercolor12(benchmark::State& state) {
  RunOnCopy(state, [&](TIEBitmap& b) {
    TBitmap32 b32;
    b.AssignTo(b32);
    TRandomGen r(5);
    Watercolor(b32, kWaterPresets[0], 12, r);
    benchmark::DoNotOptimize(b32.Bits());
  });
}

void BM_Lens(benchmark::State& state) {
  const float power = state.range(1) == 0 ? 0.2f : 10.0f;
  const TIEBitmap& pic = Picture(state.range(0) != 0);
  TBitmap32 source;
  pic.AssignTo(source);
  for (auto _ : state) {
    state.PauseTiming();
    TBitmap32 b(source);
    state.ResumeTiming();
    LensTransform32(b, power);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(pic.Width()) * pic.Height());
}

// The warp window's objects on the 24-megapixel photo.
struct WarpScene {
  TBitmap32 source, view;
  TRemapTransformation remap;
  TVectorMap meshes[2], temp;
  WarpScene() {
    Picture(true).AssignTo(source);
    source.SetDrawMode(dmBlend);
    source.SetCombineMode(cmMerge);
    source.NewResampler<TLinearResampler>();
    view.Assign(source);
    remap.VectorMap().SetSize(source.Width(), source.Height());
    remap.SrcRect = FloatRect(source.BoundsRect());
    remap.MappingRect = FloatRect(source.BoundsRect());
    TGenericBrush brush;
    brush.SetPressure(0.5f);
    brush.SetFeather(0.12f);
    BuildBrushMeshes(meshes, 500, brush, true, 0.8f);
  }
};

WarpScene& Scene() {
  static WarpScene scene;
  return scene;
}

void BM_WarpStroke500(benchmark::State& state) {
  WarpScene& s = Scene();
  TWarpStroke stroke;
  const bool zoom = state.range(0) != 0;
  int step = 0;
  for (auto _ : state) {
    const TPoint p{2000 + (step % 40) * 5, 1500};
    ++step;
    ::WarpAt(s.remap.VectorMap(), s.meshes[0], s.temp, p, zoom, stroke);
    RenderThroughMesh(s.view, s.source, s.remap, TRect{p.X, p.Y, p.X + 500, p.Y + 500});
    benchmark::DoNotOptimize(s.view.Bits());
  }
}

void BM_WarpLevel(benchmark::State& state) {
  WarpScene& s = Scene();
  TWarpStroke stroke;
  for (int i = 0; i < 10; ++i) ::WarpAt(s.remap.VectorMap(), s.meshes[0], s.temp, {2500, 1800}, true, stroke);
  for (auto _ : state) {
    s.remap.SetScalingFactors(0.5, 0.5);
    RenderThroughMesh(s.view, s.source, s.remap, s.view.BoundsRect());
    benchmark::DoNotOptimize(s.view.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(s.view.Width()) * s.view.Height());
}

}  // namespace

BENCHMARK(BM_Mosaic)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosaicNarrow)
    ->Args({50, 20000, 0})
    ->Args({20000, 50, 0})
    ->Args({50, 20000, 300})
    ->Args({20000, 50, 300})
    ->Args({3, 30000, 0})
    ->Args({30000, 3, 0})
    ->Args({3, 30000, 300})
    ->Args({30000, 3, 300})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cubism)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Twirl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishEye)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiPhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Watercolor12)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Lens)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpStroke500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpLevel)->Unit(benchmark::kMillisecond)->Iterations(3);
