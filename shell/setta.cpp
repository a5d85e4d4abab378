/*
 * Builds the modal settings dialog and carries two settings between its controls and the main
 * window. Each show runs FormActivate, which reads the save mode and the recent-files option from
 * MainForm. "ОК" writes them back and accepts, while "Отмена" rejects without writing. The save
 * mode travels as the text "0", "1" or "2", so FormActivate and Button3Click must agree on these
 * codes.
 */
#include "shell/setta.h"

#include "shell/mainform.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TSetta* Setta = nullptr;

TSetta::TSetta(QWidget* parent) : QDialog(parent) {
  setObjectName("Setta");
  setWindowTitle("Настройки программы");
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  layout->addWidget(PageControl1);

  // Created without a parent; addTab gives the page to the tab widget, which then owns it.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  PageControl1->addTab(TabSheet1, "Общие");
  auto* page = new QVBoxLayout(TabSheet1);
  GroupBox1 = new QGroupBox("Сохранение файлов", TabSheet1);
  GroupBox1->setObjectName("GroupBox1");
  page->addWidget(GroupBox1);
  page->addStretch(1);
  auto* group = new QVBoxLayout(GroupBox1);
  // The three radio buttons share GroupBox1 as parent, which makes Qt keep at most one of them
  // checked. The check box beside them is independent.
  chAs = new QRadioButton("Сохранять файл как ..., то есть делать копию", GroupBox1);
  chAs->setObjectName("chAs");
  chNow = new QRadioButton("Сразу перезаписывать файл (исходный будет изменён)", GroupBox1);
  chNow->setObjectName("chNow");
  chReq = new QRadioButton("Запрашивать подтверждение на перезапись файла", GroupBox1);
  chReq->setObjectName("chReq");
  RecentAs = new QCheckBox("Добавлять файлы, \"Сохранённые как...\" в Недавние", GroupBox1);
  RecentAs->setObjectName("RecentAs");
  // The casts give the list one element type; mixed pointer types would not compile here.
  for (QWidget* w : {static_cast<QWidget*>(chAs), static_cast<QWidget*>(chNow),
                     static_cast<QWidget*>(chReq), static_cast<QWidget*>(RecentAs)})
    group->addWidget(w);

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  PageControl1->addTab(TabSheet2, "Избранное");

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("Исходные", this);
  Button1->setObjectName("Button1");
  Button3 = new QPushButton("ОК", this);
  Button3->setObjectName("Button3");
  Button3->setDefault(true);
  Button2 = new QPushButton("Отмена", this);
  Button2->setObjectName("Button2");
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Uses the tab widget and both pages, so it has to follow their creation.
  FormCreate();
}

void TSetta::FormCreate() {
  // The second tab has no function: only "Общие" is offered.
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
  PageControl1->setCurrentWidget(TabSheet1);
}

void TSetta::showEvent(QShowEvent* event) {
  // Done before the base class handles the event, so edits abandoned by an earlier "Отмена" are
  // replaced by the current settings.
  FormActivate();
  QDialog::showEvent(event);
}

void TSetta::FormActivate() {
  if (!MainForm) return;
  // Any other text matches no branch and leaves the radio buttons as they were.
  const QString mode = MainForm->SavaModa->text();
  if (mode == "0") chAs->setChecked(true);
  else if (mode == "1") chNow->setChecked(true);
  else if (mode == "2") chReq->setChecked(true);
  RecentAs->setChecked(RecentAsEnabled(MainForm->Options()));
}

// Changes the controls only, so "Отмена" still discards the defaults.
void TSetta::Button1Click() {
  chAs->setChecked(true);
  RecentAs->setChecked(false);
}

void TSetta::Button3Click() {
  if (MainForm) {
    // If no radio button is checked, the stored mode is left alone.
    if (chAs->isChecked()) MainForm->SavaModa->setText("0");
    else if (chNow->isChecked()) MainForm->SavaModa->setText("1");
    else if (chReq->isChecked()) MainForm->SavaModa->setText("2");
    MainForm->SetOptionLine(kOptionRecentAs, RecentAs->isChecked() ? "1" : "0");
  }
  // Outside the check, so the dialog closes even without a main window.
  accept();
}
