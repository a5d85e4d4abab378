#include "projects/calendarcontrols.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>


namespace {

QIcon Swatch(TColor32 c) {
  QPixmap pm(16, 12);
  pm.fill(QColor::fromRgb(c & 0xFFFFFFu));
  return QIcon(pm);
}

QString HexText(TColor32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QChar('0')).toUpper(); }

}  // namespace

TColorBox::TColorBox(TComponent* owner, const QString& name, QWidget* parent) : TComboBox(owner, name, parent) {
  // Standard colours, then the extended ones (money green, sky blue, cream, medium grey).
  static constexpr TColor32 kColours[] = {
      0xFF000000u, 0xFF800000u, 0xFF008000u, 0xFF808000u, 0xFF000080u, 0xFF800080u, 0xFF008080u,
      0xFF808080u, 0xFFC0C0C0u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u, 0xFF0000FFu, 0xFFFF00FFu,
      0xFF00FFFFu, 0xFFFFFFFFu, 0xFFC0DCC0u, 0xFFA6CAF0u, 0xFFFFFBF0u, 0xFFA0A0A4u};
  for (TColor32 c : kColours) {
    addItem(Swatch(c), HexText(c), QVariant::fromValue(uint(c)));
  }
  SetItemIndex(15);
}

TColor32 TColorBox::Selected() const {
  const int i = ItemIndex();
  return i < 0 ? 0xFF000000u : TColor32(itemData(i).toUInt());
}

void TColorBox::SetSelected(TColor32 colour) {
  colour |= 0xFF000000u;
  for (int i = 0; i < count(); ++i)
    if (TColor32(itemData(i).toUInt()) == colour) {
      SetItemIndex(i);
      return;
    }
  addItem(Swatch(colour), HexText(colour), QVariant::fromValue(uint(colour)));
  SetItemIndex(count() - 1);
}
