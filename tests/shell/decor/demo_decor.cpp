// Shows the decoration panels on a real display and saves screenshots: borders with a
// contour, the 3D outline, the reflection, two 3D compositions (one with a shadow, one with
// a glow on a gradient page) and the old scroll.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_decor <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files,
// pictures).
#include "platform/forms/updown.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "platform/forms/colorbox.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"
#include "shell/panels/smallwins.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 1);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/meadow.jpg";
  WriteDemoPhoto(photo);

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  STC = new TSTC;
  ShowDemoWindow(language, 1200, 960, photo);

  MainForm->N113Click(nullptr);
  MainForm->Cont->SetPosition(12);
  MainForm->Bord_upMouseUp(MainForm->Cont);
  Shot("01-borders-with-contour");
  MainForm->Button15Click(nullptr);

  MainForm->N139Click(nullptr);
  Shot("02-3d-outline");
  MainForm->Button25Click(nullptr);

  MainForm->N217Click(nullptr);
  MainForm->Button43Click(nullptr);
  Shot("03-reflection");
  MainForm->Button42Click(nullptr);

  MainForm->N3D1Click(nullptr);
  MainForm->Compos3D->SetSelectedImage(3);
  MainForm->ShadP->SetChecked(true);
  MainForm->Comp3DColor->SetColor(0xE8E0D8);
  MainForm->Button37Click(nullptr);
  Shot("04-3d-composition-shadow");
  MainForm->ShadP->SetChecked(false);
  MainForm->PRound->SetChecked(false);
  MainForm->SvechP->SetChecked(true);
  MainForm->CompGK->SetChecked(true);
  MainForm->Grad3D->SetItemIndex(1);
  MainForm->Grad3d1->SetColor(0xF0E0C0);
  MainForm->Grad3d2->SetColor(0x603010);
  MainForm->Compos3D->SetSelectedImage(5);
  MainForm->Button37Click(nullptr);
  Shot("05-3d-composition-glow");
  MainForm->Button39Click(nullptr);

  MainForm->N181Click(nullptr);
  MainForm->Button34Click(nullptr);
  Shot("06-old-scroll");
  MainForm->SvitKind->SetItemIndex(4);
  MainForm->SvitApp->SetItemIndex(0);
  MainForm->Button34Click(nullptr);
  Shot("07-old-scroll-colour");
  MainForm->Button36Click(nullptr);

  MainForm->IsModified = false;
  delete STC;
  delete MainForm;
  return 0;
}
