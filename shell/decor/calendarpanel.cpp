// The calendar panel of the main window: its controls, their handlers, the wizard's
// templates and the style presets, the fonts, and the hooks of the calendar's windows.
#include "shell/core/mainform.h"
#include "platform/forms/gradient.h"

#include <QGridLayout>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/forms/modal.h"
#include "platform/forms/updown.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/calendarpresets.h"
#include "projects/calendarwindows.h"
#include "shell/core/langfile.h"
#include "shell/panels/sidepanel.h"
#include "shell/core/options.h"

namespace {

// PinSidePanel takes these as the pinned panel's top and height. With top 450, the open panel has
// height 410 and the folded one 29. ShowCalendarPanel also adds the top to kPinnedPanelRoom to
// judge whether the side column is high enough.
constexpr int kPanelTop = 450;
constexpr int kPanelHeight = 410;
constexpr int kPanelCollapsed = 29;

// The literals hold Cyrillic as UTF-8 bytes, so they are decoded with fromUtf8. The order of the
// items is kept and becomes the item index that other code sets by number.
QStringList Texts(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* t : items) out << QString::fromUtf8(t);
  return out;
}

// A row of radio buttons in their own box, so each group is exclusive on its own.
QWidget* RadioGroup(QWidget* parent, std::initializer_list<QWidget*> buttons, bool vertical = true) {
  auto* box = new QWidget(parent);
  QBoxLayout* l = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  for (QWidget* b : buttons) {
    // Qt makes radio buttons exclusive among siblings of one parent. The buttons arrive as
    // children of CalendarPan, so without this move choosing a background would clear the calendar
    // kind.
    b->setParent(box);
    l->addWidget(b);
  }
  return box;
}

// Radio buttons in rows of `columns`, so long captions keep the width they need.
QWidget* RadioGrid(QWidget* parent, std::initializer_list<QWidget*> buttons, int columns) {
  auto* box = new QWidget(parent);
  auto* l = new QGridLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  int i = 0;
  for (QWidget* b : buttons) {
    b->setParent(box);
    // Fills row by row: with 2 columns, button 3 goes to row 3 / 2 = 1, column 3 % 2 = 1.
    // `columns` must not be zero.
    l->addWidget(b, i / columns, i % columns);
    ++i;
  }
  return box;
}

// Sets the alpha byte to full and leaves the colour bits alone: 0x00FF0000 becomes 0xFFFF0000.
// EditCalendarFont uses it so that a picked colour cannot be stored as transparent text.
TColor32 Opaque(TColor32 c) { return c | 0xFF000000u; }

}  // namespace

