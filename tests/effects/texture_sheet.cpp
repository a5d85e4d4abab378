// Developer tool: a contact sheet of one photo through every texture kind and preset at
// gallery size, and a few effects at full size, to look at what each kind does.
//
//   texture_sheet [sheet.png] [photo] [program folder]
//
// Without a photo a small outdoor scene is drawn. The program folder defaults to the build's
// (where the data folders are drawn).
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <vector>

#include "effects/textureeffects.h"
#include "imageops/resample.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

namespace {

// A daylight scene: sky, sun, hills, a house and a tree, with skin-like and white areas.
QImage Scene(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The coordinates below are for an 800 x 600 canvas, whatever the real size: at 1600 x 1200 both
  // factors are 2, so the sun's centre at (640, 110) lands on pixel (1280, 220).
  p.scale(w / 800.0, h / 600.0);
  QLinearGradient sky(0, 0, 0, 380);
  sky.setColorAt(0, QColor(80, 140, 220));
  sky.setColorAt(1, QColor(200, 225, 245));
  p.fillRect(0, 0, 800, 600, sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 240, 180));
  p.drawEllipse(QPointF(640, 110), 45, 45);
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QPointF(200, 120), 90, 35);
  p.drawEllipse(QPointF(260, 105), 70, 40);
  QPainterPath hills;
  hills.moveTo(0, 380);
  hills.cubicTo(200, 300, 400, 420, 800, 340);
  hills.lineTo(800, 600);
  hills.lineTo(0, 600);
  p.setBrush(QColor(70, 140, 60));
  p.drawPath(hills);
  p.setBrush(QColor(190, 60, 45));
  p.drawRect(QRectF(420, 330, 160, 120));
  QPolygonF roof;
  roof << QPointF(405, 335) << QPointF(500, 265) << QPointF(595, 335);
  p.setBrush(QColor(90, 50, 40));
  p.drawPolygon(roof);
  p.setBrush(QColor(240, 220, 150));
  p.drawRect(QRectF(450, 360, 35, 35));
  p.drawRect(QRectF(515, 360, 35, 35));
  p.setBrush(QColor(110, 75, 45));
  p.drawRect(QRectF(150, 360, 22, 120));
  p.setBrush(QColor(40, 110, 50));
  p.drawEllipse(QPointF(161, 330), 70, 80);
  p.setBrush(QColor(230, 185, 150));
  p.drawEllipse(QPointF(300, 450), 28, 34);
  p.setBrush(QColor(40, 60, 120));
  p.drawRoundedRect(QRectF(270, 485, 60, 100), 12, 12);
  // Ended by hand because the painter would otherwise still be active on img when the return value
  // is made.
  p.end();
  return img;
}

// Goes through RGB888 so that a pixel is three bytes in R, G, B order; alpha is dropped. Lines are
// fetched one by one because QImage pads its scan lines to multiples of four bytes.
TIEBitmap ToIE(const QImage& q) {
  const QImage rgb = q.convertToFormat(QImage::Format_RGB888);
  TIEBitmap b(rgb.width(), rgb.height(), ie24RGB);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* s = rgb.constScanLine(y);
    TRGB* d = b.RGBLine(y);
    for (int x = 0; x < rgb.width(); ++x) d[x] = MakeRGB(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
  }
  return b;
}

// Changes the pixel format on a copy, so the caller's bitmap keeps its own. A bitmap of zero width
// or height gives a null QImage, which main relies on to notice that no photo was loaded.
QImage ToQ(const TIEBitmap& src) {
  TIEBitmap b = src;
  b.SetPixelFormat(ie24RGB);
  QImage q(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y) {
    const TRGB* s = b.RGBLine(y);
    // Format_RGB32 keeps a pixel as one 32-bit QRgb, so the line can be written through this cast.
    auto* d = reinterpret_cast<QRgb*>(q.scanLine(y));
    for (int x = 0; x < b.Width(); ++x) d[x] = qRgb(s[x].r, s[x].g, s[x].b);
  }
  return q;
}

