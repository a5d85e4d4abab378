// Shows the special effects on a real display and saves pictures of them:
//   xvfb-run -s "-screen 0 1600x1000x24" demo_effects <output folder> [program folder]
// A contact sheet of the cell effects and every geometric and preset effect, then the main
// road: a photo warped and swollen in the mesh-warp window and committed, the watercolor and
// the lens, each one history step.
#include "effects/mainwarp.h"
#include "effects/mosaic.h"
#include "effects/noiseeffect.h"
#include "effects/presets.h"
#include "effects/watercolor.h"
#include "imageops/imageenproc.h"
#include "imageops/resample.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"
#include "shell/core/recents.h"
#include "shell/core/setta.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Places the shapes by fractions of w and h, so the same scene serves the small contact-sheet
// pictures and the large photo. At 1200 x 800 the disc is centred on (900, 200) with radius 88 and
// the post on x = 400; the mouse positions in main rely on these places and must move with them.
TIEBitmap DemoPicture(int w, int h) {
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRGB c{uint8_t(255 - y * 200 / h), uint8_t(120 + y * 100 / h), uint8_t(40 + x * 60 / w)};  // b, g, r
      const double dx = x - w * 0.75, dy = y - h * 0.25;
      if (dx * dx + dy * dy < (h * 0.11) * (h * 0.11)) c = TRGB{40, 220, 255};
      if (y > h * 0.7 + h * 0.15 * std::sin(x / (w / 6.5))) c = TRGB{40, 110, 30};
      // Painted last, so the post stands in front of the ground. The divisions are integer: at
      // width 160 the centre is 53 and the half-width 4, which covers x = 50 to 56.
      if (std::abs(x - w / 3) < w / 40 && y > h * 0.35) c = TRGB{200, 200, 210};
      bmp.SetPixelRGB(x, y, c);
    }
  return bmp;
}

// Copies pixel by pixel through the named channels, because TRGB is laid out b, g, r while qRgb
// takes red first. The returned image owns its pixels and does not depend on b.
QImage ToImage(const TIEBitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB c = b.PixelRGB(x, y);
      img.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  return img;
}

