/*
 * Builds the calendar's dialog windows and the picture and crop helpers they need. Each
 * constructor creates its widgets, attaches the handlers and, where the window has one, runs its
 * FormCreate to set the starting state. The windows hand their results back through public
 * widgets, modal results and callbacks that the owner may leave unset, so none of them builds a
 * page itself. The crop window carries the most state: it darkens a loaded photo, lets a rubber
 * band move a layer over it, and on OK cuts the chosen part from a fresh load of the same file.
 * Its layer is rebuilt on each activation and must be detached from the rubber band before it is
 * deleted.
 */
#include "projects/calendarwindows.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "imageops/edit_adjust.h"
#include "platform/gr32/views/image32.h"
#include "platform/gr32/views/layers32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "projects/calendarmodel.h"
#include "projects/calendarpresets.h"

// These pointers start as null, and the constructors below do not set them; whoever creates a
// window assigns its pointer.
TTemplas* Templas = nullptr;
TFontBrowser* FontBrowser = nullptr;
TKindBrowser* KindBrowser = nullptr;
TCropLa* CropLa = nullptr;
TFrama* Frama = nullptr;
TMaska* Maska = nullptr;

namespace {

// Besides being the button's text, this caption is the wizard's state: CreateCndClick compares
// against it to tell "next page" from "finish". Changing the button's caption elsewhere would
// change what the button does.
const char* const kCreateCaption = "Создать календарь";

// The finite test comes first because clamp does not turn a NaN into a number, and casting one to
// int is undefined. Ties go to the even neighbour in the default rounding mode.
int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::nearbyint(std::clamp(v, -2.0e9, 2.0e9)));
}

// The owner and the parent widget are passed separately, so a button can sit inside a nested
// container while still belonging to the form.
TButton* MakeButton(TComponent* owner, const char* name, const char* caption, QWidget* parent) {
  auto* b = new TButton(owner, name, parent);
  b->SetCaption(QString::fromUtf8(caption));
  return b;
}

}  // namespace

void LoadPictureFile(const QString& path, TBitmap32& out) {
  // Decoding and conversion go through local bitmaps, so an exception from either step leaves
  // `out` as it was.
  TIEBitmap bmp;
  TImageEnIO io;
  io.AttachIEBitmap(&bmp);
  io.LoadFromFile(path.toStdString());
  TBitmap32 result;
  bmp.AssignTo(result);
  // Pixels only: the bitmap keeps its own properties and change hook.
  out.SetSize(result.Width(), result.Height());
  // The buffers have equal length only because SetSize has just run. The copy writes raw pixels
  // without announcing a change, so a caller showing this bitmap must call Changed itself, as
  // TCropLa::FormActivate does.
  std::copy_n(result.Bits(), size_t(result.Width()) * size_t(result.Height()), out.Bits());
}

// ---------------------------------------------------------------------------------------
// TTemplas

