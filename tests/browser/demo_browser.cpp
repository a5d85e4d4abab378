// Walks the browser on a real display and saves screenshots: the three thumbnail styles
// with a photo's EXIF details, the batch page and its closing report, a slideshow in the
// middle of several transitions, and the JPEG optimiser.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_browser <output folder>
#include "browser/batdialogs.h"
#include "browser/form1.h"
#include "browser/slideshow.h"
#include "browser/visualjpeg.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "shell/core/recents.h"
#include "shell/core/setta.h"
#include "tests/shell/demo_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

// A landscape of its own colours for each photo.
void WritePhoto(const QString& path, int seed) {
  QImage img(1600, 1200, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The seed turns the hues by 47 and 83 degrees a step, wrapping at 360: seed 7 gives a sky of
  // 329 and, from 671, land of 311.
  const QColor sky = QColor::fromHsv((seed * 47) % 360, 90, 240), land = QColor::fromHsv((seed * 83 + 90) % 360, 160, 120);
  QLinearGradient g(0, 0, 0, 1200);
  g.setColorAt(0, sky);
  g.setColorAt(1, sky.lighter(150));
  p.fillRect(img.rect(), g);
  p.setBrush(QColor(255, 230, 120));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(300 + seed * 130, 260), 110, 110);
  QPainterPath hill;
  hill.moveTo(0, 1200);
  for (int x = 0; x <= 1600; x += 40) hill.lineTo(x, 780 + 140 * std::sin((x + seed * 200) / 260.0));
  hill.lineTo(1600, 1200);
  p.fillPath(hill, land);
  p.setBrush(QColor(90, 60, 40));
  p.drawRect(700 + seed * 40, 600, 40, 260);
  p.setBrush(land.darker(150));
  p.drawEllipse(QPointF(720 + seed * 40, 560), 140, 120);
  // The painter has to let go of the image before its rows are read below.
  p.end();
  TImageEnIO io;
  io.IEBitmap().Allocate(img.width(), img.height(), ie24RGB);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) io.IEBitmap().RGBLine(y)[x] = MakeRGB(qRed(s[x]), qGreen(s[x]), qBlue(s[x]));
  }
  // Seeds 2 and 5 leave the block out, so IMG_102 and IMG_105 show the browser without EXIF
  // although the fields below are filled for them too.
  io.Params.EXIF_HasEXIFData = seed % 3 != 2;
  io.Params.EXIF_DateTime = "2024:07:1" + std::to_string(seed % 10) + " 18:05:00";
  io.Params.EXIF_Make = "Northwind";
  io.Params.EXIF_Model = "NW-" + std::to_string(100 + seed);
  io.Params.EXIF_FocalLength = 18 + seed * 7;
  io.Params.EXIF_ExposureTime = seed == 4 ? 2.0 : 1.0 / (60 + 40 * seed);
  io.Params.EXIF_FNumber = 2.8 + seed;
  io.Params.EXIF_ISOSpeedRatings[0] = 100 << (seed % 4);
  io.Params.EXIF_ExposureProgram = 1 + seed % 8;
  io.Params.EXIF_ImageDescription = seed == 0 ? "Evening over the bay" : "";
  io.SaveToFile(path.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  QTemporaryDir folder;
  // The temporary folder becomes the program folder before any window is built, because the
  // browser window takes its saved settings from there while it is constructed.
  SetProgramFolder(folder.path());
  for (const char* name : {"thumb.dat", "English.ini", "French.ini", "Spanish.ini", "Italian.ini"})
    QFile::copy(QStringLiteral(LUMEREL_BIN_DIR) + "/" + name, folder.path() + "/" + name);
  const QString photos = folder.path() + "/Holiday";
  QDir().mkpath(photos);
  for (int i = 0; i < 8; ++i) WritePhoto(photos + QString("/IMG_%1.jpg").arg(100 + i), i);
  // The batch makes its output folder itself.
  const QString out = folder.path() + "/Resized";

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  VisualJPEG = new TVisualJPEG;
  Form1 = new TForm1;
  OpenDir = new TOpenDir;
  BatList = new TBatList;
  Recents = new TRecents;
  JpegSimple = new TJpegSimple;
  Setta = new TSetta;
  SlideForm = new TSlideForm;
  SlideOpt = new TSlideOpt;
  FinaBatch = new TFinaBatch;
  MainForm->ApplyLanguageToForms();
  MainForm->move(0, 0);
  MainForm->resize(1200, 900);
  MainForm->show();
  Settle();

  // Browse page, three styles.
  Form1->MTabs->SetActivePageIndex(0);
  Form1->showMaximized();
  Settle();
  Form1->STV->SetPath(photos);
  // The steps below pick thumbnails by position, so the grid needs time to fill from the folder
  // first.
  Settle(40);
  Form1->ImageEnMView1->SetSelectedImage(0);
  Form1->ImageEnMView1->ClickItem(2, Qt::ControlModifier);
  Shot("1-browse-simple");
  Form1->Styler->SetItemIndex(1);
  Shot("2-browse-raised");
  Form1->Styler->SetItemIndex(2);
  Form1->Sizer->SetItemIndex(3);
  // Item 4 is IMG_104.jpg, one of those with an EXIF block, so it can take the description added
  // below and is the file read back.
  Form1->ImageEnMView1->SetSelectedImage(4);
  Shot("3-browse-modern");
  Form1->ComPhoto->SetText("Pier at sunset");
  Form1->AddComClick(Form1->AddCom);
  // A separate reader goes back to the file, so the printed text is what was written to disk and
  // not what the edit field holds.
  TImageEnIO check;
  check.ParamsFromFile((photos + "/IMG_104.jpg").toStdString());
  std::printf("description now '%s'\n", check.Params.EXIF_ImageDescription.c_str());

  // Batch page: all photos, resized to 800 wide, sharpened, numbered.
  for (int i = 0; i < Form1->ImageEnMView1->ImageCount(); ++i) Form1->ImageEnMView1->ClickItem(i, i ? Qt::ControlModifier : Qt::NoModifier);
  Form1->AddBatchClick(Form1->AddBatch);
  Form1->MTabs->SetActivePageIndex(1);
  Form1->MTabsChange(Form1->MTabs);
  Form1->ResEn->SetChecked(true);
  Form1->BatchRes->SetChecked(true);
  Form1->BaDir->SetText(out);
  Shot("4-batch-page");
  {
    // The answer has to be queued before the click: BitBtn1Click opens the closing window modally
    // and goes on only after it is answered.
    TScopedModalScript script;
    // Where the window opens: centred on the browser (maximised under a window manager).
    script.QueueModal("FinaBatch", mrOk, [](TForm&) { Shot("5-batch-finished"); });
    Form1->BitBtn1Click(Form1->BitBtn1);
  }
  {
    // Again into a folder where a folder stands in the place of the second output: the user
    // lets the new files replace what is there, the folder is left as it was and listed.
    const QString again = folder.path() + "/Again";
    // Entry 1 of the names made for two dummy inputs is the name the second photo will get, taken
    // from the batch's own rule and the controls as they are set. A file cannot take the place of
    // a folder, so just that photo fails.
    QDir().mkpath(again + "/" + QFileInfo(BatchOutputPaths(Form1->BatchNamingFromControls(), {"x.jpg", "y.jpg"})[1]).fileName());
    Form1->BaDir->SetText(again);
    TScopedModalScript script;
    script.QueueMessage(mrYes);
    script.QueueModal("FinaBatch", mrOk, [](TForm& f) {
      f.move(500, 350);
      Shot("5b-batch-with-a-failure");
    });
    Form1->BitBtn1Click(Form1->BitBtn1);
    Form1->BaDir->SetText(out);
  }
  for (const QString& name : QDir(out).entryList(QDir::Files)) {
    TImageEnIO io;
    io.ParamsFromFile((out + "/" + name).toStdString());
    std::printf("output %s %dx%d software '%s'\n", qPrintable(name), io.Params.Width, io.Params.Height,
                io.Params.EXIF_Software.c_str());
  }
  Form1->hide();

  // Slideshow in order, photographed in the middle of each transition.
  {
    // -1 means in order, with the transitions taken in turn. The colour is written blue, green,
    // red, so $00302020 is blue 48 with green and red 32. Both are stored before the slideshow is
    // shown, so that it starts with them.
    TIniFile ini(ProgramPath("Confyg.ini"));
    ini.WriteInteger("Slide", "Single", -1);
    ini.WriteString("Slide", "Color", "$00302020");
  }
  SlideForm->show();
  SlideForm->raise();
  SlideForm->activateWindow();
  Settle(80);
  std::printf("slideshow %s %dx%d\n", SlideForm->isVisible() ? "shown" : "hidden", SlideForm->width(), SlideForm->height());
  // The show opens on photo 0 with transition 0, so click 2 brings transition 2 and click 7 the
  // last of the eight photos. Ten clicks run past that end, and the printed state tells whether
  // the window is still up.
  for (int i = 1; i <= 10; ++i) {
    SlideForm->BImageClick(SlideForm);
    std::printf("slide %d: photo %d, transition %d, %s\n", i, SlideForm->LastPhoto(), SlideForm->LastTransition(),
                SlideForm->isVisible() ? "shown" : "hidden");
    if (i >= 2 && i <= 7) {
      Shot(QString("6-slide-transition-%1").arg(SlideForm->LastTransition()), 6);
      Settle(60);
    } else {
      Settle(80);
    }
  }
  SlideForm->N4Click(SlideForm);
  SlideForm->hide();

  // JPEG optimiser on the document.
  MainForm->LoadPhoto(photos + "/IMG_101.jpg");
  VisualJPEG->show();
  Settle();
  VisualJPEG->Compress->SetPosition(30);
  // Moving the track bar does not compress again; the trial at 30% is made by this click.
  VisualJPEG->sButton1Click(VisualJPEG->sButton1);
  // The other view follows this zoom, so both are pictured at 100.
  VisualJPEG->SR->SetZoom(100);
  Shot("7-jpeg-optimiser");
  VisualJPEG->hide();

  // The windows go in the reverse order of their making, the main one last, and before the
  // application object, which is destroyed on return.
  delete FinaBatch;
  delete SlideOpt;
  delete SlideForm;
  delete Setta;
  delete JpegSimple;
  delete Recents;
  delete BatList;
  delete OpenDir;
  delete Form1;
  delete VisualJPEG;
  MainForm->IsModified = false;
  delete MainForm;
  return 0;
}
