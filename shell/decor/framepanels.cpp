// The frames panel ("Рамки для фотографий": a tile repeated around the photo) and the masks
// panel ("Наложение маски": the photo's edges shaped by a grey mask over a background). Both
// preview on the photo from the copy taken when the panel opened; "ОК" records a history
// step and "Отмена" (or the header's close box) puts the copy back.
#include "platform/forms/header.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/calendarwindows.h"
#include "projects/photoframe.h"
#include "projects/photomask.h"
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFramePanelHeight = 403;
constexpr int kMaskPanelHeight = 400;
constexpr int kHistoryHeight = 150;
constexpr int kHistoryFolded = 29;  // the history panel's header alone
// Room the frames and masks panels need below their top before the history fits beside them.
constexpr int kPanelRoom = 439;

TImageEnMView* Thumbnails(QWidget* parent, const char* name, int w, int h) {
  auto* v = new TImageEnMView(parent);
  v->setObjectName(QString::fromLatin1(name));
  v->SetThumbWidth(w);
  v->SetThumbHeight(h);
  v->Background = clWhite;
  v->SelectionColor = clRed;
  v->Style = iemsFlat;
  return v;
}

void FillThumbnails(TImageEnMView* view, const QString& folder) {
  view->Clear();
  if (QFileInfo(folder).isDir()) view->FillFromDirectory(folder);
  for (int i = 0; i < view->ImageCount(); ++i) view->SetImageBottomText(i, QString());
}

// A mask shape names its subfolder; a name that would lead out of "Masks" names none.
bool SafeFolderName(const QString& name) {
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

TButton* Button(TMainForm* owner, QWidget* parent, const char* name, const char* caption) {
  auto* b = new TButton(owner, QString::fromLatin1(name), parent);
  b->SetCaption(QString::fromUtf8(caption));
  return b;
}

}  // namespace

