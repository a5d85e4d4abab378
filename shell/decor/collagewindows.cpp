/*
 * Builds the collage windows in code and moves photos from the folder view Back into the list
 * CollagePhotos. Buttons and drops both go through InsertSelected, and changes to the list end in
 * UpdateCountAdvice, which refreshes the status bar, the drop hint and the state of CreateIt.
 * TAddSome reaches the other windows through the global pointers below, and it shares the
 * favourites with Favor: read on activation, written back when a folder is added. Nothing is laid
 * out here; callers take the outcome from Settings, PhotoFiles and PageSize.
 */
#include "shell/decor/collagewindows.h"

#include "browser/browsercontrols.h"
#include "browser/browserrules.h"
#include "effects/editorhost.h"
#include "platform/forms/gradient.h"
#include "platform/forms/modal.h"
#include "platform/gr32/color32.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"
#include "projects/album.h"
#include "shell/core/messages.h"

#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

// These start null and are not assigned here. Favor has to exist before AddSome is first
// activated, because FormActivate fills its list, and SetupCollage before Button5 is pressed.
TAddSome* AddSome = nullptr;
TSetupCollage* SetupCollage = nullptr;
TGenWait* GenWait = nullptr;
TFavor* Favor = nullptr;

namespace {

// Read for every language other than index 0, not just for one of them.
const char* const kFormatList = "ListEn.lst";

QString Text(const char* s) { return QString::fromUtf8(s); }

// A message text by key in the editor's language; the built-in text without an editor.
QString Msg(const char* key) {
  // The editor is asked on each call, so the text follows a change of language.
  if (TEditorHost* host = EditorHost()) return host->MessageText(QString::fromLatin1(key));
  for (const MessageEntry& e : BuiltInMessages())
    if (qstrcmp(e.key, key) == 0) return QString::fromUtf8(e.russian);
  // An unknown key gives an empty string, which CollageTexts takes as "keep the built-in text".
  return {};
}

// Having no editor counts as Russian, in step with Msg, which then falls back to the Russian
// column of the built-in table.
bool Russian() { return !EditorHost() || EditorHost()->LanguageIndex() == 0; }

// Owner and parent are separate because the picker's labels belong to the form but are shown on
// SetPan or on the picker widget.
TLabel* NewLabel(TComponent* owner, const char* name, const char* caption, QWidget* parent) {
  auto* l = new TLabel(owner, name, parent);
  l->SetCaption(Text(caption));
  return l;
}

// A button that ends its dialog gets mrOk or mrCancel here and needs no OnClick; the ones left at
// mrNone are given handlers by the form.
TButton* NewButton(TComponent* owner, const char* name, const char* caption, QWidget* parent,
                   TModalResult result = mrNone) {
  auto* b = new TButton(owner, name, parent);
  b->SetCaption(Text(caption));
  b->ModalResult = result;
  return b;
}

// An edit showing the number of its up-down.
TUpDown* NewNumber(TComponent* owner, const char* name, TEdit*& edit, const char* editName, int min, int max,
                   int position, QWidget* parent, QHBoxLayout* row) {
  // The edit is written back through the reference, so the form's own field points at it.
  edit = new TEdit(owner, editName, parent);
  edit->setMaximumWidth(60);
  MarkAsData(edit);
  auto* updown = new TUpDown(owner, name, parent);
  // The range and the edit come before the position, so the starting number is set with its bounds
  // and its display already in place.
  updown->SetRange(min, max);
  updown->SetAssociate(edit);
  updown->SetPosition(position);
  row->addWidget(edit);
  row->addWidget(updown);
  row->addStretch(1);
  return updown;
}

}  // namespace

