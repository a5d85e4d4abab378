// shell/decor: frames and masks, borders and 3D panels, cards, calendars, collages, new pages.
// The decoration panels of the side panel, each dressing the whole photo: borders with an
// inner contour, a bevelled 3D outline, a reflection under the turned photo, the 3D
// compositions and the old-scroll look. Every preview restarts from the copy taken when the
// panel opened (PanelBackup); only "ОК" records a history step. The pixel work is in
// projects/photocompose and imageops/montage_filters.
#include "effects/catsidewindows.h"
#include "imageops/montage_filters.h"
#include "platform/forms/cursors.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/gradient.h"
#include "platform/forms/header.h"
#include "platform/forms/modal.h"
#include "platform/forms/updown.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"
#include "projects/calendarwindows.h"
#include "projects/photocompose.h"
#include "platform/forms/colorbox.h"
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"
#include "shell/panels/smallwins.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Heights the openers pass to OpenDecorPanel; kHistoryHeight is the one the history returns to
// after the composition panel.
constexpr int kBordersHeight = 308;
constexpr int kButPanelHeight = 227;
constexpr int kReflexHeight = 180;
constexpr int kPersHeight = 416;
constexpr int kPersTop = 400;
constexpr int kSvitHeight = 206;
constexpr int kHistoryHeight = 150;
// Little more than the header, so the folded history can still be seen and clicked.
constexpr int kHistoryCollapsed = THeaderControl::kHeight + 4;

// Relative to the program folder; LoadDataPicture turns them into full paths. The round and glow
// masks are read only when their options are on.
constexpr const char* kRoundMaskFile = "Data/Special/Mask01.jpg";
constexpr const char* kReflectionMaskFile = "Data/Special/MaskRef01.jpg";
constexpr const char* kGlowMaskFile = "Masks/M11.jpg";

// Runs a handler when a key is released in the watched edits.
class KeyUpWatch : public QObject {
public:
  // The parent owns the watcher, so it goes away together with the panel body whose edits it
  // watches.
  KeyUpWatch(QObject* parent, std::function<void()> onKeyUp) : QObject(parent), onKeyUp_(std::move(onKeyUp)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Acts on release rather than press, because by then the edit's text already contains the
    // typed character. The event is passed on, so the edit handles the key as usual.
    if (event->type() == QEvent::KeyRelease) onKeyUp_();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> onKeyUp_;
};

// The number an up-down's edit holds, within the up-down's range; what is not a number
// reads as the up-down's position.
int EditValue(const TUpDown* upDown) {
  const TEdit* edit = upDown->Associate();
  // Reads the text, so a typed number counts even before the up-down has taken it over. With the
  // range 3 to 1000, "1" reads as 3, "2500" as 1000, and an empty text as the current position.
  const int v = edit ? StrToIntDef(edit->Text().trimmed(), upDown->Position()) : upDown->Position();
  return std::clamp(v, upDown->Min(), upDown->Max());
}

// Reads a picture of the program folder. A missing or unreadable file is reported by its
// full name and false returned.
bool LoadDataPicture(const QString& relativeName, const QString& missingText, TBitmap32& out) {
  const QString path = ProgramPath(relativeName);
  try {
    LoadPictureFile(path, out);
    // A picture that loads but is empty falls through to the same message as a failed load.
    if (!out.Empty()) return true;
  } catch (const std::exception&) {
  }
  ShowMessage(missingText + "\n" + path);
  return false;
}

// True when the file exists and holds a picture; otherwise it is reported by name.
bool CheckDataPicture(const QString& path, const QString& missingText) {
  // Does not hand the picture over: the scroll effect is given file names and opens them itself,
  // so Button34Click only needs to know beforehand that they can be read.
  if (FileExists(path) && IELooksReadable(path)) return true;
  ShowMessage(missingText + "\n" + path);
  return false;
}

}  // namespace

// ---- building the panels ----

