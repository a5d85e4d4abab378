/*
 * Asks for a JPEG quality in a small modal form: the constructor builds a spin box and a save
 * button, and AskQuality runs the form and returns the number, or nothing when it is dismissed.
 */
#include "shell/jpegsimple.h"

#include "shell/langfile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TJpegSimple* JpegSimple = nullptr;

TSpinEdit::TSpinEdit(TComponent* owner, const QString& name, QWidget* parent)
    : QSpinBox(parent), TControl(this, owner, name) {
  // Forwards Qt's signal to OnChange, which therefore also fires when code changes the number.
  connect(this, &QSpinBox::valueChanged, this, [this] { Fire(OnChange, this); });
}

TJpegSimple::TJpegSimple() : TForm("JpegSimple") {
  SetCaption(QString::fromUtf8("Настройка качества JPEG"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(QString::fromUtf8("Качество изображения"));
  JComp = new TSpinEdit(this, "JComp", this);
  JComp->setRange(5, 100);
  JComp->SetValue(80);
  MarkAsData(JComp);
  row->addWidget(Label1);
  row->addWidget(JComp);
  layout->addLayout(row);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(QString::fromUtf8("Сохранить"));
  Button1->ModalResult = mrOk;
  Button1->Default = true;
  layout->addWidget(Button1);
}

std::optional<int> TJpegSimple::AskQuality() {
  // Only "Save" confirms; the close box and Esc cancel the save.
  if (ShowModal() != mrOk) return std::nullopt;
  // Nothing resets the box, so a later call starts from the last number.
  return JComp->Value();
}
