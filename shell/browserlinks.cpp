// The main window's doors to the photo browser (browse and batch pages) and the JPEG
// optimiser.
#include "shell/mainform.h"

#include "browser/form1.h"
#include "browser/visualjpeg.h"

void TMainForm::SetUpBrowserLinks() {
  N75->OnClick = [this](QObject* s) { N75Click(s); };
  N189->OnClick = [this](QObject* s) { N189Click(s); };
  JPEG2->OnClick = [this](QObject* s) { JPEG2Click(s); };
}

void TMainForm::N75Click(QObject*) {
  if (!Form1) return;
  Form1->MTabs->SetActivePageIndex(0);
  Form1->ShowModal();
}

void TMainForm::N189Click(QObject*) {
  if (!Form1) return;
  Form1->MTabs->SetActivePageIndex(1);
  Form1->ShowModal();
}

void TMainForm::JPEG2Click(QObject*) {
  if (!VisualJPEG || DocumentEmpty()) return;
  VisualJPEG->ShowModal();
}
