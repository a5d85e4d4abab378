// A colour button of the side panels: a swatch of its colour. A click opens the colour
// dialog on that colour; a choice is stored in the swatch and fires OnChange.
#pragma once

#include "platform/forms/controls.h"
#include "platform/gr32/color32.h"
#include "platform/rtl/colors.h"

#include <QToolButton>

class TColorDialog;

class TColorSwatch : public QToolButton, public TControl {
public:
  TColorSwatch(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  // The colour as the framework stores it (0x00BBGGRR) and as an opaque pixel.
  TColor Color() const { return color_; }
  TColor32 Color32() const;
  // Stores the colour and repaints; fires nothing.
  void SetColor(TColor color);
  // The dialog the click opens; without one the click does nothing.
  TColorDialog* Dialog = nullptr;
  // After the user chose a colour in the dialog.
  TNotifyEvent OnChange;
  // Clicks the swatch as the user does.
  void Click() { click(); }

private:
  void Choose();
  TColor color_ = clWhite;
};
