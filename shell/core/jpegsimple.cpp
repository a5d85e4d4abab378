#include "shell/core/jpegsimple.h"

#include "shell/core/langfile.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

TJpegSimple* JpegSimple = nullptr;

namespace {

// The digits of a plain whole number typed into the box (an optional minus sign), or empty.
QString TypedNumber(const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
  return number.match(t).hasMatch() ? t : QString();
}

}  // namespace

TSpinEdit::TSpinEdit(TComponent* owner, const QString& name, QWidget* parent)
    : QSpinBox(parent), TControl(this, owner, name) {
  connect(this, &QSpinBox::valueChanged, this, [this] { Fire(OnChange, this); });
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TSpinEdit::Value() {
  interpretText();
  return value();
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
  const QValidator::State state = QSpinBox::validate(input, pos);
  if (state != QValidator::Invalid) return state;
  // Out of range, but a number: the person may still be typing it; fixup brings it in.
  return TypedNumber(input).isEmpty() ? state : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString& input) const {
  const QString digits = TypedNumber(input);
  if (digits.isEmpty()) {
    QSpinBox::fixup(input);
    return;
  }
  bool ok = false;
  const qlonglong v = digits.toLongLong(&ok);
  // A number too long for any integer is beyond the range on its sign's side.
  const int bounded = ok ? int(std::clamp<qlonglong>(v, minimum(), maximum()))
                         : (digits.startsWith(u'-') ? minimum() : maximum());
  input = textFromValue(bounded);
}

TJpegSimple::TJpegSimple() : TForm("JpegSimple") {
  SetCaption(QString::fromUtf8("Настройка качества JPEG"));
  Position = TPosition::MainFormCenter;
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
  return JComp->Value();
}