// Builds the controls first, then connects the handlers, then sets the starting choices and runs
// the handlers once by hand. ImgView, SidePanel and N188 must exist before the call, while mnDecor
// may be null.
void TMainForm::SetUpCalendar() {
  // Steps of the window's creation that belong to the calendar.
  if (!CalendarGenerator) CalendarGenerator = std::make_unique<GeneratorCalendar>(*ImgView);
  if (!InfoOfGen) InfoOfGen = std::make_unique<TInfoOfGen>();
  // The four fonts start alike, in opaque black plain Arial. The holiday font is turned red after
  // the loop, so that line has to stay below it.
  for (TFont32* f : {&WorkdayFont, &HolidayFont, &CalendarTitleFont, &MonthNameFont}) {
    f->Name = QStringLiteral("Arial");
    f->Style = 0;
    f->Color = 0xFF000000u;
  }
  HolidayFont.Color = 0xFFFF0000u;

  CalendarPan = new TPanel(this, "CalendarPan", SidePanel);
  // A calendar still being composed is cancelled.
  RegisterSidePanel(CalendarPan, TPanelPreview::None, [this] { Button41Click(this); });
  CalendarPan->setFrameShape(QFrame::StyledPanel);
  auto* pan = new QVBoxLayout(CalendarPan);
  pan->setContentsMargins(2, 2, 2, 2);
  pan->setSpacing(4);
  HeaderControl2 = new THeaderControl(this, "HeaderControl2", "Календарь", CalendarPan);
  HeaderControl2->OnSectionClick = [this](THeaderControl*, int section) {
    Guarded([&] { HeaderControl2SectionClick(section); });
  };
  pan->addWidget(HeaderControl2);
  CalendarTabs = new TPageControl(this, "CalendarTabs", CalendarPan);
  pan->addWidget(CalendarTabs, 1);

  // The parent given here is temporary: RadioGroup or RadioGrid later moves the button into its
  // own box. A radio button left directly on the panel would share exclusivity with other radio
  // buttons left there.
  auto radio = [this](const char* name, const char* caption) {
    auto* r = new TRadioButton(this, name, CalendarPan);
    r->SetCaption(QString::fromUtf8(caption));
    return r;
  };
  auto check = [this](const char* name, const char* caption, QWidget* parent) {
    auto* c = new TCheckBox(this, name, parent);
    c->SetCaption(QString::fromUtf8(caption));
    return c;
  };
  auto button = [this](const char* name, const char* caption, QWidget* parent) {
    auto* b = new TButton(this, name, parent);
    b->SetCaption(QString::fromUtf8(caption));
    return b;
  };
  auto label = [this](const char* name, const char* caption, QWidget* parent) {
    auto* l = new TLabel(this, name, parent);
    l->SetCaption(QString::fromUtf8(caption));
    l->setWordWrap(true);
    return l;
  };
  // Left/right arrows stepping the whole number in `edit` within 0..20.
  auto MakeStepper = [this](const char* name, TEdit* edit) {
    auto* stepper = new TUpDown(this, name, CalTabSettings);
    stepper->SetHorizontal(true);
    stepper->SetRange(0, 20);
    // The start position is read from the edit, so the edit needs its text before the stepper is
    // made. BetweenMonthHor holds "3" and gives 3; text that is not a whole number gives 0.
    stepper->SetPosition(edit->Text().toInt());
    stepper->SetAssociate(edit);
    return stepper;
  };

  // "Основное"
  CalTabMain = new TTabSheet(this, "CalTabMain", CalendarTabs);
  CalTabMain->SetCaption("Основное");
  auto* main = new QGridLayout(CalTabMain);
  KindYear = radio("KindYear", "Календарь на год");
  KindMonth = radio("KindMonth", "Календарь на месяц");
  main->addWidget(RadioGroup(CalTabMain, {KindYear, KindMonth}), 0, 0, 1, 2);
  main->addWidget(label("CalYearLabel", "Год:", CalTabMain), 1, 0);
  YearBase = new TComboBox(this, "YearBase", CalTabMain, true);
  QStringList years;
  for (int y = 2005; y <= 2020; ++y) years << QString::number(y);
  YearBase->SetItems(years);
  // This text is only a starting value: CalendarOptionsLoaded replaces it with YearBaseText.
  YearBase->SetText("2009");
  MarkAsData(YearBase);
  main->addWidget(YearBase, 1, 1);
  main->addWidget(label("CalMonthLabel", "Месяц:", CalTabMain), 2, 0);
  MonthBase = new TComboBox(this, "MonthBase", CalTabMain);
  const ManagerLocationNames names;
  // The list is built as a separate QStringList, so `names` may end with this method. The index in
  // this list is what MonthBaseIndex keeps between runs, so the first month is 0.
  MonthBase->SetItems(QStringList(names.MonthNames.begin(), names.MonthNames.end()));
  main->addWidget(MonthBase, 2, 1);
  main->addWidget(label("CalLayoutLabel", "Макет:", CalTabMain), 3, 0);
  ComboBox1 = new TComboBox(this, "ComboBox1", CalTabMain);
  // ApplyCalendarTemplate selects from this list and from ComboBox3 by item number, taken from a
  // look's LayoutItem. Reordering or inserting captions would make the existing looks choose other
  // layouts.
  ComboBox1->SetItems(Texts({"Вертикальный 3 ряда", "Вертикальный 2 ряда", "Простой горизонтальный",
                             "Горизонтальный по центру", "Горизонтальный нижний", "Горизонтальный боковой",
                             "Горизонтальный сверху", "Горизонтальный круговой"}));
  ComboBox3 = new TComboBox(this, "ComboBox3", CalTabMain);
  ComboBox3->SetItems(Texts({"Простой вертикальный", "Крупный вертикальный", "Вертикальный нижний",
                             "Горизонтальный слева", "Горионтальный справа", "Горизонтальный по центру",
                             "Горизнтальный центр - слева"}));
  main->addWidget(ComboBox1, 3, 1);
  main->addWidget(ComboBox3, 3, 1);  // one of the two lists shows, by the kind
  PodCnd = check("PodCnd", "Подложка календаря", CalTabMain);
  main->addWidget(PodCnd, 5, 0, 1, 2);
  PodOpa = new TTrackBar(this, "PodOpa", CalTabMain);
  PodOpa->SetMin(1);
  PodOpa->SetMax(100);
  PodOpa->SetPosition(50);
  main->addWidget(PodOpa, 6, 0, 1, 2);
  Button2 = button("Button2", "Рабочие дни", CalTabMain);
  Button3 = button("Button3", "Выходные дни", CalTabMain);
  // Go by the caption and the handler here: this button edits MonthNameFont, while FontHeadMonthT
  // below edits CalendarTitleFont.
  FontHeadCalendarT = button("FontHeadCalendarT", "Названия месяцев", CalTabMain);
  FontHeadMonthT = button("FontHeadMonthT", "Заголовок календаря", CalTabMain);
  main->addWidget(Button2, 7, 0);
  main->addWidget(Button3, 7, 1);
  main->addWidget(FontHeadCalendarT, 8, 0);
  main->addWidget(FontHeadMonthT, 8, 1);
  Button8 = button("Button8", "Стиль оформления", CalTabMain);
  main->addWidget(Button8, 9, 0, 1, 2);
  main->setRowStretch(10, 1);

  // "Фон"
  CalTabBack = new TTabSheet(this, "CalTabBack", CalendarTabs);
  CalTabBack->SetCaption("Фон");
  auto* back = new QGridLayout(CalTabBack);
  GCard = radio("GCard", "Готовый");
  MFL = radio("MFL", "Из файла");
  SK = radio("SK", "Однотонный");
  GK = radio("GK", "Градиент");
  back->addWidget(RadioGrid(CalTabBack, {GCard, MFL, SK, GK}, 2), 0, 0, 1, 3);
  Button10 = button("Button10", "Выбрать готовый фон", CalTabBack);
  back->addWidget(Button10, 1, 0, 1, 3);
  BackFile = new TEdit(this, "BackFile", CalTabBack);
  BackFileBrowse = button("BackFileBrowse", "...", CalTabBack);
  BackFileBrowse->setMaximumWidth(32);
  back->addWidget(BackFile, 2, 0, 1, 2);
  back->addWidget(BackFileBrowse, 2, 2);
  FileCrop = check("FileCrop", "Растянуть фон", CalTabBack);
  FMatte = check("FMatte", "Матовый фон", CalTabBack);
  back->addWidget(FileCrop, 3, 0, 1, 3);
  back->addWidget(FMatte, 4, 0, 1, 3);
  back->addWidget(label("CalColourLabel", "Цвет фона:", CalTabBack), 5, 0);
  SColor = new TColorBox(this, "SColor", CalTabBack);
  MarkAsData(SColor);
  back->addWidget(SColor, 5, 1, 1, 2);
  back->addWidget(label("CalGradientLabel", "Градиент:", CalTabBack), 6, 0, 1, 3);
  // The style list takes the tab's whole width and its drop-down the longest name's, so no
  // style name is cut.
  GradType = new TComboBox(this, "GradType", CalTabBack);
  // The looks store a gradient style as an index into this list, and the starting choice below is
  // index 11, so the order of the names matters.
  GradType->SetItems(GradientStyleNames());
  GradType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  back->addWidget(GradType, 7, 0, 1, 3);
  SColor1 = new TColorBox(this, "SColor1", CalTabBack);
  SColor2 = new TColorBox(this, "SColor2", CalTabBack);
  MarkAsData(SColor1);
  MarkAsData(SColor2);
  SColor1->SetSelected(0xFFFFFBF0u);
  SColor2->SetSelected(0xFF0000FFu);
  auto* gradientColours = new QHBoxLayout;
  gradientColours->addWidget(SColor1, 1);
  gradientColours->addWidget(SColor2, 1);
  back->addLayout(gradientColours, 8, 0, 1, 3);
  back->setRowStretch(9, 1);

  // "Настройки"
  CalTabSettings = new TTabSheet(this, "CalTabSettings", CalendarTabs);
  CalTabSettings->SetCaption("Настройки");
  auto* set = new QGridLayout(CalTabSettings);
  set->addWidget(label("CalWeekLabel", "Дни недели:", CalTabSettings), 0, 0);
  OrientWeek = new TComboBox(this, "OrientWeek", CalTabSettings);
  // Index 0 is the vertical week and 1 the horizontal one; ApplyCalendarTemplate relies on these
  // numbers.
  OrientWeek->SetItems(Texts({"Вертикальная", "Горизонтальная"}));
  set->addWidget(OrientWeek, 0, 1, 1, 2);
  set->addWidget(label("CalGapLabel", "Отдалённость элементов", CalTabSettings), 1, 0);
  BetweenMonthHor = new TEdit(this, "BetweenMonthHor", CalTabSettings);
  BetweenMonthHor->SetText("3");
  UpDown1 = MakeStepper("UpDown1", BetweenMonthHor);
  set->addWidget(BetweenMonthHor, 1, 1);
  set->addWidget(UpDown1, 1, 2);
  set->addWidget(label("CalMarginLabel", "Отступы от края листа", CalTabSettings), 2, 0);
  OtstupCalendar = new TEdit(this, "OtstupCalendar", CalTabSettings);
  OtstupCalendar->SetText("1");
  UpDown2 = MakeStepper("UpDown2", OtstupCalendar);
  set->addWidget(OtstupCalendar, 2, 1);
  set->addWidget(UpDown2, 2, 2);
  auto* titleBox = new TGroupBox(this, "CalTitleBox", CalTabSettings);
  titleBox->SetCaption("Заголовок");
  auto* tl = new QVBoxLayout(titleBox);
  VisibleHead = radio("VisibleHead", "Не показывать");
  HeadYear = radio("HeadYear", "Выводить только год");
  HeadText = radio("HeadText", "Произвольная надпись");
  tl->addWidget(RadioGroup(titleBox, {VisibleHead, HeadYear, HeadText}));
  NameCalendar = new TEdit(this, "NameCalendar", titleBox);
  NameCalendar->SetText("Календарь 2009");
  tl->addWidget(NameCalendar);
  tl->addWidget(label("CalTitleSizeLabel", "Размер заголовка", titleBox));
  HeadK = new TTrackBar(this, "HeadK", titleBox);
  HeadK->SetMin(50);
  HeadK->SetMax(300);
  HeadK->SetPosition(100);
  tl->addWidget(HeadK);
  set->addWidget(titleBox, 3, 0, 1, 3);
  set->setRowStretch(4, 1);
  // Hidden settings that hold values.
  HeadPosa = new TComboBox(this, "HeadPosa", CalTabSettings);
  HeadPosa->SetItems(Texts({"Справа", "Слева", "По центру"}));
  HeadPosa->SetVisible(false);
  MarkAsData(HeadPosa);
  MKWidth = new TEdit(this, "MKWidth", CalTabSettings);
  MKWidth->SetText("900");
  MKHeight = new TEdit(this, "MKHeight", CalTabSettings);
  MKHeight->SetText("1200");
  FontHeadCalendar = new TEdit(this, "FontHeadCalendar", CalTabSettings);
  for (TEdit* e : {MKWidth, MKHeight, FontHeadCalendar}) {
    e->SetVisible(false);
    MarkAsData(e);
  }

  // "Фотография"
  CalTabPhoto = new TTabSheet(this, "CalTabPhoto", CalendarTabs);
  CalTabPhoto->SetCaption("Фотография");
  auto* ph = new QGridLayout(CalTabPhoto);
  NoPhoto = radio("NoPhoto", "Без фото");
  AutoPhoto = radio("AutoPhoto", "Одна фотография");
  ph->addWidget(RadioGroup(CalTabPhoto, {NoPhoto, AutoPhoto}, false), 0, 0, 1, 2);
  AddFilename = new TEdit(this, "AddFilename", CalTabPhoto);
  Button4 = button("Button4", "Выбрать", CalTabPhoto);
  ph->addWidget(AddFilename, 1, 0);
  ph->addWidget(Button4, 1, 1);
  CaAuto = radio("CaAuto", "Автоматически");
  CaStretch = radio("CaStretch", "Растягивание");
  ManualCrop = radio("ManualCrop", "Точная обрезка >>");
  ph->addWidget(RadioGroup(CalTabPhoto, {CaAuto, CaStretch, ManualCrop}), 2, 0, 1, 2);
  Cadros = button("Cadros", "Кадрировать фото", CalTabPhoto);
  ph->addWidget(Cadros, 3, 0, 1, 2);
  DSimple = radio("DSimple", "Простое фото");
  DFrame = radio("DFrame", "Наложить рамку");
  DMask = radio("DMask", "Маска");
  ph->addWidget(RadioGroup(CalTabPhoto, {DSimple, DFrame, DMask}), 4, 0, 1, 2);
  // Hidden from the user but still a member of its exclusive box: SetPhotoLook checks it for looks
  // with a mask, which clears DSimple and DFrame.
  DMask->SetVisible(false);
  MarkAsData(DMask);
  AddDFrame = button("AddDFrame", "Выбрать рамку", CalTabPhoto);
  ph->addWidget(AddDFrame, 5, 0, 1, 2);
  ph->setRowStretch(6, 1);

  auto* buttons = new QHBoxLayout;
  Button1 = button("Button1", "Просмотр", CalendarPan);
  Button40 = button("Button40", "ОК", CalendarPan);
  Button41 = button("Button41", "Отмена", CalendarPan);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(Button40);
  buttons->addWidget(Button41);
  pan->addLayout(buttons);
  // The panel stays hidden until ShowCalendarPanel. DSimpleClick tests this visibility, so running
  // it at the end of set-up does not start a preview.
  CalendarPan->SetVisible(false);

  Cndmake = new TTimer(this, "Cndmake", 100, false);
  Cndmake->OnTimer = [this](QObject* s) { CndmakeTimer(s); };

  // Handlers.
  KindYear->OnClick = [this](QObject* s) { KindYearClick(s); };
  KindMonth->OnClick = [this](QObject* s) { KindYearClick(s); };
  for (TRadioButton* r : {VisibleHead, HeadYear, HeadText}) r->OnClick = [this](QObject* s) { VisibleHeadClick(s); };
  for (TRadioButton* r : {GCard, MFL, SK, GK}) r->OnClick = [this](QObject* s) { GCardClick(s); };
  PodCnd->OnClick = [this](QObject* s) { PodCndClick(s); };
  Button8->OnClick = [this](QObject* s) { Button8Click(s); };
  for (TRadioButton* r : {NoPhoto, AutoPhoto}) r->OnClick = [this](QObject* s) { NoPhotoClick(s); };
  for (TRadioButton* r : {CaAuto, CaStretch, ManualCrop}) r->OnClick = [this](QObject* s) { ManualCropClick(s); };
  Cadros->OnClick = [this](QObject* s) { CadrosClick(s); };
  Button4->OnClick = [this](QObject* s) { Button4Click(s); };
  AddDFrame->OnClick = [this](QObject* s) { AddDFrameClick(s); };
  for (TRadioButton* r : {DSimple, DFrame, DMask}) r->OnClick = [this](QObject* s) { DSimpleClick(s); };
  // The font is handed over by reference, so an accepted choice is written straight into the
  // form's own field. The same editor serves the four fonts.
  Button2->OnClick = [this](QObject*) { EditCalendarFont(WorkdayFont); };
  Button3->OnClick = [this](QObject*) { EditCalendarFont(HolidayFont); };
  FontHeadCalendarT->OnClick = [this](QObject*) { EditCalendarFont(MonthNameFont); };
  FontHeadMonthT->OnClick = [this](QObject*) { EditCalendarFont(CalendarTitleFont); };
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  Button40->OnClick = [this](QObject* s) { Button40Click(s); };
  Button41->OnClick = [this](QObject* s) { Button41Click(s); };
  BackFileBrowse->OnClick = [this](QObject*) {
    OPD->Title = QString::fromUtf8("Фон календаря");
    // Clearing the name keeps an earlier pick from the shared dialog out of this one. Cancelling
    // or choosing nothing leaves BackFile as it was.
    OPD->FileName.clear();
    if (OPD->Execute() && !OPD->FileName.isEmpty()) BackFile->SetText(OPD->FileName);
  };

  // Initial states.
  KindYear->SetChecked(true);
  SK->SetChecked(true);
  VisibleHead->SetChecked(true);
  {
    // Only the handler, when the user runs it, renames "Кадрировать фото"; set-up keeps the
    // designed caption and gives the photo controls their enabling below.
    const DetachedHandler detached(AutoPhoto->OnClick);
    AutoPhoto->SetChecked(true);
  }
  // Checking CaAuto leaves ManualCrop off, so EnableCalendarPhotoControls below disables Cadros
  // even though AutoPhoto is on.
  CaAuto->SetChecked(true);
  DSimple->SetChecked(true);
  OrientWeek->SetItemIndex(1);
  MonthBase->SetItemIndex(0);
  HeadPosa->SetItemIndex(2);
  GradType->SetItemIndex(11);
  ComboBox1->SetItemIndex(0);
  ComboBox3->SetItemIndex(0);
  FontHeadCalendar->SetText("Arial");
  AddFilename->SetText(ProgramPath("Data/Cards/Nature/01.jpg"));
  // Run directly so that the enabled and visible states of the dependent controls match the
  // starting choices. These calls must follow the choices above, since the handlers only read
  // them.
  KindYearClick(this);
  VisibleHeadClick(this);
  GCardClick(this);
  PodCndClick(this);
  EnableCalendarPhotoControls();
  DSimpleClick(this);

  // The command (its tool button follows the menu item).
  N188->OnClick = [this](QObject* s) { N188Click(s); };
  // Sets the state for now; the connection below works it out again each time the menu is about to
  // open, because the document may have been opened or closed since. Without mnDecor only this
  // first value is set here.
  N188->SetEnabled(!DocumentEmpty());
  if (mnDecor) {
    QObject::connect(mnDecor->SubMenu(), &QMenu::aboutToShow, this, [this] { N188->SetEnabled(!DocumentEmpty()); });
  }

}

