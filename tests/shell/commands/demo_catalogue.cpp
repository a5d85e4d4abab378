// Walks the effects catalogue on a real display and saves screenshots: a 24-megapixel photo,
// the seven category pages, a light limited to the centre oval, a second effect combined, a
// montage, "OK" (the steps replayed at full size), and the side windows.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_catalogue <output folder> [program folder]
#include "effects/catsidewindows.h"
#include "effects/maineffect.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

void WritePhoto(const QString& path) {
  const int w = 6000, h = 4000;
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    TRGB* row = bmp.RGBLine(y);
    for (int x = 0; x < w; ++x) {
      // The integer arithmetic keeps each channel within a byte: y * 200 / h reaches 199 on the
      // last row, so blue runs from 255 down to 56. The largest product is about 800,000, well
      // inside an int.
      TRGB c{uint8_t(255 - y * 200 / h), uint8_t(120 + y * 100 / h), uint8_t(40 + x * 60 / w)};  // b, g, r
      const double dx = x - 4500, dy = y - 1000;
      if (dx * dx + dy * dy < 450 * 450) c = TRGB{40, 220, 255};
      // Tested after the disc, so the ground would win where both apply. Its edge swings between y
      // = 2200 and y = 3400, clear of the disc, which ends at 1450.
      if (y > 2800 + 600 * std::sin(x / 900.0)) c = TRGB{40, 110, 30};
      row[x] = c;
    }
  }
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

// Hides the form again after the shot so that it does not cover the next one. The form must
// already exist, so calls belong between CreateForms and DestroyForms.
void ShowSide(TForm* f, const char* name) {
  f->move(300, 200);
  f->Show();
  Shot(name);
  f->Hide();
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  SetProgramFolder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath() + "/../bin");
  QTemporaryDir folder;
  const QString photo = folder.path() + "/big.jpg";
  WritePhoto(photo);

  CreateForms();
  // Stopped before the window is shown, so the start-up timer cannot change the language chosen by
  // hand below.
  MainForm->Tima->SetEnabled(false);
  // The built-in Russian texts (what the start-up timer would choose without a language).
  MainForm->LoadLanguageStrings(0);
  MainForm->ApplyLanguageToForms();
  MainForm->move(0, 0);
  MainForm->resize(1500, 950);
  MainForm->show();
  Settle();
  MainForm->LoadPhoto(photo);
  Shot("01-photo");

  {
    // The steps are queued before N107Click opens the catalogue, because that call returns only
    // once the window has closed; they run while it is open.
    TScopedModalScript script;
    script.QueueModal("FormEffect", mrNone, [](TForm&) {
      TFormEffect& f = *FormEffect;
      f.move(120, 80);
      Shot("02-colour");
      // Indexed by page number. Entry 0 is empty because the loop starts at page 1, after
      // 02-colour, and the table needs a name for each page below kCataloguePages.
      const char* names[] = {"", "03-light", "04-geometric", "05-basic", "06-compound", "07-style", "08-nature"};
      for (int p = 1; p < kCataloguePages; ++p) {
        f.BrowseTo(p);
        Shot(names[p]);
      }
      f.BasaModa->SetItemIndex(3);
      f.BrowseTo(3);
      Shot("09-blur-panel");
      f.BrowseTo(5);
      f.StyleModa->SetItemIndex(3);
      Shot("10-pencil-panel");
      f.StyleModa->SetItemIndex(5);
      Shot("11-comix-panel");
      f.StyleModa->SetItemIndex(0);
      f.BrowseTo(1);
      f.AreaBox->SetItemIndex(4);  // "Овал по центру"
      f.SvetaPR->SetSelectedImage(3);
      f.OkFilter->Click();
      Shot("12-light-oval");
      f.sButton30->Click();
      // Resets the area before the second effect is applied, so that the oval chosen for the light
      // does not limit it too.
      f.AreaBox->SetItemIndex(0);
      f.BrowseTo(0);
      f.ColorPR->SetSelectedImage(9);
      f.OkFilter->Click();
      Shot("13-combined");
      f.BrowseTo(TBrowseEffect::bcMontage);
      f.sButton6Click();
      Shot("14-montage");
      f.sPageControl1->SetActivePageIndex(1);
      Shot("15-collage-tab");
      f.sPageControl1->SetActivePageIndex(0);
      f.OkButa->Click();
    });
    MainForm->N107Click(nullptr);
  }
  Shot("16-handed-back");
  std::printf("document %dx%d, history: %s\n", MainForm->ImgView->Bitmap().Width(), MainForm->ImgView->Bitmap().Height(),
              qPrintable(MainForm->HList->Items().join(" | ")));

  ShowSide(BrowseEffect, "17-browser");
  ShowSide(TexturesCat, "18-textures");
  ShowSide(SelectMix, "19-select-mix");
  ShowSide(WaitForm, "20-wait");
  ShowSide(FilterGalery, "21-filter-galery");
  // The applied effects changed the document; the flag is cleared before the forms are destroyed.
  MainForm->IsModified = false;
  DestroyForms();
  return 0;
}
