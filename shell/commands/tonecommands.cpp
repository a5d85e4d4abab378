// The tone dialogs of the "Изображение" menu as the main window hands them the photo.
#include "shell/core/mainform.h"

#include "effects/catsidewindows.h"
#include "effects/colorform.h"
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "effects/svemod.h"
#include "imageops/auto_levels.h"
#include "imageops/shadows_highlights.h"
#include "platform/forms/cursors.h"
#include "shell/core/bmpmanager.h"

#include <QCoreApplication>
#include "imageops/imageenproc.h"
#include "imageops/montage_filters.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/views/imageenview.h"

void TMainForm::SetUpToneCommands() {
  N140->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N140Click(s);
  };
  N141->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N141Click(s);
  };
  N151->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N151Click(s);
  };
  N215->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N215Click(s);
  };
}

void TMainForm::N215Click(QObject*) {
  if (!SveMod || SveMod->ShowModal() != mrOk) return;
  bool written = false;
  {
    // The wait window and the hourglass, down on every path out of this block.
    TWaitShown wait;
    // The dialog's reduced source becomes the full-size one: the selected history state.
    written = WriteFullSizeResult([this] {
      if (!BmpManager || !BmpManager->RestoreTo(HList->ItemIndex(), LightingSource)) LightingSource.Assign(Photo());
      AdjustShadowsHighlights(LightingSource, Photo(), LightingParams, true);
      if (SveMod->AdContrast->Checked()) TImaBest().AutoContrast(Photo());
    });
    // Its memory goes back on every path.
    LightingSource.SetSize(5, 5);
  }
  if (written) PhotoChanged(Messages("sm_ShadHi"));
}

bool TMainForm::WriteFullSizeResult(const std::function<void()>& write) {
  // Running out of memory half-way leaves the photo as the selected history state had it.
  try {
    write();
    return true;
  } catch (const EBitmapAllocError&) {
    RestoreCurrentState();
    ShowMessage(Messages("sm_NoMemory"));
  } catch (const std::bad_alloc&) {
    RestoreCurrentState();
    ShowMessage(Messages("sm_NoMemory"));
  }
  return false;
}

void TMainForm::N151Click(QObject*) {
  if (!ColorForm) return;
  {
    // The dialog previews on a 350-pixel copy, released once it has closed.
    TBitmap32 copy;
    copy.Assign(Photo());
    TAIEffects().ResizeBitmap(copy, 350, -1, "Biline");
    ColorForm->SetPicture(copy);
  }
  const TModalResult answer = ColorForm->ShowModal();
  ColorForm->SetPicture(TBitmap32());
  if (answer != mrOk) return;
  const int hue = ColorForm->Hue();
  const bool written = WriteFullSizeResult([&] {
    RunThroughIEN([hue](TImageEnProc& proc) { proc.Colorize(hue, TColorForm::kSaturation, TColorForm::kLuminosity); });
  });
  IEN->IEBitmap() = TIEBitmap();
  if (written) PhotoChanged(Messages("sm_Colorize"));
}

void TMainForm::N141Click(QObject*) {
  if (!CurvesMod) return;
  // The dialog previews into the photo; its copy of the photo as it was comes back on
  // "Отмена" or the close box, and only "OK" makes a history step.
  // That copy is the only one: the dialog's tool borrows its pixels and previews go straight
  // into the photo.
  auto source = std::make_unique<TBitmap32>();
  source->Assign(Photo());
  CurvesMod->CurvesSource = source.get();
  const TModalResult answer = CurvesMod->ShowModal();
  CurvesMod->CurvesSource = nullptr;
  if (answer == mrOk) {
    source.reset();  // gone before the history copies the photo
    CommitHistoryStep(Messages("sm_Curves"));
  } else if (answer == mrCancel && !source->Empty()) {
    Photo().Assign(*source);
    Photo().Changed();
  }
}

void TMainForm::N140Click(QObject*) {
  // The dialog previews, records "Уровни" on "OK" and puts the history state back otherwise.
  if (LevelsMod) LevelsMod->ShowModal();
}
