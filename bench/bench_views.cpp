// Views: the 1:1 composite of a 24-megapixel photo with three layers (TImgView32::PaintTo,
// what the editor's composite and flatten do), and the layer merge of an image view of the
// same size.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "bench/test_picture.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/views/imageenview.h"

namespace {

constexpr int kW = 6000, kH = 4000;

void EnsureApp() {
  static std::unique_ptr<QApplication> app;
  if (!app) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_views";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
}

void FillPicture(TBitmap32& b, int w, int h) {
  b.SetSize(w, h);
  bench_picture::MakeTestPicture(w, h, [&](int y, const std::string& rgb) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = 0xFF000000u | uint32_t(uint8_t(rgb[size_t(3 * x)])) << 16 |
               uint32_t(uint8_t(rgb[size_t(3 * x + 1)])) << 8 | uint8_t(rgb[size_t(3 * x + 2)]);
  });
}

void BM_ImgView32_PaintTo_24MP_3Layers(benchmark::State& state) {
  EnsureApp();
  TImgView32 view;
  FillPicture(view.Bitmap(), kW, kH);
  // Three layers: a scaled opaque picture, a half-transparent blended one, a small one.
  const TFloatRect places[] = {{500, 400, 3500, 2400}, {2000, 1000, 5800, 3900}, {100, 3000, 900, 3800}};
  for (int i = 0; i < 3; ++i) {
    auto* l = view.Layers().Add<TBitmapLayer>();
    FillPicture(l->Bitmap(), 1500 - 300 * i, 1000 - 200 * i);
    l->Bitmap().SetDrawMode(i == 0 ? dmOpaque : dmBlend);
    l->Bitmap().SetMasterAlpha(i == 1 ? 128 : 255);
    l->SetScaled(true);
    l->SetLocation(places[i]);
  }
  TBitmap32 dest(kW, kH);
  for (auto _ : state) {
    view.PaintTo(dest, TRect{0, 0, kW, kH});
    benchmark::DoNotOptimize(dest.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_ImgView32_PaintTo_24MP_3Layers)->Unit(benchmark::kMillisecond);

void BM_ImageEnView_LayersMerge_24MP_3Layers(benchmark::State& state) {
  EnsureApp();
  TImageEnView view;
  TBitmap32 b;
  FillPicture(b, kW, kH);
  TIEBitmap base;
  base.Assign(b);
  view.Assign(base);
  // A stretched opaque layer, a half-transparent screen layer, and a layer with alpha.
  view.LayersAdd(base);
  view.Layers(1).PosX = 500, view.Layers(1).PosY = 400;
  view.Layers(1).SetWidth(3000), view.Layers(1).SetHeight(2000);
  view.LayersAdd(base);
  view.Layers(2).Operation = ielScreen;
  view.Layers(2).Transparency = 128;
  TIEBitmap small(1200, 800, ie24RGB);
  small.Fill(MakeRGB(200, 180, 40));
  small.AlphaChannel().Fill(MakeRGB(100, 100, 100));
  small.AlphaChannel().SetFull(false);
  view.LayersAdd(small);
  view.Layers(3).PosX = 4000, view.Layers(3).PosY = 100;
  TIEBitmap dest;
  for (auto _ : state) {
    view.LayersMergeTo(dest);
    benchmark::DoNotOptimize(dest.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_ImageEnView_LayersMerge_24MP_3Layers)->Unit(benchmark::kMillisecond);

}  // namespace
