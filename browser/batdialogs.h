// The batch page's dialogs: the saved lists "Сохранённые пакеты", the folder chooser
// "Открыть папку" and the closing report "Обработка завершена".
#pragma once

#include "browser/batch.h"
#include "browser/browsercontrols.h"

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TBatList : public TForm {
public:
  TBatList();
  void FormActivate(QObject* sender);  // lists the files of the folder "Batch"
  void Button1Click(QObject* sender);  // "Открыть пакет"

  TLabel* Label1;
  TListBox* FLD;
  TButton* Button1;
  TButton* Button2;
};

class TOpenDir : public TForm {
public:
  TOpenDir();
  TShellTreeView* ShellTreeView1;
  TButton* Button1;
};

class TFinaBatch : public TForm {
public:
  TFinaBatch();
  // The output folder, how many photos were written, skipped and failed, and what went wrong
  // or was written under a numbered name, in the interface's language.
  void SetResult(const QString& folder, const TBatchReport& report);
  void Button1Click(QObject* sender);  // opens the folder in the file manager and closes

  TLabel* Label1;  // "saved", shown only when every photo was written
  TLabel* Label4;  // how many photos were written, skipped, failed and numbered
  TLabel* Label2;  // the folder, clickable
  TLabel* Label3;  // heading of the problems, shown only when there are some
  TMemo* Report;   // the problems, then the outputs the run numbered
  TButton* Button1;
  TButton* Button2;
};

extern TBatList* BatList;
extern TOpenDir* OpenDir;
extern TFinaBatch* FinaBatch;