void TMainForm::SetUpPageFramesMasks() {
  mnFileNew->OnClick = [this](QObject* s) { mnFileNewClick(s); };
  mnFileNew->SetEnabled(true);

  auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout());
  // ---- frames ----
  QWidget* body = nullptr;
  FramePanel = MakePanel(this, SidePanel, "FramePanel", HeaderControl10, "HeaderControl10", "Рамки для фотографий",
                         body);
  RegisterSidePanel(FramePanel, TPanelPreview::OnPhoto);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(6, 4, 6, 4);
  BFrames = Thumbnails(body, "BFrames", 55, 55);
  layout->addWidget(BFrames, 1);
  FWidLabel = new TLabel(this, "FWidLabel", body);
  FWidLabel->SetCaption(QString::fromUtf8("Глубина"));
  layout->addWidget(FWidLabel);
  FWid = new TTrackBar(this, "FWid", body);
  FWid->SetMin(2);
  FWid->SetMax(30);
  FWid->SetPosition(7);
  layout->addWidget(FWid);
  SaveProp = new TCheckBox(this, "SaveProp", body);
  SaveProp->SetCaption(QString::fromUtf8("Сохранять пропорции"));
  SaveProp->SetChecked(true);
  layout->addWidget(SaveProp);
  Button26 = Button(this, body, "Button26", "Просмотр");
  layout->addWidget(Button26);
  auto* row = new QHBoxLayout;
  Button27 = Button(this, body, "Button27", "ОК");
  Button28 = Button(this, body, "Button28", "Отмена");
  row->addWidget(Button27);
  row->addWidget(Button28);
  layout->addLayout(row);
  FramePanel->SetVisible(false);
  if (side) side->insertWidget(side->indexOf(Imagos), FramePanel);
  Button26->OnClick = [this](QObject* s) { Button26Click(s); };
  Button27->OnClick = [this](QObject* s) { Button27Click(s); };
  Button28->OnClick = [this](QObject* s) { Button28Click(s); };
  // "Просмотр" and "ОК" wait for a tile.
  auto frameChosen = [this] {
    const bool chosen = BFrames->SelectedImage() >= 0;
    Button26->SetEnabled(chosen);
    Button27->SetEnabled(chosen);
  };
  BFrames->OnImageSelect = [this, frameChosen](TImageEnMView*, int) { Guarded([&] { frameChosen(); }); };
  BFrames->OnDblClick = [this](TImageEnMView*) { Guarded([this] { Button26Click(this); }); };
  frameChosen();
  HeaderControl10->OnSectionClick = [this](THeaderControl*, int section) {
    if (section == 1) Button28Click(HeaderControl10);
  };

  // ---- masks ----
  MaskPanel = MakePanel(this, SidePanel, "MaskPanel", HeaderControl11, "HeaderControl11", "Наложение маски", body);
  RegisterSidePanel(MaskPanel, TPanelPreview::OnPhoto);
  layout = new QVBoxLayout(body);
  layout->setContentsMargins(6, 4, 6, 4);
  MaskFormLabel = new TLabel(this, "MaskFormLabel", body);
  MaskFormLabel->SetCaption(QString::fromUtf8("Форма маски"));
  layout->addWidget(MaskFormLabel);
  MaskForm = new TComboBox(this, "MaskForm", body);
  MaskForm->SetItems({QString::fromUtf8("Прямоугольная"), QString::fromUtf8("Закруглённая"),
                      QString::fromUtf8("Сложная форма"), QString::fromUtf8("Стилизация")});
  MaskForm->SetItemIndex(0);
  layout->addWidget(MaskForm);
  MaskBackLabel = new TLabel(this, "MaskBackLabel", body);
  MaskBackLabel->SetCaption(QString::fromUtf8("Тип фона"));
  layout->addWidget(MaskBackLabel);
  auto* backRow = new QHBoxLayout;
  MaskBack = new TComboBox(this, "MaskBack", body);
  MaskBack->SetItems({QString::fromUtf8("Однотонный"), QString::fromUtf8("Полупрозрачный"),
                      QString::fromUtf8("Тонирование")});
  MaskBack->SetItemIndex(0);
  backRow->addWidget(MaskBack, 1);
  MaskColor = new TColorSelector(this, "MaskColor", body);
  MaskColor->setFixedSize(40, 23);
  MaskColor->SetColor(clWhite);
  backRow->addWidget(MaskColor);
  layout->addLayout(backRow);
  SMaska = Thumbnails(body, "SMaska", 63, 65);
  layout->addWidget(SMaska, 1);
  Button29 = Button(this, body, "Button29", "Просмотр");
  layout->addWidget(Button29);
  row = new QHBoxLayout;
  Button30 = Button(this, body, "Button30", "ОК");
  Button31 = Button(this, body, "Button31", "Отмена");
  row->addWidget(Button30);
  row->addWidget(Button31);
  layout->addLayout(row);
  MaskPanel->SetVisible(false);
  if (side) side->insertWidget(side->indexOf(Imagos), MaskPanel);
  Button29->OnClick = [this](QObject* s) { Button29Click(s); };
  Button30->OnClick = [this](QObject* s) { Button30Click(s); };
  Button31->OnClick = [this](QObject* s) { Button31Click(s); };
  MaskForm->OnChange = [this](QObject* s) { MaskFormChange(s); };
  MaskBack->OnChange = [this](QObject* s) { Button29Click(s); };
  MaskColor->OnChange = [this](QObject* s) { Button29Click(s); };
  SMaska->OnImageSelect = [this](TImageEnMView*, int) { Guarded([this] { Button29Click(this); }); };
  SMaska->OnDblClick = [this](TImageEnMView*) { Guarded([this] { Button29Click(this); }); };
  Button29->SetEnabled(false);
  Button30->SetEnabled(false);
  HeaderControl11->OnSectionClick = [this](THeaderControl*, int section) {
    if (section == 1) Button31Click(HeaderControl11);
  };
  // The shape names change with the language, and so do the folders they name.
  LanguageRebuilds.push_back([this] { MaskFormChange(this); });

  // ---- commands (ToolButton8 follows N35) ----
  N35->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N35Click(s);
  };
  N72->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N72Click(s);
  };
  for (TMenuItem* m : {N35, N72}) m->SetEnabled(!DocumentEmpty());
  if (mnDecor)
    QObject::connect(mnDecor->SubMenu(), &QMenu::aboutToShow, this, [this] {
      for (TMenuItem* m : {N35, N72}) m->SetEnabled(!DocumentEmpty());
    });
}

void TMainForm::LoadFrameAndMaskThumbnails() {
  FillThumbnails(BFrames, ProgramPath("SFrames"));
  if (BFrames->OnImageSelect) BFrames->OnImageSelect(BFrames, -1);
  MaskFormChange(this);
}

// ---- frames ----

