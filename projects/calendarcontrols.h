// Two small controls of the calendar's windows: a colour list and an up-down pair of
// arrows bound to an edit.
#pragma once

#include "platform/forms/controls.h"
#include "platform/gr32/color32.h"

#include <QWidget>

// A drop-down list of colours (the standard and extended colours); each item shows a
// swatch and the colour's hex value. Selected is an opaque ARGB colour; selecting a colour
// that is not in the list adds it at the end.
class TColorBox : public TComboBox {
public:
  TColorBox(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  TColor32 Selected() const;
  void SetSelected(TColor32 colour);
};

