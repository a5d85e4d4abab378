// Gaussian blurs and the shadows/highlights correction on the 24-megapixel test picture.
// Single-threaded, like the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "bench/test_picture.h"
#include "imageops/gaussian_blur.h"
#include "imageops/shadows_highlights.h"
#include "pixlode/pixlode.h"
#include "platform/rtl/parallel.h"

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

// blur32 on a 1203 x 1001 picture (spread over the threads) at 1 and 8 threads while as many
// other threads as the machine has processors keep every core busy, as on a machine that does
// other work: a library thread that spins while it waits takes processor time from the
// threads that work.
void BM_Blur32Loaded(benchmark::State& state) {
  TBitmap32 bmp(1203, 1001);
  const TBitmap32& picture = Picture();
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) bmp.SetPixel(x, y, picture.Pixel(x, y));
  TScopedParallelThreads threads(int(state.range(0)));
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
    load.emplace_back([&stop] {
      volatile double sink = 1;
      while (!stop.load(std::memory_order_relaxed))
        for (int k = 0; k < 1000; ++k) sink = sink * 1.0000001 + 1e-9;
    });
  for (auto _ : state) blur32(bmp.Bits(), uint32_t(bmp.Width()), uint32_t(bmp.Height()), 5.0);
  stop = true;
  for (std::thread& t : load) t.join();
  state.SetItemsProcessed(state.iterations() * int64_t(bmp.Width()) * bmp.Height());
}
BENCHMARK(BM_Blur32Loaded)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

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