// Starts from the built-in Russian texts and replaces them one by one. The result is built afresh
// on each call, so callers should ask again rather than keep it across a language change.
TCollageTexts CollageTexts() {
  TCollageTexts t;
  if (Russian()) return t;
  // An empty message leaves the field alone, so a partly translated language shows Russian in the
  // gaps instead of blank advice.
  auto take = [](QString& field, const char* key) {
    const QString s = Msg(key);
    if (!s.isEmpty()) field = s;
  };
  take(t.TooSmall, "mt_TooSmall");
  take(t.Optimal, "mt_Optimal");
  take(t.NeedAdd, "mt_NeedAdd");
  take(t.NeedRemove, "mt_NeedRemove");
  take(t.AltDel, "mt_AltDel");
  take(t.AltAdd, "mt_AltAdd");
  take(t.Photos, "mt_Photos");
  take(t.Photo, "mt_Photo");
  take(t.AltDelOne, "mt_AltDelOne");
  take(t.AltAddOne, "mt_AltAddOne");
  take(t.Selected, "mt_Selected");
  return t;
}

// ---------------------------------------------------------------------------------------
// TSetupCollage

TSetupCollage::TSetupCollage() : TForm("SetupCollage") {
  Position = TPosition::MainFormCenter;
  SetCaption(Text("Настройки коллажа"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Adds one row, with the label in column 0 and the edit with its up-down in column 1, then
  // advances the shared row counter. The lower bound is always 1; the angle row, for example, runs
  // from 1 to 100 and starts at 15.
  auto addNumber = [&](TLabel*& label, const char* labelName, const char* caption, TUpDown*& updown,
                       const char* name, TEdit*& edit, const char* editName, int max, int position) {
    label = NewLabel(this, labelName, caption, this);
    auto* r = new QHBoxLayout;
    updown = NewNumber(this, name, edit, editName, 1, max, position, this, r);
    grid->addWidget(label, row, 0);
    grid->addLayout(r, row, 1);
    ++row;
  };
  addNumber(Label1, "Label1", "Поля страницы", CanvasPole, "CanvasPole", Edit1, "Edit1", 150, 20);
  addNumber(Label2, "Label2", "Расстояние между фото", PhotoPole, "PhotoPole", Edit2, "Edit2", 150, 20);
  RandPos = new TCheckBox(this, "RandPos", this);
  RandPos->SetCaption(Text("Случайное изменение положения"));
  grid->addWidget(RandPos, row++, 0, 1, 2);
  addNumber(Label3, "Label3", "Колебания до...", PosAmp, "PosAmp", Edit3, "Edit3", 150, 20);
  RandAngle = new TCheckBox(this, "RandAngle", this);
  RandAngle->SetCaption(Text("Случайный угол наклона"));
  grid->addWidget(RandAngle, row++, 0, 1, 2);
  addNumber(Label4, "Label4", "Максимальный угол...", AngleAmp, "AngleAmp", Edit4, "Edit4", 100, 15);
  Label5 = NewLabel(this, "Label5", "Форма", this);
  LayForm = new TComboBox(this, "LayForm", this);
  // The position in this list is the stored value: Settings returns the index as LayForm, so 0 is
  // rectangular and 3 is oval. Reordering the items would change what saved numbers mean.
  LayForm->SetItems({Text("Прямоугольная"), Text("Закруглённая"), Text("Закруглённая сглаженная"), Text("Овальная")});
  grid->addWidget(Label5, row, 0);
  grid->addWidget(LayForm, row++, 1);
  Label6 = NewLabel(this, "Label6", "Пресеты", this);
  CollagePreset = new TComboBox(this, "CollagePreset", this);
  QStringList presets;
  // The list index is handed to ApplyCollagePreset, so the entries must stay in the order of the
  // preset numbers.
  for (int i = 0; i < kCollagePresetCount; ++i) presets << CollagePresetText(i);
  CollagePreset->SetItems(presets);
  grid->addWidget(Label6, row, 0);
  grid->addWidget(CollagePreset, row++, 1);
  Button1 = NewButton(this, "Button1", "ОК", this, mrOk);
  grid->addWidget(Button1, row, 1, Qt::AlignRight);

  RandPos->OnClick = [this](QObject* s) { RandPosClick(s); };
  // One handler serves both boxes, since it refreshes both amplitude rows whichever was clicked.
  RandAngle->OnClick = [this](QObject* s) { RandPosClick(s); };
  CollagePreset->OnChange = [this](QObject* s) { CollagePresetChange(s); };
  FormCreate(this);
  RandPosClick(this);
}

void TSetupCollage::FormCreate(QObject*) {
  CollagePreset->SetItemIndex(0);
  LayForm->SetItemIndex(0);
}

// Ignores its sender and derives everything from the two boxes, so the constructor and SetSettings
// can call it too. A disabled amplitude keeps its number.
void TSetupCollage::RandPosClick(QObject*) {
  PosAmp->SetEnabled(RandPos->Checked());
  Edit3->SetEnabled(RandPos->Checked());
  AngleAmp->SetEnabled(RandAngle->Checked());
  Edit4->SetEnabled(RandAngle->Checked());
}

void TSetupCollage::CollagePresetChange(QObject*) {
  // The preset works on a copy of what the controls show, and the window changes only when
  // ApplyCollagePreset returns true.
  TCollageSettings s = Settings();
  if (ApplyCollagePreset(CollagePreset->ItemIndex(), s)) SetSettings(s);
}

// Reads the up-downs' positions, not the text of the edits. The amplitudes are returned even when
// their boxes are unchecked, so a reader has to look at RandPos and RandAngle as well.
TCollageSettings TSetupCollage::Settings() const {
  TCollageSettings s;
  s.CanvasPole = CanvasPole->Position();
  s.PhotoPole = PhotoPole->Position();
  s.RandPos = RandPos->Checked();
  s.PosAmp = PosAmp->Position();
  s.RandAngle = RandAngle->Checked();
  s.AngleAmp = AngleAmp->Position();
  // With nothing chosen the index is -1, which becomes 0, the rectangular form.
  s.LayForm = std::max(0, LayForm->ItemIndex());
  return s;
}

void TSetupCollage::SetSettings(const TCollageSettings& s) {
  CanvasPole->SetPosition(s.CanvasPole);
  PhotoPole->SetPosition(s.PhotoPole);
  RandPos->SetChecked(s.RandPos);
  PosAmp->SetPosition(s.PosAmp);
  RandAngle->SetChecked(s.RandAngle);
  AngleAmp->SetPosition(s.AngleAmp);
  LayForm->SetItemIndex(s.LayForm);
  // Brings the amplitude rows in line with the boxes just set, without relying on SetChecked to
  // run OnClick.
  RandPosClick(this);
}

// ---------------------------------------------------------------------------------------
// TGenWait and TFavor

TGenWait::TGenWait() : TForm("GenWait") {
  Position = TPosition::MainFormCenter;
  SetCaption(Text("Идёт построение коллажа...."));
  auto* layout = new QVBoxLayout(this);
  PRB = new TProgressBar(this, "PRB", this);
  PRB->setMinimumWidth(320);
  layout->addWidget(PRB);
}

TFavor::TFavor() : TForm("Favor") {
  Position = TPosition::MainFormCenter;
  SetCaption(Text("Избранные папки"));
  resize(420, 300);
  auto* layout = new QVBoxLayout(this);
  FVL = new TListBox(this, "FVL", this);
  layout->addWidget(FVL, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // The window loads nothing itself: mrOk tells TAddSome::SpeedButton2Click to open the selected
  // row. The rows come from TAddSome::FormActivate.
  Button3 = NewButton(this, "Button3", "Загрузить папку", this, mrOk);
  Button1 = NewButton(this, "Button1", "Закрыть", this, mrCancel);
  row->addWidget(Button3);
  row->addWidget(Button1);
  layout->addLayout(row);
}

// ---------------------------------------------------------------------------------------
// TAddSome

TAddSome::TAddSome() : TForm("AddSome") {
  Position = TPosition::MainFormCenter;
  SetCaption(Text("Создание коллажа"));
  resize(900, 640);
  auto* layout = new QVBoxLayout(this);

  // The settings page covers the picker until "Далее >>".
  SetPan = new TPanel(this, "SetPan", this);
  auto* set = new QGridLayout(SetPan);
  Label1 = NewLabel(this, "Label1", "Настройка коллажа", SetPan);
  QFont big = Label1->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  Label1->setFont(big);
  set->addWidget(Label1, 0, 0, 1, 3);
  Label2 = NewLabel(this, "Label2", "Формат листа", SetPan);
  set->addWidget(Label2, 1, 0);
  CndForm = new TComboBox(this, "CndForm", SetPan);
  MarkAsData(CndForm);  // other languages read the formats from "ListEn.lst"
  set->addWidget(CndForm, 1, 1, 1, 2);
  CoBook = new TRadioButton(this, "CoBook", SetPan);
  CoBook->SetCaption(Text("Книжная"));
  CoAlbum = new TRadioButton(this, "CoAlbum", SetPan);
  CoAlbum->SetCaption(Text("Альбомная"));
  // PageSize reads only this button, so portrait is simply "CoAlbum not checked".
  CoAlbum->SetChecked(true);
  // Qt makes radio buttons exclusive among those with the same parent. Adding these two to the
  // layout of orient moves them under it, apart from the background choices under backs; in one
  // common parent, picking a background would clear the orientation.
  auto* orient = new QWidget(SetPan);
  auto* ol = new QHBoxLayout(orient);
  ol->setContentsMargins(0, 0, 0, 0);
  ol->addWidget(CoBook);
  ol->addWidget(CoAlbum);
  ol->addStretch(1);
  set->addWidget(orient, 2, 1, 1, 2);
  Label3 = NewLabel(this, "Label3", "Фон коллажа", SetPan);
  set->addWidget(Label3, 3, 0, Qt::AlignTop);
  auto* backs = new QWidget(SetPan);
  auto* bl = new QGridLayout(backs);
  bl->setContentsMargins(0, 0, 0, 0);
  CompReady = new TRadioButton(this, "CompReady", backs);
  CompReady->SetCaption(Text("Готовый"));
  ChooseBack = NewButton(this, "ChooseBack", "Выбрать готовый фон", backs);
  CompSK = new TRadioButton(this, "CompSK", backs);
  CompSK->SetCaption(Text("Цвет"));
  CompSK->SetChecked(true);
  Comp3DColor = new TColorSelector(this, "Comp3DColor", backs);
  Comp3DColor->SetColor(clWhite);
  CompGK = new TRadioButton(this, "CompGK", backs);
  CompGK->SetCaption(Text("Градиент"));
  Grad3D = new TComboBox(this, "Grad3D", backs);
  Grad3D->SetItems(GradientStyleNames());
  // The gradient's two colours open the window's own colour dialog, which keeps its
  // settings between them.
  OsnCola = new TColorDialog(this, "OsnCola");
  Grad3d1 = new TColorSelector(this, "Grad3d1", backs);
  Grad3d2 = new TColorSelector(this, "Grad3d2", backs);
  Grad3d1->SetColor(clWhite);
  Grad3d2->SetColor(TColor(0x00A06020));
  for (TColorSelector* s : {Grad3d1, Grad3d2}) s->Dialog = OsnCola;
  bl->addWidget(CompReady, 0, 0);
  bl->addWidget(ChooseBack, 0, 1, 1, 3);
  bl->addWidget(CompSK, 1, 0);
  bl->addWidget(Comp3DColor, 1, 1);
  bl->addWidget(CompGK, 2, 0);
  bl->addWidget(Grad3D, 2, 1);
  bl->addWidget(Grad3d1, 2, 2);
  bl->addWidget(Grad3d2, 2, 3);
  bl->setColumnStretch(4, 1);
  set->addWidget(backs, 3, 1, 1, 2);
  Button7 = NewButton(this, "Button7", "Далее >>", SetPan);
  set->addWidget(Button7, 5, 2, Qt::AlignRight);
  // Row 4 is left empty and takes the spare height, which keeps the button in row 5 at the bottom
  // of the page.
  set->setRowStretch(4, 1);
  set->setColumnStretch(2, 1);
  layout->addWidget(SetPan, 1);

  // The picker.
  auto* picker = new QWidget(this);
  picker->setObjectName("Picker");
  auto* pl = new QHBoxLayout(picker);
  auto* left = new QVBoxLayout;
  Directa = new TShellTreeView(this, "Directa", picker);
  left->addWidget(Directa, 1);
  auto* favs = new QHBoxLayout;
  SpeedButton1 = new TSpeedButton(this, "SpeedButton1", picker);
  SpeedButton1->SetCaption(Text("Добавить в Избранное"));
  SpeedButton1->SetHint(Text("Добавить текущую папку в Избранное"));
  SpeedButton2 = new TSpeedButton(this, "SpeedButton2", picker);
  SpeedButton2->SetCaption(Text("Загрузить из Избранного"));
  SpeedButton2->SetHint(Text("Открыть папку из Избранного"));
  favs->addWidget(SpeedButton1);
  favs->addWidget(SpeedButton2);
  left->addLayout(favs);
  pl->addLayout(left, 2);
  auto* middle = new QVBoxLayout;
  Back = new TImageEnMView(picker);
  Back->setObjectName("Back");
  Back->MultiSelect = true;
  // Dragging goes one way: Back is the source and CollagePhotos the drop target.
  Back->EnableDragSource = true;
  Back->SetThumbWidth(105);
  Back->SetThumbHeight(80);
  middle->addWidget(Back, 1);
  DoubFiles = new TCheckBox(this, "DoubFiles", picker);
  DoubFiles->SetCaption(Text("Допускать дублирование файлов"));
  middle->addWidget(DoubFiles);
  auto* adds = new QHBoxLayout;
  Button1 = NewButton(this, "Button1", "Добавить выделенные", picker);
  Button2 = NewButton(this, "Button2", "Добавить всё", picker);
  adds->addWidget(Button1);
  adds->addWidget(Button2);
  middle->addLayout(adds);
  pl->addLayout(middle, 3);
  auto* right = new QVBoxLayout;
  CoLab = NewLabel(this, "CoLab", "В это окно можно перетаскивать фото для создания коллажа", picker);
  CoLab->setWordWrap(true);
  right->addWidget(CoLab);
  CollagePhotos = new TImageEnMView(picker);
  CollagePhotos->setObjectName("CollagePhotos");
  CollagePhotos->MultiSelect = true;
  CollagePhotos->EnableDropTarget = true;
  CollagePhotos->SetThumbWidth(105);
  CollagePhotos->SetThumbHeight(80);
  // Without this policy Qt does not emit customContextMenuRequested, and the popup connected below
  // would not open.
  CollagePhotos->setContextMenuPolicy(Qt::CustomContextMenu);
  right->addWidget(CollagePhotos, 1);
  auto* edits = new QGridLayout;
  Button3 = NewButton(this, "Button3", "Удалить выделенные", picker);
  Button4 = NewButton(this, "Button4", "Очистить список", picker);
  Button5 = NewButton(this, "Button5", "Настройки", picker);
  // This button and CreateIt have no handler; their modal result is the whole answer, and on mrOk
  // the caller reads the photos and the page size.
  Button6 = NewButton(this, "Button6", "Закрыть окно", picker, mrCancel);
  CreateIt = NewButton(this, "CreateIt", "Создать коллаж", picker, mrOk);
  edits->addWidget(Button3, 0, 0);
  edits->addWidget(Button4, 0, 1);
  edits->addWidget(Button5, 1, 0);
  edits->addWidget(Button6, 1, 1);
  edits->addWidget(CreateIt, 2, 0, 1, 2);
  right->addLayout(edits);
  pl->addLayout(right, 3);
  layout->addWidget(picker, 1);
  PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
  N1 = new TMenuItem(this, "N1", Text("Удалить выделенные"));
  N1->SetShortCut(QKeySequence(Qt::Key_Delete));
  PopupMenu1->Add(N1);
  // The action is added to the form as well as to the menu, so that Delete works while the popup
  // is closed.
  addAction(N1);
  StatusBar1 = new TStatusBar(this, "StatusBar1", this);
  // Panel 0 holds the drag hint, panel 1 the photo count and panel 2 the advice. The other methods
  // address them by these numbers.
  StatusBar1->AddPanel(300);
  StatusBar1->AddPanel(160);
  StatusBar1->AddPanel(0);
  // The count advice can be long ("... ДОБАВИТЬ 1 ФОТО (или удалить 6 фото)"): it wraps
  // rather than widening the window past its buttons.
  StatusBar1->SetPanelWordWrap(2, true);
  layout->addWidget(StatusBar1);

  // Showing the settings page hides the picker and back.
  auto syncPicker = [this, picker] { picker->setVisible(SetPan->isHidden()); };
  Button7->OnClick = [this, syncPicker](QObject* s) {
    // Button7Click only hides SetPan; the picker is a local of this constructor, so it can be
    // shown only from the lambdas that captured it.
    Button7Click(s);
    syncPicker();
  };
  OnShow = [syncPicker](QObject*) { syncPicker(); };
  Directa->OnChange = [this](QObject* s) { DirectaChange(s); };
  // The source is an item index in Back, and a drop with a negative one is ignored. The file list
  // that comes with the drop is not used.
  CollagePhotos->OnDropItems = [this](TImageEnMView*, int target, const QStringList&, int source) {
    if (source >= 0) CollagePhotosDragDrop(target, source);
  };
  connect(CollagePhotos, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // For a scroll area the signal gives the point in viewport coordinates, so it is mapped
    // through the viewport, not through the widget.
    const QPoint g = CollagePhotos->viewport()->mapToGlobal(p);
    PopupMenu1->Popup(g.x(), g.y());
  });
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  Button2->OnClick = [this](QObject* s) { Button2Click(s); };
  Button3->OnClick = [this](QObject* s) { N1Click(s); };
  N1->OnClick = [this](QObject* s) { N1Click(s); };
  Button4->OnClick = [this](QObject* s) { Button4Click(s); };
  Button5->OnClick = [this](QObject* s) { Button5Click(s); };
  SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](QObject* s) { SpeedButton2Click(s); };
  ChooseBack->OnClick = [this](QObject* s) { ChooseBackClick(s); };
  for (TRadioButton* r : {CompReady, CompSK, CompGK}) r->OnClick = [this](QObject* s) { CompReadyClick(s); };
  OnActivate = [this, syncPicker](QObject* s) {
    // FormActivate brings the settings page back, so the picker has to be synchronised after it;
    // otherwise both would share the window.
    FormActivate(s);
    syncPicker();
  };

  FormCreate(this);
  // A language change runs FormCreate again on this same form. The callback holds this pointer, so
  // the form must live as long as the host may call it.
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { FormCreate(this); });
  CompReadyClick(this);
  // Comes after FormCreate because it replaces the text of panel 2 with the advice for an empty
  // list and sets CreateIt to match.
  UpdateCountAdvice();
}

