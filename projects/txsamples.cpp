/*
 * Builds a modal window around a list of sample pictures and fills the list as the last step of
 * construction. A double click on a sample asks the editor host to apply the text style and then
 * closes the window, while the two buttons only carry modal results.
 */
#include "projects/txsamples.h"

#include "effects/editorhost.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// Null until a window is assigned to it; the constructor does not register itself here.
TTXSamples* TXSamples = nullptr;

TTXSamples::TTXSamples(QWidget* parent) : TForm(QStringLiteral("TXSamples"), parent) {
  SetCaption(QString::fromUtf8("Стили текста"));
  Position = TPosition::MainFormCenter;
  auto* layout = new QVBoxLayout(this);
  SPText = new TImageEnMView(this);
  SPText->setObjectName(QStringLiteral("SPText"));
  SPText->Background = clWhite;
  SPText->SetThumbWidth(135);
  SPText->SetThumbHeight(90);
  SPText->Style = iemsFlat;
  SPText->SelectionColor = clRed;
  SPText->ShowText = false;
  // Each sample sits in a thin black frame.
  SPText->OnBeforeImageDrawEx = [](TImageEnMView*, QPainter& p, int, const QRect& cell, QRect& box, bool& handled) {
    // The box is relative to its cell, hence the shift. A one-pixel pen draws one pixel past the
    // rectangle's width and height, so growing it only up and left puts the line just outside the
    // picture on all four sides.
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.translated(cell.topLeft()).adjusted(-1, -1, 0, 0));
    handled = true;
  };
  SPText->OnDblClick = [this](TImageEnMView*) { Guarded([this] { SPTextDblClick(this); }); };
  // Three columns of samples with room for the scroll bar.
  SPText->setMinimumSize(3 * (135 + 2 * (SPText->SelectionWidth + 2) + SPText->HorizBorder) + 40, 330);
  layout->addWidget(SPText, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  sButton29 = new TButton(this, QStringLiteral("sButton29"), this);
  sButton29->SetCaption(QString::fromUtf8("ОК"));
  sButton29->ModalResult = mrOk;
  sButton29->Default = true;
  sButton4 = new TButton(this, QStringLiteral("sButton4"), this);
  sButton4->SetCaption(QString::fromUtf8("Закрыть"));
  sButton4->ModalResult = mrCancel;
  sButton4->Cancel = true;
  buttons->addWidget(sButton29);
  buttons->addWidget(sButton4);
  layout->addLayout(buttons);
  // Has to come after SPText is created, because it fills that list.
  FormCreate(this);
}

void TTXSamples::FormCreate(QObject*) {
  // Emptying the list first keeps a repeated call from adding the samples twice.
  SPText->Clear();
  SPText->FillFromDirectory(ProgramPath(QStringLiteral("TextStyles")));
  for (int i = 0; i < SPText->ImageCount(); ++i) {
    SPText->SetImageCaption(i, QString());
    SPText->SetImageBottomText(i, QString());
  }
}

void TTXSamples::SPTextDblClick(QObject*) {
  // A negative index means that no sample is selected, and the window stays open.
  if (SPText->SelectedImage() < 0) return;
  if (TEditorHost* host = EditorHost()) host->ApplyTextStyle();
  Close();
}
