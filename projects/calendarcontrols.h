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

// Arrows beside an edit holding an integer: each click adds or subtracts 1 within
// Min..Max and writes the number into the edit (its OnChange fires).
class TArrowUpDown : public QWidget, public TControl {
public:
  TArrowUpDown(TComponent* owner, const QString& name, TEdit* associate, int min, int max, QWidget* parent = nullptr);
  int Position() const;
  void Step(int delta);
  int Min, Max;

private:
  TEdit* FAssociate;
};
