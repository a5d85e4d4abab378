// Walks the painting tools on a real display and saves screenshots: the brush panel with
// the outline and a painted stroke, a blur stroke, a red-eye stroke, the brush-shape window
// with its thumbnails, and the history list with each tool's caption.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_brushes <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin.
#include "platform/forms/header.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "platform/ieimage/views/imageenmview.h"
#include "shell/tools/brushshapedlg.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

void WriteBrushPhoto(const QString& path) {
  const int w = 1200, h = 800;
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRGB c{uint8_t(255 - y * 200 / h), uint8_t(120 + y * 100 / h), uint8_t(40 + x * 60 / w)};  // b, g, r
      const double dx = x - 900, dy = y - 200;
      if (dx * dx + dy * dy < 90 * 90) c = TRGB{40, 220, 255};
      if ((x - 300) * (x - 300) + (y - 300) * (y - 300) < 30 * 30) c = TRGB{30, 30, 230};  // a red eye
      if (y > 560 + 120 * std::sin(x / 180.0)) c = TRGB{40, 110, 30};
      if (((x / 20) + (y / 20)) % 2 == 0 && y > 650) c = TRGB{200, 200, 200};
      bmp.SetPixelRGB(x, y, c);
    }
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

// A stroke along photo points, as the mouse gives it.
void Stroke(const std::vector<TPoint>& points) {
  TImgView32* v = MainForm->ImgView;
  auto at = [v](TPoint p) { return v->BitmapToControl(p); };
  TPoint c = at(points.front());
  if (v->OnMouseDown) v->OnMouseDown(v, mbLeft, TShiftState{}, c.X, c.Y, nullptr);
  for (size_t i = 1; i < points.size(); ++i) {
    // Intermediate moves, as a mouse reports them.
    const TPoint a = points[i - 1], b = points[i];
    for (int k = 1; k <= 10; ++k) {
      c = at(TPoint{a.X + (b.X - a.X) * k / 10, a.Y + (b.Y - a.Y) * k / 10});
      if (v->OnMouseMove) v->OnMouseMove(v, TShiftState(uint16_t(ssLeft)), c.X, c.Y, nullptr);
    }
  }
  if (v->OnMouseUp) v->OnMouseUp(v, mbLeft, TShiftState{}, c.X, c.Y, nullptr);
  Settle();
}

void Hover(TPoint photoPoint) {
  TImgView32* v = MainForm->ImgView;
  const TPoint c = v->BitmapToControl(photoPoint);
  if (v->OnMouseMove) v->OnMouseMove(v, TShiftState{}, c.X, c.Y, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 1);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteBrushPhoto(photo);

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  BrushShape = new TBrushShape;
  ShowDemoWindow(language, 1200, 860, photo);

  MainForm->BtBrush->Click();
  MainForm->gSize->SetPosition(60);
  MainForm->gHardNess->SetPosition(40);
  MainForm->UpdateBrushShape();
  Stroke({{150, 150}, {400, 220}, {650, 160}, {800, 380}});
  Hover({600, 450});
  Shot("01-paint-stroke-panel-outline");

  MainForm->btBluren->Click();
  Stroke({{100, 600}, {1100, 700}});
  Hover({700, 690});
  Shot("02-blur-stroke");

  MainForm->N4Click(MainForm->mnImage);  // the menu opens: its items take their state
  MainForm->N80->trigger();
  MainForm->gSize->SetPosition(70);
  MainForm->gHardNess->SetPosition(90);
  MainForm->UpdateBrushShape();
  Stroke({{300, 300}, {302, 301}});
  Hover({300, 300});
  Shot("03-red-eye-stroke");

  MainForm->BtBrush->Click();
  QTimer::singleShot(400, [] {
    BrushShape->SPText->SetSelectedImage(3);
    Shot("04-brush-shape-window");
    BrushShape->SetModalResult(1);
  });
  MainForm->Shapos->Click();
  MainForm->CnPalos->SetActivePageIndex(1);
  Stroke({{200, 480}, {900, 500}});
  Hover({900, 300});
  Shot("05-custom-shape-stroke");

  MainForm->btSat->Click();
  Stroke({{850, 150}, {950, 250}});
  MainForm->btLastik->Click();
  Stroke({{200, 200}, {500, 200}});
  MainForm->mtHand->Click();
  Shot("06-history-captions");
  return 0;
}