void TMainForm::SetUpDecorPanels() {
  auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout());
  // Each panel is hidden and inserted directly before the history, so the panels stand in the
  // order of the place calls. OpenDecorPanel shows them later.
  auto place = [this, side](TPanel* panel) {
    panel->SetVisible(false);
    // Between the navigation panel and the history.
    if (side) side->insertWidget(side->indexOf(Imagos), panel);
  };
  auto label = [this](const char* name, const char* text, QWidget* parent) {
    auto* l = new TLabel(this, QString::fromLatin1(name), parent);
    l->SetCaption(QString::fromUtf8(text));
    return l;
  };
  auto button = [this](const char* name, const char* text, QWidget* parent) {
    auto* b = new TButton(this, QString::fromLatin1(name), parent);
    b->SetCaption(QString::fromUtf8(text));
    return b;
  };
  auto okCancel = [](QVBoxLayout* layout, TButton* ok, TButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
  };
  // Returns only the up-down; its edit is reached afterwards through Associate(), both for the
  // layout and in EditValue.
  auto upDown = [this](const char* name, const char* editName, int min, int max, int position, QWidget* parent) {
    auto* edit = new TEdit(this, QString::fromLatin1(editName), parent);
    edit->setMaximumWidth(60);
    auto* ud = new TUpDown(this, QString::fromLatin1(name), parent);
    ud->SetRange(min, max);
    ud->SetAssociate(edit);
    ud->SetPosition(position);
    return ud;
  };
  // Has to exist before the first swatch is made, since the lambda copies the pointer into each
  // selector. The swatches of all these panels share this one dialog.
  OsnCola = new TColorDialog(this, "OsnCola");
  auto swatch = [this](const char* name, TColor color, QWidget* parent) {
    auto* s = new TColorSelector(this, QString::fromLatin1(name), parent);
    s->SetColor(color);
    s->Dialog = OsnCola;
    return s;
  };

  // Borders.
  QWidget* body = nullptr;
  // MakePanel hands back the header and the body through its arguments. The variable body is
  // reused for each panel, so a handler must not capture it by reference.
  Borders = MakePanel(this, SidePanel, "Borders", HeaderControl6, "HeaderControl6", "Добавление границ", body);
  RegisterSidePanel(Borders, TPanelPreview::OnPhoto);
  {
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 4, 6, 4);
    auto* grid = new QGridLayout;
    // One row per side, with a pointer to the member that receives the up-down, so that the loop
    // below can create, lay out and store all four alike.
    const struct {
      const char *name, *edit, *label, *text;
      TUpDown** field;
    } sides[] = {{"Bord_up", "EdBordUp", "LbBordUp", "Сверху", &Bord_up},
                 {"Bord_down", "EdBordDown", "LbBordDown", "Снизу", &Bord_down},
                 {"Bord_left", "EdBordLeft", "LbBordLeft", "Слева", &Bord_left},
                 {"Bord_right", "EdBordRight", "LbBordRight", "Справа", &Bord_right}};
    int row = 0;
    for (const auto& s : sides) {
      *s.field = upDown(s.name, s.edit, 3, 1000, 20, body);
      grid->addWidget(label(s.label, s.text, body), row, 0);
      grid->addWidget((*s.field)->Associate(), row, 1);
      grid->addWidget(*s.field, row, 2);
      ++row;
    }
    // A label used as a button: it stands beside the four sides and enlarges them together.
    Image1 = new TLabel(this, "Image1", body);
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("list-add")).pixmap(22, 22));
    Image1->setCursor(Qt::PointingHandCursor);
    grid->addWidget(Image1, 0, 3, 4, 1, Qt::AlignCenter);
    grid->addWidget(label("LbBordColor", "Цвет", body), row, 0);
    BordColor = swatch("BordColor", 0x9FB7FD, body);
    grid->addWidget(BordColor, row, 1);
    Col = new TSpeedButton(this, "Col", body);
    // The pipette: the theme's picker, else the program's own pipette cursor picture.
    Col->setIcon(QIcon::fromTheme(QStringLiteral("color-picker"), QIcon(ProgramPath("Cursors/326.png"))));
    // A button group of its own with AllowAllUp lets the pipette stay pressed while a colour is
    // being picked and come up again afterwards.
    Col->SetGroupIndex(7);
    Col->AllowAllUp = true;
    grid->addWidget(Col, row, 2);
    ++row;
    grid->addWidget(label("LbCont", "Внутренний контур", body), row, 0, 1, 4);
    ++row;
    grid->addWidget(label("LbContSize", "Размер", body), row, 0);
    // The inner contour may be 0 and starts there, while the four sides cannot go below 3.
    Cont = upDown("Cont", "EdCont", 0, 1000, 0, body);
    grid->addWidget(Cont->Associate(), row, 1);
    grid->addWidget(Cont, row, 2);
    BContColor = swatch("BContColor", clWhite, body);
    grid->addWidget(BContColor, row, 3);
    v->addLayout(grid);
    Button16 = button("Button16", "Сброс", body);
    v->addWidget(Button16);
    Button14 = button("Button14", "ОК", body);
    Button15 = button("Button15", "Отменить", body);
    okCancel(v, Button14, Button15);
    v->addStretch(1);

    // One watcher serves all five edits. Typing is previewed on key release and the arrows on
    // mouse release, so holding an arrow down does not recompute the whole photo at every step.
    auto* keys = new KeyUpWatch(body, [this] { Edit4KeyUp(this); });
    for (TUpDown* ud : {Bord_up, Bord_down, Bord_left, Bord_right, Cont}) {
      ud->Associate()->installEventFilter(keys);
      ud->OnMouseUp = [this](QObject* s) { Bord_upMouseUp(s); };
    }
    BordColor->OnChange = [this](QObject* s) { BordColorChange(s); };
    BContColor->OnChange = [this](QObject* s) { BordColorChange(s); };
    Image1->OnClick = [this](QObject* s) { Image1Click(s); };
    Col->OnClick = [this](QObject* s) { ColClick(s); };
    Button16->OnClick = [this](QObject* s) { Button16Click(s); };
    Button14->OnClick = [this](QObject* s) { Button14Click(s); };
    Button15->OnClick = [this](QObject* s) { Button15Click(s); };
    HeaderControl6->OnSectionClick = [this](THeaderControl*, int section) {
      // Section 1 of the header does the same as the cancel button; the other panels below follow
      // this pattern.
      if (section == 1) Button15Click(HeaderControl6);
    };
    // Takes a colour picked from the photo. The preview is asked for explicitly instead of relying
    // on SetColor to run OnChange.
    BordersColorPicked = [this](TColor c) {
      BordColor->SetColor(c);
      BordColorChange(BordColor);
    };
  }
  place(Borders);

  // 3D outline.
  ButPanel = MakePanel(this, SidePanel, "ButPanel", HeaderControl9, "HeaderControl9", "Трёхмерный контур", body);
  RegisterSidePanel(ButPanel, TPanelPreview::OnPhoto);
  {
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 4, 6, 4);
    v->addWidget(label("LbPDM", "Ширина", body));
    PDM = new TTrackBar(this, "PDM", body);
    PDM->SetMin(1);
    PDM->SetMax(9);
    PDM->SetPosition(3);
    v->addWidget(PDM);
    v->addWidget(label("LbGlub", "Глубина", body));
    Glub = new TTrackBar(this, "Glub", body);
    Glub->SetMin(1);
    Glub->SetMax(100);
    Glub->SetPosition(30);
    v->addWidget(Glub);
    RCNT = new TCheckBox(this, "RCNT", body);
    RCNT->SetCaption(QString::fromUtf8("Внутренний контур"));
    RCNT->SetChecked(true);
    v->addWidget(RCNT);
    Button24 = button("Button24", "ОК", body);
    Button25 = button("Button25", "Отмена", body);
    okCancel(v, Button24, Button25);
    v->addStretch(1);
    // Attached after the starting values are set, so building the panel does not start a preview.
    PDM->OnChange = [this](QObject* s) { PDMChange(s); };
    Glub->OnChange = [this](QObject* s) { PDMChange(s); };
    RCNT->OnClick = [this](QObject* s) { PDMChange(s); };
    Button24->OnClick = [this](QObject* s) { Button24Click(s); };
    Button25->OnClick = [this](QObject* s) { Button25Click(s); };
    HeaderControl9->OnSectionClick = [this](THeaderControl*, int section) {
      if (section == 1) Button25Click(HeaderControl9);
    };
  }
  place(ButPanel);

  // Reflection.
  DmReflex = MakePanel(this, SidePanel, "DmReflex", HeaderControl16, "HeaderControl16", "Трёхмерное отражение", body);
  RegisterSidePanel(DmReflex, TPanelPreview::OnPhoto);
  {
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 4, 6, 4);
    v->addWidget(label("LbRefOpas", "Прозрачность", body));
    RefOpas = new TTrackBar(this, "RefOpas", body);
    RefOpas->SetMin(30);
    RefOpas->SetMax(190);
    RefOpas->SetPosition(150);
    v->addWidget(RefOpas);
    auto* row = new QHBoxLayout;
    row->addWidget(label("LbRefColor", "Цвет фона", body));
    RefColor = swatch("RefColor", clWhite, body);
    row->addWidget(RefColor);
    v->addLayout(row);
    Button43 = button("Button43", "Просмотр", body);
    v->addWidget(Button43);
    Button23 = button("Button23", "ОК", body);
    Button42 = button("Button42", "Отмена", body);
    okCancel(v, Button23, Button42);
    v->addStretch(1);
    // The slider and the swatch of this panel have no handlers; their values are read when the
    // preview or OK is pressed.
    Button43->OnClick = [this](QObject* s) { Button43Click(s); };
    Button23->OnClick = [this](QObject* s) { Button23Click(s); };
    Button42->OnClick = [this](QObject* s) { Button42Click(s); };
    HeaderControl16->OnSectionClick = [this](THeaderControl*, int section) {
      if (section == 1) Button42Click(HeaderControl16);
    };
  }
  place(DmReflex);

  // 3D composition.
  PersPanel = MakePanel(this, SidePanel, "PersPanel", HeaderControl14, "HeaderControl14", "3D-композиция", body);
  // The composition folded the history to make room.
  RegisterSidePanel(PersPanel, TPanelPreview::OnPhoto, [this] { SetPanelHeight(Imagos, kHistoryHeight); });
  {
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);
    Compos3D = new TImageEnMView(body);
    Compos3D->setObjectName(QStringLiteral("Compos3D"));
    Compos3D->SetThumbWidth(67);
    Compos3D->SetThumbHeight(65);
    Compos3D->ShowText = false;
    v->addWidget(Compos3D, 1);
    PRound = new TCheckBox(this, "PRound", body);
    PRound->SetCaption(QString::fromUtf8("Закруглять края"));
    PRound->SetChecked(true);
    ShadP = new TCheckBox(this, "ShadP", body);
    ShadP->SetCaption(QString::fromUtf8("Тень"));
    SvechP = new TCheckBox(this, "SvechP", body);
    SvechP->SetCaption(QString::fromUtf8("Свечение"));
    // Matches the rule in PRoundClick: rounding starts checked, and glow is offered only without
    // rounding and shadow.
    SvechP->SetEnabled(false);
    for (TCheckBox* c : {PRound, ShadP, SvechP}) v->addWidget(c);
    CompReady = new TRadioButton(this, "CompReady", body);
    CompReady->SetCaption(QString::fromUtf8("Готовый"));
    ChooseBack = button("ChooseBack", "Выбрать готовый фон", body);
    CompSK = new TRadioButton(this, "CompSK", body);
    CompSK->SetCaption(QString::fromUtf8("Однотонный"));
    CompSK->SetChecked(true);
    Comp3DColor = swatch("Comp3DColor", clWhite, body);
    CompGK = new TRadioButton(this, "CompGK", body);
    CompGK->SetCaption(QString::fromUtf8("Градиент"));
    Grad3D = new TComboBox(this, "Grad3D", body);
    Grad3D->SetItems(GradientStyleNames());
    Grad3D->SetItemIndex(10);
    Grad3d1 = swatch("Grad3d1", 0xC08040, body);
    Grad3d2 = swatch("Grad3d2", clWhite, body);
    v->addWidget(CompReady);
    v->addWidget(ChooseBack);
    auto* plain = new QHBoxLayout;
    plain->addWidget(CompSK, 1);
    plain->addWidget(Comp3DColor);
    v->addLayout(plain);
    auto* gradient = new QHBoxLayout;
    gradient->addWidget(CompGK, 1);
    gradient->addWidget(Grad3d1);
    gradient->addWidget(Grad3d2);
    v->addLayout(gradient);
    v->addWidget(Grad3D);
    Button37 = button("Button37", "Просмотр", body);
    v->addWidget(Button37);
    Button38 = button("Button38", "ОК", body);
    Button39 = button("Button39", "Отмена", body);
    okCancel(v, Button38, Button39);
    PRound->OnClick = [this](QObject* s) { PRoundClick(s); };
    ShadP->OnClick = [this](QObject* s) { PRoundClick(s); };
    SvechP->OnClick = [this](QObject* s) { SvechPClick(s); };
    for (TRadioButton* r : {CompReady, CompSK, CompGK}) r->OnClick = [this](QObject* s) { CompReadyClick(s); };
    ChooseBack->OnClick = [this](QObject*) {
      // The callback is looked up at the click, so it may be set after the panel is built; unset,
      // the click does nothing.
      if (ChooseReadyBackground) ChooseReadyBackground();
    };
    Button37->OnClick = [this](QObject* s) { Button37Click(s); };
    Button38->OnClick = [this](QObject* s) { Button38Click(s); };
    Button39->OnClick = [this](QObject* s) { Button39Click(s); };
    HeaderControl14->OnSectionClick = [this](THeaderControl*, int section) {
      if (section == 1) Button39Click(HeaderControl14);
    };
    // Gives the background controls their starting state. Whether the ready backgrounds are
    // offered depends on the callbacks set by then.
    CompReadyClick(CompSK);
  }
  place(PersPanel);

  // Old scroll.
  SvitPanel = MakePanel(this, SidePanel, "SvitPanel", HeaderControl13, "HeaderControl13", "Старинный свиток", body);
  RegisterSidePanel(SvitPanel, TPanelPreview::OnPhoto);
  {
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 4, 6, 4);
    v->addWidget(label("LbSvitKind", "Тип свитка", body));
    SvitKind = new TComboBox(this, "SvitKind", body);
    // The order is tied to the texture files: Button34Click adds 1 to the index to get the file
    // number.
    for (const char* t : {"Бумажный", "Загнутые уголки", "Декоративный", "Свиток папируса", "Старинный"})
      SvitKind->AddItem(QString::fromUtf8(t));
    SvitKind->SetItemIndex(0);
    v->addWidget(SvitKind);
    v->addWidget(label("LbSvitApp", "Наложение", body));
    SvitApp = new TComboBox(this, "SvitApp", body);
    SvitApp->AddItem(QString::fromUtf8("Цветное наложение"));
    SvitApp->AddItem(QString::fromUtf8("Монохромное наложение"));
    // Index 1 is the monochrome overlay, which Button34Click passes on as mode 1.
    SvitApp->SetItemIndex(1);
    v->addWidget(SvitApp);
    SvitRot = new TCheckBox(this, "SvitRot", body);
    SvitRot->SetCaption(QString::fromUtf8("Повернуть свиток"));
    v->addWidget(SvitRot);
    Button34 = button("Button34", "Просмотр", body);
    v->addWidget(Button34);
    Button35 = button("Button35", "ОК", body);
    Button36 = button("Button36", "Отмена", body);
    okCancel(v, Button35, Button36);
    v->addStretch(1);
    Button34->OnClick = [this](QObject* s) { Button34Click(s); };
    Button35->OnClick = [this](QObject* s) { Button35Click(s); };
    Button36->OnClick = [this](QObject* s) { Button36Click(s); };
    HeaderControl13->OnSectionClick = [this](THeaderControl*, int section) {
      if (section == 1) Button36Click(HeaderControl13);
    };
  }
  place(SvitPanel);

  // The "Оформление" items; N4Click enables them while a photo is open.
  auto open = [this](TMenuItem* item, void (TMainForm::*handler)(QObject*)) {
    // Wraps each opener so that it does nothing without a photo, whatever the state of the menu
    // item.
    item->OnClick = [this, handler](QObject* s) {
      if (!DocumentEmpty()) (this->*handler)(s);
    };
  };
  open(N113, &TMainForm::N113Click);
  open(N139, &TMainForm::N139Click);
  open(N217, &TMainForm::N217Click);
  open(N3D1, &TMainForm::N3D1Click);
  open(N181, &TMainForm::N181Click);
  for (TMenuItem* m : {mnDecor, mnImage}) m->SetEnabled(true);
  LoadCompos3D();
}

