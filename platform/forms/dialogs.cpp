/*
 * Wraps the modal service's file, colour and font dialogs as components. Execute passes the fields
 * to the service, blocks no other path to it, and reports whether the user chose something.
 */
#include "platform/forms/dialogs.h"

#include "platform/forms/modal.h"

TOpenDialog::TOpenDialog(TComponent* owner, const QString& name)
    : QObject(owner ? owner->Object() : nullptr), TComponent(this, owner, name) {}

bool TOpenDialog::Execute() {
  TFileDialogRequest r;
  r.save = save_;
  r.title = Title;
  r.filter = Filter;
  r.filterIndex = FilterIndex;
  r.initialDir = InitialDir;
  r.fileName = FileName;
  r.defaultExt = DefaultExt;
  r.multiSelect = MultiSelect;
  r.overwritePrompt = overwritePrompt_;
  r.preview = Preview;
  // An accepted dialog with no files counts as cancelled, which also keeps front() valid below.
  // Files, FileName and FilterIndex then hold their earlier values.
  if (!ModalService().FileDialog(r) || r.files.isEmpty()) return false;
  Files = r.files;
  FileName = r.files.front();
  FilterIndex = r.filterIndex;
  return true;
}

TSaveDialog::TSaveDialog(TComponent* owner, const QString& name) : TOpenDialog(owner, name) {
  // The inherited Execute does the rest, with this flag in its request.
  save_ = true;
}

TColorDialog::TColorDialog(TComponent* owner, const QString& name)
    : QObject(owner ? owner->Object() : nullptr), TComponent(this, owner, name) {}

bool TColorDialog::Execute() { return ModalService().ColorDialog(Color, Title); }

TFontDialog::TFontDialog(TComponent* owner, const QString& name)
    : QObject(owner ? owner->Object() : nullptr), TComponent(this, owner, name) {}

bool TFontDialog::Execute() { return ModalService().FontDialog(Font, Title); }
