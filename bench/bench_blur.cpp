// Gaussian blurs and the shadows/highlights correction on the 24-megapixel test picture.
// Single-threaded, like the program.
#include <benchmark/benchmark.h>

#include "bench/test_picture.h"
#include "imageops/gaussian_blur.h"
#include "imageops/shadows_highlights.h"
#include "pixlode/pixlode.h"

namespace {

const TBitmap32& Picture() {
  static const TBitmap32 picture = bench_picture::TestBitmap();
  return picture;
}

// The blurs work in place; blurring the already blurred picture again costs the same.
void BM_GaussianBlur32(benchmark::State& state) {
  TBitmap32 bmp = Picture();
  const double sigma = double(state.range(0));
  for (auto _ : state) GaussianBlur32(bmp, sigma);
  state.SetItemsProcessed(state.iterations() * int64_t(bmp.Width()) * bmp.Height());
}
BENCHMARK(BM_GaussianBlur32)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GaussianBlur32Single(benchmark::State& state) {
  TBitmap32 bmp = Picture();
  for (auto _ : state) GaussianBlur32Single(bmp, 10.01);
  state.SetItemsProcessed(state.iterations() * int64_t(bmp.Width()) * bmp.Height());
}
BENCHMARK(BM_GaussianBlur32Single)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur32(benchmark::State& state) {
  TBitmap32 bmp = Picture();
  const double sigma = double(state.range(0));
  for (auto _ : state) blur32(bmp.Bits(), uint32_t(bmp.Width()), uint32_t(bmp.Height()), sigma);
  state.SetItemsProcessed(state.iterations() * int64_t(bmp.Width()) * bmp.Height());
}
BENCHMARK(BM_Blur32)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// adjust_sh alone: the blurred copy is made once; every iteration starts from it again.
void BM_AdjustSh(benchmark::State& state) {
  const TBitmap32& photo = Picture();
  const TShadowHighlightParams rec{0, 150, 50, 50, 50, 50, 100};
  TBitmap32 blurred;
  MakeBlurredCopy(photo, blurred, true, rec.Radius / 100.0);
  TBitmap32 target = blurred;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(blurred.Bits(), blurred.Bits() + size_t(blurred.Width()) * blurred.Height(), target.Bits());
    state.ResumeTiming();
    adjust_sh(photo.Bits(), target.Bits(), photo.Width(), photo.Height(), &rec);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(photo.Width()) * photo.Height());
}
BENCHMARK(BM_AdjustSh)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole call: reduction, blur, enlargement and the kernel.
void BM_AdjustShadowsHighlights(benchmark::State& state) {
  const TBitmap32& photo = Picture();
  const TShadowHighlightParams rec{0, 150, 50, 50, 50, 50, 100};
  TBitmap32 target;
  for (auto _ : state) AdjustShadowsHighlights(photo, target, rec, true);
  state.SetItemsProcessed(state.iterations() * int64_t(photo.Width()) * photo.Height());
}
BENCHMARK(BM_AdjustShadowsHighlights)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