void TMainForm::LoadCompos3D() {
  // Cleared first so that a repeated call does not add the pictures twice.
  Compos3D->Clear();
  // An item's position becomes the variant number in Button37Click, so the order of the pictures
  // in this folder must match the numbering Compose3D uses.
  Compos3D->FillFromDirectory(ProgramPath("Data/Pers"));
  for (int i = 0; i < Compos3D->ImageCount(); ++i) Compos3D->SetImageBottomText(i, QString());
}

// Every opener: the arrow tool, the other panels closed, the panel at its height and the
// photo copied as the panel's starting point.
void TMainForm::OpenDecorPanel(TPanel* panel, int height) {
  mtArrow->SetDown(true);
  HideSidePanels();
  SetPanelHeight(panel, height);
  panel->SetVisible(true);
  // Copied after HideSidePanels, so the starting point is the photo as the closed panels left it.
  // It replaces the previous panel's copy.
  PanelBackup->Assign(ImgView->Bitmap());
}

// The document becomes the panel's starting copy again.
void TMainForm::RestorePanelBackup() {
  // Without a copy the document is left alone rather than emptied.
  if (PanelBackup->Empty()) return;
  ImgView->Bitmap().Assign(*PanelBackup);
  ImgView->Bitmap().Changed();
}

// A panel's result as the document, fitted to the view.
void TMainForm::ShowDecorResult(const TBitmap32& result) {
  // The result may differ in size from the photo, as a framed or reflected one does, which is why
  // the view is fitted again.
  ImgView->Bitmap().Assign(result);
  ImgView->Bitmap().Changed();
  N10Click(this);
}