void TAddSome::FormCreate(QObject*) {
  QStringList formats;
  for (int i = 0; i < kCollageFormatCount; ++i) formats << CollageFormatText(i);
  if (!Russian()) {
    // The same 14 formats in the same order; a short or missing list keeps the rest.
    TStringList list;
    // Names are replaced by position, and a blank line leaves the built-in name at its place, so
    // the numbering never shifts. That matters because PageSize passes the index on, not the name.
    // A list of 10 lines renames entries 0 to 9 and leaves 10 to 13.
    if (list.TryLoadFromFile(ProgramPath(Text(kFormatList))))
      for (int i = 0; i < kCollageFormatCount && i < list.Count(); ++i)
        if (!list[i].trimmed().isEmpty()) formats[i] = list[i];
  }
  CndForm->SetItems(formats);
  // Runs on each rebuild, so a language change also returns the format and the gradient style to
  // their defaults.
  CndForm->SetItemIndex(kCollageDefaultFormat);
  Grad3D->SetItemIndex(10);
  StatusBar1->SetPanelText(0, Msg("mt_DragPhoto"));
  StatusBar1->SetPanelText(1, Msg("mt_NoSelected"));
  StatusBar1->SetPanelText(2, Msg("mt_Adding"));
  // With photos in the list, the count and its advice replace the general texts just set in panels
  // 1 and 2.
  if (CollagePhotos->ImageCount() > 0) UpdateCountAdvice();
}

