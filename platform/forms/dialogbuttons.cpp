/*
 * Builds a dialog's two answer buttons, wired by their ModalResult, Default and Cancel fields
 * alone.
 */
#include "platform/forms/dialogbuttons.h"

TDialogButtons MakeDialogButtons(TComponent* owner, QWidget* parent, TModalResult okResult,
                                 TModalResult cancelResult) {
  TDialogButtons b;
  b.OK = new TButton(owner, QStringLiteral("btbtnOK"), parent);
  b.OK->SetCaption(QStringLiteral("OK"));
  b.OK->ModalResult = okResult;
  // TForm::keyPressEvent looks for this flag among the form's own components, so owner should be
  // the dialog.
  b.OK->Default = true;
  b.Cancel = new TButton(owner, QStringLiteral("btbtnCancel"), parent);
  b.Cancel->SetCaption(QString::fromUtf8("Отмена"));
  b.Cancel->ModalResult = cancelResult;
  b.Cancel->Cancel = true;
  return b;
}
