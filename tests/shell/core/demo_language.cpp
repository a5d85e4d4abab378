// Shows the windows whose texts follow the user's language on a real display and saves
// screenshots: the effects catalogue, New project, the print preview, the open dialog's file
// types, the colour list of the calendar's font window, the card panel's hint and, with the
// built-in texts, the calendar panel's background tab.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_language <output folder> <language 0..4> [program folder]
#include "effects/maineffect.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/rtl/paths.h"
#include "projects/calendarcontrols.h"
#include "projects/calendarwindows.h"
#include "projects/newpage.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_language <output folder> <language 0..4> [program folder]\n");
    return 2;
  }
  outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outDir);
  const int language = QString::fromLocal8Bit(argv[2]).toInt();
  SetProgramFolder(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QCoreApplication::applicationDirPath() + "/../bin");
  QTemporaryDir folder;
  const QString photo = folder.path() + "/photo.jpg";
  WriteDemoPhoto(photo);

  CreateForms();
  MainForm->Tima->SetEnabled(false);
  MainForm->ConnectCalendarWindows();
  MainForm->SelectLanguage(language);
  MainForm->move(0, 0);
  MainForm->resize(1500, 950);
  MainForm->show();
  Settle();
  MainForm->LoadPhoto(photo);
  MainForm->mtHand->Click();
  MainForm->N156Click(nullptr);  // a history line
  Shot("01-main");

  TScopedModalScript script;
  script.OnUnexpected = [](const QString& d) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(d)); };
  script.QueueModal("FormEffect", mrCancel, [](TForm& f) {
    f.move(120, 60);
    Shot("02-catalogue");
  });
  MainForm->N107Click(nullptr);

  script.QueueModal("Templates", mrCancel, [](TForm& f) {
    f.move(300, 200);
    Shot("03-new-project");
    Templates->CEP->SetItemIndex(1);
    Templates->Shabl->SetItemIndex(1);
    Shot("04-new-project-millimetres");
  });
  MainForm->mnFileNewClick(nullptr);

  script.QueueModal("PrintPreview", mrCancel, [](TForm& f) {
    f.move(100, 60);
    Shot("05-print-preview");
  });
  MainForm->mnPrintClick(nullptr);

  // The file types the open dialog offers, as its list shows them.
  QComboBox types;
  types.addItems(QtNameFilters(IEOpenFilter()));
  types.move(300, 300);
  types.show();
  types.showPopup();
  Shot("06-open-file-types");
  types.hidePopup();
  types.hide();

  FontBrowser->move(300, 200);
  FontBrowser->Show();
  FontBrowser->ColorIt->showPopup();
  Shot("07-font-colours");
  FontBrowser->ColorIt->hidePopup();
  FontBrowser->Hide();

  // The card panel's hint as one paragraph.
  MainForm->SetCard->SetVisible(true);
  Shot("08-card-hint");
  MainForm->SetCard->SetVisible(false);

  if (language == 0) {
    MainForm->CalendarPan->SetVisible(true);
    MainForm->CalendarTabs->SetActivePageIndex(1);
    MainForm->GK->SetChecked(true);
    MainForm->GradType->SetItemIndex(16);
    Shot("09-calendar-background");
    MainForm->GradType->showPopup();
    Shot("10-calendar-gradients");
    MainForm->GradType->hidePopup();
  }
  SetModalService(nullptr);
  return 0;
}
