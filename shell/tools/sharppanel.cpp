// The unsharp-mask panel ("Нерезкая маска") of the side panel: a strength 1..8, a preview on
// the photo, "ОК" with a history step and "Отмена" (also the header's close box).
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"

#include "imageops/pixel_filters.h"
#include "platform/forms/header.h"
#include "platform/gr32/views/image32.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kSharpPanelHeight = 211;
}

void TMainForm::SetUpSharpPanel() {
  QWidget* body = nullptr;
  SharpPanel = MakePanel(this, SidePanel, "SharpPanel", HeaderControl8, "HeaderControl8", "Нерезкая маска", body);
  RegisterSidePanel(SharpPanel, TPanelPreview::OnPhoto);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(6, 4, 6, 4);
  UnMaskPos = new TTrackBar(this, "UnMaskPos", body);
  UnMaskPos->SetMin(1);
  UnMaskPos->SetMax(8);
  UnMaskPos->SetPosition(3);
  layout->addWidget(UnMaskPos);
  Button17 = new TButton(this, "Button17", body);
  Button17->SetCaption(QString::fromUtf8("Просмотр"));
  layout->addWidget(Button17);
  auto* row = new QHBoxLayout;
  Button21 = new TButton(this, "Button21", body);
  Button21->SetCaption(QString::fromUtf8("ОК"));
  Button22 = new TButton(this, "Button22", body);
  Button22->SetCaption(QString::fromUtf8("Отмена"));
  row->addWidget(Button21);
  row->addWidget(Button22);
  layout->addLayout(row);
  layout->addStretch(1);
  Button17->OnClick = [this](QObject* s) { Button17Click(s); };
  Button21->OnClick = [this](QObject* s) { Button21Click(s); };
  Button22->OnClick = [this](QObject* s) { Button22Click(s); };
  // Section 1 of the header acts as the close box and cancels just as Button22 does, so closing
  // also puts the photo back.
  HeaderControl8->OnSectionClick = [this](THeaderControl*, int section) {
    if (section == 1) Button22Click(HeaderControl8);
  };
  SharpPanel->SetVisible(false);
  // Between the navigation panel and the history.
  if (auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout())) side->insertWidget(side->indexOf(Imagos), SharpPanel);
  // The check for an open document sits here because N158Click makes none before it copies the
  // bitmap.
  N158->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N158Click(s);
  };
}

// PanelBackup is filled here, before any preview, and is what preview, OK and cancel start from.
// Filling it after a preview would make the sharpened photo the new starting point.
void TMainForm::N158Click(QObject*) {
  mtArrow->SetDown(true);
  HideSidePanels();
  SetPanelHeight(SharpPanel, kSharpPanelHeight);
  SharpPanel->SetVisible(true);
  PanelBackup->Assign(ImgView->Bitmap());
}

// Sharpens from PanelBackup, not from what is on screen, so strengths do not add up: a preview at
// 3 followed by one at 5 gives the same photo as 5 alone.
void TMainForm::Button17Click(QObject*) {
  if (PanelBackup->Empty()) return;
  ImgView->Bitmap().Assign(*PanelBackup);
  UnsharpMask32(ImgView->Bitmap(), *PanelBackup, 0, float(UnMaskPos->Position()));
  ImgView->Bitmap().Changed();
}

// Previews once more before the commit, so a slider moved since the last preview still counts:
// previewed at 3, then set to 6, the step holds 6.
void TMainForm::Button21Click(QObject* sender) {
  Button17Click(sender);
  CommitHistoryStep(Messages("sm_UnsharpMask"));
  SharpPanel->SetVisible(false);
}

void TMainForm::Button22Click(QObject*) {
  if (!PanelBackup->Empty()) {
    ImgView->Bitmap().Assign(*PanelBackup);
    ImgView->Bitmap().Changed();
  }
  SharpPanel->SetVisible(false);
}
