/*
 * Builds the catalogue's secondary windows in code: the category menu, two picture choosers, the
 * light settings, the wait window and the gallery form. The choosers fill their thumbnails from a
 * program folder during construction and preselect one, and the caller reads the chosen path
 * afterwards. The category menu reports through its recorded choice, because its buttons share one
 * modal result. The wait window is driven by a scope object that shows it on construction and
 * hides it on destruction.
 */
#include "effects/catsidewindows.h"

#include "effects/editorhost.h"
#include "platform/forms/cursors.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

// The pointers start as null. TWaitShown tests WaitForm each time, so work can run without a wait
// window.
TBrowseEffect* BrowseEffect = nullptr;
TTexturesCat* TexturesCat = nullptr;
TSelectMix* SelectMix = nullptr;
TFilterSetupForm* FilterSetup = nullptr;
TWaitForm* WaitForm = nullptr;
TFilterGalery* FilterGalery = nullptr;

namespace {

// The captions are UTF-8 literals, so they are decoded explicitly here.
QString U(const char* s) { return QString::fromUtf8(s); }

// A dialog border: the window keeps the client size it is given.
void DialogSize(TForm* form, int w, int h) {
  form->setFixedSize(w, h);
  form->setWindowFlag(Qt::Dialog);
}

}  // namespace

// ---- TBrowseEffect ----

TBrowseEffect::TBrowseEffect() : TForm("BrowseEffect") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Каталог эффектов"));
  setWindowFlag(Qt::Dialog);
  auto* column = new QVBoxLayout(this);
  // Captions and button pointers are matched by position, so the two arrays must keep the same
  // order. ButtonPage uses the same order, counted from 1.
  const char* captions[9] = {"Cветовые",   "Цветовые",   "Базовые",   "Геометрические", "Составные",
                             "Стилизация", "Природные", "Монтаж", "Закрыть"};
  TButton** buttons[9] = {&sBitBtn1, &sBitBtn2, &sBitBtn3, &sBitBtn4, &sBitBtn5,
                          &sBitBtn6, &sBitBtn7, &sBitBtn8, &sBitBtn9};
  for (int i = 0; i < 9; ++i) {
    auto* b = new TButton(this, QStringLiteral("sBitBtn%1").arg(i + 1), this);
    b->SetCaption(U(captions[i]));
    b->setMinimumWidth(260);
    // Every button closes with mrOk, even the closing one, so the modal result cannot tell them
    // apart; Choice does.
    b->ModalResult = mrOk;
    // The number is copied for the handler to capture by value, since the loop variable is gone by
    // the time of a click.
    const int button = i + 1;
    b->OnClick = [this, button](QObject*) { Choose(ButtonPage(button)); };
    column->addWidget(b);
    *buttons[i] = b;
  }
  sBitBtn9->Cancel = true;
  // Choice is cleared at each showing, so closing the window without pressing a button does not
  // return the page chosen last time.
  OnShow = [this](QObject*) {
    Choice = bcNone;
    adjustSize();
    setFixedSize(size());
  };
}

// Maps a button number to a catalogue page. The first four buttons are not in page order: button 1
// opens page 1, 2 opens page 0, 3 opens page 3 and 4 opens page 2. Entry 0 only fills the place
// before button 1, and numbers outside 1..9 give bcNone.
int TBrowseEffect::ButtonPage(int button) {
  static const int pages[10] = {bcNone, 1, 0, 3, 2, 4, 5, 6, bcMontage, bcNone};
  return button >= 1 && button <= 9 ? pages[button] : bcNone;
}

// Buttons are numbered from 1, so button 1 is entry 0; other numbers give null. The cast removes
// the const that the local array adds.
TButton* TBrowseEffect::Button(int button) const {
  const TButton* const buttons[9] = {sBitBtn1, sBitBtn2, sBitBtn3, sBitBtn4, sBitBtn5,
                                     sBitBtn6, sBitBtn7, sBitBtn8, sBitBtn9};
  return button >= 1 && button <= 9 ? const_cast<TButton*>(buttons[button - 1]) : nullptr;
}

void TBrowseEffect::Choose(int choice) { Choice = choice; }

// ---- TTexturesCat ----

