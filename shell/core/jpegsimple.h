// The JPEG quality window: asked before a JPEG is saved under a new name. The quality
// stays between uses.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

#include <QSpinBox>

#include <optional>

// A spin edit (an edit with an up-down) as the windows address it by name. Setting Value
// from code fires OnChange as the user's change does. A number typed outside the range is let
// through while typing and brought to the nearest limit when committed (Enter, leaving the
// box, or Value), never cut to its first digits.
class TSpinEdit : public QSpinBox, public TControl {
public:
  TSpinEdit(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  // The value, with the text typed so far committed first.
  int Value();
  void SetValue(int v) { setValue(v); }
  TNotifyEvent OnChange;

protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
};

class TJpegSimple : public TForm {
public:
  TJpegSimple();
  TLabel* Label1;
  TSpinEdit* JComp;
  TButton* Button1;
  // Shows the window; the quality chosen, or nothing when it was closed without "Save".
  std::optional<int> AskQuality();
};

extern TJpegSimple* JpegSimple;
