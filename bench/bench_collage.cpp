// The collage of 16 twelve-megapixel JPEGs on an A4 page at 300 dpi (decoding, aspect crop,
// reduction to the cells, flatten), the decoding of the same files alone for comparison,
// and the background catalogue's cropped background over an A4 page.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench/test_picture.h"
#include "platform/forms/forms.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/album.h"
#include "projects/calendarwindows.h"
#include "shell/decor/collagewindows.h"
#include "shell/core/mainform.h"

namespace {

// The program folder with 16 generated 4000 x 3000 JPEGs and the windows the command reads.
struct CollageSetup {
  QTemporaryDir folder;
  QStringList photos;
  CollageSetup() {
    EnsureApplication();
    SetProgramFolder(folder.path());
    TIEBitmap ie;
    ie.Assign(bench_picture::TestBitmap(4000, 3000));
    TImageEnIO io(&ie);
    for (int i = 0; i < 16; ++i) {
      photos << folder.filePath(QString("photo%1.jpg").arg(i));
      io.SaveToFile(photos.back().toStdString());
    }
    MainForm = new TMainForm;
    MainForm->Tima->SetEnabled(false);
    Album = new TAlbum;
    AddSome = new TAddSome;
    GenWait = new TGenWait;
    SetupCollage = new TSetupCollage;
    Favor = new TFavor;
  }
};

CollageSetup& Setup() {
  static CollageSetup* setup = new CollageSetup;
  return *setup;
}

void BM_Collage16On_A4(benchmark::State& state) {
  CollageSetup& s = Setup();
  AddSome->CndForm->SetItemIndex(0);
  AddSome->CoAlbum->SetChecked(true);
  AddSome->CompSK->SetChecked(true);
  for (auto _ : state) {
    MainForm->SetupCollagePage();
    const QStringList failed = MainForm->BuildShapedCollage(s.photos, nullptr);
    MainForm->mnFlattenClick(nullptr);
    benchmark::DoNotOptimize(failed.size());
  }
}
BENCHMARK(BM_Collage16On_A4)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the collage spends on decoding alone.
void BM_Decode16(benchmark::State& state) {
  CollageSetup& s = Setup();
  for (auto _ : state) {
    for (const QString& f : s.photos) {
      TBitmap32 b;
      LoadPictureFile(f, b);
      benchmark::DoNotOptimize(b.Bits());
    }
  }
}
BENCHMARK(BM_Decode16)->Unit(benchmark::kMillisecond)->Iterations(3);

// TAlbum.Button1Click with cropping: a 1600 x 1200 background over an upright A4 page.
void BM_AlbumCropOnA4(benchmark::State& state) {
  CollageSetup& s = Setup();
  const QString back = s.folder.filePath("back.jpg");
  {
    TIEBitmap ie;
    ie.Assign(bench_picture::TestBitmap(1600, 1200));
    TImageEnIO io(&ie);
    io.SaveToFile(back.toStdString());
  }
  MainForm->ResetCanvas(2480, 3508, 0xFFFFFFFFu);
  Album->BackName->SetText(back);
  Album->SetCrop->SetChecked(true);
  for (auto _ : state) benchmark::DoNotOptimize(Album->Button1Click(nullptr));
}
BENCHMARK(BM_AlbumCropOnA4)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
