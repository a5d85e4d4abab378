/*
 * Shows the recent paths as thumbnails and passes the picked one to the main form. Each activation
 * refills the view from MainForm->RecentList; a click only stores the path in Chosen and sets a
 * modal result, and ShowAndOpen loads the photo after the modal call returns. MainForm must exist
 * before the window is activated.
 */
#include "shell/core/recents.h"

#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/sysutils.h"
#include "shell/core/mainform.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

TRecents* Recents = nullptr;

TRecents::TRecents() : TForm("Recents") {
  SetCaption(QString::fromUtf8("Недавние файлы"));
  Position = TPosition::MainFormCenter;
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  RecentPhoto = new TImageEnMView(this);
  RecentPhoto->setObjectName("RecentPhoto");
  RecentPhoto->SetThumbWidth(120);
  RecentPhoto->SetThumbHeight(100);
  RecentPhoto->OnDblClick = [this](TImageEnMView*) { Button1Click(this); };
  layout->addWidget(RecentPhoto, 1);
  auto* row = new QHBoxLayout;
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(QString::fromUtf8("Открыть файл"));
  Button1->Default = true;
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  Button3 = new TButton(this, "Button3", this);
  Button3->SetCaption(QString::fromUtf8("Очистить список"));
  Button3->OnClick = [this](QObject* s) { Button3Click(s); };
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption(QString::fromUtf8("Закрыть"));
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  row->addWidget(Button1);
  row->addWidget(Button3);
  row->addStretch(1);
  row->addWidget(Button2);
  layout->addLayout(row);
  OnActivate = [this](QObject* s) { FormActivate(s); };
}

void TRecents::FormActivate(QObject*) {
  // The check comes before the loop, so the thumbnails are built from the list as the check leaves
  // it.
  MainForm->CheckRecentList();
  RecentPhoto->Clear();
  for (const QString& path : MainForm->RecentList->Items()) {
    const int index = RecentPhoto->AppendFile(path);
    RecentPhoto->SetImageBottomText(index, QFileInfo(path).fileName());
  }
  if (RecentPhoto->ImageCount() > 0) RecentPhoto->SetSelectedImage(0);
}

void TRecents::Button1Click(QObject*) {
  const int index = RecentPhoto->SelectedImage();
  // With nothing selected the path is empty: the window still closes, and ShowAndOpen opens
  // nothing.
  const QString path = index >= 0 ? RecentPhoto->ImageFileName(index) : QString();
  // The photo opens once the window has closed (ShowAndOpen).
  Chosen = path;
  SetModalResult(mrOk);
}

void TRecents::Button3Click(QObject*) {
  RecentPhoto->Clear();
  MainForm->RecentList->ClearItems();
  SetModalResult(mrCancel);
}

void TRecents::ShowAndOpen() {
  // Cleared before showing, so that closing with Cancel cannot open the path picked last time.
  Chosen.clear();
  ShowModal();
  const QString path = Chosen;
  // The path is copied and the field emptied before loading, so no old choice stays behind even if
  // LoadPhoto throws.
  Chosen.clear();
  if (!path.isEmpty()) MainForm->LoadPhoto(path);
}
