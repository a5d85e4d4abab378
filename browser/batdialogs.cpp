#include "browser/batdialogs.h"

#include "browser/form1.h"
#include "platform/rtl/filelocations.h"
#include "effects/editorhost.h"
#include "platform/rtl/paths.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

TBatList* BatList = nullptr;
TOpenDir* OpenDir = nullptr;
TFinaBatch* FinaBatch = nullptr;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TBatList::TBatList() : TForm("BatList") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Сохранённые пакеты"));
  resize(360, 320);
  auto* layout = new QVBoxLayout(this);
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(U("Выберите пакет:"));
  FLD = new TListBox(this, "FLD", this);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(U("Открыть пакет"));
  Button1->ModalResult = mrOk;
  Button1->Default = true;
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption(U("Закрыть"));
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  layout->addWidget(Label1);
  layout->addWidget(FLD, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(Button1);
  row->addWidget(Button2);
  layout->addLayout(row);
  OnActivate = [this](QObject* s) { FormActivate(s); };
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  FLD->OnDblClick = [this](QObject*) { Button1->Click(); };
}

void TBatList::FormActivate(QObject*) {
  FLD->SetItems(ListFilesOnce(TForm1::BatchFolders()));
  if (FLD->ItemCount() > 0) FLD->SetItemIndex(0);
}

void TBatList::Button1Click(QObject*) {
  const int i = FLD->ItemIndex();
  if (i < 0 || !Form1) return;
  Form1->OpenBatchFile(FirstFileIn(TForm1::BatchFolders(), FLD->Item(i)));
}

TOpenDir::TOpenDir() : TForm("OpenDir") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Открыть папку"));
  resize(380, 480);
  auto* layout = new QVBoxLayout(this);
  ShellTreeView1 = new TShellTreeView(this, "ShellTreeView1", this);
  ShellTreeView1->SetPath(QDir::homePath());
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(U("Открыть папку"));
  Button1->ModalResult = mrOk;
  Button1->Default = true;
  layout->addWidget(ShellTreeView1, 1);
  layout->addWidget(Button1);
}

TFinaBatch::TFinaBatch() : TForm("FinaBatch") {
  // It closes a batch run of the browser window, which stands (maximised) over the main
  // window: centred on the browser, not on the main window behind it.
  Position = TPosition::OwnerFormCenter;
  SetCaption(U("Обработка завершена"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(U("Фотографии сохранены."));
  Label4 = new TLabel(this, "Label4", this);
  MarkAsData(Label4);
  Label2 = new TLabel(this, "Label2", this);
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->setStyleSheet("color: #0645ad; text-decoration: underline;");
  Label3 = new TLabel(this, "Label3", this);
  Label3->SetCaption(U("Не обработаны:"));
  Report = new TMemo(this, "Report", this);
  MarkAsData(Report);
  Report->setReadOnly(true);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(U("Открыть папку"));
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption(U("Закрыть"));
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  Button2->Default = true;
  layout->addWidget(Label1);
  layout->addWidget(Label4);
  layout->addWidget(Label2);
  layout->addWidget(Label3);
  layout->addWidget(Report, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(Button1);
  row->addWidget(Button2);
  layout->addLayout(row);
  Label2->OnClick = [this](QObject* s) { Button1Click(s); };
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  Label3->SetVisible(false);
  Report->SetVisible(false);
}

void TFinaBatch::SetResult(const QString& folder, const TBatchReport& report) {
  Label2->SetCaption(folder);
  const int failed = int(report.unreadable.size() + report.failed.size());
  // "Saved" only when every photo that was to be written was.
  Label1->SetVisible(failed == 0 && report.written > 0);
  // What happened to every photo: written, skipped as the user chose, not processed; and
  // how many were written under a numbered name the user did not see in the question.
  QStringList counts{BrowserText("mt_BatchCounts", "Записано фотографий: %1. Не удалось обработать: %2.", true)
                         .arg(report.written)
                         .arg(failed)};
  if (report.skipped > 0)
    counts << BrowserText("mt_BatchSkipped", "Пропущено по вашему выбору: %1.", true).arg(report.skipped);
  if (!report.renumbered.empty())
    counts << BrowserText("mt_BatchRenumbered",
                          "Записано под номером, так как другое фото пакета получило то же имя: %1.", true)
                  .arg(report.renumbered.size());
  Label4->SetCaption(counts.join('\n'));
  // Each line names the photo and what went wrong: the reason in the interface's language
  // where it has a translation, else the system's own (a full disk, a name too long).
  TEditorHost* host = EditorHost();
  QStringList problems;
  auto add = [&](const char* key, const char* russian, const TBatchProblem& p) {
    QString reason = p.key && host ? host->MessageText(QString::fromLatin1(p.key)) : QString();
    if (reason.isEmpty()) reason = p.reason;
    QString line = BrowserText(key, russian, true) + " " + p.path;
    if (!reason.isEmpty()) line += QString::fromUtf8(" — ") + reason;
    problems << line;
  };
  for (const TBatchProblem& p : report.unreadable) add("mt_ReadFailed", "Не удалось прочитать файл:", p);
  for (const TBatchProblem& p : report.failed) add("mt_WriteFailed", "Не удалось записать файл:", p);
  Label3->SetVisible(!problems.isEmpty());
  for (const TBatchRenumbered& r : report.renumbered)
    problems << BrowserText("mt_BatchNumbered", "Имя %1 получило другое фото пакета, это фото записано как %2", true)
                    .arg(r.planned, r.given);
  Report->SetLines(problems);
  Report->SetVisible(!problems.isEmpty());
  setMinimumWidth(problems.isEmpty() ? 380 : 560);
  Report->setMinimumHeight(problems.isEmpty() ? 0 : 160);
  adjustSize();
}

void TFinaBatch::Button1Click(QObject*) {
  // A desktop without a launcher for folders opens nothing: the user is told, in the
  // interface's language, which folder holds the results.
  const QString folder = Label2->Caption();
  if (!FolderOpener()(folder))
    ShowMessage(BrowserText("mt_FolderFailed", "Не удалось открыть папку:", true) + "\n" + folder);
  if (InModal()) SetModalResult(mrOk);
  else Close();
}