TTemplas::TTemplas(QWidget* parent) : TForm("Templas", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption("Создание календаря");
  resize(600, 520);
  auto* layout = new QVBoxLayout(this);
  // The pages are addressed by index elsewhere: 0 size, 1 settings, 2 template. TeTabsChange tests
  // for index 2, so adding or reordering pages means changing that test.
  TeTabs = new TPageControl(this, "TeTabs", this);
  layout->addWidget(TeTabs);

  TabSize = new TTabSheet(this, "TabSize", TeTabs);
  TabSize->SetCaption("Размер");
  auto* p1 = new QVBoxLayout(TabSize);
  Label1 = new TLabel(this, "Label1", TabSize);
  Label1->SetCaption("Выберите формат календаря:");
  CndForm = new TListBox(this, "CndForm", TabSize);
  QStringList formats;
  // Rows are added in format order, so the selected row index can be passed directly to
  // CalendarFormatSize.
  for (int i = 0; i < kCalendarFormatCount; ++i) formats << CalendarFormatText(i);
  CndForm->SetItems(formats);
  p1->addWidget(Label1);
  p1->addWidget(CndForm, 1);

  TabSettings = new TTabSheet(this, "TabSettings", TeTabs);
  TabSettings->SetCaption("Настройки");
  auto* p2 = new QGridLayout(TabSettings);
  KindYear = new TRadioButton(this, "KindYear", TabSettings);
  KindYear->SetCaption("Календарь на год");
  KindMonth = new TRadioButton(this, "KindMonth", TabSettings);
  KindMonth->SetCaption("Календарь на месяц");
  YearLabel = new TLabel(this, "YearLabel", TabSettings);
  YearLabel->SetCaption("Год:");
  YearBase = new TComboBox(this, "YearBase", TabSettings, true);
  QStringList years;
  for (int y = 2005; y <= 2020; ++y) years << QString::number(y);
  YearBase->SetItems(years);
  // The same year that CalendarYearFromText falls back to when the field cannot be read.
  YearBase->SetText("2009");
  MonthLabel = new TLabel(this, "MonthLabel", TabSettings);
  MonthLabel->SetCaption("Месяц:");
  MonthBase = new TComboBox(this, "MonthBase", TabSettings);
  const ManagerLocationNames names;
  // Rows follow the order of the month names, so the row index counts from 0 while a month number
  // such as TMonthsCalendar::Month starts at 1.
  MonthBase->SetItems(QStringList(names.MonthNames.begin(), names.MonthNames.end()));
  MonthsCur = new TCheckBox(this, "MonthsCur", TabSettings);
  MonthsCur->SetCaption("Выделять названия месяцев жирным шрифтом и курсивом");
  HeadCur = new TCheckBox(this, "HeadCur", TabSettings);
  HeadCur->SetCaption("Выделять название календаря жирным шрифтом");
  p2->addWidget(KindYear, 0, 0, 1, 2);
  p2->addWidget(KindMonth, 1, 0, 1, 2);
  p2->addWidget(YearLabel, 2, 0);
  p2->addWidget(YearBase, 2, 1);
  p2->addWidget(MonthLabel, 3, 0);
  p2->addWidget(MonthBase, 3, 1);
  p2->addWidget(MonthsCur, 4, 0, 1, 2);
  p2->addWidget(HeadCur, 5, 0, 1, 2);
  p2->setRowStretch(6, 1);

  TabTemplate = new TTabSheet(this, "TabTemplate", TeTabs);
  TabTemplate->SetCaption("Шаблон");
  auto* p3 = new QVBoxLayout(TabTemplate);
  auto* orient = new QHBoxLayout;
  Label2 = new TLabel(this, "Label2", TabTemplate);
  Label2->SetCaption("Ориентация страницы:");
  auto* radios = new QWidget(TabTemplate);
  auto* rl = new QHBoxLayout(radios);
  rl->setContentsMargins(0, 0, 0, 0);
  Booka = new TRadioButton(this, "Booka", radios);
  Booka->SetCaption("Книжная");
  Albuma = new TRadioButton(this, "Albuma", radios);
  Albuma->SetCaption("Альбомная");
  rl->addWidget(Booka);
  rl->addWidget(Albuma);
  orient->addWidget(Label2);
  orient->addWidget(radios);
  orient->addStretch(1);
  p3->addLayout(orient);
  TempView = new TImageEnMView(TabTemplate);
  TempView->setObjectName("TempView");
  TempView->SetThumbWidth(120);
  TempView->SetThumbHeight(125);
  TempView->Background = clWhite;
  TempView->SelectionColor = clRed;
  TempView->SelectionWidth = 3;
  TempView->Style = iemsFlat;
  TempView->setMinimumSize(420, 300);
  p3->addWidget(TempView, 1);

  auto* buttons = new QHBoxLayout;
  CreateCnd = MakeButton(this, "CreateCnd", "Далее >>", this);
  Button2 = MakeButton(this, "Button2", "Закрыть", this);
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  buttons->addStretch(1);
  buttons->addWidget(CreateCnd);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  // Attached after all the widgets exist, because the handlers reach across pages: the orientation
  // radios refill the view, and that also reads the kind chosen on the settings page.
  KindYear->OnClick = [this](QObject* s) { KindYearClick(s); };
  KindMonth->OnClick = [this](QObject* s) { KindYearClick(s); };
  Booka->OnClick = [this](QObject* s) { BookaClick(s); };
  Albuma->OnClick = [this](QObject* s) { BookaClick(s); };
  CreateCnd->OnClick = [this](QObject* s) { CreateCndClick(s); };
  TeTabs->OnChange = [this](QObject* s) { TeTabsChange(s); };
  KindYear->SetChecked(true);
  Albuma->SetChecked(true);
  FormCreate(this);
}

