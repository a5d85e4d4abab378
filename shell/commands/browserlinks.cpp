// The main window's doors to the photo browser (browse and batch pages) and the JPEG
// optimiser.
#include "shell/core/mainform.h"

#include "browser/form1.h"
#include "browser/visualjpeg.h"

void TMainForm::SetUpBrowserLinks() {
  // The side panel's links and the File menu's items open the browser through this hook:
  // tab 0 the browse page, 3 the batch page (the browser's second page).
  ShowBrowser = [](int tab) {
    if (!Form1) return;
    Form1->MTabs->SetActivePageIndex(tab == 3 ? 1 : 0);
    Form1->ShowModal();
  };
  JPEG2->OnClick = [this](QObject* s) { JPEG2Click(s); };
}

void TMainForm::JPEG2Click(QObject*) {
  if (!VisualJPEG || DocumentEmpty()) return;
  VisualJPEG->ShowModal();
}
