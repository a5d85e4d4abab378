// Walks the edit panel on a real display and saves screenshots: each page with a preview on
// an opened photo, the crop frame with its grey surround, the cropped photo, and a 45°
// rotation with white corners, an angle typed into the box, and the effects catalogue's
// category tabs in the chosen language.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_editpanel <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files).
#include "platform/forms/updown.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "effects/maineffect.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <cmath>
#include <cstdio>

namespace {

void Release(TTrackBar* bar, int position) {
  bar->SetPosition(position);
  bar->OnMouseUp(bar);
}

// Types the text into the widget key by key, as the keyboard does.
void TypeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 0);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo);

  CreateForms();  // the main window and the windows it opens (the effects catalogue)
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

  MainForm->N96Click(nullptr);
  MainForm->Angle->selectAll();
  TypeText(MainForm->Angle, "90");
  Shot("04b-rotation-typed-90");
  MainForm->Button12->Click();

  MainForm->N87Click(nullptr);
  Shot("05-crop-frame");
  MainForm->CropProp->SetChecked(true);
  MainForm->CropsP->SetItemIndex(4);
  Shot("06-crop-preset");
  MainForm->Button11->Click();
  Shot("07-cropped");

  FormEffect->move(200, 60);
  FormEffect->Show();
  Settle(50);
  Shot("08-catalogue-tabs");
  FormEffect->MegaTabRows->Tabs()[5]->click();  // as the user clicks: the page's gallery fills
  Settle();
  Shot("09-catalogue-style-page");
  FormEffect->Hide();

  MainForm->IsModified = false;
  DestroyForms();
  return 0;
}
