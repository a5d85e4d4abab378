// Shows where the dialogs open and the calendar panel on a real display, with screenshots:
// levels, curves, New project, the calendar wizard and the calendar panel.
//   demo_windows <output folder> [language index]   (on a display with a window manager)
// Run it from the build: it uses the program folder build-test/bin (language files,
// pictures).
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "platform/rtl/paths.h"
#include "projects/calendarwindows.h"
#include "projects/newpage.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Takes a shot of a modal window once it is up, then ends it with the result.
void ShotWhenShown(TForm* form, const char* name, TModalResult result) {
  QTimer::singleShot(700, form, [form, name, result] {
    Shot(name);
    form->SetModalResult(result);
  });
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  const int language = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;
  QDir().mkpath(outDir);
  SetProgramFolder(QStringLiteral(LUMEREL_BIN_DIR));
  QTemporaryDir folder;
  const QString photo = folder.path() + "/harbour.jpg";
  WriteDemoPhoto(photo);

  CreateForms();
  MainForm->Tima->SetEnabled(false);
  MainForm->ConnectCalendarWindows();
  MainForm->SelectLanguage(language);
  MainForm->move(120, 40);
  MainForm->resize(1300, 900);
  MainForm->show();
  MainForm->LoadPhoto(photo);
  Settle();

  ShotWhenShown(LevelsMod, "01-levels", mrCancel);
  MainForm->N140Click(nullptr);
  ShotWhenShown(CurvesMod, "02-curves", mrCancel);
  MainForm->N141Click(nullptr);
  ShotWhenShown(Templates, "03-new-project", mrCancel);
  MainForm->mnFileNewClick(nullptr);
  ShotWhenShown(Templas, "04-calendar-wizard", mrOk);
  MainForm->N17Click(nullptr);
  Settle(50);
  Shot("05-calendar-panel");
  MainForm->Button41Click(nullptr);
  Settle();
  Shot("06-calendar-closed");

  MainForm->IsModified = false;
  DestroyForms();
  return 0;
}
