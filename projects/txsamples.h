// "Стили текста": the ready text styles of the text tool, one sample picture each. The
// position of a picture in the "TextStyles" folder is the style's number; OK (or a double
// click on a sample) makes the text tool take that style's colours, outline and shadow.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TImageEnMView;

class TTXSamples : public TForm {
public:
  explicit TTXSamples(QWidget* parent = nullptr);
  // Lists the sample pictures the image library reads, once per run.
  void FormCreate(QObject* sender);
  // With a sample selected: the text tool applies its style and the window closes.
  void SPTextDblClick(QObject* sender);

  TImageEnMView* SPText;
  TButton* sButton29;
  TButton* sButton4;
};
extern TTXSamples* TXSamples;
