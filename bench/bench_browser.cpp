// The browser's speed goals: the first screen of thumbnails of a folder of 200 photos, and
// one frame of each slideshow transition at 1920 x 1080 (30 frames per second needs each
// frame under 33 ms).
#include <benchmark/benchmark.h>

#include "browser/batch.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/random.h"
#include "platform/transitions/transitions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// 200 camera-like photos (3000 x 2000, with a 160-pixel EXIF thumbnail), made once.
QString PhotoFolder() {
  // Static, so both survive between calls; the folder and its photos are removed only when the
  // program ends.
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    TImageEnIO io;
    io.IEBitmap().Allocate(3000, 2000, ie24RGB);
    for (int y = 0; y < 2000; ++y)
      for (int x = 0; x < 3000; ++x) io.IEBitmap().RGBLine(y)[x] = MakeRGB(uint8_t(x / 12), uint8_t(y / 8), uint8_t((x + y) / 20));
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_Bitmap = ExifThumbnail160(io.IEBitmap());
    io.SaveToFile((dir.path() + "/IMG_0000.jpg").toStdString());
    // Starts at 1 because IMG_0000.jpg is already there. The picture is encoded once and copied,
    // and the number is padded to four digits: i = 7 gives IMG_0007.jpg, the last one is
    // IMG_0199.jpg.
    for (int i = 1; i < 200; ++i)
      QFile::copy(dir.path() + "/IMG_0000.jpg", dir.path() + QString("/IMG_%1.jpg").arg(i, 4, 10, QChar('0')));
    made = true;
  }
  return dir.path();
}

void BM_GridFirstScreen(benchmark::State& state) {
  // Must come before EnsureApplication(), because Qt picks its platform when the application
  // object is made. A platform already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureApplication();
  const QString folder = PhotoFolder();
  TImageEnMView grid;
  grid.resize(1200, 800);
  grid.SetThumbWidth(102);
  grid.SetThumbHeight(100);
  grid.show();
  for (auto _ : state) {
    // Emptied inside the timed loop, so each pass fills the grid from nothing instead of finding
    // the thumbnails of the pass before.
    grid.Clear();
    grid.FillFromDirectory(folder);
    grid.MakeVisibleThumbnails();
    benchmark::DoNotOptimize(grid.IsThumbnailReady(0));
  }
  state.counters["photos"] = grid.ImageCount();
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TransitionFrame(benchmark::State& state) {
  QImage from(1920, 1080, QImage::Format_RGB32), to(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      from.setPixel(x, y, qRgb(x & 255, y & 255, 90));
      to.setPixel(x, y, qRgb(200, x & 255, y & 255));
    }
  TRandomGen random(5);
  // The fixed seed gives each run the same random choices, so the times of two runs can be
  // compared.
  const TTransitionSettings s = SlideTransitionSettings(int(state.range(0)), random);
  QImage out;
  double t = 0.1;
  for (auto _ : state) {
    DrawTransitionFrame(s, from, to, t, out);
    // Steps through the middle of the transition: 0.10, 0.17 and so on up to 0.87, which is above
    // 0.85 and returns to 0.10. That makes twelve positions, none of them at the still ends 0 or
    // 1.
    t = t > 0.85 ? 0.1 : t + 0.07;
    benchmark::DoNotOptimize(out.constBits());
  }
}
// DenseRange includes its upper end, hence the minus 1.
BENCHMARK(BM_TransitionFrame)->DenseRange(0, kTransitionKinds - 1)->Unit(benchmark::kMillisecond);

}  // namespace