void ContactSheet(const QString& path) {
  const TIEBitmap base = DemoPicture(160, 106);
  struct Item {
    QString label;
    TIEBitmap picture;
  };
  std::vector<Item> items;
  // Runs the effect at once on a fresh copy of base, so effects never build on each other. Since
  // the callback is not kept after add returns, the lambdas below can capture loop variables by
  // reference.
  auto add = [&](const QString& label, const std::function<void(TIEBitmap&)>& effect) {
    TIEBitmap b(base);
    effect(b);
    items.push_back({label, std::move(b)});
  };
  // Lends the picture to effects that work on a TImageEnProc: it is moved into the processor's own
  // bitmap, changed there and moved back. Until the last line b is in a moved-from state, so f
  // must reach the picture through proc.
  auto withProc = [](TIEBitmap& b, const std::function<void(TImageEnProc&)>& f) {
    TImageEnProc proc;
    *proc.IEBitmap() = std::move(b);
    f(proc);
    b = std::move(*proc.IEBitmap());
  };
  add("original", [](TIEBitmap&) {});
  for (int contour : {0, 3}) {
    add(QString("square c%1").arg(contour), [&](TIEBitmap& b) { Mosaic(b, 40, 0, false, contour, 0); });
    add(QString("diamond c%1").arg(contour), [&](TIEBitmap& b) { Mosaic(b, 40, 45, false, contour, 0); });
    add(QString("hexagon c%1").arg(contour), [&](TIEBitmap& b) { Mosaic(b, 40, 0, false, contour, 1); });
  }
  add("square smooth", [](TIEBitmap& b) { Mosaic(b, 40, 0, true, 1, 0); });
  add("cubism 200", [](TIEBitmap& b) {
    // A fixed seed makes the random cells come out the same on each run, so two contact sheets can
    // be compared.
    TRandomGen r(7);
    Cubism(b, 200, 0, true, r);
  });
  add("cubism 20", [](TIEBitmap& b) {
    TRandomGen r(8);
    Cubism(b, 20, 0, true, r);
  });
  for (int p = 0; p < 14; ++p) add(QString("solarize %1").arg(p), [&](TIEBitmap& b) { SolarizeBitmap(10 * p + 20, b); });
  for (int p = 0; p < 12; ++p)
    add(QString("night %1").arg(p), [&](TIEBitmap& b) { withProc(b, [&](TImageEnProc& pr) { NightEffect(pr, p); }); });
  for (int p = 0; p < 12; ++p)
    add(QString("bright %1").arg(p),
        [&](TIEBitmap& b) { withProc(b, [&](TImageEnProc& pr) { BrightnessContrastPreset(pr, p); }); });
  // FishEyeEffect is given presets counted from 1, while the label counts from 0: "fish-eye 0" is
  // the call with 1 and "fish-eye 15" the call with 16. The multi-photo pictures follow the same
  // pattern; twirl passes p unchanged.
  for (int p = 0; p < 16; ++p) add(QString("fish-eye %1").arg(p), [&](TIEBitmap& b) { FishEyeEffect(b, 0, p + 1); });
  for (int p = 0; p < 16; ++p) add(QString("twirl %1").arg(p), [&](TIEBitmap& b) { TwirlEffect(b, p, 0); });
  for (int p = 0; p < 8; ++p) add(QString("mirror %1").arg(p), [&](TIEBitmap& b) { MirrorRotateEffect(b, p); });
  for (int mode : {0, 1})
    for (int amount : {2, 8})
      add(QString("blur m%1 a%2").arg(mode).arg(amount), [&](TIEBitmap& b) { BlurEffect(b, amount, 0, mode); });
  for (int t = 0; t < 3; ++t)
    add(QString("noise %1").arg(t), [&](TIEBitmap& b) {
      // Seeded anew with the same number for each type, so the three pictures differ by noise type
      // and not by where the random sequence stood.
      TRandomGen r(3);
      NoiseEffect(b, 45, t, r);
    });
  for (int p = 0; p < 12; ++p) add(QString("engraving %1").arg(p), [&](TIEBitmap& b) { EngravingEffect(b, p, 1); });
  for (int p = 0; p < 12; ++p) add(QString("combination %1").arg(p), [&](TIEBitmap& b) { CombinationEffect(b, p, 1); });
  for (int p = 0; p < 12; ++p) add(QString("multi-photo %1").arg(p), [&](TIEBitmap& b) { MultiPhotoEffect(b, 0, p + 1); });
  for (float power : {-0.12f, -0.21f, 0.11f, 0.2f, 10.0f})
    add(QString("lens %1").arg(double(power)), [&](TIEBitmap& b) {
      // The lens works on a TBitmap32, so the picture is converted, transformed and assigned back.
      TBitmap32 b32;
      b.AssignTo(b32);
      LensTransform32(b32, power);
      b.Assign(b32);
    });

  const int cols = 12, cw = 170, ch = 132;
  // Rounds up so that a partly filled last row still gets its space: the 136 pictures give (136 +
  // 11) / 12 = 12 rows. In a 170 x 132 cell a 160 x 106 picture starts 5 pixels in and 4 down and
  // ends at 110, just above the label at 112.
  const int rows = int((items.size() + cols - 1) / cols);
  QImage sheet(cols * cw, rows * ch, QImage::Format_RGB32);
  sheet.fill(QColor(235, 235, 235));
  QPainter p(&sheet);
  QFont f("DejaVu Sans");
  f.setPixelSize(11);
  p.setFont(f);
  for (size_t i = 0; i < items.size(); ++i) {
    const int x = int(i % cols) * cw, y = int(i / cols) * ch;
    const QImage img = ToImage(items[i].picture);
    p.drawImage(x + (cw - img.width()) / 2, y + 4, img);
    p.setPen(Qt::black);
    p.drawText(QRect(x, y + 112, cw, 18), Qt::AlignCenter, items[i].label);
  }
  // Painting is finished before the image is saved; the painter would otherwise stay active on it
  // until the function returns.
  p.end();
  sheet.save(path);
  std::printf("contact sheet %s (%zu pictures)\n", qPrintable(path), items.size());
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  ContactSheet(outDir + "/0-contact-sheet.png");

  QTemporaryDir folder;
  // The program folder is an empty temporary one, removed when main ends. The files needed from
  // the built folder are copied in, so the run works on copies.
  SetProgramFolder(folder.path());
  // The glyphs of the warp window's buttons and the language files come from the built
  // program folder; a third argument picks the language (0 Russian .. 4 Italian).
  if (argc > 2) {
    for (const QString& l : QDir(QString::fromLocal8Bit(argv[2])).entryList({"*.ini", "*.lst"}, QDir::Files))
      QFile::copy(QString::fromLocal8Bit(argv[2]) + "/" + l, folder.path() + "/" + l);
    // QFile::copy does not create missing folders, so the target has to exist before the glyphs
    // are copied.
    QDir().mkpath(folder.path() + "/Data/Glyphs");
    for (const QString& g : QDir(QString::fromLocal8Bit(argv[2]) + "/Data/Glyphs").entryList(QDir::Files))
      QFile::copy(QString::fromLocal8Bit(argv[2]) + "/Data/Glyphs/" + g, folder.path() + "/Data/Glyphs/" + g);
  }
  const QString photo = folder.path() + "/harbour.jpg";
  {
    TIEBitmap bmp = DemoPicture(1200, 800);
    TImageEnIO io(&bmp);
    io.SaveToFile(photo.toStdString());
  }

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  Recents = new TRecents;
  JpegSimple = new TJpegSimple;
  Setta = new TSetta;
  MainWarpos = new TMainWarpos;
  MainWater = new TMainWater;
  MainForm->move(0, 0);
  MainForm->resize(1400, 950);
  MainForm->show();
  Settle();
  // Follows the copying of the language files above. Text that is not a number converts to 0,
  // which selects Russian.
  if (argc > 3) MainForm->SelectLanguage(QString::fromLocal8Bit(argv[3]).toInt());
  MainForm->LoadPhoto(photo);
  Shot("1-opened");

  {
    TScopedModalScript script;
    script.QueueModal("MainWarpos", mrNone, [](TForm& f) {
      auto& w = static_cast<TMainWarpos&>(f);
      Settle();
      // Called before the first BitmapToControl, since the control positions computed below hold
      // only for the view as it then stands.
      w.FitoClick(nullptr);
      Settle();
      // Warp: drag the post to the right with the left button.
      w.SizeBar->SetPosition(160);
      w.GaugeMouseUp();
      TPoint p = w.DstImg->BitmapToControl(TPoint{400, 500});
      w.DstImgMouseDown(mbLeft, TShiftState(ssLeft), p.X, p.Y);
      // Drags in twelve steps of 10 bitmap pixels, from x = 410 to 520, so the warp receives a run
      // of moves as from a real mouse. Each point is converted to control coordinates, which the
      // handlers take.
      for (int i = 1; i <= 12; ++i) {
        const TPoint q = w.DstImg->BitmapToControl(TPoint{400 + i * 10, 500});
        w.DstImgMouseMove(TShiftState(ssLeft), q.X, q.Y);
      }
      w.DstImgMouseUp(mbLeft, TShiftState(), p.X, p.Y);
      Shot("2-warp-dragged");
      // Zoom: swell the sun.
      w.tpZoom->SetChecked(true);
      w.SizeBar->SetPosition(260);
      w.GaugeMouseUp();
      p = w.DstImg->BitmapToControl(TPoint{900, 200});
      w.DstImgMouseDown(mbLeft, TShiftState(ssLeft), p.X, p.Y);
      // Calls the tick handler directly while the button is held, so the swelling depends on 25
      // ticks and not on elapsed time.
      for (int i = 0; i < 25; ++i) w.UpdateTimerTimer(nullptr);
      w.DstImgMouseUp(mbLeft, TShiftState(), p.X, p.Y);
      w.DstImgMouseMove(TShiftState(), p.X, p.Y);
      Shot("3-zoom-swollen");
      w.SpeedButton3->Click();
    });
    MainForm->N143->Click();
  }
  Shot("4-warp-committed");
  // Works on the warped photo, and the lens in turn on the watercolor, so the last shot shows the
  // three steps combined.
  MainForm->N175->Click();
  Shot("5-watercolor");
  MainForm->N195->Click();
  Shot("6-lens");
  std::printf("history: %s\n", qPrintable(MainForm->HList->Items().join(" | ")));

  // Deleted in reverse order of creation, with MainForm last, so the main window outlives the
  // other forms.
  delete MainWater;
  delete MainWarpos;
  delete Setta;
  delete JpegSimple;
  delete Recents;
  MainForm->IsModified = false;
  delete MainForm;
  return 0;
}
