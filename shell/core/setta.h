// The settings window "Настройки программы": the save mode and whether files saved under a
// new name enter the recent list. OK writes them into the main window's state; the files
// get them at shutdown.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TSetta : public TForm {
public:
  explicit TSetta(QWidget* parent = nullptr);

  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);  // reads the current settings into the controls
  void Button1Click(QObject* sender);  // "Исходные": the defaults, applied only by OK
  void Button3Click(QObject* sender);  // "ОК"

  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TTabSheet* TabSheet2;
  TGroupBox* GroupBox1;
  TRadioButton* chAs;
  TRadioButton* chNow;
  TRadioButton* chReq;
  TCheckBox* RecentAs;
  TButton* Button1;
  TButton* Button3;
  TButton* Button2;
};

extern TSetta* Setta;
