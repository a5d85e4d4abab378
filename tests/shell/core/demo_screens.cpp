// Not a test: the tall side panels and the large windows on a laptop's screen, with the main
// window maximised, as screenshots; each step prints where the main window stands.
//   Xvfb :1 -screen 0 1366x768x24 & DISPLAY=:1 openbox & DISPLAY=:1 demo_screens <folder>
#include "platform/forms/modal.h"
#include "platform/rtl/paths.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "shell/panels/smallwins.h"
#include "tests/shell/demo_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Qt's frameGeometry includes the window manager's title bar and borders, so the printed position
// and size are those of the whole decorated window.
void Report(const char* step) {
  const QRect f = MainForm->frameGeometry();
  const QMargins m = MainForm->FrameMargins();
  std::printf("main frame margins %d %d %d %d\n", m.left(), m.top(), m.right(), m.bottom());
  std::printf("%s: main window %s, frame (%d, %d) %d x %d\n", step, MainForm->isMaximized() ? "maximised" : "normal",
              f.x(), f.y(), f.width(), f.height());
}

// The form must already be on screen. Frame and client rectangles are printed together so that the
// difference shows how much room the decoration takes.
void ShotOf(TForm& form, const char* name) {
  Shot(name);
  const QRect f = form.frameGeometry();
  const QRect c = form.geometry();
  std::printf("%s: %s frame (%d, %d) %d x %d, client (%d, %d) %d x %d\n", name, qPrintable(form.Name()), f.x(), f.y(),
              f.width(), f.height(), c.x(), c.y(), c.width(), c.height());
}

// Run between steps so that a panel opened by one does not show up in the next screenshot.
void CloseAll() {
  MainForm->HideSidePanels();
  MainForm->mtArrowClick(MainForm->mtArrow);
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  // An optional second argument names the program folder; otherwise it is ../bin beside the
  // executable. Qt can give that path only once the application object exists.
  SetProgramFolder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath() + "/../bin");
  // The folder and the photo in it are deleted when main returns; the screenshots go to outDir and
  // stay.
  QTemporaryDir folder;
  const QString photo = folder.path() + "/photo.jpg";
  WriteDemoPhoto(photo);

  CreateForms();
  MainForm->Tima->SetEnabled(false);
  MainForm->LoadLanguageStrings(0);
  MainForm->ApplyLanguageToForms();
  MainForm->SelectLanguage(0);
  MainForm->showMaximized();
  // The window manager maximises the window asynchronously, so events are given time to arrive
  // before the photo is loaded and the geometry is read.
  Settle(50);
  MainForm->LoadPhoto(photo);
  Shot("01-maximised");
  Report("01 maximised");

  MainForm->N76->Click();
  Shot("02-caption");
  Report("02 caption");
  CloseAll();
  Shot("03-caption-closed");
  Report("03 caption closed");

  MainForm->N3D1->Click();
  Shot("04-composition");
  Report("04 composition");
  CloseAll();

  MainForm->N35->Click();
  Shot("05-frames");
  Report("05 frames");
  CloseAll();

  MainForm->N113->Click();
  MainForm->ColClick(MainForm);
  // This window stays open after ColClick returns, so it is photographed directly and hidden by
  // hand, without a modal script.
  ShotOf(*STC, "06-colour-pick");
  STC->Hide();
  CloseAll();

  TScopedModalScript script;
  script.OnUnexpected = [](const QString& d) { std::printf("unexpected: %s\n", qPrintable(d)); };
  // The answer is queued before the click because a modal call returns only after its window is
  // closed; the callback takes its pictures while the window is still up.
  script.QueueModal("Form1", mrCancel, [](TForm& f) {
    ShotOf(f, "07-browser");
    f.showNormal();
    // Leaving the maximised state also goes through the window manager, so the second set of
    // numbers is read after a wait.
    Settle(25);
    ShotOf(f, "08-browser-restored");
  });
  MainForm->N75->Click();
  script.QueueModal("PrintPreview", mrCancel, [](TForm& f) { ShotOf(f, "09-print"); });
  MainForm->mnPrint->Click();
  // No callback here: the window is just answered with OK, and the frame picker is then opened
  // from the state that leaves.
  script.QueueModal("Templas", mrOk);
  MainForm->N188->Click();
  MainForm->DFrame->SetChecked(true);
  script.QueueModal("Frama", mrCancel, [](TForm& f) { ShotOf(f, "10-frame-picker"); });
  MainForm->AddDFrameClick(MainForm);
  Report("10 calendar");
  CloseAll();
  Report("11 end");
  return 0;
}