using TRun = std::function<TTextureResult(TImageEnView&, TIEBitmap&, int preset, int size)>;

// One line of the sheet. The kind serves only to look up the number of presets; run chooses the
// effect itself, so the two must be kept in step. run changes the bitmap in place, with size 1 for
// the gallery and 0 for full size.
struct Row {
  const char* label;
  TTextureKind kind;
  TRun run;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("texture_sheet.png");
  SetProgramFolder(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(LUMEREL_BIN_DIR));
  QImage photo;
  if (argc > 2) photo = ToQ([&] {
      TIEBitmap b;
      TImageEnIO io(&b);
      io.LoadFromFile(argv[2]);
      return b;
    }());
  // Covers both a missing photo argument and a load that left the bitmap empty.
  if (photo.isNull()) photo = Scene(1600, 1200);
  // Both sizes are 4:3 and the aspect ratio is ignored, so a photo of another shape is stretched;
  // in return the sheet can use fixed cells.
  const TIEBitmap full = ToIE(photo.scaled(1600, 1200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  const TIEBitmap thumb = ToIE(photo.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  TEffectProgress& none = NoEffectProgress();

  // The order matters: the full-size cases further down pick their effect by index into this
  // table.
  const std::vector<Row> rows = {
      {"Gradients", TTextureKind::Gradients, [&](auto& v, auto& b, int n, int s) { return GradientTexture(v, none, b, n, s); }},
      {"Lights", TTextureKind::Lights, [&](auto& v, auto& b, int n, int s) {
         return LightTexture(v, none, b, s == 0 ? lrLighten : lrAdd, s, 1, s == 0 ? 30 : 50, n); }},
      {"SpecLights", TTextureKind::SpecLights, [&](auto& v, auto& b, int n, int s) {
         return LightTexture(v, none, b, s == 0 ? lrLighten : lrAdd, s, 2, s == 0 ? 30 : 50, n); }},
      {"ColorLights", TTextureKind::ColorLights, [&](auto& v, auto& b, int n, int s) { return ColorLightTexture(v, none, b, n, s); }},
      {"Night", TTextureKind::Night, [&](auto& v, auto& b, int n, int s) { return NightTexture(v, none, b, n, s, 80); }},
      {"Spot", TTextureKind::Spot, [&](auto& v, auto& b, int n, int s) { return SpotTexture(v, none, b, n, s, 110); }},
      {"Stars", TTextureKind::Stars, [&](auto& v, auto& b, int n, int s) { return StarsTexture(v, none, b, n, s, s == 0 ? 70 : 80); }},
      {"Atmos", TTextureKind::Atmos, [&](auto& v, auto& b, int n, int s) { return AtmosTexture(v, none, b, n, s); }},
      {"FireLight", TTextureKind::FireLight, [&](auto& v, auto& b, int n, int s) { return FireLightTexture(v, none, b, n, s); }},
      {"Ancient", TTextureKind::Ancient, [&](auto& v, auto& b, int n, int s) { return AncientTexture(v, none, b, n, s); }},
      {"Textures", TTextureKind::Textures, [&](auto& v, auto& b, int n, int s) { return SurfaceTexture(v, none, b, n, s, 80); }},
      {"Wood", TTextureKind::Wood, [&](auto&, auto& b, int n, int s) {
         // The photo itself stands for the edge picture the catalogue makes first.
         TIEBitmap wood;
         const TIEBitmap source = b;
         // The wood picture is loaded at the size of b, since the blend result replaces b. A
         // failure carries the path, which the gallery loop prints.
         if (!LoadStretchedPicture(TexturePath(TTextureKind::Wood, s, n), b.Width(), b.Height(), wood))
           return TTextureResult::Failed(TexturePath(TTextureKind::Wood, s, n));
         WoodBurnBlend(wood, source, s, 50);
         b = wood;
         return TTextureResult{};
       }},
  };

  // A cell is the 200-pixel thumbnail plus a gap of 4. A kind with more than 18 presets would run
  // off the right edge.
  const int cell = 204, labelW = 110, cols = 18, fullW = 400, fullH = 300;
  const int sheetW = labelW + cols * cell;
  // Eight tiles: the photo, six cases and the montage. Adding 5 before dividing by 6 rounds up: 13
  // / 6 gives 2 rows. Update the count when adding a case, or the sheet may be too short.
  const int fullCount = 8, fullRows = (fullCount + 5) / 6;
  // With 12 kinds this is 1872 + 30 + 648 + 10 = 2560 pixels.
  const int sheetH = int(rows.size()) * 156 + 30 + fullRows * (fullH + 24) + 10;
  QImage sheet(sheetW, sheetH, QImage::Format_RGB32);
  sheet.fill(QColor(40, 40, 44));
  QPainter p(&sheet);
  QFont f("DejaVu Sans");
  f.setPixelSize(14);
  p.setFont(f);
  p.setPen(Qt::white);
  TImageEnView view;
  int failures = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int y = int(r) * 156 + 3;
    p.drawText(QRect(4, y, labelW - 8, 150), Qt::AlignVCenter | Qt::AlignLeft, rows[r].label);
    const int presets = TextureKindInfo(rows[r].kind).Presets;
    for (int n = 0; n < presets; ++n) {
      // A fresh copy for each preset, because the effect overwrites it.
      TIEBitmap b = thumb;
      const TTextureResult res = rows[r].run(view, b, n, 1);
      // A failed preset leaves its cell blank and the loop goes on, so one missing file does not
      // hide the other results.
      if (!res) {
        std::fprintf(stderr, "%s %d: cannot read %s\n", rows[r].label, n, qPrintable(res.FileName));
        ++failures;
        continue;
      }
      p.drawImage(labelW + n * cell, y, ToQ(b));
    }
  }
  // A few at full size, scaled down for the sheet; the original photo first.
  struct FullCase {
    const char* label;
    size_t row;
    int preset;
  };
  // The second value is an index into rows (4 is Night), so a kind inserted above it in the table
  // shifts these.
  const FullCase fulls[] = {{"Night 3", 4, 3},    {"Lights 0 (lighten)", 1, 0}, {"Atmos 2", 7, 2},
                            {"Ancient 3 (grain)", 9, 3}, {"Textures 2", 10, 2}, {"Spot 1", 5, 1}};
  int y0 = int(rows.size()) * 156 + 30;
  auto place = [&](int i, const QImage& img, const QString& label) {
    // Six tiles to a row: tile 7, the montage, gets column 1 of row 1, at x = 110 + 408 = 518 and
    // y = 1902 + 324 = 2226.
    const int x = labelW + (i % 6) * (fullW + 8), y = y0 + (i / 6) * (fullH + 24);
    p.drawText(QRect(x, y - 20, fullW, 18), Qt::AlignLeft, label);
    p.drawImage(QRect(x, y, fullW, fullH), img);
  };
  p.drawText(QRect(4, y0, labelW - 8, 40), Qt::AlignLeft, "Full size");
  place(0, ToQ(full), "photo");
  int i = 1;
  for (const FullCase& c : fulls) {
    // Puts the untouched photo back first; otherwise the effects would pile up on one another.
    view.Assign(full);
    // The layer's own bitmap is passed, so the result is read back from the view. The tile is
    // drawn even after a failure and then shows whatever the layer holds.
    const TTextureResult res = rows[c.row].run(view, view.Layers(0).Bitmap, c.preset, 0);
    if (!res) ++failures;
    place(i++, ToQ(view.Layers(0).Bitmap), c.label);
  }
  TMontageSettings mix;
  mix.MixMethod = 0;
  view.Assign(full);
  // The montage takes no bitmap: it works on the view, so the photo must be assigned beforehand.
  if (!MontageEffect(view, none, mix, QString())) ++failures;
  place(i++, ToQ(view.Layers(0).Bitmap), "Montage, pasted on surface 7");
  p.end();
  if (!sheet.save(out)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
    return 1;
  }
  std::printf("%s: %d failures\n", qPrintable(out), failures);
  // The sheet is written even when effects failed; the exit code still reports them.
  return failures == 0 ? 0 : 1;
}
