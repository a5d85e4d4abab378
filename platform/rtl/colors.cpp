#include "platform/rtl/colors.h"

#include "platform/rtl/sysutils.h"

#include <iterator>

namespace {

struct NamedColor {
  TColor value;
  const char* name;
};

// Names, first spelling wins when a value has two (clSilver before clLtGray).
const NamedColor kNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// Light-theme values of the system colours, indexed by the low byte.
const TColor kSystemRGB[] = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop
    0xD1B499,  // active caption
    0xDBCDBF,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // application work space
    0xFF9933,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
};

}  // namespace

TColor ColorToRGB(TColor color) {
  if ((uint32_t(color) & 0xFF000000u) == 0xFF000000u) {
    const uint32_t index = uint32_t(color) & 0xFF;
    if (index < std::size(kSystemRGB)) return kSystemRGB[index];
    return 0;
  }
  return TColor(uint32_t(color) & 0x00FFFFFFu);
}

bool IdentToColor(const QString& ident, TColor& color) {
  for (const NamedColor& n : kNames) {
    if (ident.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
      color = n.value;
      return true;
    }
  }
  return false;
}

bool ColorToIdent(TColor color, QString& ident) {
  for (const NamedColor& n : kNames) {
    if (n.value == color) {
      ident = QLatin1String(n.name);
      return true;
    }
  }
  return false;
}

QString ColorToString(TColor color) {
  QString name;
  if (ColorToIdent(color, name)) return name;
  return QStringLiteral("$%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& text) {
  TColor c;
  if (IdentToColor(text.trimmed(), c)) return c;
  int v;
  if (TryStrToInt(text, v)) return v;
  throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(text));
}
