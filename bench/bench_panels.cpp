// The image-size command's resize of a 24-megapixel photo to half its size with each of
// its four resamplers, and the full-screen view painting a 24-megapixel composite fitted
// to a 1920 x 1080 screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

#include "bench/test_picture.h"
#include "platform/gr32/resamplers.h"
#include "platform/gr32/views/image32.h"
#include "shell/panels/sizing.h"

namespace {

// Times two uses of one shared photo: halving its size, and painting it through a widget into an
// off-screen image. The resize consumes its input, so it gets a new copy each time; painting
// leaves the bitmap in place, so the view is set up once and only rendering is repeated.
constexpr int kW = 6000, kH = 4000;

void EnsureApp() {
  static std::unique_ptr<QApplication> app;
  if (!app) {
    // Qt reads the platform name while the application object is constructed, so it must be set
    // first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must outlive it, hence the static
    // storage.
    static int argc = 1;
    static char name[] = "bench_panels";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
}

const TBitmap32& Picture() {
  static TBitmap32 b;
  if (b.Empty()) {
    b.SetSize(kW, kH);
    // b is static, so the lambda can fill it without capturing it. Each char goes through uint8_t
    // first: where char is signed, a byte of 0xC8 would otherwise widen to 0xFFFFFFC8 and spoil
    // the other channels.
    bench_picture::MakeTestPicture(kW, kH, [](int y, const std::string& rgb) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < kW; ++x)
        row[x] = 0xFF000000u | uint32_t(uint8_t(rgb[size_t(3 * x)])) << 16 |
                 uint32_t(uint8_t(rgb[size_t(3 * x + 1)])) << 8 | uint8_t(rgb[size_t(3 * x + 2)]);
    });
  }
  return b;
}

// Argument: the "Фильтрация" item (0 nearest, 1 bilinear, 2 bicubic, 3 spline).
void BM_Resize_24MP_ToHalf(benchmark::State& state) {
  TBitmap32 doc;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous iteration left doc at half size, so the full picture is assigned again and the
    // resampler chosen before the clock restarts.
    doc.Assign(Picture());
    SetResizeResampler(doc, int(state.range(0)));
    state.ResumeTiming();
    ResizeBitmap(doc, kW / 2, kH / 2);
    benchmark::DoNotOptimize(doc.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_Resize_24MP_ToHalf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_FullScreen_Paint_24MP(benchmark::State& state) {
  // A widget may only be constructed once a QApplication exists, so this comes before the view.
  EnsureApp();
  TImage32 view;
  view.SetBackground(0xFF000000u);
  view.SetScaleMode(smResize);
  view.SetBitmapAlign(baCenter);
  view.resize(1920, 1080);
  view.Bitmap().Assign(Picture());
  view.Bitmap().NewResampler<TDraftResampler>();
  view.Bitmap().Changed();
  QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  // The rate is in source pixels, not in the 1920 x 1080 pixels of the target.
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_FullScreen_Paint_24MP)->Unit(benchmark::kMillisecond);

}  // namespace