// ---- borders ----

void TMainForm::N113Click(QObject*) {
  OpenDecorPanel(Borders, kBordersHeight);
  // Lets the newly shown panel be painted before the first preview takes up the thread.
  QApplication::processEvents();
  BordersPreview();
}

void TMainForm::BordersPreview() {
  // Composes from the copy and not from the document, so widths do not add up: changing the left
  // side from 20 to 25 gives 25, not 45.
  if (PanelBackup->Empty()) return;
  TBorderSettings s;
  s.Up = EditValue(Bord_up);
  s.Down = EditValue(Bord_down);
  s.Left = EditValue(Bord_left);
  s.Right = EditValue(Bord_right);
  s.Color = BordColor->Color32();
  s.Cont = EditValue(Cont);
  s.ContColor = BContColor->Color32();
  ShowDecorResult(ComposeBorders(*PanelBackup, s));
}

void TMainForm::BordColorChange(QObject*) { BordersPreview(); }
void TMainForm::Edit4KeyUp(QObject*) { BordersPreview(); }
void TMainForm::Bord_upMouseUp(QObject*) { BordersPreview(); }

void TMainForm::Image1Click(QObject*) {
  // Starts from the number in the edit, so a freshly typed value is widened too: 20 becomes 25.
  // From 1000 it asks for 1005, and EditValue still reads no more than 1000.
  for (TUpDown* ud : {Bord_up, Bord_down, Bord_left, Bord_right}) ud->SetPosition(EditValue(ud) + 5);
  BordersPreview();
}