void TAddSome::FormActivate(QObject*) {
  // A missing list is an empty one (the browser writes it when it closes).
  favouritesFile_ = ReadFavouritesFile(ReadPath(Text(kFavouritesFile)));
  // Replaces the rows with the file's lines on each activation, so rows that were never saved do
  // not survive it.
  Favor->FVL->SetItems(favouritesFile_.Lines());
  // Each activation starts on the settings page again, while the photos already collected stay in
  // the list.
  SetPan->SetVisible(true);
  StatusBar1->SetPanelText(0, Msg("mt_DragPhoto"));
  StatusBar1->SetPanelText(1, Msg("mt_NoSelected"));
  StatusBar1->SetPanelText(2, Msg("mt_Adding"));
  if (CndForm->ItemIndex() < 0) CndForm->SetItemIndex(kCollageDefaultFormat);
  if (CollagePhotos->ImageCount() > 0) UpdateCountAdvice();
  // Only an unset folder is given a start, so later activations keep the one last browsed.
  if (Directa->Path().isEmpty()) Directa->SetPath(QDir::homePath());
}

void TAddSome::Button7Click(QObject*) { SetPan->SetVisible(false); }

void TAddSome::DirectaChange(QObject*) {
  const QString path = Directa->Path();
  // Checked before Back is cleared, so an empty or vanished path leaves the previous thumbnails in
  // place.
  if (path.isEmpty() || !DirectoryExists(path)) return;
  Back->Clear();
  Back->FillFromDirectory(path);
  // Gives InsertSelected an item to fall back on when the user has not marked any.
  if (Back->ImageCount() > 0) Back->SetSelectedImage(0);
}

