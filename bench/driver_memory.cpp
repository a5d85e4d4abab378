// Peak memory of the editor's document: opens a JPEG through the main window's own code
// (offscreen, with every window made as at start-up), makes seven history steps and prints
// the process's peak resident size.
//   driver_memory IN.jpg [turns|dialogs]
// turns (the default): seven quarter turns, each recorded as a step.
// dialogs: seven steps through the tone dialogs and the side panels, driven by the same
// calls their windows make (levels, curves, unsharp mask, brightness, colour balance, hue,
// levels again), each previewed before its "OK".
// Prints "peak_rss_mb M" and "kernel_seconds S" (the open and the seven steps). One row per
// process: the peak is the process's own.
#include <sys/resource.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/ppm_io.h"
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "platform/forms/controls.h"
#include "platform/forms/modal.h"
#include "platform/rtl/paths.h"
#include "shell/core/bmpmanager.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"

namespace {

void Step(int i) {
  MainForm->ImgView->Bitmap().Rotate90();
  MainForm->ImgView->Bitmap().Changed();
  MainForm->CommitHistoryStep(QString("step %1").arg(i));
}

// The levels dialog: the low input moved, a preview, "OK".
void Levels(TScriptedModalService& script, int low) {
  script.QueueModal("LevelsMod", mrNone, [low](TForm& f) {
    auto& w = dynamic_cast<TLevelsMod&>(f);
    w.Tool()->SetLowInput(low);
    w.Refresh(TLevelsMod::rfAll);
    w.Preview();
    w.btbtnOK->Click();
  });
  MainForm->N140->Click();
}

// The curves dialog: the middle of the value curve pulled up (a preview), "OK".
void Curves(TScriptedModalService& script) {
  script.QueueModal("CurvesMod", mrOk, [](TForm& f) {
    auto& w = dynamic_cast<TCurvesMod&>(f);
    w.img32GraphMouseDown(131, 60);
    w.img32GraphMouseUp();
  });
  MainForm->N141->Click();
}

void DialogSteps(TScriptedModalService& script) {
  TMainForm* f = MainForm;
  Levels(script, 12);
  QCoreApplication::processEvents();
  Curves(script);
  QCoreApplication::processEvents();
  // Unsharp mask: open, preview, "OK".
  f->N158Click(nullptr);
  f->UnMaskPos->SetPosition(4);
  f->Button17Click(nullptr);
  f->Button21Click(nullptr);
  QCoreApplication::processEvents();
  // The edit panel's brightness, colour balance and hue pages: open, move, preview, "ОК".
  f->N73Click(nullptr);
  f->EBrid->SetPosition(20);
  f->EBridMouseUp(nullptr);
  f->Button11Click(nullptr);
  QCoreApplication::processEvents();
  f->N85Click(nullptr);
  f->ERed->SetPosition(15);
  f->ERedMouseUp(nullptr);
  f->Button11Click(nullptr);
  QCoreApplication::processEvents();
  f->N86Click(nullptr);
  f->ESat->SetPosition(20);
  f->EHueMouseUp(nullptr);
  f->Button11Click(nullptr);
  QCoreApplication::processEvents();
  Levels(script, 6);
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const bool dialogs = argc == 3 && std::strcmp(argv[2], "dialogs") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !dialogs && std::strcmp(argv[2], "turns") != 0)) {
    std::fprintf(stderr, "usage: driver_memory IN.jpg [turns|dialogs]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication app(argc, argv);
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  TScopedModalScript script;
  CreateForms();  // every window, as at start-up
  MainForm->Tima->SetEnabled(false);
  MainForm->resize(1200, 900);
  MainForm->show();
  QCoreApplication::processEvents();

  bool opened = false;
  const double seconds = bench_io::TimeSeconds([&] {
    opened = MainForm->LoadPhoto(QString::fromLocal8Bit(argv[1]));
    if (!opened) return;
    if (dialogs) {
      DialogSteps(script);
    } else {
      for (int i = 1; i <= 7; ++i) {
        Step(i);
        QCoreApplication::processEvents();
      }
    }
  });
  if (!opened) {
    std::fprintf(stderr, "driver_memory: cannot open %s\n", argv[1]);
    return 1;
  }
  // Seven steps made: the history is full and the opened photo's state has gone from it.
  if (!MainForm->BmpManager || MainForm->BmpManager->Count() != TBmpManager::kMaxStates ||
      MainForm->BmpManager->Caption(0) == MainForm->Messages("sm_SrcImage")) {
    std::fprintf(stderr, "driver_memory: the seven steps were not all recorded\n");
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
  bench_io::ReportKernelSeconds(seconds);

  MainForm->IsModified = false;
  DestroyForms();
  return 0;
}