void TMainForm::Button16Click(QObject*) {
  // Resets the sizes only; both colours stay as chosen.
  for (TUpDown* ud : {Bord_up, Bord_down, Bord_left, Bord_right}) ud->SetPosition(20);
  Cont->SetPosition(0);
  BordersPreview();
}

void TMainForm::Button14Click(QObject*) {
  // Composed once more so that the recorded step matches what the controls hold now.
  // CommitHistoryStep must come while the document still shows the result.
  BordersPreview();
  CommitHistoryStep(Messages("sm_Borders"));
  Borders->SetVisible(false);
}

void TMainForm::Button15Click(QObject*) {
  RestorePanelBackup();
  // The photo may be back at another size than the bordered preview, so the view is fitted again.
  N10Click(this);
  Borders->SetVisible(false);
}

void TMainForm::ColClick(QObject*) {
  ShowColorPick();
  // ShowColorPick may return without picking having started; the button must then not stay
  // pressed.
  if (!PickingColor()) {
    Col->SetDown(false);
    return;
  }
  Col->SetDown(true);
  // The pipette comes up again when the pick window closes.
  STC->Finish = [this, finish = STC->Finish] {
    // This is a copy of the earlier handler, taken before the new one was stored, so both run and
    // the lambda does not call itself.
    if (finish) finish();
    Col->SetDown(false);
  };
}