void TAddSome::InsertSelected(int index) {
  std::vector<int> chosen = Back->MultiSelectedImages();
  // With no multiple selection the current item counts as the choice.
  if (chosen.empty() && Back->SelectedImage() >= 0) chosen.push_back(Back->SelectedImage());
  if (chosen.empty()) return;
  // Callers pass -1 to append. An index equal to the count is valid and also means the end.
  if (index < 0 || index > CollagePhotos->ImageCount()) index = CollagePhotos->ImageCount();
  for (int item : chosen) {
    const QString file = Back->ImageFileName(item);
    if (file.isEmpty()) continue;
    // The index advances only for files really inserted. Items 4 and 1, chosen in that order and
    // dropped at 2, land at 2 and 3.
    CollagePhotos->InsertFile(index++, file);
  }
  if (!DoubFiles->Checked()) {
    // The choice is in selection order, so it is sorted and then deleted from the highest index
    // down. Deleting item 1 before item 4 would move the latter to 3, and the wrong photo would
    // go. This follows the insertion, which still needs the old indices.
    std::sort(chosen.begin(), chosen.end());
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) Back->DeleteImage(*it);
    Back->DeselectNone();
  }
  UpdateCountAdvice();
}

void TAddSome::CollagePhotosDragDrop(int targetIndex, int sourceIndex) {
  // An item dragged without being marked is selected first so that InsertSelected finds it. If
  // there is a multiple selection, all of it is inserted, whichever item was dragged.
  if (Back->MultiSelectedImages().empty() && sourceIndex >= 0 && sourceIndex < Back->ImageCount())
    Back->SetSelectedImage(sourceIndex);
  InsertSelected(targetIndex);
}

