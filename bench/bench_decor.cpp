// A frame and a mask around a 24-megapixel photo (the frames and masks panels' previews):
// a 60-pixel tile at the default depth 7 with and without kept proportions, and a 240 x 180
// grey mask stretched over the photo on each background.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/test_picture.h"
#include "projects/photoframe.h"
#include "projects/photomask.h"

namespace {

const TBitmap32& Photo() {
  static const TBitmap32 photo = bench_picture::TestBitmap();
  return photo;
}

TBitmap32 Tile() {
  TBitmap32 tile(60, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) tile.SetPixel(x, y, Color32(uint8_t(90 + 2 * y), uint8_t(60 + y), uint8_t(20 + x)));
  return tile;
}

TBitmap32 Mask() {
  TBitmap32 mask(240, 180);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) {
      const double dx = (x - 120) / 120.0, dy = (y - 90) / 90.0;
      const int v = int(std::nearbyint(255 * std::fmin(1.0, std::fmax(0.0, (1.0 - std::sqrt(dx * dx + dy * dy)) / 0.35))));
      mask.SetPixel(x, y, Color32(uint8_t(v), uint8_t(v), uint8_t(v)));
    }
  return mask;
}

void BM_ComposePhotoFrame(benchmark::State& state) {
  const TBitmap32& photo = Photo();
  const TBitmap32 tile = Tile();
  const bool keep = state.range(0) != 0;
  for (auto _ : state) {
    TBitmap32 out = ComposePhotoFrame(photo, tile, FrameDepth(photo.Width(), 7), keep);
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_ComposePhotoFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ComposePhotoMask(benchmark::State& state) {
  const TBitmap32& photo = Photo();
  const TBitmap32 mask = Mask();
  const auto background = TMaskBackground(state.range(0));
  for (auto _ : state) {
    TBitmap32 out = ComposePhotoMask(photo, mask, background, 0xFFFFFFFFu);
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_ComposePhotoMask)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