// ---- 3D outline ----

void TMainForm::N139Click(QObject* sender) {
  // The panel has to be visible before PDMChange, which returns at once while it is hidden.
  OpenDecorPanel(ButPanel, kButPanelHeight);
  PDMChange(sender);
}

void TMainForm::PDMChange(QObject*) {
  // The visibility test keeps a slider changed in code from drawing on the photo while the panel
  // is closed.
  if (PanelBackup->Empty() || !ButPanel->Visible()) return;
  // The contour is drawn straight into the document, so the document is reset from the copy each
  // time; otherwise each slider step would draw over the last one. Unlike the other previews, this
  // one does not fit the view again.
  ImgView->Bitmap().Assign(*PanelBackup);
  ::Draw3DContour(ImgView->Bitmap(), PanelBackup->Width(), PDM->Position(), Glub->Position(), RCNT->Checked());
  ImgView->Bitmap().Changed();
}

void TMainForm::Button24Click(QObject* sender) {
  // Redraws first so that the history step holds the current slider values.
  PDMChange(sender);
  CommitHistoryStep(Messages("sm_Buttonize"));
  ButPanel->SetVisible(false);
}

void TMainForm::Button25Click(QObject*) {
  RestorePanelBackup();
  ButPanel->SetVisible(false);
}

// ---- reflection ----

void TMainForm::N217Click(QObject*) { OpenDecorPanel(DmReflex, kReflexHeight); }

