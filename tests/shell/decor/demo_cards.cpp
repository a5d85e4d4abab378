// Walks the greeting card road on a real display and saves screenshots: the template
// picker, the card panel with the photo behind the card, the photo moved and sized, the
// card committed; then a folder of PNG pictures imported as a new template group.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_cards <output folder>
#include "browser/browsercontrols.h"
#include "platform/forms/cursors.h"
#include "platform/forms/modal.h"
#include "platform/formats/formats.h"
#include "platform/gr32/views/layers32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "shell/decor/cardwindows.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

// Mirrors the files found below `from` under `to`. The part of each path after `from` keeps its
// leading slash, so "/bin/Cards/a/b.jpg" copied from "/bin/Cards" becomes `to` + "/a/b.jpg";
// `from` must therefore not end in a slash. Empty folders are not recreated, and a target that
// already exists is kept, as QFile::copy does not overwrite.
void CopyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    const QString target = to + f.mid(from.size());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(f, target);
  }
}

void WritePhoto(const QString& path) {
  const int w = 1200, h = 800;
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The channels run blue, green, red. Down the picture blue falls from 255 to 56 (799 * 200 /
      // 800 = 199) and green rises from 120 to 219; red goes from 40 to 99 across it, so no value
      // leaves the byte range.
      TRGB c{uint8_t(255 - y * 200 / h), uint8_t(120 + y * 100 / h), uint8_t(40 + x * 60 / w)};
      const double dx = x - 600, dy = y - 330;
      if (dx * dx + dy * dy < 150 * 150) c = TRGB{40, 220, 255};
      // The edge of the hills swings between rows 440 and 680, and everything below it is painted
      // over sky and sun.
      if (y > 560 + 120 * std::sin(x / 180.0)) c = TRGB{40, 110, 30};
      bmp.SetPixelRGB(x, y, c);
    }
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

// A PNG card with a transparent star-shaped window.
void WriteTransparentCard(const QString& path, QColor colour, int points) {
  QImage img(600, 420, QImage::Format_ARGB32);
  img.fill(colour);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPolygonF star;
  for (int i = 0; i < points * 2; ++i) {
    // Even corners are tips 180 pixels from the centre and odd ones notches at 90. Angles start
    // straight up and run clockwise: with 5 points the corners are 36° apart, the first at (300,
    // 30) and the second near (353, 137).
    const double a = M_PI * i / points, r = i % 2 ? 90 : 180;
    star << QPointF(300 + r * std::sin(a), 210 - r * std::cos(a));
  }
  // Source mode replaces the pixels, alpha included. Under the default blending a transparent
  // brush would leave the card colour untouched and cut no window.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // The default pen would draw a black outline around the window.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 0));
  p.drawPolygon(star);
  p.end();
  TIEBitmap bmp(img.width(), img.height());
  TIEBitmap& alpha = bmp.AlphaChannel();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      // QRgb is taken apart by channel because TRGB starts with blue: the colour (200, 40, 60) is
      // stored as {60, 40, 200}. The alpha goes to a separate channel, with in-between values
      // along the antialiased edge of the star.
      bmp.SetPixelRGB(x, y, TRGB{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))});
      alpha.ScanLine(y)[x] = uint8_t(qAlpha(c));
    }
  // The star holds alpha 0, so the channel is declared not full before the picture is encoded.
  alpha.SetFull(false);
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  // A temporary folder stands in as the program folder, so the templates imported below land in a
  // copy and the build's own folders stay unchanged. It is deleted with its contents when main
  // returns.
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  for (const char* sub : {"Cards", "Cursors", "Decor"})
    CopyTree(QStringLiteral(LUMEREL_BIN_DIR) + "/" + sub, folder.path() + "/" + sub);
  RegisterCursors();
  RegisterFormatReaders();
  const QString photo = folder.path() + "/sunset.jpg";
  WritePhoto(photo);

  CreateForms();
  MainForm->Tima->SetEnabled(false);
  MainForm->move(0, 0);
  MainForm->resize(1400, 940);
  MainForm->show();
  Settle();
  MainForm->LoadCardsAtStart();
  MainForm->FillDecorations();
  MainForm->LoadPhoto(photo);
  std::printf("decorations: %d\n", MainForm->DAVIS->ImageCount());

  {
    TScopedModalScript script;
    // The answer has to be queued before N25Click opens the picker, because that call returns only
    // once the dialog is over. The handler works on the open window and presses its OK button
    // last.
    script.QueueModal("SelectCard", mrCancel, [](TForm& f) {
      f.move(300, 150);
      SelectCard->TabCards->setCurrentIndex(1);
      SelectCard->View(1)->SetSelectedImage(0);
      SelectCard->SavePhotoProp->SetChecked(true);
      Settle(40);
      Shot("1-picker");
      SelectCard->btbtnOK->Click();
    });
    MainForm->N25Click(nullptr);
  }
  Shot("2-card-panel");

  // The photo moved to the left and made smaller, as a drag of the rubber band would.
  if (auto* photoLayer = dynamic_cast<TBitmapLayer*>(MainForm->SelectedLayer)) {
    const TFloatRect at = photoLayer->Location();
    const double w = (at.Right - at.Left) * 0.8, h = (at.Bottom - at.Top) * 0.8;
    // Both sides shrink to 80% and the top left corner shifts by (30, 60). A layer spanning 100 to
    // 500 across becomes 320 wide and spans 130 to 450.
    photoLayer->SetLocation({at.Left + 30, at.Top + 60, at.Left + 30 + w, at.Top + 60 + h});
    MainForm->ImgView->Invalidate();
  }
  Shot("3-photo-moved-sized");
  MainForm->Button32Click(nullptr);
  Shot("4-card-committed");

  // A folder of PNGs imported as a numbered group.
  const QString pngs = folder.path() + "/my cards";
  QDir().mkpath(pngs);
  WriteTransparentCard(pngs + "/red.png", QColor(200, 40, 60), 5);
  WriteTransparentCard(pngs + "/green.png", QColor(40, 150, 90), 6);
  WriteTransparentCard(pngs + "/gold.png", QColor(220, 170, 40), 8);
  {
    TScopedModalScript script;
    // The script is captured by reference because the handler reads back the messages shown during
    // Button1Click, which must have returned before they are printed.
    script.QueueModal("ImportNew", mrCancel, [&](TForm& f) {
      f.move(400, 150);
      ImportNew->DLB->SetPath(pngs);
      ImportNew->DLBChange(nullptr);
      ImportNew->NList->SetChecked(true);
      Shot("5-import-window");
      ImportNew->Button1Click(nullptr);
      std::printf("import said: %s\n", qPrintable(script.MessageTexts().join(" | ")));
    });
    // Queued before N183Click starts the import, so an answer is already waiting when a message
    // appears inside the dialog's handler.
    script.QueueMessage(mrOk);
    MainForm->N183Click(nullptr);
  }
  for (const QString& f : ListFiles(folder.path() + "/Cards/my cards")) std::printf("  %s\n", qPrintable(f));

  // After a restart the group is a tab of the picker.
  auto* picker = new TSelectCard;
  picker->LoadCardThumbnails();
  picker->move(300, 150);
  // The tab is looked up by its caption, the name of the imported folder, so its position among
  // the other groups does not matter.
  for (int i = 0; i < picker->TabCards->PageCount(); ++i)
    if (picker->TabCards->Pages(i)->Caption() == "my cards") picker->TabCards->setCurrentIndex(i);
  picker->show();
  Settle(40);
  Shot("6-imported-group");
  delete picker;

  // A card from an imported template: the photo shows through the star.
  MainForm->N2_UndoMClick(nullptr);
  {
    TScopedModalScript script;
    script.QueueModal("SelectCard", mrCancel, [&](TForm&) {
      // The template is named by its path instead of being picked from the thumbnails, so this
      // step relies on the import above having written Template1.jpg.
      SelectCard->CardName->SetText(folder.path() + "/Cards/my cards/Template1.jpg");
      SelectCard->RadioButton1->SetChecked(true);
      SelectCard->btbtnOK->Click();
    });
    MainForm->N25Click(nullptr);
  }
  MainForm->Button32Click(nullptr);
  Shot("7-card-from-imported-template");

  MainForm->IsModified = false;
  // The forms go while the application object and the temporary folder still exist; those two are
  // destroyed at the end of main, the folder first.
  DestroyForms();
  return 0;
}