void TAddSome::Button1Click(QObject*) { InsertSelected(-1); }

void TAddSome::Button2Click(QObject*) {
  Back->DeselectNone();
  // Marks everything by simulated clicks, a plain one on the first item and Ctrl clicks on the
  // rest. Going upwards makes the selection order, and so the order of insertion, that of the
  // folder view.
  for (int i = 0; i < Back->ImageCount(); ++i) Back->ClickItem(i, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
  InsertSelected(-1);
}

void TAddSome::N1Click(QObject*) {
  std::vector<int> chosen = CollagePhotos->MultiSelectedImages();
  if (chosen.empty() && CollagePhotos->SelectedImage() >= 0) chosen.push_back(CollagePhotos->SelectedImage());
  // Highest index first, for the same reason as in InsertSelected: the indices still to be deleted
  // must not shift.
  std::sort(chosen.begin(), chosen.end());
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) CollagePhotos->DeleteImage(*it);
  CollagePhotos->DeselectNone();
  UpdateCountAdvice();
}

void TAddSome::Button4Click(QObject*) {
  CollagePhotos->Clear();
  UpdateCountAdvice();
}

void TAddSome::UpdateCountAdvice() {
  const TCollageTexts texts = CollageTexts();
  const int n = CollagePhotos->ImageCount();
  StatusBar1->SetPanelText(1, n > 0 ? CollageCountText(n, texts) : Msg("mt_NoSelected"));
  // The hint about dragging photos here is shown only while the list is empty.
  CoLab->SetVisible(n == 0);
  const TCollageAdvice advice = CollageCountAdvice(n, texts);
  StatusBar1->SetPanelText(2, advice.Text);
  // CollageCountAdvice decides whether this number of photos can make a collage; the button only
  // follows it.
  CreateIt->SetEnabled(advice.CanCreate);
  QFont f = CreateIt->font();
  // The font is copied and only its weight changed, so the button's size and family stay as they
  // were.
  f.setBold(advice.Bold);
  CreateIt->setFont(f);
}

