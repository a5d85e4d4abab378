// Walks the main road on a real display and saves screenshots of the whole screen:
// open a photo, zoom and pan, rotate through the history (undo, redo, a pick in the
// history list), save as JPEG through Save As with the quality window.
//   xvfb-run -s "-screen 0 1280x1024x24" demo_document <output folder>
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"
#include "shell/core/recents.h"
#include "shell/core/setta.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo, "Demo camera");

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  Recents = new TRecents;
  JpegSimple = new TJpegSimple;
  Setta = new TSetta;
  MainForm->move(0, 0);
  MainForm->resize(1200, 900);
  MainForm->show();
  Settle();  // the window is laid out before the photo is fitted into it

  MainForm->LoadPhoto(photo);
  Shot("1-opened");

  MainForm->ScaleCombo->SetText("200%");
  MainForm->ImgView->Scroll(300, 150);
  Shot("2-zoomed-panned");

  MainForm->N10Click(nullptr);
  MainForm->ImgView->Bitmap().Rotate90();
  MainForm->ImgView->Bitmap().Changed();
  MainForm->CommitHistoryStep(MainForm->Messages("sm_Rotate"));
  MainForm->N10Click(nullptr);
  MainForm->ImgView->Bitmap().FlipHorz();
  MainForm->ImgView->Bitmap().Changed();
  MainForm->CommitHistoryStep(MainForm->Messages("sm_Flip"));
  Shot("3-rotated-flipped");

  MainForm->N2_UndoMClick(nullptr);
  Shot("4-undo");
  MainForm->N2_RedoMClick(nullptr);
  Shot("5-redo");
  MainForm->HList->SetItemIndex(0);  // a pick in the history list
  Shot("6-history-pick-original");
  MainForm->HList->SetItemIndex(1);

  // Save As through the dialogs: the file name is given from a script, the quality window
  // is really shown and photographed before "Save" is pressed.
  const QString out = outDir + "/saved.jpg";
  {
    TScopedModalScript script;
    script.QueueFileName(out, 3);
    script.QueueModal("JpegSimple", mrOk, [](TForm& f) {
      f.move(400, 300);
      auto& w = dynamic_cast<TJpegSimple&>(f);
      w.JComp->SetValue(90);
      Shot("7-quality-window");
    });
    MainForm->mnSaveAsClick(nullptr);
  }
  Shot("8-saved");
  TImageEnIO check;
  check.ParamsFromFile(out.toStdString());
  std::printf("saved %s: %dx%d quality %d software '%s' make '%s' thumbnail %dx%d\n", qPrintable(out),
              check.Params.Width, check.Params.Height, check.Params.JPEG_Quality, check.Params.EXIF_Software.c_str(),
              check.Params.EXIF_Make.c_str(), check.Params.EXIF_Bitmap.Width(), check.Params.EXIF_Bitmap.Height());

  delete Setta;
  delete JpegSimple;
  delete Recents;
  MainForm->IsModified = false;
  delete MainForm;
  return 0;
}
