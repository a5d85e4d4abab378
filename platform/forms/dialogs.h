// The common dialogs as components of a window. Execute goes through the modal service
// (modal.h), so tests answer it from a script.
#pragma once

#include "platform/forms/component.h"
#include "platform/forms/modal.h"
#include "platform/rtl/colors.h"

#include <QFont>
#include <QObject>
#include <QStringList>

class TOpenDialog : public QObject, public TComponent {
public:
  TOpenDialog(TComponent* owner, const QString& name);

  QString Title;
  // "JPEG (*.jpg)|*.jpg;*.jpeg|All files|*.*"
  QString Filter;
  int FilterIndex = 1;  // 1-based; the dialog stores the one chosen
  QString InitialDir;
  QString FileName;     // the chosen file (the first one with MultiSelect)
  QStringList Files;    // every chosen file
  QString DefaultExt;   // without the dot
  bool MultiSelect = false;
  // When set, the dialog shows a preview of the current file beside the list.
  TFilePreviewProvider Preview;

  // True when the user chose a file.
  bool Execute();

protected:
  bool save_ = false;
  bool overwritePrompt_ = false;
};

class TSaveDialog : public TOpenDialog {
public:
  TSaveDialog(TComponent* owner, const QString& name);
  // Ask before replacing an existing file.
  bool OverwritePrompt() const { return overwritePrompt_; }
  void SetOverwritePrompt(bool on) { overwritePrompt_ = on; }
};

class TColorDialog : public QObject, public TComponent {
public:
  TColorDialog(TComponent* owner, const QString& name);
  QString Title;
  TColor Color = clBlack;
  bool Execute();
};

class TFontDialog : public QObject, public TComponent {
public:
  TFontDialog(TComponent* owner, const QString& name);
  QString Title;
  QFont Font;
  bool Execute();
};
