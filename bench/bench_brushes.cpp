// Retouch brushes on the 24-megapixel test picture: one stamp of each brush with a
// 200-pixel footprint (alone, and with the view's repaint of the stamped rectangle at fit
// scale), the stroke-start copy of the picture, and building a soft footprint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

#include "bench/test_picture.h"
#include "imageops/retouch_brushes.h"
#include "platform/gr32/views/image32.h"
#include "shell/tools/brushshape.h"

namespace {

const TBitmap32& Picture() {
  static const TBitmap32 picture = bench_picture::TestBitmap();
  return picture;
}

std::unique_ptr<TGTBrush> MakeBrush(int kind) {
  switch (kind) {
    case 0: {
      auto b = std::make_unique<TPaintBrush>();
      b->SetColor(Color32(20, 40, 200));
      return b;
    }
    case 1: return std::make_unique<TBlurBrush>();
    case 2: return std::make_unique<TSharpenBrush>();
    case 3: return std::make_unique<TBurnBrush>();
    case 4: return std::make_unique<TContrastBrush>();
    case 5: {
      auto b = std::make_unique<TPatternBrush>();
      b->SetPattern(Picture());
      b->SetTiled(false);
      return b;
    }
    case 6: {
      auto b = std::make_unique<TSaturationBrush>();
      b->SetAmount(-255);
      return b;
    }
    default: return std::make_unique<TColorizeBrush>();
  }
}

// Arg: 0 paint, 1 blur, 2 sharpen, 3 burn, 4 contrast, 5 undo, 6 saturation, 7 colorize.
void BM_BrushStamp(benchmark::State& state) {
  TBitmap32 dest = Picture();
  TBitmap32 shape;
  BuildBrushShape(shape, 200, 0);
  auto brush = MakeBrush(int(state.range(0)));
  brush->SetShape(shape);
  brush->SetSource(dest);
  int x = 1000;
  for (auto _ : state) {
    brush->Stamp(dest, x, 2000, x, 2000);
    x = x >= 5000 ? 1000 : x + 50;
  }
}
BENCHMARK(BM_BrushStamp)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

void EnsureApp() {
  static std::unique_ptr<QApplication> app;
  if (!app) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_brushes";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
}

// A stamp as a stroke places it: the brush works on the photo shown in a 1200 x 800 view at
// fit scale, and the view repaints only the rectangle under the stamp. Arg as above.
void BM_BrushStampWithRepaintAtFit(benchmark::State& state) {
  EnsureApp();
  TImage32 view;
  view.SetScaleMode(smResize);
  view.SetBitmapAlign(baCenter);
  view.resize(1200, 800);
  view.Bitmap().Assign(Picture());
  view.Bitmap().Changed();
  QImage screen(1200, 800, QImage::Format_ARGB32_Premultiplied);
  view.render(&screen);
  TBitmap32 shape;
  BuildBrushShape(shape, 200, 0);
  auto brush = MakeBrush(int(state.range(0)));
  brush->SetShape(shape);
  brush->SetSource(view.Bitmap());
  int x = 1000;
  for (auto _ : state) {
    brush->Stamp(view.Bitmap(), x, 2000, x, 2000);
    const TPoint a = view.BitmapToControl(TPoint{x - 101, 1899});
    const TPoint b = view.BitmapToControl(TPoint{x + 101, 2101});
    const QRect r(a.X - 2, a.Y - 2, b.X - a.X + 4, b.Y - a.Y + 4);
    view.render(&screen, r.topLeft(), QRegion(r));
    benchmark::DoNotOptimize(screen.constBits());
    x = x >= 5000 ? 1000 : x + 50;
  }
}
BENCHMARK(BM_BrushStampWithRepaintAtFit)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrokeStartCopy(benchmark::State& state) {
  TGTBrush brush;
  for (auto _ : state) brush.SetSource(Picture());
}
BENCHMARK(BM_StrokeStartCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrushShapeSoft250(benchmark::State& state) {
  TBitmap32 shape;
  for (auto _ : state) BuildBrushShape(shape, 250, 0);
}
BENCHMARK(BM_BrushShapeSoft250)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
