/*
 * Keeps a combo box of colours in which the item data holds the ARGB value and the text is only a
 * label. Selected and SetSelected work on the data, while SetColourNames rewrites labels by
 * position. That relies on a fixed order: the optional default entry, the standard colours, then
 * colours added by SetSelected.
 */
#include "projects/calendarcontrols.h"

#include <QIcon>
#include <QPixmap>

namespace {

QIcon Swatch(TColor32 c) {
  QPixmap pm(16, 12);
  pm.fill(QColor::fromRgb(c & 0xFFFFFFu));
  return QIcon(pm);
}

// Alpha is dropped and the digits are padded to six: 0xFF00800A gives "#00800A".
QString HexText(TColor32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QChar('0')).toUpper(); }

// The item's role that marks the default entry.
constexpr int kDefaultRole = Qt::UserRole + 1;

}  // namespace

// The order matters, because SetColourNames finds the items by their position in this table. The
// static array lives until the program ends, so the reference stays valid.
const std::array<TNamedColour, 20>& ColourBoxColours() {
  static const std::array<TNamedColour, 20> colours = {{
      {0xFF000000u, "mt_ColourName[0]", "Чёрный"},
      {0xFF800000u, "mt_ColourName[1]", "Бордовый"},
      {0xFF008000u, "mt_ColourName[2]", "Зелёный"},
      {0xFF808000u, "mt_ColourName[3]", "Оливковый"},
      {0xFF000080u, "mt_ColourName[4]", "Тёмно-синий"},
      {0xFF800080u, "mt_ColourName[5]", "Фиолетовый"},
      {0xFF008080u, "mt_ColourName[6]", "Сине-зелёный"},
      {0xFF808080u, "mt_ColourName[7]", "Серый"},
      {0xFFC0C0C0u, "mt_ColourName[8]", "Серебристый"},
      {0xFFFF0000u, "mt_ColourName[9]", "Красный"},
      {0xFF00FF00u, "mt_ColourName[10]", "Ярко-зелёный"},
      {0xFFFFFF00u, "mt_ColourName[11]", "Жёлтый"},
      {0xFF0000FFu, "mt_ColourName[12]", "Синий"},
      {0xFFFF00FFu, "mt_ColourName[13]", "Пурпурный"},
      {0xFF00FFFFu, "mt_ColourName[14]", "Голубой"},
      {0xFFFFFFFFu, "mt_ColourName[15]", "Белый"},
      {0xFFC0DCC0u, "mt_ColourName[16]", "Серо-зелёный"},
      {0xFFA6CAF0u, "mt_ColourName[17]", "Небесно-голубой"},
      {0xFFFFFBF0u, "mt_ColourName[18]", "Кремовый"},
      {0xFFA0A0A4u, "mt_ColourName[19]", "Средне-серый"},
  }};
  return colours;
}

TColorBox::TColorBox(TComponent* owner, const QString& name, QWidget* parent, bool includeDefault)
    : TComboBox(owner, name, parent), includeDefault_(includeDefault) {
  if (includeDefault_) {
    // The default entry carries the same value as the named black, so the flag in kDefaultRole is
    // what tells them apart.
    addItem(Swatch(DefaultColour), QString::fromUtf8(kColourDefaultRussian), QVariant::fromValue(uint(DefaultColour)));
    setItemData(0, true, kDefaultRole);
  }
  for (const TNamedColour& c : ColourBoxColours())
    addItem(Swatch(c.colour), QString::fromUtf8(c.russian), QVariant::fromValue(uint(c.colour)));
  // White is in the table, so this selects an existing item: index 15, or 16 behind the default
  // entry.
  SetSelected(0xFFFFFFFFu);
}

// With nothing selected the answer is opaque black. The default entry also returns a plain colour,
// so callers cannot recognise it by the value.
TColor32 TColorBox::Selected() const {
  const int i = ItemIndex();
  return i < 0 ? 0xFF000000u : TColor32(itemData(i).toUInt());
}

// Alpha is forced to opaque before comparing, so 0x00FF0000 finds the red entry. A colour added
// earlier is found again by the loop and not added twice.
void TColorBox::SetSelected(TColor32 colour) {
  colour |= 0xFF000000u;
  // A named entry wins over the default entry, which stands for a colour too.
  for (int i = 0; i < count(); ++i)
    if (!itemData(i, kDefaultRole).toBool() && TColor32(itemData(i).toUInt()) == colour) {
      SetItemIndex(i);
      return;
    }
  addItem(Swatch(colour), HexText(colour), QVariant::fromValue(uint(colour)));
  SetItemIndex(count() - 1);
}

// An empty `text` function is allowed and gives the built-in names. Hex entries stand after the
// renamed positions and keep their labels.
void TColorBox::SetColourNames(const std::function<QString(const QString& key)>& text) {
  auto name = [&text](const char* key, const char* russian) {
    const QString t = text ? text(QString::fromLatin1(key)) : QString();
    return t.isEmpty() ? QString::fromUtf8(russian) : t;
  };
  int i = 0;
  if (includeDefault_) SetItem(i++, name(kColourDefaultKey, kColourDefaultRussian));
  for (const TNamedColour& c : ColourBoxColours()) SetItem(i++, name(c.key, c.russian));
}