TTexturesCat::TTexturesCat() : TForm("TexturesCat") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Каталог текстур"));
  DialogSize(this, 497, 328);
  auto* outer = new QVBoxLayout(this);
  MV1 = new TImageEnMView(this);
  MV1->setObjectName("MV1");
  MV1->SetThumbWidth(70);
  MV1->SetThumbHeight(70);
  MV1->Style = iemsFlat;
  MV1->SelectionColor = clRed;
  MV1->SelectionWidth = 3;
  MV1->ShowText = false;
  outer->addWidget(MV1, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  ButOK = new TButton(this, "ButOK", this);
  ButOK->SetCaption("OK");
  ButOK->ModalResult = mrOk;
  ButOK->Default = true;
  ButNo = new TButton(this, "ButNo", this);
  ButNo->SetCaption(U("Отмена"));
  ButNo->ModalResult = mrCancel;
  ButNo->Cancel = true;
  row->addWidget(ButOK);
  row->addWidget(ButNo);
  outer->addLayout(row);
  // A double click on a thumbnail ends the dialog just as OK does.
  MV1->OnDblClick = [this](TImageEnMView*) { SetModalResult(mrOk); };
  // Called last because it fills MV1, which must exist by then.
  FormCreate();
}

void TTexturesCat::FormCreate() {
  MV1->Background = clWhite;
  MV1->Clear();
  MV1->FillFromDirectory(ProgramPath("Textures"));
  // The first texture is preselected, so OK pressed at once returns a picture; an empty folder
  // leaves the selection at -1.
  MV1->SetSelectedImage(MV1->ImageCount() > 0 ? 0 : -1);
}

// Returns an empty string when nothing is selected, which is also how the settings express that no
// canvas texture was chosen.
QString TTexturesCat::SelectedTexture() const {
  const int i = MV1->SelectedImage();
  return i >= 0 && i < MV1->ImageCount() ? MV1->ImageFileName(i) : QString();
}

// ---- TSelectMix ----

TSelectMix::TSelectMix() : TForm("SelectMix") {
  // This chooser has no cancel button; OK and a double click both end it with mrOk.
  Position = TPosition::MainFormCenter;
  SetCaption(U("Выбор изображения"));
  DialogSize(this, 545, 328);
  auto* outer = new QVBoxLayout(this);
  MV1 = new TImageEnMView(this);
  MV1->setObjectName("MV1");
  MV1->SetThumbWidth(90);
  MV1->SetThumbHeight(80);
  MV1->Background = clWhite;
  MV1->ShowText = false;
  outer->addWidget(MV1, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  sButton6 = new TButton(this, "sButton6", this);
  sButton6->SetCaption(U("ОК"));
  sButton6->ModalResult = mrOk;
  sButton6->Default = true;
  row->addWidget(sButton6);
  outer->addLayout(row);
  MV1->OnDblClick = [this](TImageEnMView*) { SetModalResult(mrOk); };
  FormCreate();
}

// A folder of 5 pictures selects index 4, and one of 8 or more selects index 7. With an empty
// folder no selection is made and SelectedPicture returns an empty string.
void TSelectMix::FormCreate() {
  MV1->Clear();
  MV1->FillFromDirectory(ProgramPath("Data\\Mix\\"));
  // Thumbnail 7 is the picture a first montage uses; a shorter folder selects its last.
  if (MV1->ImageCount() > 0) MV1->SetSelectedImage(std::min(7, MV1->ImageCount() - 1));
}

QString TSelectMix::SelectedPicture() const {
  const int i = MV1->SelectedImage();
  return i >= 0 && i < MV1->ImageCount() ? MV1->ImageFileName(i) : QString();
}

// ---- TFilterSetupForm ----

TFilterSetupForm::TFilterSetupForm() : TForm("FilterSetup") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Настройки эффекта"));
  setWindowFlag(Qt::Dialog);
  auto* grid = new QGridLayout(this);
  SvetMode = new TComboBox(this, "SvetMode", this);
  SvetMode->SetItems({U("Рассеянный свет"), U("Направленный свет")});
  // Makes a track bar from 0 to max. The limits are set before the position, so a start value such
  // as 110 of 200 is placed within its final range.
  auto bar = [this](const char* name, int max, int value) {
    auto* t = new TTrackBar(this, name, this);
    t->SetMin(0);
    t->SetMax(max);
    t->SetPosition(value);
    return t;
  };
  // The start positions 30, 80, 110 and 70 repeat the constants of TFilterSetup, so the two sets
  // have to be changed together.
  SvetBrid = bar("SvetBrid", 100, 30);
  DarkBrid = bar("DarkBrid", 200, 80);
  SpotDark = bar("SpotDark", 200, 110);
  StarsDark = bar("StarsDark", 200, 70);
  int row = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{SvetMode, SvetBrid, DarkBrid, SpotDark, StarsDark})
    grid->addWidget(w, row++, 0);
  FormCreate();
}