// The calendar's windows are made after this one: their hooks are set once they exist.
void TMainForm::ConnectCalendarWindows() {
  if (Templas) Templas->ProgramFolder = ProgramFolder();
  if (KindBrowser) {
    KindBrowser->LoadGlyphs(ProgramFolder());
    // The look is put into the panel's controls first and the preview is run after it, so that the
    // preview sees the new settings.
    KindBrowser->OnStyle = [this](int style) {
      ApplyCalendarStyle(style);
      Button1Click(this);
    };
  }
  if (Frama) {
    Frama->FillTiles(ProgramFolder());
    Frama->OnPreview = [this] {
      // Frama can report a preview while the calendar panel is hidden; in that case no calendar is
      // built.
      if (CalendarPan->Visible()) Button1Click(this);
    };
  }
  if (CropLa) {
    // The path is read from the edit at each call, so the crop window gets the photo chosen last
    // and not the one set when the hooks were made.
    CropLa->PhotoFile = [this] { return AddFilename->Text(); };
    // The explicit return type matters: without it the lambda would return a copy of the number.
    // As written, the caller reaches the form's own CalendarPhotoAspect and can change it.
    CropLa->PhotoAspect = [this]() -> double& { return CalendarPhotoAspect; };
    CropLa->OnCropped = [this] {
      if (CalendarPan->Visible()) Button1Click(this);
    };
  }
}