namespace {

// Opens a panel of the side panel in place of any other; the history folds to its header
// when the side panel is too low for both.
void OpenFramingPanel(TMainForm* f, TPanel* panel, int height) {
  f->OpenDecorPanel(panel, height);
  if (SideColumnHeight(f->SidePanel) < StackedPanelTop(panel) + kPanelRoom) SetPanelHeight(f->Imagos, kHistoryFolded);
}

// The panel closes, the history opens again.
void CloseDecorPanel(TMainForm* f, TPanel* panel) {
  panel->SetVisible(false);
  SetPanelHeight(f->Imagos, kHistoryHeight);
}

// "Отмена": the photo as the panel found it, and the panel closes.
void CancelDecorPanel(TMainForm* f, TPanel* panel) {
  if (!f->PanelBackup->Empty()) {
    f->ImgView->Bitmap().Assign(*f->PanelBackup);
    f->ImgView->Bitmap().Changed();
    f->FitAfterLayout();
  }
  CloseDecorPanel(f, panel);
}

// The document takes a picture's pixels (its drawing properties and change hook stay).
void ShowResult(TBitmap32& doc, const TBitmap32& result) {
  doc.SetSize(result.Width(), result.Height());
  std::copy_n(result.Bits(), size_t(result.Width()) * size_t(result.Height()), doc.Bits());
  doc.Changed();
}

// Reads the chosen thumbnail's file; false (after saying so) when it cannot be read.
bool LoadChosen(TMainForm* f, TImageEnMView* view, TBitmap32& out) {
  const int i = view->SelectedImage();
  if (i < 0 || i >= view->ImageCount()) return false;
  const QString path = view->ImageFileName(i);
  try {
    LoadPictureFile(path, out);
  } catch (const std::exception&) {
    ShowErrorMessage(f->Messages("sm_MissingFile") + "\n" + path);
    return false;
  }
  return !out.Empty();
}

}  // namespace

void TMainForm::N35Click(QObject*) { OpenFramingPanel(this, FramePanel, kFramePanelHeight); }

bool TMainForm::Button26Click(QObject*) {
  if (!FramePanel->Visible() || PanelBackup->Empty()) return false;
  TBitmap32 tile;
  if (!LoadChosen(this, BFrames, tile)) return false;
  const TBitmap32 framed = ComposePhotoFrame(*PanelBackup, tile, FrameDepth(PanelBackup->Width(), FWid->Position()),
                                             SaveProp->Checked());
  ShowResult(ImgView->Bitmap(), framed);
  FitAfterLayout();
  return true;
}

void TMainForm::Button27Click(QObject* sender) {
  if (!Button26Click(sender)) return;
  CommitHistoryStep(Messages("sm_Frame"));
  CloseDecorPanel(this, FramePanel);
}

void TMainForm::Button28Click(QObject*) { CancelDecorPanel(this, FramePanel); }

// ---- masks ----

void TMainForm::N72Click(QObject*) { OpenFramingPanel(this, MaskPanel, kMaskPanelHeight); }

void TMainForm::MaskFormChange(QObject*) {
  const QString shape = MaskForm->Text();
  SMaska->Clear();
  if (SafeFolderName(shape)) FillThumbnails(SMaska, ProgramPath("Masks/" + shape));
  Button29->SetEnabled(false);
  Button30->SetEnabled(false);
}

bool TMainForm::Button29Click(QObject*) {
  const bool chosen = SMaska->SelectedImage() >= 0;
  Button29->SetEnabled(chosen);
  Button30->SetEnabled(chosen);
  // Only the open panel previews (a language change resets the lists while it is closed).
  if (!MaskPanel->Visible() || PanelBackup->Empty() || !chosen) return false;
  TBitmap32 mask;
  if (!LoadChosen(this, SMaska, mask)) return false;
  const TMaskBackground background = TMaskBackground(std::clamp(MaskBack->ItemIndex(), 0, 2));
  ShowResult(ImgView->Bitmap(), ComposePhotoMask(*PanelBackup, mask, background, MaskColor->Color32()));
  return true;
}

void TMainForm::Button30Click(QObject* sender) {
  if (!Button29Click(sender)) return;
  CommitHistoryStep(Messages("sm_Mask"));
  CloseDecorPanel(this, MaskPanel);
}

void TMainForm::Button31Click(QObject*) { CancelDecorPanel(this, MaskPanel); }
