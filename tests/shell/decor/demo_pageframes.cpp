// Walks the new page, frame and mask commands on a real display and saves screenshots:
// Ctrl+N with A4 in millimetres, then a photo framed and then masked.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_pageframes <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files, frame
// tiles and masks).
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/newpage.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 1);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo);

  CreateForms();
  MainForm->Tima->SetEnabled(false);
  ShowDemoWindow(language, 1200, 900);
  MainForm->LoadFrameAndMaskThumbnails();

  // Ctrl+N: A4 at 300 dpi, then "Создать проект".
  QTimer::singleShot(400, [] {
    Templates->move(200, 150);
    Templates->Edit3->SetText("300");
    Templates->Shabl->SetItemIndex(1);
    Settle();
    Shot("01-new-page-a4");
    Templates->Button1->Click();
  });
  QTest::keyClick(MainForm, Qt::Key_N, Qt::ControlModifier);
  Shot("02-a4-page");
  std::printf("page %d x %d\n", MainForm->ImgView->Bitmap().Width(), MainForm->ImgView->Bitmap().Height());

  MainForm->IsModified = false;
  MainForm->LoadPhoto(photo);
  MainForm->N35->Click();
  MainForm->BFrames->SetSelectedImage(std::min(2, MainForm->BFrames->ImageCount() - 1));
  MainForm->Button26Click(nullptr);
  Shot("03-frame-preview");
  MainForm->Button27->Click();
  Shot("04-framed");

  MainForm->N72->Click();
  MainForm->SMaska->SetSelectedImage(0);
  MainForm->MaskBack->SetItemIndex(1);
  Shot("05-mask-preview");
  MainForm->Button30->Click();
  Shot("06-masked");
  std::printf("framed and masked %d x %d, history %d lines\n", MainForm->ImgView->Bitmap().Width(),
              MainForm->ImgView->Bitmap().Height(), MainForm->HList->ItemCount());

  MainForm->IsModified = false;
  DestroyForms();
  return 0;
}