// Brings the loaded options into the controls. A null MonthBase means SetUpCalendar has not run,
// and nothing is done. The hooks are connected here as well, and the month and year are copied
// both to the panel and to the wizard.
void TMainForm::CalendarOptionsLoaded() {
  if (!MonthBase) return;
  ConnectCalendarWindows();
  MonthBase->SetItemIndex(MonthBaseIndex);
  YearBase->SetText(YearBaseText);
  if (Templas) {
    Templas->MonthBase->SetItemIndex(MonthBaseIndex);
    Templas->YearBase->SetText(YearBaseText);
  }
}

// The reverse of CalendarOptionsLoaded, taking the values from the panel and not from the wizard.
// Without the controls, the stored month and year keep their present values.
void TMainForm::CalendarOptionsToSave() {
  if (!MonthBase) return;
  // With no month selected the index is -1, which is stored as 0, the first month.
  MonthBaseIndex = std::max(0, MonthBase->ItemIndex());
  YearBaseText = YearBase->Text();
}

// ---- control handlers ----

void TMainForm::KindYearClick(QObject*) {
  // The month matters only for a one-month calendar. The two layout lists share a grid cell, so
  // they are shown by opposite radio buttons and do not cover each other.
  MonthBase->SetEnabled(KindMonth->Checked());
  ComboBox3->SetVisible(KindMonth->Checked());
  ComboBox1->SetVisible(KindYear->Checked());
}

