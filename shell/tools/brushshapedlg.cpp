/*
 * Builds the window in its constructor and, as the last step, fills the thumbnail grid from the
 * footprint folder. The caller shows the window modally and, on result 1, asks SelectedFile for
 * the choice. The window itself loads no footprint into a brush.
 */
#include "shell/tools/brushshapedlg.h"

#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TBrushShape* BrushShape = nullptr;

TBrushShape::TBrushShape() : TForm("BrushShape") {
  SetCaption(QString::fromUtf8("Выбор формы кисти"));
  Position = TPosition::MainFormCenter;
  auto* layout = new QVBoxLayout(this);
  RoundBrush = new TRadioButton(this, "RoundBrush", this);
  RoundBrush->SetCaption(QString::fromUtf8("Использовать стандартную круглую кисть"));
  RoundBrush->setChecked(true);
  BrushSpec = new TRadioButton(this, "BrushSpec", this);
  BrushSpec->SetCaption(QString::fromUtf8("Использовать кисть заданной формы:"));
  layout->addWidget(RoundBrush);
  layout->addWidget(BrushSpec);
  SPText = new TImageEnMView(this);
  SPText->setObjectName("SPText");
  SPText->SetThumbWidth(80);
  SPText->SetThumbHeight(80);
  SPText->Background = clWhite;
  SPText->SelectionColor = clRed;
  SPText->ShowText = false;
  SPText->setMinimumSize(4 * 92, 3 * 92);
  // Picking a thumbnail implies the custom shape, so the radio button follows without a second
  // click.
  SPText->OnImageSelect = [this](TImageEnMView*, int) { BrushSpec->setChecked(true); };
  layout->addWidget(SPText, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption("OK");
  Button1->ModalResult = 1;
  Button1->Default = true;
  row->addWidget(Button1);
  layout->addLayout(row);
  FillGrid();
}

QString TBrushShape::Folder() { return ProgramPath("Data/Brushes"); }

void TBrushShape::FillGrid() {
  SPText->Clear();
  SPText->FillFromDirectory(Folder());
}

QString TBrushShape::SelectedFile() const {
  // A negative index means that no thumbnail is selected and must not reach ImageFileName; the
  // empty string returned instead makes the caller fall back to the round brush.
  const int i = SPText->SelectedImage();
  return i < 0 ? QString() : SPText->ImageFileName(i);
}
