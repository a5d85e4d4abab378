// The tone dialogs of the "Изображение" menu as the main window hands them the photo.
#include "shell/mainform.h"

#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"

void TMainForm::SetUpToneCommands() {
  N140->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N140Click(s);
  };
  N141->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N141Click(s);
  };
}

void TMainForm::N141Click(QObject*) {
  if (!CurvesMod) return;
  // The dialog previews into the photo; its copy of the photo as it was comes back on
  // "Отмена" or the close box, and only "OK" makes a history step.
  auto source = std::make_unique<TBitmap32>();
  auto result = std::make_unique<TBitmap32>();
  source->Assign(Photo());
  CurvesMod->CurvesSource = source.get();
  CurvesMod->CurvesResult = result.get();
  const TModalResult answer = CurvesMod->ShowModal();
  CurvesMod->CurvesSource = nullptr;
  CurvesMod->CurvesResult = nullptr;
  if (answer == mrOk) {
    CommitHistoryStep(Messages("sm_Curves"));
  } else if (answer == mrCancel) {
    Photo().Assign(*source);
    Photo().Changed();
  }
}

void TMainForm::N140Click(QObject*) {
  // The dialog previews, records "Уровни" on "OK" and puts the history state back otherwise.
  if (LevelsMod) LevelsMod->ShowModal();
}
