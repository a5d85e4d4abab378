// A small window for looking at the views: a photo-like picture in a TImgView32 with a
// bitmap layer over it, and a TImageEnMView grid of a folder of pictures written for the
// occasion. With a file name as argument it saves a picture of the window there and ends.
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "bench/test_picture.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"

namespace {

TIEBitmap Picture(int w, int h, int variant) {
  TIEBitmap b(w, h, ie24RGB);
  bench_picture::MakeTestPicture(w, h, [&](int y, const std::string& rgb) {
    TRGB* l = b.RGBLine(y);
    for (int x = 0; x < w; ++x) {
      const int r = uint8_t(rgb[size_t(3 * x)]), g = uint8_t(rgb[size_t(3 * x + 1)]), bl = uint8_t(rgb[size_t(3 * x + 2)]);
      // Each file gets its own colour cast.
      l[x] = MakeRGB(uint8_t((r * (4 + variant % 3)) / 6), uint8_t((g * (4 + variant % 2)) / 5),
                     uint8_t((bl * (3 + variant % 4)) / 6));
    }
  });
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  for (int i = 0; i < 12; ++i) {
    TImageEnIO io;
    io.IEBitmap() = Picture(640 + 40 * (i % 3), 480 - 60 * (i % 2), i);
    io.SaveToFile(QDir(dir.path()).filePath(QStringLiteral("photo%1.jpg").arg(i + 1)).toStdString());
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Views"));
  auto* layout = new QHBoxLayout(&window);
  auto* view = new TImgView32(&window);
  view->SetScaleMode(smScale);
  view->SetScale(0.75);
  view->SetBackground(0xFF808080u);
  Picture(800, 600, 0).AssignTo(view->Bitmap());
  auto* layer = view->Layers().Add<TBitmapLayer>();
  layer->Bitmap().SetSize(200, 120);
  layer->Bitmap().Clear(0xC0FFE040u);
  layer->Bitmap().FrameRectS(0, 0, 200, 120, 0xFF803000u);
  layer->Bitmap().SetDrawMode(dmBlend);
  layer->SetScaled(true);
  layer->SetLocation(TFloatRect{420, 80, 720, 260});
  view->setMinimumSize(620, 480);
  layout->addWidget(view, 3);

  auto* grid = new TImageEnMView(&window);
  grid->SetThumbWidth(120);
  grid->SetThumbHeight(90);
  grid->Style = iemsFlat;
  grid->SelectionColor = clRed;
  grid->SelectionWidth = 3;
  grid->MultiSelect = true;
  grid->FillFromDirectory(dir.path());
  grid->ClickItem(1, Qt::NoModifier);
  grid->ClickItem(4, Qt::ControlModifier);
  layout->addWidget(grid, 2);

  window.resize(1200, 720);
  window.move(20, 20);
  window.show();
  if (argc > 1) {
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(1500, &app, [&, out] {
      const bool ok = window.grab().save(out);
      std::printf("%s %s\n", ok ? "saved" : "could not save", argv[1]);
      app.quit();
    });
  }
  return app.exec();
}