QStringList TAddSome::PhotoFiles() const {
  QStringList files;
  for (int i = 0; i < CollagePhotos->ImageCount(); ++i) files << CollagePhotos->ImageFileName(i);
  return files;
}

TSize TAddSome::PageSize() const { return CollagePageSize(CndForm->ItemIndex(), CoAlbum->Checked()); }

void TAddSome::SpeedButton1Click(QObject*) {
  const QString path = Directa->Path();
  if (path.isEmpty()) return;
  // A folder named with a line break would come back from the list as two names.
  if (!ListCanHold(path)) {
    ShowMessage(Msg("sm_NameNotListed") + "\n\"" + path + "\"");
    return;
  }
  // The row goes into the list before saving because SaveFavourites takes the whole list, along
  // with the file as it was last read.
  Favor->FVL->AddItem(path);
  TFileFailure why;
  const QString file = WritePath(Text(kFavouritesFile));
  if (!SaveFavourites(file, favouritesFile_, Favor->FVL->Items(), &why)) {
    ShowMessage(Msg("sm_WriteFailed") + "\n" + file + "\n" + FileFailureText(why));
    return;
  }
  ShowMessage(Msg("mt_FavAdded"));
}

void TAddSome::SpeedButton2Click(QObject*) {
  if (Favor->ShowModal() != mrOk) return;
  const int i = Favor->FVL->ItemIndex();
  // The window can be closed with mrOk while no row is selected.
  if (i < 0) return;
  Directa->ShowFolder(Favor->FVL->Item(i));
}

void TAddSome::Button5Click(QObject*) { SetupCollage->ShowModal(); }

void TAddSome::ChooseBackClick(QObject*) {
  // Without an album window the button does nothing.
  if (Album) Album->ShowModal();
}

// Leaves usable only the controls of the chosen background. It reads all three buttons, so the
// constructor can call it for the starting state.
void TAddSome::CompReadyClick(QObject*) {
  Grad3D->SetEnabled(CompGK->Checked());
  Grad3d1->SetEnabled(CompGK->Checked());
  Grad3d2->SetEnabled(CompGK->Checked());
  Comp3DColor->SetEnabled(CompSK->Checked());
  ChooseBack->SetEnabled(CompReady->Checked());
}

