/*
 * Sets up a demo, paces it and records it. A demo first fixes the output folder and program
 * folder, then creates MainForm itself, and only then has the window shown here. Painting needs a
 * running event loop, so both showing the window and taking a shot go through Settle, and the
 * shots land in the shared outDir.
 */
#include "tests/shell/demo_support.h"

#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/core/mainform.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cmath>
#include <cstdio>

// Must be set before the first Shot, either by DemoArguments or by the demo itself.
QString outDir;

int DemoArguments(int argc, char** argv, const QString& programFolder, int language) {
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  SetProgramFolder(programFolder);
  // Text that is not a number converts to 0, so it selects language 0 and not the default.
  return argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : language;
}

// MainForm must already exist.
void ShowDemoWindow(int language, int width, int height, const QString& photo) {
  MainForm->SelectLanguage(language);
  MainForm->move(0, 0);
  MainForm->resize(width, height);
  MainForm->show();
  if (!photo.isEmpty()) MainForm->LoadPhoto(photo);
  Settle();
}

void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    // Events that arrive during the sleep are handled in the next round; the default 25 rounds
    // take at least half a second.
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
}

void Shot(const QString& name, int rounds) {
  Settle(rounds);
  const QString path = outDir + "/" + name + ".png";
  // Window 0 stands for the whole screen, so open dialogs appear in the shot along with the main
  // window.
  QGuiApplication::primaryScreen()->grabWindow(0).save(path);
  std::printf("shot %s\n", qPrintable(path));
}

void WriteDemoPhoto(const QString& path, const char* exifMake) {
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
  // With a null make the EXIF parameters stay untouched.
  if (exifMake) {
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_Make = exifMake;
  }
  io.SaveToFile(path.toStdString());
}
