/*
 * Keeps one colour in the framework's byte order and shows it as the button's style sheet, which
 * is rebuilt at each change.
 */
#include "shell/colorswatch.h"

#include "platform/forms/dialogs.h"

#include <QColor>

TColorSwatch::TColorSwatch(TComponent* owner, const QString& name, QWidget* parent)
    : QToolButton(parent), TControl(this, owner, name) {
  setMinimumSize(40, 22);
  setAutoRaise(false);
  SetColor(color_);
  connect(this, &QToolButton::clicked, this, [this] { Choose(); });
}

TColor32 TColorSwatch::Color32() const { return Color32FromWin(color_); }

void TColorSwatch::SetColor(TColor color) {
  color_ = color;
  const TColor32 c = Color32();
  // The style sheet needs red first: 0x0000FF becomes 0xFFFF0000 and then "#ff0000".
  setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid palette(dark); }")
                    .arg(QColor::fromRgb(c & 0xFFFFFFu).name()));
}

void TColorSwatch::Choose() {
  if (!Dialog) return;
  Dialog->Color = color_;
  // A cancelled dialog keeps the old colour and fires nothing.
  if (!Dialog->Execute()) return;
  SetColor(Dialog->Color);
  if (OnChange) OnChange(this);
}