// Selects the last sheet format and the first month. KindYearClick is called directly so that the
// month list is enabled or disabled correctly even if checking the radio in the constructor raised
// no click.
void TTemplas::FormCreate(QObject*) {
  CndForm->SetItemIndex(6);
  MonthBase->SetItemIndex(0);
  KindYearClick(this);
  TeTabs->SetActivePageIndex(0);
}

// Only the month list depends on the kind here. The thumbnails are not refreshed, since the kind
// is changed on another page and TeTabsChange refills them on entering the template page.
void TTemplas::KindYearClick(QObject*) { MonthBase->SetEnabled(KindMonth->Checked()); }

void TTemplas::CreateCndClick(QObject*) {
  // Until the template page has been reached the button moves one page on. After that the caption
  // is not set back, so going back to an earlier page and pressing the button accepts the window
  // at once.
  if (CreateCnd->Caption() != QString::fromUtf8(kCreateCaption)) {
    TeTabs->SetActivePageIndex(std::min(TeTabs->ActivePageIndex() + 1, TeTabs->PageCount() - 1));
    // Called directly so that the template page is filled and the caption switched whether or not
    // setting the index raises OnChange. Running it twice does no harm, as the fill clears the
    // view first.
    TeTabsChange(this);
  } else {
    SetModalResult(mrOk);
  }
}

void TTemplas::TeTabsChange(QObject*) {
  if (TeTabs->ActivePageIndex() != 2) return;
  FillThumbnails();
  CreateCnd->SetCaption(QString::fromUtf8(kCreateCaption));
}

void TTemplas::BookaClick(QObject*) { FillThumbnails(); }

void TTemplas::FillThumbnails() {
  // Clearing first keeps the thumbnails of the previous group from mixing with the new ones; if
  // the folder does not exist, the view simply stays empty.
  TempView->Clear();
  // The group chosen here is the first index of the template table, so a thumbnail's position can
  // stand for the template number only while the folder lists its files in the table's order.
  const int group = CalendarTemplateGroup(KindYear->Checked(), Albuma->Checked());
  const QString folder = QDir(ProgramFolder).filePath(CalendarTemplateFolder(group));
  if (QFileInfo(folder).isDir()) TempView->FillFromDirectory(folder);
  for (int i = 0; i < TempView->ImageCount(); ++i) TempView->SetImageBottomText(i, QString());
}

// ---------------------------------------------------------------------------------------
// TFontBrowser

QStringList CalendarFontFamilies() {
  QStringList out;
  for (const QString& f : QFontDatabase::families())
    if (QFontDatabase::isScalable(f) && !QFontDatabase::isPrivateFamily(f)) out << f;
  // Arial is offered even when it is not installed: TFontBrowser selects it at the start, and
  // ShowSample draws it with a substitute font.
  if (!out.contains(QStringLiteral("Arial"))) out << QStringLiteral("Arial");
  out.removeDuplicates();
  // Sorting ignores case, so that a family written in lower case is listed among its neighbours
  // and not after every capitalised name.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return out;
}

