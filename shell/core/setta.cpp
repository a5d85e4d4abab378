/*
 * Edits two settings that live in the main form: the save mode, held as the caption "0", "1" or
 * "2" of SavaModa, and the option line kOptionRecentAs. FormActivate copies them into the controls
 * and Button3Click copies them back. In between, changes exist in the controls alone, so Cancel
 * leaves the main form as it was.
 */
#include "shell/core/setta.h"

#include "shell/core/mainform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TSetta* Setta = nullptr;

TSetta::TSetta(QWidget* parent) : TForm("Setta", parent) {
  SetCaption("Настройки программы");
  Position = TPosition::MainFormCenter;

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new TPageControl(this, "PageControl1", this);
  layout->addWidget(PageControl1);

  TabSheet1 = new TTabSheet(this, "TabSheet1", PageControl1);
  TabSheet1->SetCaption("Общие");
  auto* page = new QVBoxLayout(TabSheet1);
  GroupBox1 = new TGroupBox(this, "GroupBox1", TabSheet1);
  GroupBox1->SetCaption("Сохранение файлов");
  page->addWidget(GroupBox1);
  page->addStretch(1);
  auto* group = new QVBoxLayout(GroupBox1);
  chAs = new TRadioButton(this, "chAs", GroupBox1);
  chAs->SetCaption("Сохранять файл как ..., то есть делать копию");
  chNow = new TRadioButton(this, "chNow", GroupBox1);
  chNow->SetCaption("Сразу перезаписывать файл (исходный будет изменён)");
  chReq = new TRadioButton(this, "chReq", GroupBox1);
  chReq->SetCaption("Запрашивать подтверждение на перезапись файла");
  RecentAs = new TCheckBox(this, "RecentAs", GroupBox1);
  RecentAs->SetCaption("Добавлять файлы, \"Сохранённые как...\" в Недавние");
  // The casts give the list a single element type, which the loop needs; its order is the order of
  // the controls from top to bottom.
  for (QWidget* w : {static_cast<QWidget*>(chAs), static_cast<QWidget*>(chNow),
                     static_cast<QWidget*>(chReq), static_cast<QWidget*>(RecentAs)})
    group->addWidget(w);

  TabSheet2 = new TTabSheet(this, "TabSheet2", PageControl1);
  TabSheet2->SetCaption("Избранное");

  auto* buttons = new QHBoxLayout;
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption("Исходные");
  Button3 = new TButton(this, "Button3", this);
  Button3->SetCaption("ОК");
  // The button has two parts to play: this result marks the dialog as accepted, while the OnClick
  // handler set below stores the settings.
  Button3->ModalResult = mrOk;
  Button3->Default = true;
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption("Отмена");
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  Button3->OnClick = [this](QObject* s) { Button3Click(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  // Called last because it uses PageControl1 and both tab sheets, which must be built by then.
  FormCreate(this);
}

void TSetta::FormCreate(QObject*) {
  // The second tab has no function: only "Общие" is offered.
  TabSheet2->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);
}

void TSetta::FormActivate(QObject*) {
  if (!MainForm) return;
  const QString mode = MainForm->SavaModa->Caption();
  // A caption other than these three changes no radio button, so the earlier choice stays visible.
  if (mode == "0") chAs->SetChecked(true);
  else if (mode == "1") chNow->SetChecked(true);
  else if (mode == "2") chReq->SetChecked(true);
  RecentAs->SetChecked(RecentAsEnabled(MainForm->Options()));
}

void TSetta::Button1Click(QObject*) {
  chAs->SetChecked(true);
  RecentAs->SetChecked(false);
}

void TSetta::Button3Click(QObject*) {
  if (!MainForm) return;
  // The digits must match those read in FormActivate: choosing chReq stores "2", which checks
  // chReq again next time. With no button checked, the caption keeps its value.
  if (chAs->Checked()) MainForm->SavaModa->SetCaption("0");
  else if (chNow->Checked()) MainForm->SavaModa->SetCaption("1");
  else if (chReq->Checked()) MainForm->SavaModa->SetCaption("2");
  // RecentAsEnabled accepts exactly "1", so the box must be stored in this form.
  MainForm->SetOptionLine(kOptionRecentAs, RecentAs->Checked() ? "1" : "0");
}