// Returns true only when the reflection is in the document; Button23Click relies on this before it
// records a step.
bool TMainForm::Button43Click(QObject*) {
  if (PanelBackup->Empty()) return false;
  // Done before the mask is loaded, so a failure leaves the plain photo on screen and not an
  // earlier preview.
  RestorePanelBackup();
  TBitmap32 fade;
  if (!LoadDataPicture(kReflectionMaskFile, Messages("sm_MissingFile"), fade)) return false;
  // Created after the mask is read, so a message about a missing file does not appear inside the
  // wait. It lasts until the method returns.
  TWaitShown wait(this);
  ShowDecorResult(MakeReflection(*PanelBackup, fade, RefColor->Color32(), RefOpas->Position()));
  return true;
}

void TMainForm::Button23Click(QObject* sender) {
  // On failure nothing is recorded and the panel stays open for another try.
  if (!Button43Click(sender)) return;
  CommitHistoryStep(Messages("sm_Reflect"));
  DmReflex->SetVisible(false);
}

void TMainForm::Button42Click(QObject*) {
  RestorePanelBackup();
  N10Click(this);
  DmReflex->SetVisible(false);
}

// ---- 3D composition ----

void TMainForm::N3D1Click(QObject*) {
  OpenDecorPanel(PersPanel, kPersHeight);
  // Room for the panel: the history folds to its header when the side panel is too low.
  if (SideColumnHeight(SidePanel) < kPersTop + kPinnedPanelRoom) SetPanelHeight(Imagos, kHistoryCollapsed);
  // Comes after the history may have been folded, so the panel is pinned with the room already
  // made.
  PinSidePanel(PersPanel, kPersTop, kPersHeight);
}

// Glow excludes rounding and shadow: it is offered only when both are off, and SvechPClick closes
// the other two while glow is on. Since rounding starts checked, it must be cleared before glow
// can be chosen.
void TMainForm::PRoundClick(QObject*) { SvechP->SetEnabled(!PRound->Checked() && !ShadP->Checked()); }

void TMainForm::SvechPClick(QObject*) {
  PRound->SetEnabled(!SvechP->Checked());
  ShadP->SetEnabled(!SvechP->Checked());
}

void TMainForm::CompReadyClick(QObject*) {
  const bool gradient = CompGK->Checked();
  Grad3D->SetEnabled(gradient);
  Grad3d1->SetEnabled(gradient);
  Grad3d2->SetEnabled(gradient);
  Comp3DColor->SetEnabled(CompSK->Checked());
  // The ready backgrounds come from the background catalogue, when it is there.
  CompReady->SetEnabled(static_cast<bool>(ChooseReadyBackground) && static_cast<bool>(DrawReadyBackground));
  // Uses the enabled state set just above, so the order matters. A choice needs both callbacks,
  // one to pick a background and one to draw it.
  ChooseBack->SetEnabled(CompReady->Checked() && CompReady->Enabled());
}

bool TMainForm::Button37Click(QObject*) {
  // Nothing to do until one of the eight compositions is chosen.
  const int v = Compos3D->SelectedImage();
  if (PanelBackup->Empty() || v < 0 || v >= kCompose3DVariants) return false;
  RestorePanelBackup();
  TCompose3DOptions o;
  // A disabled box can still carry its mark, so an option counts only when its box is both checked
  // and enabled.
  o.Round = PRound->Checked() && PRound->Enabled();
  o.Shadow = ShadP->Checked() && ShadP->Enabled();
  o.Glow = SvechP->Checked() && SvechP->Enabled();
  o = EffectiveCompose3D(o);
  o.Background = Comp3DColor->Color32();
  // Loaded for the options left after EffectiveCompose3D; an unused mask goes to Compose3D empty.
  // A failed load returns with the photo already restored.
  TBitmap32 roundMask, glowMask;
  if (o.Round && !LoadDataPicture(kRoundMaskFile, Messages("sm_MissingFile"), roundMask)) return false;
  if (o.Glow && !LoadDataPicture(kGlowMaskFile, Messages("sm_MissingFile"), glowMask)) return false;
  TWaitShown wait(this);
  // The background is laid on a page of the composition's size first.
  const TSize page = Compose3DPageSize(PanelBackup->Width(), PanelBackup->Height(), o);
  TBitmap32 backdrop;
  const bool ready = CompReady->Checked() && CompReady->Enabled();
  // A plain colour needs no page: backdrop stays empty, Compose3D gets a null pointer, and the
  // colour travels in o.Background.
  if (CompGK->Checked() || ready) {
    // The background routines take no target bitmap, so the open document serves as their canvas
    // for a moment. From here on, each failing exit has to restore the photo.
    TBitmap32& doc = ImgView->Bitmap();
    doc.SetSize(page.cx, page.cy);
    // Whatever the background does not cover shows the plain colour.
    doc.Clear(o.Background);
    if (ready) {
      if (!DrawReadyBackground()) {
        RestorePanelBackup();
        return false;
      }
    } else ApplyGradientBackground(Grad3D->ItemIndex(), Grad3d1->Color32(), Grad3d2->Color32());
    // Copied out because the document is about to be overwritten by the result. The photo itself
    // comes from PanelBackup throughout.
    backdrop.Assign(doc);
  }
  TBitmap32 result = ::Compose3D(*PanelBackup, v, o, roundMask, glowMask, backdrop.Empty() ? nullptr : &backdrop);
  if (result.Empty()) {
    // The document may still hold the bare background at this point.
    RestorePanelBackup();
    return false;
  }
  ShowDecorResult(result);
  return true;
}