// The sample's name and style are kept in FSampleName and FSampleStyle, and the widgets are
// synchronised with them when the window is activated. Handlers are attached before FormCreate
// selects the starting font.
TFontBrowser::TFontBrowser(QWidget* parent) : TForm("FontBrowser", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption("Выбор шрифта");
  auto* layout = new QHBoxLayout(this);
  RealFont = new TListBox(this, "RealFont", this);
  RealFont->SetItems(CalendarFontFamilies());
  RealFont->setMinimumWidth(220);
  layout->addWidget(RealFont, 1);
  auto* right = new QVBoxLayout;
  TestSt = new TEdit(this, "TestSt", this);
  TestSt->SetText("Шрифт отображется нормально");
  TestSt->setReadOnly(true);
  TestSt->setMinimumWidth(340);
  BoldIt = new TCheckBox(this, "BoldIt", this);
  BoldIt->SetCaption("Жирный");
  ItaIt = new TCheckBox(this, "ItaIt", this);
  ItaIt->SetCaption("Курсив");
  UnderIt = new TCheckBox(this, "UnderIt", this);
  UnderIt->SetCaption("Подчёркнутый");
  ColorIt = new TColorBox(this, "ColorIt", this, true);
  Button1 = MakeButton(this, "Button1", "ОК", this);
  Button1->ModalResult = mrOk;
  Button1->Default = true;
  Button2 = MakeButton(this, "Button2", "Отмена", this);
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  right->addWidget(TestSt);
  right->addWidget(BoldIt);
  right->addWidget(ItaIt);
  right->addWidget(UnderIt);
  right->addWidget(ColorIt);
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  right->addLayout(buttons);
  layout->addLayout(right);

  RealFont->OnClick = [this](QObject* s) { RealFontClick(s); };
  for (TCheckBox* c : {BoldIt, ItaIt, UnderIt}) c->OnClick = [this](QObject* s) { StyleClick(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  FormCreate(this);
}

void TFontBrowser::FormCreate(QObject*) { SelectFont(QStringLiteral("Arial")); }

// The match is exact, including case. When the name is not in the list, the selection stays as it
// was and the result is false. The sample itself is not updated here; that happens on a click or
// on activation.
bool TFontBrowser::SelectFont(const QString& name) {
  for (int i = 0; i < RealFont->ItemCount(); ++i)
    if (RealFont->Item(i) == name) {
      RealFont->SetItemIndex(i);
      return true;
    }
  return false;
}

// Does not move the list selection. FormActivate later takes the name from the selected row, so a
// caller opening the window for a given font needs SelectFont as well; the style given here is the
// one that survives.
void TFontBrowser::SetSample(const QString& name, TFontStyles style) {
  FSampleName = name;
  FSampleStyle = style;
  ShowSample();
}

void TFontBrowser::FormActivate(QObject*) {
  // Guards against StyleClick running while the boxes are only partly set. With bold and italic
  // stored, checking the bold box could otherwise trigger a reread while the italic box is still
  // clear, and italic would be lost.
  FSyncing = true;
  BoldIt->SetChecked(FSampleStyle & fsBold);
  ItaIt->SetChecked(FSampleStyle & fsItalic);
  UnderIt->SetChecked(FSampleStyle & fsUnderline);
  FSyncing = false;
  // A selected row takes precedence over the name from SetSample; without a selection the stored
  // name is kept.
  if (RealFont->ItemIndex() >= 0) FSampleName = RealFont->Item(RealFont->ItemIndex());
  ShowSample();
}

void TFontBrowser::RealFontClick(QObject*) {
  if (RealFont->ItemIndex() < 0) return;
  FSampleName = RealFont->Item(RealFont->ItemIndex());
  ShowSample();
}

void TFontBrowser::StyleClick(QObject*) {
  if (FSyncing) return;
  auto apply = [this](TCheckBox* c, TFontStyles flag) {
    // Only the one flag is set or cleared, so style bits that have no check box here pass through
    // unchanged.
    FSampleStyle = c->Checked() ? (FSampleStyle | flag) : (FSampleStyle & ~flag);
  };
  apply(BoldIt, fsBold);
  apply(ItaIt, fsItalic);
  apply(UnderIt, fsUnderline);
  ShowSample();
}

void TFontBrowser::ShowSample() {
  const bool arial = FSampleName.compare("Arial", Qt::CaseInsensitive) == 0 ||
                     FSampleName.compare("Arial Cyr", Qt::CaseInsensitive) == 0;
  QFont f(arial ? QStringLiteral("Liberation Sans") : FSampleName);
  f.setPointSize(12);
  f.setBold(FSampleStyle & fsBold);
  f.setItalic(FSampleStyle & fsItalic);
  f.setUnderline(FSampleStyle & fsUnderline);
  TestSt->setFont(f);
}

// ---------------------------------------------------------------------------------------
// TKindBrowser

TKindBrowser::TKindBrowser(QWidget* parent) : TForm("KindBrowser", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption("Выбор стиля");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // The count and order match the presets behind CalendarStyle. Object names count from 1, but the
  // click passes the index from 0, so BitBtn1 applies style 0.
  for (int i = 0; i < 8; ++i) {
    BitBtn[i] = new TButton(this, QStringLiteral("BitBtn%1").arg(i + 1), this);
    BitBtn[i]->setIconSize(QSize(72, 60));
    BitBtn[i]->setMinimumSize(90, 74);
    BitBtn[i]->ModalResult = mrOk;
    // The index is captured by value; a reference would outlive the loop variable by the time a
    // button is clicked.
    BitBtn[i]->OnClick = [this, i](QObject*) { BitBtnClick(i); };
    // Four buttons to a row: index 5 lands in row 1, column 1.
    grid->addWidget(BitBtn[i], i / 4, i % 4);
  }
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  Button2 = MakeButton(this, "Button2", "Закрыть", this);
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
}

// The icon files are numbered from 0 like the styles, not from 1 like the button names. It is
// separate from the constructor because the program folder comes from the caller.
void TKindBrowser::LoadGlyphs(const QString& programFolder) {
  for (int i = 0; i < 8; ++i)
    BitBtn[i]->setIcon(QIcon(QDir(programFolder).filePath(QStringLiteral("Data/Styles/%1.png").arg(i))));
}

// The button also carries mrOk, so a click both reports the style and accepts the window.
void TKindBrowser::BitBtnClick(int style) {
  if (OnStyle) OnStyle(style);
}

// ---------------------------------------------------------------------------------------
// TCropLa

TFloatRect CropStartRect(int width, int height) {
  // The margin is a tenth of the width on all four sides, top and bottom included: a 1000 x 800
  // photo starts with the rectangle (100, 100, 900, 700).
  const double m = 0.1 * width;
  return {m, m, width - m, height - m};
}

// Keeps the left, top and right edges and moves the bottom one, so the width decides the height:
// 300 wide at ratio 1.5 becomes 200 high. While a ratio is held, dragging the bottom edge alone
// therefore has no lasting effect.
TFloatRect CropKeepRatio(const TFloatRect& r, double ratio) {
  TFloatRect out = r;
  // Written as a negated comparison so that NaN is rejected together with zero and negative
  // ratios; the rectangle then comes back unchanged.
  if (!(ratio > 0) || !std::isfinite(ratio)) return out;
  out.Bottom = r.Top + RoundInt(std::abs(r.Right - r.Left) / ratio);
  return out;
}

// Each edge is limited on its own, so a rectangle lying wholly outside the photo comes out
// inverted. Button2Click tests for that before cutting.
TFloatRect CropClamp(const TFloatRect& r, int width, int height) {
  return {std::max(r.Left, 0.0), std::max(r.Top, 0.0), std::min(r.Right, double(width)),
          std::min(r.Bottom, double(height))};
}

// The bitmap shown in Cropos is a darkened working copy, used for display and for its size. The
// pixels of the result come from the file named in FLoadedFile.
TCropLa::TCropLa(QWidget* parent) : TForm("CropLa", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption("Кадрирование слоя");
  resize(760, 600);
  auto* layout = new QVBoxLayout(this);
  Cropos = new TImgView32(this);
  Cropos->setObjectName("Cropos");
  Cropos->SetBackground(0xFF404040u);
  layout->addWidget(Cropos, 1);
  auto* row = new QHBoxLayout;
  auto* label = new TLabel(this, "CropModeLabel", this);
  label->SetCaption("Кадрирование:");
  CropMode = new TComboBox(this, "CropMode", this);
  // RBResizing goes by the row index: 0 holds the ratio supplied through PhotoAspect, 1 the
  // photo's own ratio, and 2 leaves the rectangle free.
  CropMode->SetItems({"Для выбранного шаблона", "Сохранять пропорции фото", "Свободное кадрирование"});
  Button2 = MakeButton(this, "Button2", "OK", this);
  Button2->ModalResult = mrOk;
  Button4 = MakeButton(this, "Button4", "Отмена", this);
  Button4->ModalResult = mrCancel;
  Button4->Cancel = true;
  row->addWidget(label);
  row->addWidget(CropMode);
  row->addStretch(1);
  row->addWidget(Button2);
  row->addWidget(Button4);
  layout->addLayout(row);
  Button2->OnClick = [this](QObject* s) { Button2Click(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  OnClose = [this](QObject* s, TCloseAction& a) { FormClose(s, a); };
  FormCreate(this);
}

// This body runs before the base class destroys the child widgets, so the view and its layers
// still exist when the crop layer is removed.
TCropLa::~TCropLa() { FreeCropLayer(); }

void TCropLa::FormCreate(QObject*) { CropMode->SetItemIndex(0); }

void TCropLa::FormActivate(QObject*) {
  // The window can be activated again without having been closed, and the old layer has to go
  // before a new one is added.
  FreeCropLayer();
  FLoadedFile = PhotoFile ? PhotoFile() : QString();
  TBitmap32& photo = Cropos->Bitmap();
  LoadPictureFile(FLoadedFile, photo);
  // The whole photo is darkened in place; CropLayerPaint brightens the part under the crop
  // rectangle again, which makes the selection stand out.
  ApplyBrightness(photo, -130);
  // LoadPictureFile writes the pixels directly, so the view has to be told that its bitmap
  // changed.
  photo.Changed();
  const double a = double(photo.Width()) / std::max(1, photo.Height());
  const double vw = std::max(1, Cropos->width()), vh = std::max(1, Cropos->height());
  // Fits the whole photo into the view, and the division by 1.1 below leaves a border around it. A
  // 2000 x 1000 photo in an 800 x 600 view is limited by width: 0.4 becomes about 0.364, which
  // shows it some 727 pixels wide.
  double scale = a >= vw / vh ? vw / std::max(1, photo.Width()) : vh / std::max(1, photo.Height());
  Cropos->SetScale(scale / 1.1);

  FCropLayer = Cropos->Layers().Add<TPositionedLayer>();
  // A scaled layer keeps its location in bitmap pixels, whatever the zoom. CropStartRect and
  // Button2Click both depend on this, as they treat the location as photo coordinates.
  FCropLayer->SetScaled(true);
  FCropLayer->SetMouseEvents(true);
  FCropLayer->Tag = 3;
  FCropLayer->OnPaint = [this](TPositionedLayer* s, TBitmap32& b) { CropLayerPaint(s, b); };
  FCropLayer->SetLocation(CropStartRect(photo.Width(), photo.Height()));
  SetSelection(FCropLayer);
}

void TCropLa::SetSelection(TPositionedLayer* layer) {
  // Selecting the current layer again does nothing, unless the rubber band has not been created
  // yet.
  if (layer == FSelected && (layer == nullptr || FRubberBand)) return;
  if (FRubberBand) {
    // The band is detached and hidden but not deleted; the same one is reused for the next layer.
    FRubberBand->SetChildLayer(nullptr);
    FRubberBand->SetVisible(false);
  }
  FSelected = layer;
  if (!layer) return;
  if (!FRubberBand) {
    FRubberBand = Cropos->Layers().Add<TRubberbandLayer>();
    FRubberBand->MinWidth = 1;
    FRubberBand->MinHeight = 1;
    FRubberBand->OnResizing = [this](TRubberbandLayer* s, const TFloatRect& o, TFloatRect& n, TRBDragState d,
                                     TShiftState sh) { RBResizing(s, o, n, d, sh); };
  }
  FRubberBand->SetChildLayer(layer);
  FRubberBand->SetVisible(true);
  // The band outlives the crop layers, so a newly added layer would otherwise lie above it and
  // cover its handles.
  FRubberBand->BringToFront();
}

// Runs during a drag and corrects the proposed rectangle through the reference argument. In free
// mode, or with no mode selected, the proposal stands.
void TCropLa::RBResizing(TRubberbandLayer*, const TFloatRect&, TFloatRect& newLocation, TRBDragState, TShiftState) {
  const int mode = CropMode->ItemIndex();
  if (mode != 0 && mode != 1) return;
  const TBitmap32& photo = Cropos->Bitmap();
  const double own = double(photo.Width()) / std::max(1, photo.Height());
  double ratio = own;
  if (mode == 0 && PhotoAspect) {
    // This is a reference to the owner's value, so a zero, meaning no ratio known yet, is replaced
    // there too by the photo's own ratio and later drags use that value.
    double& aspect = PhotoAspect();
    if (aspect == 0) aspect = own;
    ratio = aspect;
  }
  newLocation = CropKeepRatio(newLocation, ratio);
}

void TCropLa::CropLayerPaint(TPositionedLayer* sender, TBitmap32& buffer) {
  const TFloatRect r = sender->GetPaintLocation();
  // The paint location is in buffer pixels and may reach past the visible area when zoomed or
  // dragged. Clipping it keeps the copy below inside the buffer and avoids work on hidden pixels.
  const TRect box = IntersectRect({RoundInt(r.Left), RoundInt(r.Top), RoundInt(r.Right), RoundInt(r.Bottom)},
                                  buffer.BoundsRect());
  if (box.IsEmpty()) return;
  // The area is copied out, brightened and put back, because ApplyBrightness works on a whole
  // bitmap and the rest of the buffer must stay dark.
  TBitmap32 part(box.Width(), box.Height());
  buffer.DrawTo(part, 0, 0, box);
  ApplyBrightness(part, 200);
  // Opaque mode makes the copy replace the dark pixels, with no blending by alpha.
  part.SetDrawMode(dmOpaque);
  part.DrawTo(buffer, box.Left, box.Top);
}

void TCropLa::Button2Click(QObject*) {
  if (!FCropLayer) return;
  const TBitmap32& work = Cropos->Bitmap();
  // The rectangle may have been dragged past the photo's edges, so it is cut to the photo before
  // rounding. The working bitmap serves only for its size, which matches the file.
  const TFloatRect r = CropClamp(FCropLayer->Location(), work.Width(), work.Height());
  const TRect src{RoundInt(r.Left), RoundInt(r.Top), RoundInt(r.Right), RoundInt(r.Bottom)};
  // With nothing left to cut, Cropped keeps its earlier content and OnCropped is not called.
  if (src.IsEmpty()) return;
  TBitmap32 photo;
  LoadPictureFile(FLoadedFile, photo);  // the file again: the working picture is darkened
  TBitmap32 out(src.Width(), src.Height());
  photo.SetDrawMode(dmOpaque);
  photo.DrawTo(out, 0, 0, src);
  // The result is stored before the callback runs, so the callback can read it from Cropped.
  Cropped = std::move(out);
  if (OnCropped) OnCropped();
}

// Closing removes the layer but keeps the form, its band and Cropped, so the result can still be
// read and the window shown again.
void TCropLa::FormClose(QObject*, TCloseAction&) {
  SetSelection(nullptr);
  FreeCropLayer();
}

void TCropLa::FreeCropLayer() {
  // The band must let go of the layer before the deletion, or it would keep a pointer to freed
  // memory. FSelected is cleared for the same reason, and because a new layer at the same address
  // would look already selected to SetSelection. Calling this twice is harmless, as the pointer is
  // reset.
  if (FRubberBand) FRubberBand->SetChildLayer(nullptr);
  FSelected = nullptr;
  if (FCropLayer) {
    delete FCropLayer;
    FCropLayer = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// TFrama and TMaska

TFrama::TFrama(QWidget* parent) : TForm("Frama", parent) {
  SetCaption("Выбор рамки");
  auto* layout = new QVBoxLayout(this);
  FView = new TImageEnMView(this);
  FView->setObjectName("FView");
  FView->SetThumbWidth(65);
  FView->SetThumbHeight(65);
  FView->Background = clWhite;
  FView->SelectionColor = clRed;
  FView->Style = iemsFlat;
  FView->setMinimumSize(260, 260);
  layout->addWidget(FView, 1);
  DalLabel = new TLabel(this, "DalLabel", this);
  DalLabel->SetCaption("Размер (в %)");
  Dal = new TTrackBar(this, "Dal", this);
  // The frame size is a percentage limited to 2 to 35, with 5 as the starting value.
  Dal->SetMin(2);
  Dal->SetMax(35);
  Dal->SetPosition(5);
  // A hidden edit that holds the chosen tile's file name. The preview and the owner read the
  // choice from it, not from the view's selection.
  PhotoFrame = new TEdit(this, "PhotoFrame", this);
  PhotoFrame->SetVisible(false);
  layout->addWidget(DalLabel);
  layout->addWidget(Dal);
  auto* buttons = new QHBoxLayout;
  Button3 = MakeButton(this, "Button3", "Просмотр", this);
  Button4 = MakeButton(this, "Button4", "OK", this);
  Button4->ModalResult = mrOk;
  Button2 = MakeButton(this, "Button2", "Отмена", this);
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;
  buttons->addWidget(Button3);
  buttons->addStretch(1);
  buttons->addWidget(Button4);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  FView->OnImageSelect = [this](TImageEnMView*, int index) { Guarded([&] { FViewImageSelect(index); }); };
  Button3->OnClick = [this](QObject* s) { Button3Click(s); };
  Button4->OnClick = [this](QObject* s) { Button4Click(s); };
  Button2->OnClick = [this](QObject* s) { Button2Click(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
}

// Has to be called by the owner, as the constructor does not know the program folder. Calling it
// again refills the view from the start.
void TFrama::FillTiles(const QString& programFolder) {
  FView->Clear();
  const QString folder = QDir(programFolder).filePath("SFrames");
  if (QFileInfo(folder).isDir()) FView->FillFromDirectory(folder);
  for (int i = 0; i < FView->ImageCount(); ++i) FView->SetImageBottomText(i, QString());
}

void TFrama::FormActivate(QObject*) {
  // Remembers the tile and size in force on activation, so that Cancel can restore them.
  // FPreviewed starts as false because no page has yet been built with other values.
  FKeptTile = PhotoFrame->Text();
  FKeptDal = Dal->Position();
  FPreviewed = false;
}

// Selecting a tile stores its file name and previews it at once. The index is checked because it
// comes from the view and may name no image.
void TFrama::FViewImageSelect(int index) {
  if (index < 0 || index >= FView->ImageCount()) return;
  PhotoFrame->SetText(FView->ImageFileName(index));
  Button3Click(this);
}

void TFrama::Button3Click(QObject*) {
  // Set even when no callback is attached; it tells Button2Click that the page may have been
  // rebuilt with trial values.
  FPreviewed = true;
  if (OnPreview) OnPreview();
}

void TFrama::Button4Click(QObject*) {
  const int i = FView->SelectedImage();
  // With no tile selected the stored name stays, so OK can confirm a change of size alone.
  if (i >= 0 && i < FView->ImageCount()) PhotoFrame->SetText(FView->ImageFileName(i));
}

void TFrama::Button2Click(QObject*) {
  // The tile and size the window opened with come back, and so does the page built with them.
  PhotoFrame->SetText(FKeptTile);
  // Both values are put back before the callback, because it builds the page from them. Without an
  // earlier preview the page still matches the old values, and the rebuild is skipped.
  Dal->SetPosition(FKeptDal);
  if (FPreviewed && OnPreview) OnPreview();
  FPreviewed = false;
}

// Shows no control of its own: the single edit is hidden and serves as a holder for text that
// other code can read and set.
TMaska::TMaska(QWidget* parent) : TForm("Maska", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption("Маска");
  auto* layout = new QVBoxLayout(this);
  MaskFile = new TEdit(this, "MaskFile", this);
  MaskFile->SetText("MaskFile");
  MaskFile->SetVisible(false);
  layout->addWidget(MaskFile);
}
