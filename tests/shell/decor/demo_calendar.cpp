// Walks the calendar road on a real display in Russian and saves screenshots: open a photo,
// a year calendar on A4 from a template with a mask, a font change, a crop, "ОК" and a JPEG;
// then a month calendar with a style preset and a frame.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_calendar <program folder> <output folder>
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/calendarwindows.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"
#include "shell/core/recents.h"
#include "shell/core/setta.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_calendar <program folder> <output folder>\n");
    return 2;
  }
  SetProgramFolder(QString::fromLocal8Bit(argv[1]));
  outDir = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(outDir);

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  FontBrowser = new TFontBrowser;
  KindBrowser = new TKindBrowser;
  Frama = new TFrama;
  Maska = new TMaska;
  Templas = new TTemplas;
  CropLa = new TCropLa;
  Recents = new TRecents;
  JpegSimple = new TJpegSimple;
  Setta = new TSetta;
  MainForm->ConnectCalendarWindows();
  MainForm->SelectLanguage(0);
  MainForm->move(0, 0);
  MainForm->resize(1500, 960);
  MainForm->show();
  Settle();

  TScriptedModalService script;
  script.OnUnexpected = [](const QString& d) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(d)); };
  SetModalService(&script);

  MainForm->LoadPhoto(ProgramPath("Data/Cards/Nature/25.jpg"));
  Shot("01-photo");

  // A year calendar on A4, lying, template 1 of the year group (waves mask).
  script.QueueModal("Templas", mrOk, [](TForm&) {
    Templas->CndForm->SetItemIndex(0);
    Templas->TeTabs->SetActivePageIndex(1);
    Templas->KindYear->SetChecked(true);
    Templas->YearBase->SetText("2027");
    Templas->TeTabs->SetActivePageIndex(2);
    Templas->TeTabsChange(nullptr);
    Templas->Albuma->SetChecked(true);
    Templas->FillThumbnails();
    Settle();
    Templas->TempView->SetSelectedImage(1);
    Shot("02-wizard");
  });
  MainForm->N188Click(nullptr);
  MainForm->CndmakeTimer(nullptr);
  Shot("03-year-mask");

  // Working days in another font, bold.
  script.QueueModal("FontBrowser", mrOk, [](TForm&) {
    FontBrowser->SelectFont("DejaVu Serif");
    FontBrowser->RealFontClick(nullptr);
    FontBrowser->BoldIt->SetChecked(true);
    Shot("04-font");
  });
  MainForm->Button2->click();
  MainForm->Button1Click(nullptr);
  Shot("05-font-applied");

  // Crop the photo by hand.
  MainForm->CalendarTabs->SetActivePageIndex(3);
  MainForm->ManualCrop->SetChecked(true);
  script.QueueModal("CropLa", mrOk, [](TForm&) {
    Settle();
    Shot("06-crop");
    const TBitmap32& b = CropLa->Cropos->Bitmap();
    CropLa->CropLayer()->SetLocation({b.Width() * 0.3, b.Height() * 0.2, b.Width() * 0.9, b.Height() * 0.8});
    CropLa->Button2->click();
  });
  MainForm->Cadros->click();
  Shot("07-cropped");

  MainForm->Button40->click();
  Shot("08-committed");
  MainForm->PrepareImageForWriting();
  MainForm->WriteImage(outDir + "/calendar-year.jpg");

  MainForm->IsModified = false;
  MainForm->LoadPhoto(ProgramPath("Data/Cards/Nature/36.jpg"));
  // A month calendar, upright A4, with a style preset (frame 08) from the style window.
  script.QueueModal("Templas", mrOk, [](TForm&) {
    Templas->CndForm->SetItemIndex(0);
    Templas->KindMonth->SetChecked(true);
    Templas->MonthBase->SetItemIndex(7);
    Templas->Booka->SetChecked(true);
    Templas->FillThumbnails();
    Templas->TempView->SetSelectedImage(0);
  });
  MainForm->N188Click(nullptr);
  MainForm->CndmakeTimer(nullptr);
  MainForm->CalendarTabs->SetActivePageIndex(0);
  script.QueueModal("KindBrowser", mrOk, [](TForm&) {
    Shot("09-styles");
    KindBrowser->BitBtn[2]->click();
  });
  MainForm->Button8->click();
  Shot("10-month-style-frame");
  MainForm->Button40->click();
  MainForm->PrepareImageForWriting();
  MainForm->WriteImage(outDir + "/calendar-month.jpg");
  Shot("11-month-committed");
  SetModalService(nullptr);
  return 0;
}
