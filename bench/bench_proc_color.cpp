// Colour operations and histogram equalisation of TImageEnProc on a 24-megapixel picture
// (6000 x 4000, 24-bit). Each iteration runs on a fresh copy of the same picture.
#include <benchmark/benchmark.h>

#include "imageops/imageenproc.h"
#include "imageops/proc_pixels.h"

namespace {

// Times TImageEnProc operations that change the processor's own bitmap. The picture is generated
// once, on first use, and RunOp assigns it to the processor with the timer paused, so neither the
// generation nor the copy is measured and the operations start from equal pixels. To add an
// operation, pass a lambda to RunOp and register the function.
const TIEBitmap& Picture() {
  static const TIEBitmap pic = [] {
    TIEBitmap b(6000, 4000, ie24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x, p += 3) {
        seed = seed * 134775813u + 1u;
        // Smooth gradients with some noise, like a photograph.
        const int n = int(seed >> 28) - 8;
        // The noise runs from -8 to 7, so the clamp matters at both edges: x = 0 with -8 would
        // wrap to 248 instead of 0, and x = 5999 gives 254 + 7 = 261, held at 255.
        p[0] = uint8_t(std::clamp((x * 255) / 6000 + n, 0, 255));
        p[1] = uint8_t(std::clamp((y * 255) / 4000 + n, 0, 255));
        p[2] = uint8_t(std::clamp(((x + y) * 255) / 10000 + n, 0, 255));
      }
    }
    return b;
  }();
  return pic;
}

template <class Op>
void RunOp(benchmark::State& state, Op op) {
  // One processor serves all iterations of a run, so its construction stays outside the timing.
  TImageEnProc proc;
  for (auto _ : state) {
    state.PauseTiming();
    // The operation altered this bitmap in the previous iteration; without the new assignment
    // effects would pile up and later iterations would measure different data.
    proc.IEBitmap()->Assign(Picture());
    state.ResumeTiming();
    op(proc);
    benchmark::DoNotOptimize(proc.IEBitmap()->ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Picture().Width()) * Picture().Height());
}

void BM_Contrast(benchmark::State& s) { RunOp(s, [](TImageEnProc& p) { p.Contrast(30); }); }
void BM_AdjustSaturation(benchmark::State& s) { RunOp(s, [](TImageEnProc& p) { p.AdjustSaturation(50); }); }
void BM_Colorize(benchmark::State& s) { RunOp(s, [](TImageEnProc& p) { p.Colorize(30, 60, 1.5); }); }
void BM_HistAutoEqualize(benchmark::State& s) { RunOp(s, [](TImageEnProc& p) { p.HistAutoEqualize(); }); }

}  // namespace

BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustSaturation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colorize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistAutoEqualize)->Unit(benchmark::kMillisecond);