// The title text can be edited only while the custom title is chosen; its text is kept when
// another title option is picked.
void TMainForm::VisibleHeadClick(QObject*) { NameCalendar->SetEnabled(HeadText->Checked()); }

// Gives each background source its own controls: with SK checked, SColor is enabled while the file
// and gradient controls are disabled. Disabled controls keep their values, so returning to a
// source brings back its earlier settings.
void TMainForm::GCardClick(QObject*) {
  Button10->SetEnabled(GCard->Checked());
  BackFile->SetEnabled(MFL->Checked());
  BackFileBrowse->SetEnabled(MFL->Checked());
  FileCrop->SetEnabled(MFL->Checked());
  FMatte->SetEnabled(MFL->Checked());
  SColor->SetEnabled(SK->Checked());
  GradType->SetEnabled(GK->Checked());
  SColor1->SetEnabled(GK->Checked());
  SColor2->SetEnabled(GK->Checked());
}

void TMainForm::PodCndClick(QObject*) { PodOpa->SetEnabled(PodCnd->Checked()); }

void TMainForm::Button8Click(QObject*) {
  // No result is read here: a chosen style comes back through OnStyle, which
  // ConnectCalendarWindows sets.
  if (KindBrowser) KindBrowser->ShowModal();
}

// Cropping needs both a photo and the exact crop: AutoPhoto with CaAuto leaves Cadros disabled,
// AutoPhoto with ManualCrop enables it. Unlike NoPhotoClick this changes no caption, so set-up can
// use it.
void TMainForm::EnableCalendarPhotoControls() {
  Button4->SetEnabled(AutoPhoto->Checked());
  ManualCrop->SetEnabled(AutoPhoto->Checked());
  Cadros->SetEnabled(AutoPhoto->Checked() && ManualCrop->Checked());
}

