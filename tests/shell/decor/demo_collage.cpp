// Walks the collage road on a real display in Russian and saves screenshots: the settings
// page with a gradient, the picker filled from a folder, the "Случайный коллаж" preset and
// the finished collage; then a month calendar on a background from the catalogue.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_collage <program folder> <photo folder> <output folder>
#include "browser/browsercontrols.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/album.h"
#include "projects/calendarwindows.h"
#include "shell/decor/collagewindows.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

// Needs all three arguments and returns 2 without them. It works directly on the program folder it
// is given, not on a copy. Each dialog's answer is queued before the click that opens it.
int main(int argc, char** argv) {
  TApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: demo_collage <program folder> <photo folder> <output folder>\n");
    return 2;
  }
  SetProgramFolder(QString::fromLocal8Bit(argv[1]));
  const QString photos = QString::fromLocal8Bit(argv[2]);
  outDir = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(outDir);

  // The windows are created one by one into their global pointers, and ConnectCalendarWindows is
  // called only after they all exist.
  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  FontBrowser = new TFontBrowser;
  KindBrowser = new TKindBrowser;
  Frama = new TFrama;
  Album = new TAlbum;
  Maska = new TMaska;
  Templas = new TTemplas;
  CropLa = new TCropLa;
  AddSome = new TAddSome;
  GenWait = new TGenWait;
  SetupCollage = new TSetupCollage;
  Favor = new TFavor;
  MainForm->ConnectCalendarWindows();
  MainForm->SelectLanguage(0);
  MainForm->move(0, 0);
  MainForm->resize(1500, 960);
  MainForm->show();
  Settle();

  // One script serves both halves of the demo. The modal service keeps pointing at this local
  // object, so it is reset to null before main returns.
  TScriptedModalService script;
  // A dialog nobody queued an answer for is named on stderr, which shows where the walk left its
  // route.
  script.OnUnexpected = [](const QString& d) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(d)); };
  SetModalService(&script);

  script.QueueModal("AddSome", mrOk, [&](TForm&) {
    AddSome->CndForm->SetItemIndex(8);
    AddSome->CompGK->SetChecked(true);
    AddSome->CompReadyClick(nullptr);
    AddSome->Grad3D->SetItemIndex(1);
    // TColor keeps red in the lowest byte: this is red E0, green E8, blue F0, a pale blue, and the
    // next one, 0x00603010, is a dark blue.
    AddSome->Grad3d1->SetColor(TColor(0x00F0E8E0));
    AddSome->Grad3d2->SetColor(TColor(0x00603010));
    Shot("01-collage-settings");
    AddSome->Button7->click();
    AddSome->Directa->SetPath(photos);
    // The folder is set again until the list reports it, at most 50 times with at least 40 ms
    // between tries, so about two seconds. If Path() spells the folder differently from the
    // argument, all the tries are used up and the walk goes on.
    for (int i = 0; i < 50 && AddSome->Directa->Path() != photos; ++i) {
      Settle(2);
      AddSome->Directa->SetPath(photos);
    }
    Settle();
    AddSome->Button2Click(nullptr);
    Settle(40);
    Shot("02-collage-picker");
    // This dialog opens on top of AddSome, so its answer is queued from inside the outer handler,
    // just before Button5 is clicked.
    script.QueueModal("SetupCollage", mrOk, [](TForm&) {
      SetupCollage->CollagePreset->SetItemIndex(4);
      Shot("03-collage-preset");
    });
    AddSome->Button5->click();
  });
  MainForm->N191Click(nullptr);
  Shot("04-collage");

  // A month calendar with a background from the catalogue.
  MainForm->IsModified = false;
  MainForm->LoadPhoto(ProgramPath("Data/Cards/Nature/36.jpg"));
  script.QueueModal("Templas", mrOk, [](TForm&) {
    Templas->CndForm->SetItemIndex(0);
    Templas->KindMonth->SetChecked(true);
    Templas->Booka->SetChecked(true);
    // The thumbnails are filled after the form and kind are chosen and before one is selected,
    // since index 0 needs a filled list.
    Templas->FillThumbnails();
    Templas->TempView->SetSelectedImage(0);
  });
  MainForm->N188Click(nullptr);
  // Calls the timer's handler directly instead of waiting for the timer to fire.
  MainForm->CndmakeTimer(nullptr);
  MainForm->CalendarTabs->SetActivePageIndex(1);
  MainForm->GCard->SetChecked(true);
  script.QueueModal("Album", mrOk, [](TForm&) {
    Album->BCC->SetActivePageIndex(1);
    Album->BCCChange(nullptr);
    // Gives the newly opened catalogue page at least 800 ms of event handling before its first
    // background is selected.
    Settle(40);
    Album->Back->SetSelectedImage(0);
    Album->SetCrop->SetChecked(true);
    Album->Blenda->SetChecked(true);
    Shot("05-catalogue");
  });
  MainForm->Button10->click();
  MainForm->Button1Click(nullptr);
  Shot("06-calendar-background");
  SetModalService(nullptr);
  return 0;
}
