// The settings window "Настройки программы": the save mode and whether files saved under a
// new name enter the recent list. OK writes them into the main window's state; the files
// get them at shutdown.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TSetta : public QDialog {
public:
  explicit TSetta(QWidget* parent = nullptr);

  void FormCreate();
  void FormActivate();  // reads the current settings into the controls
  void Button1Click();  // "Исходные": the defaults, applied only by OK
  void Button3Click();  // "ОК"

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* chAs = nullptr;
  QRadioButton* chNow = nullptr;
  QRadioButton* chReq = nullptr;
  QCheckBox* RecentAs = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button2 = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
};

extern TSetta* Setta;