void TMainForm::NoPhotoClick(QObject*) {
  EnableCalendarPhotoControls();
  if (AutoPhoto->Checked()) {
    Cadros->SetCaption(QString::fromUtf8("Кадрирование фото"));
    // font() gives read-only access to the widget's font, so the change is made on a copy and set
    // back.
    QFont f = Cadros->font();
    f.setBold(false);
    Cadros->setFont(f);
  }
}

// AutoPhoto needs no test here because ManualCrop itself is disabled without a photo, and
// CadrosClick checks AutoPhoto again before it opens the crop window.
void TMainForm::ManualCropClick(QObject*) { Cadros->SetEnabled(ManualCrop->Checked()); }

void TMainForm::CadrosClick(QObject*) {
  if (AutoPhoto->Checked() && CropLa) CropLa->ShowModal();
}

void TMainForm::Button4Click(QObject*) {
  OPD->Title = Messages("sm_OpenTitle");
  OPD->FileName.clear();
  // Leaving here on cancel keeps the current photo and its crop choice.
  if (!OPD->Execute() || OPD->FileName.isEmpty()) return;
  AddFilename->SetText(OPD->FileName);
  // A new photo starts with automatic fitting, not with the exact crop chosen for the previous
  // one. The crop button is then disabled directly, whether or not the radio buttons' handlers
  // have run. This comes before the rebuild, which should see the new choice.
  ManualCrop->SetChecked(false);
  CaAuto->SetChecked(true);
  Cadros->SetEnabled(false);
  // The page is built again with the new photo (never a second photo on the flattened page).
  if (CalendarPan->Visible()) Button1Click(this);
}

