// Walks the edit panel on a real display and saves screenshots: each page with a preview on
// an opened photo, the crop frame with its grey surround, the cropped photo, and a 45°
// rotation with white corners.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_editpanel <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files).
#include "platform/forms/updown.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/mainform.h"
#include "tests/shell/demo_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

void Release(TTrackBar* bar, int position) {
  bar->SetPosition(position);
  bar->OnMouseUp(bar);
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 0);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo);

  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  ShowDemoWindow(language, 1200, 860, photo);

  MainForm->N73Click(nullptr);
  Release(MainForm->EBrid, 60);
  Release(MainForm->EContrast, 80);
  Shot("01-brightness-preview");
  MainForm->Button12->Click();

  MainForm->N85Click(nullptr);
  Release(MainForm->ERed, 45);
  Release(MainForm->EBlue, -30);
  Shot("02-balance-preview");
  MainForm->Button12->Click();

  MainForm->N86Click(nullptr);
  Release(MainForm->EHue, 60);
  Release(MainForm->ESat, 120);
  Shot("03-hue-preview");
  MainForm->Button12->Click();

  MainForm->N96Click(nullptr);
  Release(MainForm->ALV, 45);
  Shot("04-rotation-45");
  MainForm->Button12->Click();

  MainForm->N87Click(nullptr);
  Shot("05-crop-frame");
  MainForm->CropProp->SetChecked(true);
  MainForm->CropsP->SetItemIndex(4);
  Shot("06-crop-preset");
  MainForm->Button11->Click();
  Shot("07-cropped");

  MainForm->IsModified = false;
  delete MainForm;
  return 0;
}