// Index 1 is the second entry, directed light, in line with TFilterSetup::SvetMode.
void TFilterSetupForm::FormCreate() { SvetMode->SetItemIndex(1); }

// ---- TWaitForm ----

TWaitForm::TWaitForm() : TForm("WaitForm") {
  Position = TPosition::OwnerFormCenter;
  SetCaption(U("Применение эффекта"));
  DialogSize(this, 291, 67);
  auto* row = new QHBoxLayout(this);
  Image1 = new TLabel(this, "Image1", this);
  Image1->setFixedSize(48, 48);
  // The second icon is the fallback when the desktop theme lacks the first.
  Image1->setPixmap(QIcon::fromTheme("appointment-soon", QIcon::fromTheme("image-loading")).pixmap(48, 48));
  row->addWidget(Image1);
  auto* lines = new QVBoxLayout;
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(U("Идёт обработка изображения."));
  Label2 = new TLabel(this, "Label2", this);
  Label2->SetCaption(U("Пожалуйста, подождите..."));
  lines->addWidget(Label1);
  lines->addWidget(Label2);
  row->addLayout(lines, 1);
}

void TWaitForm::ShowOver(QWidget* owner) {
  // The owner is recorded before Show, so it is already known while the window is being shown.
  ShowingOwner = owner;
  Show();
  raise();
  // Qt stacks override cursors, so each one set needs one restore. The flag lets repeated calls
  // set it just once, to be matched by the single restore in HideWait.
  if (!FCursorSet) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FCursorSet = true;
  }
  // Handles pending events now, so the window can paint before the caller's long work holds up the
  // event loop.
  if (TApplication* app = Application()) app->ProcessMessages();
}

void TWaitForm::HideWait() {
  Hide();
  // Without a cursor set by ShowOver nothing is restored, so an override set elsewhere stays in
  // force.
  if (FCursorSet) {
    QApplication::restoreOverrideCursor();
    FCursorSet = false;
  }
}

TWaitShown::TWaitShown(QWidget* owner) {
  if (WaitForm) WaitForm->ShowOver(owner);
}

// As a destructor this also runs on an early return or an exception, so the wait window and cursor
// do not outlast the work.
TWaitShown::~TWaitShown() {
  if (WaitForm) WaitForm->HideWait();
}

// ---- TFilterGalery ----

TFilterGalery::TFilterGalery() : TForm("FilterGalery") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Каталог эффектов"));
  DialogSize(this, 794, 613);
  auto* grid = new QGridLayout(this);
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(U("Категория"));
  Label2 = new TLabel(this, "Label2", this);
  Label2->SetCaption(U("Эффект"));
  ComboBox1 = new TComboBox(this, "ComboBox1", this);
  ComboBox2 = new TComboBox(this, "ComboBox2", this);
  ImageEnView1 = new TImageEnView(this);
  ImageEnView1->setObjectName("ImageEnView1");
  SvetaPR = new TImageEnMView(this);
  SvetaPR->setObjectName("SvetaPR");
  SvetaPR->SetThumbWidth(127);
  SvetaPR->Background = clWhite;
  // The list is 167 pixels wide, which leaves 40 beyond the thumbnail width.
  SvetaPR->setFixedWidth(127 + 40);
  PageControl1 = new TPageControl(this, "PageControl1", this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(ComboBox1, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(ComboBox2, 1, 1);
  grid->addWidget(PageControl1, 2, 0, 1, 2);
  grid->addWidget(SvetaPR, 3, 0, 1, 2);
  // The view spans all four rows of the third column. That column and the thumbnail row take up
  // the spare space.
  grid->addWidget(ImageEnView1, 0, 2, 4, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(3, 1);
}
