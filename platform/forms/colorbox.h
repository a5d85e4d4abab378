// Colour controls: a swatch button that opens the colour dialog, and a hue / saturation /
// value box for picking a colour with the mouse.
#pragma once

#include "platform/forms/controls.h"
#include "platform/gr32/color32.h"
#include "platform/rtl/colors.h"

#include <QImage>
#include <QPushButton>
#include <QWidget>

// A colour in hue 0..359 (degrees), saturation 0..100 and value 0..100.
struct THSV {
  int Hue = 0;
  int Saturation = 0;
  int Value = 0;
  bool operator==(const THSV&) const = default;
};

// The HSV of a stored colour (0x00BBGGRR); greys have hue 0, black saturation 0.
THSV ColorToHSV(TColor color);
// The stored colour of an HSV triple; each part is brought into its range first.
TColor HSVToColor(THSV hsv);

class TColorDialog;

// A button that shows a colour and lets the user pick another through the colour dialog
// (the modal service). OnChange fires when the user chose a colour, never on SetColor.
class TColorSelector : public QPushButton, public TControl {
public:
  TColorSelector(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  // The colour as an opaque pixel.
  TColor32 Color32() const { return Color32FromWin(int32_t(ColorToRGB(color_))); }
  void SetColor(TColor c);
  // Asks for a colour (the colour dialog); true when one was chosen.
  bool Pick();
  // Clicks the button as the user does.
  void Click() { click(); }
  // The window's own colour dialog when it has one (it keeps its settings between uses);
  // without one each pick uses a plain colour dialog.
  TColorDialog* Dialog = nullptr;
  TNotifyEvent OnChange;

private:
  TColor color_ = clBlack;
};

// A saturation (across) by value (down) square for the current hue, with a hue strip at
// the right. A press or drag in either part picks; OnChange fires after each pick by the
// mouse, never on SetColor / SetHSV.
class THSVBox : public QWidget, public TControl {
public:
  THSVBox(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  THSV HSV() const { return hsv_; }
  int Hue() const { return hsv_.Hue; }
  int Saturation() const { return hsv_.Saturation; }
  int Value() const { return hsv_.Value; }
  // The colour given to SetColor (exactly), or the one picked since.
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  void SetHSV(THSV hsv);
  // Picks as a press at the control point (x, y) does.
  void PickAt(int x, int y);
  TNotifyEvent OnChange;

  static constexpr int kStripWidth = 14;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  QRect SquareRect() const;
  QRect StripRect() const;
  THSV hsv_{240, 100, 50};
  TColor color_ = HSVToColor(hsv_);
  bool dragStrip_ = false;
  QImage square_;  // the square for squareHue_, redrawn when the hue or the size changes
  int squareHue_ = -1;
};
