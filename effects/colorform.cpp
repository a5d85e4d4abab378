/*
 * Runs a hue picker over a small preview picture. SetPicture loads the preview and empties its
 * undo store; Preview then keeps one clean copy there and returns to it before colorizing again.
 * Activation and the reset button share one handler, which recentres the bar and previews.
 * SetPicture has to run before activation, or that first preview finds an empty view and does
 * nothing.
 */
#include "effects/colorform.h"

#include "imageops/imageenproc.h"
#include "platform/forms/dialogbuttons.h"
#include "platform/gr32/color32.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/views/imageenview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TColorForm* ColorForm = nullptr;

namespace {

// The strip under the track bar: the hue running from 359 at the left to 0 at the right,
// as the bar's positions give it.
void PaintHueStrip(TBitmap32& bmp) {
  const int w = bmp.Width();
  for (int x = 0; x < w; ++x) {
    // At 360 pixels wide the position equals x, one hue step per pixel; the test for w > 1 avoids
    // a division by zero.
    const int position = w > 1 ? x * 359 / (w - 1) : 0;
    const TColor32 c = HSLtoRGB(float(359 - position) / 360.0f, 1.0f, 0.5f);
    for (int y = 0; y < bmp.Height(); ++y) bmp.SetPixel(x, y, c);
  }
}

}  // namespace

TColorForm::TColorForm() : TForm("ColorForm") {
  SetCaption(QString::fromUtf8("Колоризация"));
  Position = TPosition::MainFormCenter;
  setFixedSize(394, 408);
  auto* outer = new QVBoxLayout(this);
  PreView = new TImageEnView(this);
  PreView->setObjectName("PreView");
  PreView->setFixedSize(377, 249);
  outer->addWidget(PreView, 0, Qt::AlignHCenter);
  eHue = new TTrackBar(this, "eHue", this);
  eHue->SetMin(0);
  eHue->SetMax(359);
  eHue->SetPosition(179);
  outer->addWidget(eHue);
  Image1 = new TImage32(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(360, 12);
  Image1->Bitmap().SetSize(360, 12);
  PaintHueStrip(Image1->Bitmap());
  outer->addWidget(Image1, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  auto* buttons = new QHBoxLayout;
  btnCurvesResetAllChannels = new TButton(this, "btnCurvesResetAllChannels", this);
  btnCurvesResetAllChannels->SetCaption(QString::fromUtf8("Сброс"));
  const TDialogButtons pair = MakeDialogButtons(this, this);
  btbtnOK = pair.OK;
  btbtnCancel = pair.Cancel;
  buttons->addWidget(btnCurvesResetAllChannels);
  buttons->addStretch(1);
  buttons->addWidget(btbtnOK);
  buttons->addWidget(btbtnCancel);
  outer->addLayout(buttons);

  // The one-entry undo store holds the picture the main window placed.
  PreView->Proc()->AutoUndo = false;
  PreView->Proc()->UndoLimit = 1;
  OnActivate = [this](QObject* s) { btnCurvesResetAllChannelsClick(s); };
  btnCurvesResetAllChannels->OnClick = [this](QObject* s) { btnCurvesResetAllChannelsClick(s); };
  // The preview is recomputed when the mouse is released, not at each step of a drag.
  eHue->OnMouseUp = [this](QObject* s) { eHueMouseUp(s); };
}

// The bar runs against the hue, matching the strip: position 0 gives 359, 179 gives 180 and 359
// gives 0.
int TColorForm::Hue() const { return 359 - eHue->Position(); }

void TColorForm::SetPicture(const TBitmap32& picture) {
  TIEBitmap bmp;
  bmp.Assign(picture, false);
  PreView->Assign(bmp);
  // An entry left from an earlier picture would make the next Preview bring that picture back.
  PreView->Proc()->ClearUndo();
  PreView->Fit();
}

void TColorForm::btnCurvesResetAllChannelsClick(QObject*) {
  eHue->SetPosition(179);
  Preview();
}

void TColorForm::eHueMouseUp(QObject*) { Preview(); }

void TColorForm::Preview() {
  if (PreView->IsEmpty()) return;
  TImageEnProc& proc = *PreView->Proc();
  // The first preview of an opening keeps the picture; each later one starts again from it.
  if (proc.UndoCount() == 0)
    proc.SaveUndo();
  else
    proc.Undo();
  // Must follow the save or the undo above: colorizing first would store an already coloured
  // picture as the starting point.
  proc.Colorize(Hue(), kSaturation, kLuminosity);
  PreView->Update();
}
