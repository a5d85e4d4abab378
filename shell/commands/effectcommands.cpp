// The special-effect commands of the "Эффекты" menu: the mesh-warp window ("Пластические"),
// the watercolor ("Художественные › Акварель") and the five lens commands ("Эффекты оптики").
#include "shell/core/mainform.h"


#include "effects/catsidewindows.h"
#include "effects/mainwarp.h"
#include "effects/presets.h"
#include "effects/watercolor.h"
#include "imageops/pixel_filters.h"
#include "platform/rtl/sysutils.h"

int WatercolorDetail(int photoWidth) {
  // The track bar keeps the value within its range 1..12.
  return std::clamp(Round(photoWidth / 500.0), 1, 12);
}

void TMainForm::SetUpEffectCommands() {
  ArtDet = new TTrackBar(this, "ArtDet", this);
  ArtDet->SetMin(1);
  ArtDet->SetMax(12);
  ArtDet->SetPosition(1);
  ArtDet->SetVisible(false);

  auto command = [](TMenuItem* item, std::function<void(QObject*)> handler) {
    if (!item) return;
    item->OnClick = std::move(handler);
    for (TMenuItem* m = item; m; m = m->Parent()) m->SetEnabled(true);
  };
  command(N143, [this](QObject* s) { N143Click(s); });
  command(N175, [this](QObject* s) { N175Click(s); });
  command(N193, [this](QObject*) { ApplyLens(-0.12f); });
  command(N197, [this](QObject*) { ApplyLens(-0.21f); });
  command(N194, [this](QObject*) { ApplyLens(0.11f); });
  command(N199, [this](QObject*) { ApplyLens(0.2f); });
  command(N195, [this](QObject*) { ApplyLens(10.0f); });
}

void TMainForm::N143Click(QObject*) {
  if (DocumentEmpty()) return;
  if (!MainWarpos) MainWarpos = new TMainWarpos;
  MainWarpos->ShowModal();
}

void TMainForm::N175Click(QObject*) {
  if (DocumentEmpty()) return;
  if (!MainWater) MainWater = new TMainWater;
  MainWater->DetailLevel = [this] { return ArtDet->Position(); };
  TBitmap32& photo = ImgView->Bitmap();
  ArtDet->SetPosition(WatercolorDetail(photo.Width()));
  MainWater->Bitmap().Assign(photo);
  // The wait window with the hourglass while the engine runs, taken down on every path out.
  TWaitShown wait(this);
  MainWater->RunClick(this);
  HLSCorrect(MainWater->Bitmap(), photo, 0, 150, 0);
  photo.Changed();
  CommitHistoryStep(Messages("sm_Effect"));
}

void TMainForm::ApplyLens(float power) {
  if (DocumentEmpty()) return;
  {
    TWaitShown wait(this);
    LensTransform32(ImgView->Bitmap(), power);
  }
  ImgView->Bitmap().Changed();
  CommitHistoryStep(Messages("sm_Effect"));
}
