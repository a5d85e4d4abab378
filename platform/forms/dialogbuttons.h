// The OK / "Отмена" pair at the foot or side of a dialog.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class QWidget;

struct TDialogButtons {
  TButton* OK = nullptr;
  TButton* Cancel = nullptr;
};

// Makes the pair, named "btbtnOK" and "btbtnCancel": "OK" is the default button (Return
// clicks it) and answers okResult, "Отмена" is the cancel button (Escape clicks it) and
// answers cancelResult. A dialog whose handlers set the result themselves passes mrNone.
// The caller places the buttons in its layout.
TDialogButtons MakeDialogButtons(TComponent* owner, QWidget* parent, TModalResult okResult = mrOk,
                                 TModalResult cancelResult = mrCancel);
