// catalogue_sheets: every gallery of the effects catalogue for one photo, as contact sheets.
//
//   lumerel_catalogue_sheets <photo> <output folder> [program folder]
//
// Writes page0.png .. page6.png: one row per mode (its name, then its thumbnails as the
// gallery fills them; a panel mode shows its full variant with the panel's defaults). The
// program folder (default: the build's bin/) must hold the textures and masks. Prints how
// many thumbnails were made and every effect that could not run.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "effects/catalogue.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

namespace {

// Copies pixel by pixel through PixelRGB, so nothing here depends on how TIEBitmap lays out its
// rows. The result owns its pixels and, being RGB32, carries no transparency.
QImage ToImage(const TIEBitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB c = b.PixelRGB(x, y);
      img.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage; 1 means an unreadable photo, an unwritable sheet or at least
  // one failed effect.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <photo> <output folder> [program folder]\n", argv[0]);
    return 2;
  }
  // Qt needs a GUI application object before fonts and text drawing work, so this comes ahead of
  // the painting below.
  EnsureApplication();
  SetProgramFolder(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(LUMEREL_BIN_DIR));
  TIEBitmap photo;
  try {
    TImageEnIO io(&photo);
    io.LoadFromFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], e.what());
    return 1;
  }
  const QString outDir = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(outDir);
  // Every cell starts from this one reduced picture, and its size sets the grid spacing on all
  // pages.
  const TIEBitmap base = CatalogueThumbnailBase(photo);
  const int tw = base.Width(), th = base.Height();
  constexpr int kPerRow = 9, kLabel = 22, kGap = 4;
  int made = 0, failed = 0;

  for (int page = 0; page < kCataloguePages; ++page) {
    // Rows of thumbnails per mode.
    int rows = 0;
    for (int mode = 0; mode < CatalogueModeCount(page); ++mode) {
      const TCatalogueMode* m = FindCatalogueMode(page, mode);
      // Rounds up to whole rows: 20 presets give (20 + 8) / 9 = 3 rows. A mode without a gallery
      // still takes one row for its single picture.
      rows += m->Gallery > 0 ? (m->Gallery + kPerRow - 1) / kPerRow : 1;
    }
    const int width = kPerRow * (tw + kGap) + kGap;
    // Must add up to the same total as the steps of y below, or the last rows fall outside the
    // sheet.
    const int height = CatalogueModeCount(page) * kLabel + rows * (th + kGap) + kGap;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(QFont("Liberation Sans", 11));
    int y = kGap;
    for (int mode = 0; mode < CatalogueModeCount(page); ++mode) {
      const TCatalogueMode* m = FindCatalogueMode(page, mode);
      painter.setPen(Qt::black);
      painter.drawText(kGap, y + kLabel - 6,
                       QString("%1.%2  %3  (%4%5)")
                           .arg(page)
                           .arg(mode)
                           .arg(QString::fromUtf8(m->Name))
                           .arg(m->Key)
                           .arg(m->Gallery > 0 ? QString(", %1 presets").arg(m->Gallery) : ", panel defaults"));
      y += kLabel;
      const int count = m->Gallery > 0 ? m->Gallery : 1;
      for (int i = 0; i < count; ++i) {
        // A fresh copy per cell keeps one preset's result from feeding into the next.
        TIEBitmap thumb = base;
        bool ok;
        QString missing;
        if (m->Gallery > 0) {
          // The seed is fixed per preset index, so repeated runs pass the same seeds while
          // neighbouring presets get different ones.
          const TCatalogueResult r = FillCatalogueThumbnail(thumb, page, mode, i, {}, 1234u + uint32_t(i));
          ok = r.Ok;
          missing = r.MissingFile;
          made += ok;
        } else {
          TImageEnView view;
          view.Assign(base);
          // Preset -1 goes with the panel case; the picture is then read back from layer 0 of the
          // view.
          const TCatalogueResult r = RunCatalogueEffect(view, {page, mode, -1}, {}, NoEffectProgress(), 1234u);
          ok = r.Ok;
          missing = r.MissingFile;
          thumb = view.Layers(0).Bitmap;
        }
        // A failure is only counted and reported; the cell is still drawn, which keeps later cells
        // in place.
        if (!ok) {
          ++failed;
          std::fprintf(stderr, "%d.%d.%d failed: %s\n", page, mode, i, missing.toLocal8Bit().constData());
        }
        // Preset 11 lands in column 11 % 9 = 2 of row 11 / 9 = 1.
        const int x = kGap + (i % kPerRow) * (tw + kGap);
        painter.drawImage(x, y + (i / kPerRow) * (th + kGap), ToImage(thumb));
        painter.drawText(x + 3, y + (i / kPerRow) * (th + kGap) + 14, QString::number(i));
      }
      y += ((count + kPerRow - 1) / kPerRow) * (th + kGap);
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString file = outDir + QString("/page%1.png").arg(page);
    if (!sheet.save(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  // The first number leaves out panel modes, but failures include them.
  std::printf("%d gallery thumbnails of %d, %d failures\n", made, CataloguePresetTotal(), failed);
  return failed == 0 ? 0 : 1;
}
