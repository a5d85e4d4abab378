// Shows the side panels and the small windows on a real display and saves screenshots:
// the start panel, an opened photo with the navigation and history panels collapsed and
// restored, About, the image-size window after a preset, the print window and the
// full-screen view.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_panels <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files,
// pictures).
#include "platform/forms/gradient.h"
#include "platform/forms/header.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"
#include "shell/panels/rasm.h"
#include "shell/core/recents.h"
#include "shell/core/setta.h"
#include "shell/panels/smallwins.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// Takes a shot of a modal window once it is up, then ends it with the result.
void ShotWhenShown(TForm* form, const char* name, TModalResult result, std::function<void()> before = {}) {
  QTimer::singleShot(300, form, [form, name, result, before] {
    if (before) before();
    Shot(name);
    form->SetModalResult(result);
  });
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 1);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo);

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  AboutLumerel = new TAboutLumerel;
  Full = new TFull;
  Rasm = new TRasm;
  Recents = new TRecents;
  JpegSimple = new TJpegSimple;
  Setta = new TSetta;
  STC = new TSTC;
  FormGD = new TFormGD;
  ShowDemoWindow(language, 1200, 860);
  Shot("01-start-panel");

  MainForm->LoadPhoto(photo);
  Shot("02-photo-opened");
  MainForm->HeaderControl1->ClickSection(0);
  MainForm->HeaderControl4->ClickSection(0);
  Shot("03-navigation-history-collapsed");
  MainForm->HeaderControl1->ClickSection(0);
  MainForm->HeaderControl4->ClickSection(0);
  MainForm->N98Click(nullptr);
  Shot("04-restored-after-mirror");

  MainForm->ShowColorPick();
  Shot("04b-colour-pick");
  STC->Button1Click(nullptr);

  ShotWhenShown(AboutLumerel, "05-about", mrOk);
  MainForm->N45Click(nullptr);

  ShotWhenShown(Rasm, "06-image-size-preset", mrCancel, [] { Rasm->SizePresets->SetItemIndex(2); });
  MainForm->N89Click(nullptr);

  QTimer::singleShot(600, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TForm*>(w); f && f->Name() == "PrintPreview" && f->isVisible()) {
        Shot("07-print-window");
        f->SetModalResult(mrCancel);
      }
  });
  MainForm->mnPrintClick(nullptr);

  ShotWhenShown(Full, "08-full-screen", mrCancel);
  MainForm->N11Click(nullptr);

  // The gradient control in a few styles.
  FormGD->resize(640, 170);
  FormGD->move(100, 100);
  FormGD->GDE->setGeometry(10, 10, 150, 150);
  FormGD->GDE->SetColorBegin(0xFFFF00);
  FormGD->GDE->SetColorEnd(0x0000A0);
  FormGD->GDE->SetBorderWidth(2);
  FormGD->GDE->SetBorderColor(0x000000);
  auto* g2 = new TGradient(nullptr, "G2", FormGD);
  g2->setGeometry(170, 10, 150, 150);
  g2->SetStyle(gsDiamond);
  g2->SetColorBegin(0xFF0000);
  g2->SetColorEnd(0xFFFFFF);
  auto* g3 = new TGradient(nullptr, "G3", FormGD);
  g3->setGeometry(330, 10, 150, 150);
  g3->SetStyle(gsLinearH);
  g3->SetRotation(50);
  g3->SetColorBegin(0x008000);
  g3->SetColorEnd(0xFFFF00);
  auto* g4 = new TGradient(nullptr, "G4", FormGD);
  g4->setGeometry(490, 10, 140, 150);
  g4->SetStyle(gsButterfly);
  g4->SetUseSysColors(true);
  FormGD->show();
  Shot("09-gradients");
  FormGD->hide();

  MainForm->IsModified = false;
  delete FormGD;
  delete STC;
  delete Setta;
  delete JpegSimple;
  delete Recents;
  delete Rasm;
  delete Full;
  delete AboutLumerel;
  delete MainForm;
  return 0;
}