void TMainForm::AddDFrameClick(QObject*) {
  if (!Frama) return;
  // The frame picker's frame: 150 below this frame's top, 332 left of its right edge, 460
  // high.
  const QRect outer = frameGeometry();
  const QMargins m = Frama->FrameMargins();
  // move() places the window's outer frame, so no margins are needed here. With this form at x =
  // 100 and 1000 wide, the picker goes to 100 + 1000 - 332 = 768.
  Frama->move(outer.x() + outer.width() - 332, outer.y() + 150);
  // resize() sets the size without the window frame, so the frame's margins are taken off: with 30
  // above and 8 below, the inside is 460 - 38 = 422 high. The lower limit of 1 keeps the height
  // positive.
  Frama->resize(Frama->width(), std::max(1, 460 - m.top() - m.bottom()));
  Frama->SetCaption(QString::fromUtf8("Выбор рамки"));
  if (Frama->ShowModal() == mrOk && CalendarPan->Visible()) Button1Click(this);
}

void TMainForm::DSimpleClick(QObject*) {
  // Choosing DSimple rebuilds the calendar at once, whereas DFrame only enables the picker, and
  // the rebuild then follows from AddDFrameClick or Frama's OnPreview. No rebuild starts here
  // while the panel is hidden, the document is empty or the Cndmake timer is enabled.
  AddDFrame->SetEnabled(DFrame->Checked());
  if (DSimple->Checked() && CalendarPan->Visible() && !DocumentEmpty() && Cndmake && !Cndmake->Enabled())
    Button1Click(this);
}

void TMainForm::HeaderControl2SectionClick(int section) {
  // Section 0 unfolds the panel and section 1 folds it; other section numbers change nothing.
  if (section != 0 && section != 1) return;
  // Folded, only the header shows.
  const bool open = section == 0;
  CalendarTabs->SetVisible(open);
  for (TButton* b : {Button1, Button40, Button41}) b->SetVisible(open);
  // The top stays the same in both states and only the height changes, 410 open or 29 folded.
  PinSidePanel(CalendarPan, kPanelTop, open ? kPanelHeight : kPanelCollapsed);
}

void TMainForm::ShowCalendarPanel() {
  // The side panel widens to the calendar's controls while the calendar is made.
  CalendarPan->SetVisible(true);
  // The side panel does not get narrower than kSidePanelWidth. Beyond that it follows the
  // controls: a minimum width of 300 asks for 304.
  SidePanel->setFixedWidth(std::max(kSidePanelWidth, CalendarPan->minimumSizeHint().width() + 4));
  // Room for the panel: the history folds to its header when the side panel is too low.
  if (SideColumnHeight(SidePanel) < kPanelTop + kPinnedPanelRoom) SetPanelHeight(Imagos, kHistoryFoldedHeight);
  // Going through the header's handler unfolds the panel even if it was folded when last used, and
  // pins it at its full height.
  HeaderControl2SectionClick(0);
}

// Undoes ShowCalendarPanel. The width and the history height go back to their fixed standard
// values, not to sizes remembered from before the panel was shown.
void TMainForm::HideCalendarPanel() {
  CalendarPan->SetVisible(false);
  SidePanel->setFixedWidth(kSidePanelWidth);
  SetPanelHeight(Imagos, kHistoryOpenHeight);
}

// ---- fonts ----

void TMainForm::SelectBrowserFont(const QString& name) {
  if (FontBrowser) FontBrowser->SelectFont(name);
}

// Loads the font into the shared FontBrowser, then copies the choice back. The font is written
// only after mrOk, so cancelling leaves its colour, name and style together as they were.
void TMainForm::EditCalendarFont(TFont32& font) {
  if (!FontBrowser) return;
  FontBrowser->ColorIt->SetSelected(font.Color);
  SelectBrowserFont(font.Name);
  FontBrowser->SetSample(font.Name, font.Style);
  if (FontBrowser->ShowModal() != mrOk) return;
  // The browser's colour may come without full alpha, so it is made opaque before it is stored.
  font.Color = Opaque(FontBrowser->ColorIt->Selected());
  font.Name = FontBrowser->SampleName();
  font.Style = FontBrowser->SampleStyle();
}

// ---- templates and styles ----

