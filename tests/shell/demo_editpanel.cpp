// Walks the edit panel on a real display and saves screenshots: each page with a preview on
// an opened photo, the crop frame with its grey surround, the cropped photo, and a 45°
// rotation with white corners.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_editpanel <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files).
#include "platform/forms/updown.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/mainform.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

QString outDir;

void Settle() {
  for (int i = 0; i < 25; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
}

void Shot(const char* name) {
  Settle();
  const QString path = outDir + "/" + name + ".png";
  QGuiApplication::primaryScreen()->grabWindow(0).save(path);
  std::printf("shot %s\n", qPrintable(path));
}

void WriteDemoPhoto(const QString& path) {
  const int w = 1200, h = 800;
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRGB c{uint8_t(255 - y * 200 / h), uint8_t(120 + y * 100 / h), uint8_t(40 + x * 60 / w)};  // b, g, r
      const double dx = x - 900, dy = y - 200;
      if (dx * dx + dy * dy < 90 * 90) c = TRGB{40, 220, 255};
      if (y > 560 + 120 * std::sin(x / 180.0)) c = TRGB{40, 110, 30};
      bmp.SetPixelRGB(x, y, c);
    }
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

void Release(TTrackBar* bar, int position) {
  bar->SetPosition(position);
  bar->OnMouseUp(bar);
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  const int language = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
  QDir().mkpath(outDir);
  SetProgramFolder(QStringLiteral(LUMEREL_BIN_DIR));
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo);

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  MainForm->SelectLanguage(language);
  MainForm->move(0, 0);
  MainForm->resize(1200, 860);
  MainForm->show();
  MainForm->LoadPhoto(photo);
  Settle();

  MainForm->N73Click(nullptr);
  Release(MainForm->EBrid, 60);
  Release(MainForm->EContrast, 80);
  Shot("01-brightness-preview");
  MainForm->Button12->Click();

  MainForm->N85Click(nullptr);
  Release(MainForm->ERed, 45);
  Release(MainForm->EBlue, -30);
  Shot("02-balance-preview");
  MainForm->Button12->Click();

  MainForm->N86Click(nullptr);
  Release(MainForm->EHue, 60);
  Release(MainForm->ESat, 120);
  Shot("03-hue-preview");
  MainForm->Button12->Click();

  MainForm->N96Click(nullptr);
  Release(MainForm->ALV, 45);
  Shot("04-rotation-45");
  MainForm->Button12->Click();

  MainForm->N87Click(nullptr);
  Shot("05-crop-frame");
  MainForm->CropProp->SetChecked(true);
  MainForm->CropsP->SetItemIndex(4);
  Shot("06-crop-preset");
  MainForm->Button11->Click();
  Shot("07-cropped");

  MainForm->IsModified = false;
  delete MainForm;
  return 0;
}