void TMainForm::Button38Click(QObject* sender) {
  if (!Button37Click(sender)) return;
  CommitHistoryStep(Messages("sm_3D"));
  PersPanel->SetVisible(false);
  // Undoes the folding done in N3D1Click; the height is set even if the history was not folded.
  SetPanelHeight(Imagos, kHistoryHeight);
}

void TMainForm::Button39Click(QObject*) {
  // Also removes a preview that was shown but not confirmed. The history gets its height back
  // below, as it does after OK.
  RestorePanelBackup();
  N10Click(this);
  PersPanel->SetVisible(false);
  SetPanelHeight(Imagos, kHistoryHeight);
}

// ---- old scroll ----

void TMainForm::N181Click(QObject*) { OpenDecorPanel(SvitPanel, kSvitHeight); }

bool TMainForm::Button34Click(QObject*) {
  if (PanelBackup->Empty()) return false;
  RestorePanelBackup();
  TScrollOverlaySettings s;
  // The index plus 1 names the file: the papyrus scroll, index 3, uses Data/Canvas/4.jpg. With
  // nothing chosen, -1 is raised to 0 and gives 1.jpg.
  const QString texture = ProgramPath(QStringLiteral("Data/Canvas/%1.jpg").arg(std::max(SvitKind->ItemIndex(), 0) + 1));
  const QString fade = ProgramPath(QString::fromLatin1(kScrollFadeMaskName));
  const QString missing = Messages("sm_MissingFile");
  // Stops at the first unreadable file, so one message is shown even if both are missing. The
  // photo is already restored by then.
  if (!CheckDataPicture(texture, missing) || !CheckDataPicture(fade, missing)) return false;
  // toStdString gives UTF-8, so the effect receives its file names in that encoding.
  s.TextureFile = texture.toStdString();
  s.FadeMaskFile = fade.toStdString();
  // The margin, the faded edges and the light margin are fixed here; only the texture, its
  // rotation and the overlay mode come from the panel.
  s.MarginPercent = 5;
  s.RotateTexture = SvitRot->Checked();
  s.FadeEdges = true;
  s.LightMargin = true;
  // Anything but index 1, including no selection, means the colour overlay.
  s.OverlayMode = SvitApp->ItemIndex() == 1 ? 1 : 0;
  TIEBitmap photo, out;
  // The effect works on TIEBitmap, so the copy is converted on the way in and the result converted
  // back below.
  photo.Assign(*PanelBackup);
  std::string message;
  TWaitShown wait(this);
  // The effect writes into a separate bitmap, so on failure the document still shows the restored
  // photo; the effect's own text is added to the message.
  if (!TAIEffects().ScrollOverlay(photo, s, 100, out, &message)) {
    ShowMessage(missing + "\n" + QString::fromStdString(message));
    return false;
  }
  TBitmap32 result;
  out.AssignTo(result);
  ShowDecorResult(result);
  return true;
}

void TMainForm::Button35Click(QObject* sender) {
  // The scroll is built anew, so changes made since the last preview are included; if that fails,
  // the panel stays open and no step is recorded.
  if (!Button34Click(sender)) return;
  CommitHistoryStep(Messages("sm_Svit"));
  SvitPanel->SetVisible(false);
}

void TMainForm::Button36Click(QObject*) {
  // Works whether or not a preview was made, since the copy was taken when the panel opened.
  RestorePanelBackup();
  N10Click(this);
  SvitPanel->SetVisible(false);
}