namespace {

// The controls a look sets, in the order the template and style tables name them.
void SetBackground(TMainForm& f, const TCalendarLook& l) {
  // Checks the radio button of the look's source and fills that source's controls. Controls of the
  // other sources keep what they held before.
  switch (l.Background) {
    case TCalBackground::Colour:
      f.SK->SetChecked(true);
      f.SColor->SetSelected(l.Colour);
      // The plain colour stays the chosen background; the gradient controls are only filled, so
      // these values are there if the user switches to the gradient.
      if (l.AlsoGradient) {
        f.GradType->SetItemIndex(l.GradientStyle);
        f.SColor1->SetSelected(l.Gradient1);
        f.SColor2->SetSelected(l.Gradient2);
      }
      break;
    case TCalBackground::Gradient:
      f.GK->SetChecked(true);
      f.GradType->SetItemIndex(l.GradientStyle);
      f.SColor1->SetSelected(l.Gradient1);
      f.SColor2->SetSelected(l.Gradient2);
      break;
    case TCalBackground::Picture:
      f.MFL->SetChecked(true);
      // The two parts are simply joined and no separator is added, so the folder and the table's
      // path must fit together as they are.
      f.BackFile->SetText(ProgramFolder() + QString::fromUtf8(l.Picture));
      break;
  }
}

void SetPhotoLook(TMainForm& f, const TCalendarLook& l) {
  // An unchanged look leaves the photo choice, the frame and the mask as the user set them. The
  // other values turn the photo on.
  if (l.Photo == TCalPhoto::Unchanged) return;
  f.AutoPhoto->SetChecked(true);
  if (l.Photo == TCalPhoto::Frame) {
    f.DFrame->SetChecked(true);
    // The radio button is set even without the Frama window; only the frame's width and file are
    // then skipped. The mask branch treats Maska the same way.
    if (Frama) {
      Frama->Dal->SetPosition(l.FrameWidth);
      Frama->PhotoFrame->SetText(ProgramFolder() + QString::fromUtf8(l.PhotoFile));
    }
  } else {
    f.DMask->SetChecked(true);
    if (Maska) Maska->MaskFile->SetText(ProgramFolder() + QString::fromUtf8(l.PhotoFile));
  }
}

// Resets the four colours, so a user's own font colours are lost when a look is applied. Font
// names stay, and of the styles only the title's is replaced.
void SetFontColours(TMainForm& f, const TCalendarLook& l) {
  f.WorkdayFont.Color = 0xFF000000u;
  f.HolidayFont.Color = 0xFFFF0000u;
  f.MonthNameFont.Color = 0xFF000000u;
  f.CalendarTitleFont.Color = l.TitleColour;
  f.CalendarTitleFont.Style = l.TitleStyle;
}

}  // namespace

void TMainForm::ApplyCalendarTemplate() {
  if (!Templas) return;
  const int group = CalendarTemplateGroup(Templas->KindYear->Checked(), Templas->Albuma->Checked());
  const int number = Templas->TempView->SelectedImage();
  // Horizontal is set first as the default, and a look with VerticalWeek changes it below. It
  // therefore applies even when no look is found for the group and number.
  OrientWeek->SetItemIndex(1);
  if (const TCalendarLook* l = CalendarTemplate(group, number)) {
    (group < 2 ? ComboBox1 : ComboBox3)->SetItemIndex(l->LayoutItem);
    if (l->VerticalWeek) OrientWeek->SetItemIndex(0);
    PodCnd->SetChecked(l->Underlay);
    // A negative opacity means the look has none of its own, and the slider keeps its position.
    if (l->Opacity >= 0) PodOpa->SetPosition(l->Opacity);
    SetBackground(*this, *l);
    BetweenMonthHor->SetText(QString::fromUtf8(l->Gap));
    OtstupCalendar->SetText(QString::fromUtf8(l->Margin));
    if (l->Title == TCalTitle::Year) {
      HeadYear->SetChecked(true);
      HeadK->SetPosition(l->HeadK);
    } else {
      VisibleHead->SetChecked(true);
    }
    SetPhotoLook(*this, *l);
    SetFontColours(*this, *l);
  }
  // These two lines must follow SetFontColours, which overwrites the title's style: HeadCur then
  // has the last word and makes it bold. They run without a look too. The casts give both branches
  // of the choice the same type.
  MonthNameFont.Style = Templas->MonthsCur->Checked() ? TFontStyles(fsBold | fsItalic) : TFontStyles(0);
  if (Templas->HeadCur->Checked()) CalendarTitleFont.Style = fsBold;
}

// Sets a style over the present layout: the kind, the layout lists and the week's direction are
// not touched. An unknown style number gives null and changes nothing.
void TMainForm::ApplyCalendarStyle(int style) {
  const TCalendarLook* l = CalendarStyle(style);
  if (!l) return;
  PodCnd->SetChecked(l->Underlay);
  // Unlike templates, styles use fixed values for opacity, gap and margin. They equal the values
  // SetUpCalendar starts with: 50, 3 and 1.
  PodOpa->SetPosition(50);
  SetBackground(*this, *l);
  BetweenMonthHor->SetText("3");
  OtstupCalendar->SetText("1");
  // Custom only switches to the user's own title; the text in NameCalendar is left as it is.
  if (l->Title == TCalTitle::Custom) HeadText->SetChecked(true);
  else VisibleHead->SetChecked(true);
  SetPhotoLook(*this, *l);
  SetFontColours(*this, *l);
}
