// The brush-shape window: the round brush, or a footprint picture chosen from the program's
// "Data/Brushes" folder.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TImageEnMView;

class TBrushShape : public TForm {
public:
  TBrushShape();
  // The folder of the footprints, under the program folder.
  static QString Folder();
  // Fills the grid from the folder again (the window does it once when created).
  void FillGrid();
  // The file of the selected thumbnail; empty when none is selected.
  QString SelectedFile() const;

  TRadioButton* RoundBrush;
  TRadioButton* BrushSpec;
  TImageEnMView* SPText;
  TButton* Button1;  // "OK", modal result 1
};

extern TBrushShape* BrushShape;
