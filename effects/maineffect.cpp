// The catalogue window's controls, menus and texts. Its behaviour is in maineffectwork.cpp.
#include "effects/maineffect.h"

#include "effects/catsidewindows.h"
#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

// Builds the effect catalogue window in code: menus, an image view on the left, and a fixed-width
// column holding the effects page and the montage page. The constructor makes the frame, then the
// menus and the two pages, and last runs FormCreate, which fills the lists with texts and picks
// the starting selections. That order matters, because the effects page collects the submenus and
// FormCreate needs the combo boxes to exist. ApplyTexts runs again on a language change, starting
// from the built-in texts and overlaying what the language file has. Many click handlers test
// Busy() first, so a click during processing is dropped.
TFormEffect* FormEffect = nullptr;

namespace {

// The literals in this file are UTF-8, so the conversion is spelled out and the result does not
// depend on the system locale.
QString U(const char* s) { return QString::fromUtf8(s); }

// Built-in texts the window builds itself (language keys of section "Messages").
const char* const kStatusHint =
    "Для просмотра одного эффекта нажмите \"Просмотр\", для комбинации с другими эффектами - кнопку \"Плюс\"";
const char* const kCloseQuestion = "Применить данный эффект?";
const char* const kEffectsHeader = "Эффекты и фильтры";
// The position in this list is the item index in AreaBox and also the number in the language key
// "AreaBox.Items[i]", so reordering the entries changes both.
const char* const kAreas[kAreaCount] = {"Полностью", "Верхнюю часть", "Нижнюю часть", "Центр",
                                        "Овал по центру", "Границы", "Границы с контуром"};
const char* const kChooseTemplate = "Пожалуйста, вначале выберите шаблон.";
const char* const kChooseMix = "Пожалуйста, выберите изображение для монтажа.";
// As with the areas, the position is both the Pencils item index and the number in the key
// "Pencils.Items[i]".
const char* const kPencils[3] = {"Один карандаш", "Шесть карандашей", "Набор 12 карандашей"};

}  // namespace

// Picks the size effects are computed at. Width plus height is compared with FullSizeLimit, and
// above it the photo is scaled to ReducedWidth with its proportions kept. With a limit of 3000 and
// a reduced width of 1000, a 4000 x 3000 photo sums to 7000 and becomes 1000 x 750.
TWorkSize CatalogueWorkSize(int width, int height, const TCatalogueWindowOptions& options) {
  TWorkSize s{width, height, true};
  // The sum is taken in 64 bits, so two very large sides cannot overflow int. A sum exactly equal
  // to the limit still counts as full size.
  if (int64_t(width) + height <= options.FullSizeLimit) return s;
  // Cleared for each photo above the limit, even when the size then stays the same: with a limit
  // of 3000 and a reduced width of 1000, an 800 x 5000 photo keeps its size but has FullSize
  // false. Callers must not read false as "the size was changed".
  s.FullSize = false;
  // Only reduce: a photo at most that wide stays as it is (the replay then works on the
  // same size as the preview).
  if (width > options.ReducedWidth && options.ReducedWidth > 0) {
    s.Width = options.ReducedWidth;
    // The product is 64-bit because height times width can exceed int, and the division truncates.
    // The floor of 1 keeps a very flat photo from losing its height: 4000 x 2 at a reduced width
    // of 1000 gives 2000 / 4000 = 0, which becomes 1.
    s.Height = std::max(1, int(int64_t(height) * options.ReducedWidth / width));
  }
  return s;
}

void TWaitBar::SetVisible(bool visible) { FBar->setVisible(visible); }
// A Qt progress bar whose minimum and maximum are both 0 turns into an endless busy indicator, so
// a job of zero steps gets a maximum of 1 instead.
void TWaitBar::SetMax(int max) { FBar->setMaximum(std::max(1, max)); }
// QProgressBar ignores a value outside its current range, so SetMax has to be called before the
// positions of a new job.
void TWaitBar::SetPosition(int position) { FBar->setValue(position); }

// ---- construction ----

TFormEffect::TFormEffect() : TForm("FormEffect") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("Каталог эффектов"));
  setWindowFlag(Qt::Dialog);
  setFixedSize(941, 630);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  MainMenu1 = new TMainMenu(this, "MainMenu1");
  outer->setMenuBar(MainMenu1->Bar());

  auto* body = new QHBoxLayout;
  body->setContentsMargins(4, 4, 4, 4);
  Imaga = new TImageEnVect(this);
  Imaga->setObjectName("Imaga");
  Imaga->SetBackground(clGray);
  Imaga->MouseInteract = miScroll;
  Imaga->OnDrawLayerBox = [](TImageEnView*, QPainter& p, int, const QRect& box) {
    // A solid green frame two pixels wide, one pixel outside the layer's box, no fill.
    p.setPen(QPen(QColor(0, 0x80, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(-2, -2, 1, 1));
  };
  body->addWidget(Imaga, 1);

  // The wait panel is a child of the image view and belongs to no layout, so it floats over the
  // picture at the fixed place given below.
  WaitPan = new TPanel(this, "WaitPan", Imaga);
  {
    auto* l = new QVBoxLayout(WaitPan);
    WaitText1 = new TLabel(this, "WaitText1", WaitPan);
    WaitText1->SetCaption(U("Идёт обработка изображения."));
    WaitText2 = new TLabel(this, "WaitText2", WaitPan);
    WaitText2->SetCaption(U("Пожалуйста, подождите..."));
    for (TLabel* t : {WaitText1, WaitText2}) {
      t->setAlignment(Qt::AlignCenter);
      l->addWidget(t);
    }
    // A child widget does not paint its own background by default. Without this the picture would
    // show through behind the two lines of text.
    WaitPan->setAutoFillBackground(true);
    WaitPan->setFrameShape(QFrame::Box);
    WaitPan->setGeometry(150, 200, 320, 70);
    WaitPan->SetVisible(false);
  }

  MegaTab = new TPageControl(this, "MegaTab", this);
  MegaTab->setFixedWidth(300);
  // With the tab bar hidden the user has no tabs to switch between the effects and montage pages,
  // so the page has to be chosen from code.
  MegaTab->tabBar()->hide();
  sTabSheet16 = new TTabSheet(this, "sTabSheet16", MegaTab);
  sTabSheet17 = new TTabSheet(this, "sTabSheet17", MegaTab);
  body->addWidget(MegaTab);
  outer->addLayout(body, 1);

  Stata = new TStatusBar(this, "Stata", this);
  for (int w : {620, 150, 50}) Stata->AddPanel(w);
  WAIT = new QProgressBar(Stata);
  WAIT->setObjectName("WAIT");
  WAIT->setTextVisible(false);
  WAIT->setVisible(false);
  Stata->addWidget(WAIT, 1);
  outer->addWidget(Stata);
  // The wrapper works on the WAIT bar, so the bar has to be created first.
  FWaitBar = std::make_unique<TWaitBar>(WAIT);

  // The menus come before the pages because BuildEffectsPage reads the submenus of N1, N4, N7, N9
  // and N10 when it fills FBusyDisabled.
  BuildMenus();
  BuildEffectsPage(sTabSheet16);
  BuildMontagePage(sTabSheet17);

  // A changed picture is fitted to the view again while FKeepFitted is set. Otherwise the zoom is
  // left alone and just the status bar is refreshed.
  Imaga->OnImageChange = [this](TImageEnView*) {
    if (FKeepFitted) FitImage();
    else UpdateStatus();
  };
  Imaga->OnViewChange = [this](TImageEnView*, int) { UpdateStatus(); };
  OnActivate = [this](QObject*) { FormActivate(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnHide = [this](QObject*) { FormClose(); };
  // The random patterns (cubism, noise, the old photograph's grain) differ from one run of
  // the program to the next; tests set a seed of their own.
  Random.Randomize();
  // Called directly once the controls exist, since it fills and selects items in them. The same
  // method is registered below for language changes, where its FCreated check limits the repeat to
  // the texts.
  FormCreate();
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { FormCreate(); });
}

TFormEffect::~TFormEffect() = default;

// Creates the items in display order through one local helper. A null parent puts the item on the
// menu bar, and an empty action leaves the item without a click handler, as for the menu heads.
void TFormEffect::BuildMenus() {
  auto item = [this](TMenuItem* parent, const char* name, const char* caption, std::function<void()> action,
                     QKeySequence keys = {}) {
    auto* m = new TMenuItem(this, name, U(caption));
    if (!keys.isEmpty()) m->SetShortCut(keys);
    if (action)
      m->OnClick = [this, action](QObject*) {
        // Busy() is asked at the moment of the click, not when the menu is built, so a command or
        // its shortcut that arrives during processing does nothing.
        if (!Busy()) action();
      };
    if (parent) parent->Add(m);
    else MainMenu1->Add(m);
    return m;
  };
  N1 = item(nullptr, "N1", "Файл", {});
  N2 = item(N1, "N2", "Сохранить эффект и выйти", [this] { sSpeedButton4Click(); });
  N3 = item(N1, "N3", "Закрыть без сохранения", [this] { sSpeedButton3Click(); });
  N4 = item(nullptr, "N4", "Правка", {});
  Undo1 = item(N4, "Undo1", "Отменить", [this] { UndoClick(); }, QKeySequence("Ctrl+Z"));
  Redo1 = item(N4, "Redo1", "Повторить", [this] { RedoClick(); }, QKeySequence("Ctrl+Y"));
  N5 = item(N4, "N5", "Вернуться к исходному", [this] { ReturnToStartClick(); });
  N6 = item(N4, "N6", "Копировать", [this] { CopyClick(); }, QKeySequence("Ctrl+C"));
  N7 = item(nullptr, "N7", "Эффекты", {});
  N52 = item(N7, "N52", "Базовые", [this] { N52Click(); });
  ColEf = item(N7, "ColEf", "Цветовые", [this] { ColEfClick(); });
  N50 = item(N7, "N50", "Световые", [this] { N50Click(); });
  N51 = item(N7, "N51", "Геометрические", [this] { N51Click(); });
  N53 = item(N7, "N53", "Стилизация", [this] { N53Click(); });
  N54 = item(N7, "N54", "Составные", [this] { N54Click(); });
  N55 = item(N7, "N55", "Природные", [this] { N55Click(); });
  N8 = item(N7, "N8", "-", {});
  N58 = item(N7, "N58", "Каталог эффектов", [this] { N58Click(); });
  N9 = item(nullptr, "N9", "Вид", {});
  N56 = item(N9, "N56", "Масштаб 100%", [this] { Zoom100(); }, QKeySequence("Ctrl+A"));
  N57 = item(N9, "N57", "Уместить в окне", [this] { FitImage(); }, QKeySequence("Ctrl+F"));
  N10 = item(nullptr, "N10", "Справка", {});
  N59 = item(
      N10, "N59", "Справка",
      [this] {
        // Without an editor host the command does nothing. The help path is built at click time,
        // so the current value of Options.HelpFile is used.
        if (TEditorHost* host = EditorHost()) host->OpenWebPage(ProgramPath(Options.HelpFile));
      },
      QKeySequence("F1"));
  N60 = item(N10, "N60", "On-line учебник", [this] { OpenPage("tutorial"); });
  N61 = item(N10, "N61", "Примеры эффектов", [this] { OpenPage("examples"); });
  N62 = item(N10, "N62", "Официальный сайт", [this] { OpenPage("home"); });
  N63 = item(N10, "N63", "О программе", {});
  // Both start disabled, as a newly built window has no effect to step back from or forward to.
  Undo1->SetEnabled(false);
  Redo1->SetEnabled(false);
  // Opening "Эффекты" enables its items only for a picture more than 2 pixels wide; "Вид"
  // does the same for its items.
  QObject::connect(N7->SubMenu(), &QMenu::aboutToShow, this, [this] { EnableMenuItems(N7, 0, N7->Count()); });
  // The 4 is an upper bound, not the number of items: the menu has two, and EnableMenuItems stops
  // at the smaller figure.
  QObject::connect(N9->SubMenu(), &QMenu::aboutToShow, this, [this] { EnableMenuItems(N9, 0, 4); });
}

// Enables or disables the items from first up to first + count, cut off at the end of the menu.
// For "Вид" that is min(2, 0 + 4) = 2, so items 0 and 1 are set. A picture 2 pixels wide disables
// them, one 3 pixels wide enables them.
void TFormEffect::EnableMenuItems(TMenuItem* menu, int first, int count) {
  const bool wide = ScreenPicture().Width() > 2;
  for (int i = first; i < std::min(menu->Count(), first + count); ++i) menu->Items(i)->SetEnabled(wide);
}

// Makes an empty thumbnail gallery in the common style. A thumbH of 0 or less leaves the gallery's
// own thumbnail height, which the collage list MV uses. The caller must add the result to a
// layout, which also moves it from the window onto that layout's page.
TImageEnMView* TFormEffect::MakeGallery(const QString& name, int thumbW, int thumbH) {
  auto* g = new TImageEnMView(this);
  g->setObjectName(name);
  g->SetThumbWidth(thumbW);
  if (thumbH > 0) g->SetThumbHeight(thumbH);
  g->Style = iemsFlat;
  g->Background = clWhite;
  g->ShowText = false;
  return g;
}

// Adds a caption and a slider below it to the layout and returns the slider. The label is named
// after the slider with "Label" appended, so slider names must stay unique in the window.
TTrackBar* TFormEffect::Track(QWidget* parent, QLayout* layout, const QString& name, const char* label, int min,
                              int max, int value) {
  auto* l = new TLabel(this, name + "Label", parent);
  l->SetCaption(U(label));
  auto* t = new TTrackBar(this, name, parent);
  // The range goes in before the position because a slider holds its value inside the range it has
  // at that moment. A start value such as 200 for CubPos (5 to 400) needs its maximum set first.
  t->SetMin(min);
  t->SetMax(max);
  t->SetPosition(value);
  layout->addWidget(l);
  layout->addWidget(t);
  return t;
}

TCheckBox* TFormEffect::Check(QWidget* parent, QLayout* layout, const QString& name, const char* caption,
                              bool checked) {
  auto* c = new TCheckBox(this, name, parent);
  c->SetCaption(U(caption));
  c->SetChecked(checked);
  layout->addWidget(c);
  return c;
}

TRadioButton* TFormEffect::Radio(QWidget* parent, QLayout* layout, const QString& name, const char* caption,
                                 bool checked) {
  auto* r = new TRadioButton(this, name, parent);
  r->SetCaption(U(caption));
  r->SetChecked(checked);
  layout->addWidget(r);
  return r;
}

// Unlike Track, Check and Radio, this does not touch a layout. The callers place the box
// themselves, next to a label or a radio button in a row.
TColorSelector* TFormEffect::ColourBox(QWidget* parent, const QString& name, TColor colour) {
  auto* selector = new TColorSelector(this, name, parent);
  selector->setFixedSize(40, 20);
  selector->SetColor(colour);
  return selector;
}

// Lays out the right-hand effects page from top to bottom: header, area, opacity, category tabs,
// buttons. The category pages must exist before BuildPanels, which inserts the parameter panels
// into them.
void TFormEffect::BuildEffectsPage(QWidget* page) {
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(4, 4, 4, 4);
  // Tight rows: the category names may take three rows of buttons in the fixed window.
  l->setSpacing(4);
  sHeaderControl3 = new TLabel(this, "sHeaderControl3", page);
  sHeaderControl3->SetCaption(U(kEffectsHeader));
  sHeaderControl3->setFrameShape(QFrame::StyledPanel);
  MarkAsData(sHeaderControl3);  // its text is a message text
  l->addWidget(sHeaderControl3);

  auto* area = new QHBoxLayout;
  sLabel1 = new TLabel(this, "sLabel1", page);
  sLabel1->SetCaption(U("Обрабатывать"));
  AreaBox = new TComboBox(this, "AreaBox", page);
  MarkAsData(AreaBox);
  area->addWidget(sLabel1);
  area->addWidget(AreaBox, 1);
  l->addLayout(area);
  auto* opacity = new QHBoxLayout;
  OpasCheck = new TCheckBox(this, "OpasCheck", page);
  OpasCheck->SetCaption(U("Прозрачность"));
  OpasBar = new TTrackBar(this, "OpasBar", page);
  OpasBar->SetMin(0);
  OpasBar->SetMax(255);
  OpasBar->SetEnabled(false);
  sButton30 = new TSpeedButton(this, "sButton30", page);
  sButton30->SetCaption("+");
  sButton30->SetHint(U("Сохранить эффект для комбинации"));
  opacity->addWidget(OpasCheck);
  opacity->addWidget(OpasBar, 1);
  opacity->addWidget(sButton30);
  l->addLayout(opacity);

  MegaTabs = new TPageControl(this, "MegaTabs", page);
  // The seven category names take as many rows as they need in the narrow column: every
  // name reads in full, in every language, and nothing scrolls.
  MegaTabRows = new TTabRows(MegaTabs, page);
  MegaTabRows->setObjectName("MegaTabRows");
  l->addWidget(MegaTabRows);
  l->addWidget(MegaTabs, 1);
  for (int p = 0; p < kCataloguePages; ++p) BuildCategoryPage(p);
  // These names are second pointers to the widgets in the arrays, not further widgets. Each index
  // must match the page's place in CataloguePages(), so reordering that table means changing these
  // three groups of assignments too.
  ColorModa = ModeLists[0], SvetoModa = ModeLists[1], GeomModa = ModeLists[2], BasaModa = ModeLists[3];
  CompModa = ModeLists[4], StyleModa = ModeLists[5], NaturModa = ModeLists[6];
  ColorPR = Galleries[0], SvetaPR = Galleries[1], GeomPR = Galleries[2], BasaPR = Galleries[3];
  CompPR = Galleries[4], StylePR = Galleries[5], NaturPR = Galleries[6];
  BuildPanels();

  auto* buttons = new QHBoxLayout;
  OkFilter = new TButton(this, "OkFilter", page);
  OkFilter->SetCaption(U("Просмотр"));
  OkButa = new TButton(this, "OkButa", page);
  OkButa->SetCaption("OK");
  OkButa->SetEnabled(false);
  NosButa = new TButton(this, "NosButa", page);
  NosButa->SetCaption(U("Отмена"));
  for (TButton* b : {OkFilter, OkButa, NosButa}) buttons->addWidget(b);
  l->addLayout(buttons);

  // The area, opacity and category handlers run without a Busy() test, unlike the buttons that
  // process, store or close.
  AreaBox->OnChange = [this](QObject*) { AreaBoxChange(); };
  OpasCheck->OnClick = [this](QObject*) { OpasCheckClick(); };
  sButton30->OnClick = [this](QObject*) {
    if (!Busy()) sButton30Click();
  };
  MegaTabs->OnChange = [this](QObject*) { MegaTabsChange(); };
  OkFilter->OnClick = [this](QObject*) {
    if (!Busy()) OkFilterClick();
  };
  OkButa->OnClick = [this](QObject*) {
    if (!Busy()) sSpeedButton4Click();
  };
  NosButa->OnClick = [this](QObject*) {
    if (!Busy()) sSpeedButton3Click();
  };
  // MegaTab contains both the effects and the montage page, so this one entry covers the controls
  // on them. The other entries are the submenus, which is why BuildMenus has to run earlier.
  FBusyDisabled = {MegaTab, N1->SubMenu(), N4->SubMenu(), N7->SubMenu(), N9->SubMenu(), N10->SubMenu()};
}

// Builds page p: a mode list on top and a thumbnail gallery that takes the remaining height. The
// widgets are stored under the same index p in CategoryTabs, ModeLists and Galleries, where
// BuildPanels and ApplyTexts look them up.
void TFormEffect::BuildCategoryPage(int p) {
  const TCataloguePage& info = CataloguePages()[size_t(p)];
  // "ColorModa" -> "ColorTab".
  const QString tabName = QString::fromLatin1(info.ModeList).replace("Moda", "Tab");
  auto* tab = new TTabSheet(this, tabName, MegaTabs);
  tab->SetCaption(U(info.Tab));
  auto* l = new QVBoxLayout(tab);
  l->setContentsMargins(2, 2, 2, 2);
  auto* modes = new TComboBox(this, QString::fromLatin1(info.ModeList), tab);
  MarkAsData(modes);  // its items are message texts
  QStringList names;
  for (const TCatalogueMode& m : CatalogueModes())
    if (m.Page == p) names << U(m.Name);
  modes->SetItems(names);
  l->addWidget(modes);
  auto* gallery = MakeGallery(QString::fromLatin1(info.GalleryName), 127, 96);
  l->addWidget(gallery, 1);
  gallery->OnDblClick = [this](TImageEnMView*) {
    if (!Busy()) OkFilterClick();
  };
  // Connected after the list has been filled above, so filling it here cannot run ModaChange on a
  // page whose gallery is not yet stored.
  modes->OnChange = [this, p](QObject*) { ModaChange(p); };
  CategoryTabs[size_t(p)] = tab;
  ModeLists[size_t(p)] = modes;
  Galleries[size_t(p)] = gallery;
  FGalleryGeneration[size_t(p)] = -1;
  // Item indexes start at 0, so -1 matches no mode and marks a gallery that has not been filled
  // for one.
  FGalleryMode[size_t(p)] = -1;
}

// Creates the parameter panels, hidden, on the category pages built before. The local helper finds
// the page, adds the group box and returns it with its layout, and each block below fills one
// panel with its controls and start values.
void TFormEffect::BuildPanels() {
  auto panel = [this](const char* name, const char* caption, TEffectPanel kind) {
    // The panel goes on the page of the mode it replaces the gallery of.
    int page = 0;
    // The loop does not stop at the first match, so if several modes share a panel, the page of
    // the last one is used. A kind that no mode names would end up on page 0.
    for (const TCatalogueMode& m : CatalogueModes())
      if (m.Panel == kind) page = m.Page;
    QWidget* tab = CategoryTabs[size_t(page)];
    auto* g = new TGroupBox(this, name, tab);
    g->SetCaption(U(caption));
    g->SetVisible(false);
    // Index 2 comes after the mode list (0) and the gallery (1) that BuildCategoryPage added; the
    // cast relies on the vertical layout made there. Gallery and panel both have stretch 1, and
    // hidden widgets take no room, so whichever of the two is shown fills the space.
    static_cast<QVBoxLayout*>(tab->layout())->insertWidget(2, g, 1);
    auto* l = new QVBoxLayout(g);
    l->setSpacing(2);
    return std::make_pair(g, l);
  };
  {
    auto [g, l] = panel("BlurPana", "Параметры размытия", TEffectPanel::Blur);
    BlurPana = g;
    BlurVal = Track(g, l, "BlurVal", "Уровень", 2, 25, 2);
    DeFoc = Check(g, l, "DeFoc", "Расфокусировка", true);
    // The stretch at the end takes up the spare height, so the controls stay together at the top
    // of the panel.
    l->addStretch(1);
  }
  {
    auto [g, l] = panel("NoisePana", "Параметры шума", TEffectPanel::Noise);
    NoisePana = g;
    NoiseLev = Track(g, l, "NoiseLev", "Уровень", 2, 225, 45);
    NoiseW = Radio(g, l, "NoiseW", "Белый", true);
    NoiseB = Radio(g, l, "NoiseB", "Чёрный", false);
    NoiseC = Radio(g, l, "NoiseC", "Цветной", false);
    l->addStretch(1);
  }
  {
    auto [g, l] = panel("MosPanel", "Параметры мозаики", TEffectPanel::Mosaic);
    MosPanel = g;
    MosEl = Track(g, l, "MosEl", "Элементы", 1, 50, 35);
    MosCont = Track(g, l, "MosCont", "Контуры", 0, 10, 1);
    auto* shape = new TLabel(this, "MosShapeLabel", g);
    shape->SetCaption(U("Форма ячеек:"));
    l->addWidget(shape);
    MosQ = Radio(g, l, "MosQ", "Квадрат", false);
    MosR = Radio(g, l, "MosR", "Ромб", false);
    MosSe = Radio(g, l, "MosSe", "Шестиугольник", true);
    MosAA = Check(g, l, "MosAA", "Сглаживание контуров", true);
    PodSvet = Check(g, l, "PodSvet", "Эффект подсветки", true);
    l->addStretch(1);
  }
  {
    auto [g, l] = panel("CubPanel", "Параметры фильтра Кубизм", TEffectPanel::Cubism);
    CubPanel = g;
    CubPos = Track(g, l, "CubPos", "Детализация", 5, 400, 200);
    CubPos->setTickInterval(5);
    CubPos->setTickPosition(QSlider::TicksBelow);
    auto* note = new TLabel(this, "CubNote", g);
    note->SetCaption(U("Каждый раз картина генерируется случайным образом"));
    note->setWordWrap(true);
    l->addWidget(note);
    l->addStretch(1);
  }
  {
    auto [g, l] = panel("PenPan", "Настройки рисования:", TEffectPanel::Pencil);
    PenPan = g;
    auto* pl = new TLabel(this, "PencilsLabel", g);
    pl->SetCaption(U("Рисование"));
    l->addWidget(pl);
    Pencils = new TComboBox(this, "Pencils", g);
    MarkAsData(Pencils);
    l->addWidget(Pencils);
    PenDBrid = Track(g, l, "PenDBrid", "Прорисовка", 2, 95, 50);
    auto* lineRow = new QHBoxLayout;
    auto* ll = new TLabel(this, "PenColaLabel", g);
    ll->SetCaption(U("Цвет линии"));
    PenCola = ColourBox(g, "PenCola", clNavy);
    lineRow->addWidget(ll);
    lineRow->addWidget(PenCola);
    lineRow->addStretch(1);
    l->addLayout(lineRow);
    auto* canvas = new TLabel(this, "CanvasLabel", g);
    canvas->SetCaption(U("Заливка холста:"));
    l->addWidget(canvas);
    auto* colourRow = new QHBoxLayout;
    // The three canvas choices sit in different rows but are all created with the panel as parent,
    // which is what Qt groups radio buttons by. Giving a row its own container widget would break
    // the mutual exclusion.
    PenDColor = new TRadioButton(this, "PenDColor", g);
    PenDColor->SetCaption(U("Цвет"));
    PenDColor->SetChecked(true);
    ZalCola = ColourBox(g, "ZalCola", clWhite);
    colourRow->addWidget(PenDColor);
    colourRow->addWidget(ZalCola);
    colourRow->addStretch(1);
    l->addLayout(colourRow);
    auto* textureRow = new QHBoxLayout;
    PenDText = new TRadioButton(this, "PenDText", g);
    PenDText->SetCaption(U("Текстура"));
    LoadPText = new TButton(this, "LoadPText", g);
    LoadPText->SetCaption(U("Загрузить"));
    // Loading a texture is disabled at first because the plain colour is the choice checked at
    // start.
    LoadPText->SetEnabled(false);
    textureRow->addWidget(PenDText);
    textureRow->addWidget(LoadPText);
    textureRow->addStretch(1);
    l->addLayout(textureRow);
    PenDSt = Radio(g, l, "PenDSt", "Однотонная штриховка областей", false);
    l->addStretch(1);
    // One handler serves all three buttons. It is attached after the colour button was checked, so
    // building the panel does not run it.
    for (TRadioButton* r : {PenDColor, PenDText, PenDSt}) r->OnClick = [this](QObject*) { PenDColorClick(); };
    LoadPText->OnClick = [this](QObject*) {
      if (!Busy()) LoadTeClick();
    };
  }
  {
    auto [g, l] = panel("FirePan", "", TEffectPanel::Wood);
    FirePan = g;
    WoodBrid = Track(g, l, "WoodBrid", "Яркость", 2, 95, 50);
    NaDav = Check(g, l, "NaDav", "Имитация надавливания", false);
    // The gallery is empty here; FormCreate fills it from the wood folder.
    WoodBase = MakeGallery("WoodBase", 138, 90);
    l->addWidget(WoodBase, 1);
    // A double click on a sample does the same as the "Просмотр" button, as in the category
    // galleries.
    WoodBase->OnDblClick = [this](TImageEnMView*) {
      if (!Busy()) OkFilterClick();
    };
  }
  {
    auto [g, l] = panel("ComixPanel", "", TEffectPanel::Comix);
    ComixPanel = g;
    auto* pl = new TLabel(this, "ComixPresetLabel", g);
    pl->SetCaption(U("Пресет"));
    l->addWidget(pl);
    ComixPreset = new TComboBox(this, "ComixPreset", g);
    MarkAsData(ComixPreset);
    l->addWidget(ComixPreset);
    auto* picture = new TGroupBox(this, "ComixPicture", g);
    picture->SetCaption(U("Параметры картинки"));
    auto* pv = new QVBoxLayout(picture);
    pv->setSpacing(1);
    ComxBrid = Track(picture, pv, "ComxBrid", "Яркость", -100, 100, 0);
    ComxHue = Track(picture, pv, "ComxHue", "Краски", -100, 100, 2);
    ComxMono = Check(picture, pv, "ComxMono", "Чёрно-белое изображение", false);
    l->addWidget(picture);
    auto* contours = new TGroupBox(this, "ComixContours", g);
    contours->SetCaption(U("Параметры контуров"));
    auto* cv = new QVBoxLayout(contours);
    cv->setSpacing(1);
    ComxCont = Track(contours, cv, "ComxCont", "Краски", -100, 100, 2);
    ComxObvod = Check(contours, cv, "ComxObvod", "Обводить контуры", false);
    l->addWidget(contours);
    l->addStretch(1);
    ComixPreset->OnChange = [this](QObject*) { ComixPresetChange(); };
  }
  {
    auto [g, l] = panel("GlowSPanel", "Параметры контуров", TEffectPanel::GlowS);
    GlowSPanel = g;
    SGlowCont = Track(g, l, "SGlowCont", "Яркость", -200, 200, 2);
    SGlowSoft = Check(g, l, "SGlowSoft", "Мягкие контуры", false);
    l->addStretch(1);
  }
}

// Builds the photo montage page with its own inner tabs: overlaying a picture, with settings,
// source and buttons, and a collage made from a template gallery.
void TFormEffect::BuildMontagePage(QWidget* page) {
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(4, 4, 4, 4);
  sHeaderControl4 = new TLabel(this, "sHeaderControl4", page);
  sHeaderControl4->SetCaption(U("Монтаж фотографий"));
  sHeaderControl4->setFrameShape(QFrame::StyledPanel);
  l->addWidget(sHeaderControl4);
  sPageControl1 = new TPageControl(this, "sPageControl1", page);
  l->addWidget(sPageControl1, 1);
  sTabSheet5 = new TTabSheet(this, "sTabSheet5", sPageControl1);
  sTabSheet5->SetCaption(U("Наложение"));
  sTabSheet26 = new TTabSheet(this, "sTabSheet26", sPageControl1);
  sTabSheet26->SetCaption(U("Коллаж"));
  sTabSheet27 = new TTabSheet(this, "sTabSheet27", sPageControl1);
  sTabSheet27->SetCaption(U("Перспектива"));
  sTabSheet27->SetTabVisible(false);

  auto* mix = new QVBoxLayout(sTabSheet5);
  auto* settings = new TGroupBox(this, "sGroupBox1", sTabSheet5);
  settings->SetCaption(U("Настройки монтажа"));
  auto* sl = new QVBoxLayout(settings);
  sl->setSpacing(2);
  auto* ml = new TLabel(this, "MixMethodLabel", settings);
  ml->SetCaption(U("Обработка"));
  MixMethod = new TComboBox(this, "MixMethod", settings);
  MixMethod->SetItems({U("Наклеивание на поверхность"), U("Цветное наклеивание"), U("Непрозрачное наложение"),
                       U("Мягкое наложение"), U("Наложение тёмного"), U("Наложение светлого")});
  MixMethod->SetItemIndex(0);
  sl->addWidget(ml);
  sl->addWidget(MixMethod);
  MixOp = Track(settings, sl, "MixOp", "Прозрачность", 30, 200, 100);
  MixOp->setTickInterval(10);
  MixOp->setTickPosition(QSlider::TicksBelow);
  MixPole = Track(settings, sl, "MixPole", "Поля фото", 0, 15, 3);
  MixBlur = Check(settings, sl, "MixBlur", "Размытие краёв фотографии", true);
  MixLa = Check(settings, sl, "MixLa", "Светлые поля", true);
  mix->addWidget(settings);

  auto* source = new TGroupBox(this, "sGroupBox2", sTabSheet5);
  source->SetCaption(U("Изображение для монтажа"));
  // Three columns: the "Выбрать" button spans the last two, while the file name spans the first
  // two and leaves the third for the narrow browse button.
  auto* grid = new QGridLayout(source);
  MixReady = new TRadioButton(this, "MixReady", source);
  MixReady->SetCaption(U("Готовое"));
  MixReady->SetChecked(true);
  MixChoose = new TButton(this, "MixChoose", source);
  MixChoose->SetCaption(U("Выбрать"));
  MixFile = new TRadioButton(this, "MixFile", source);
  MixFile->SetCaption(U("Из файла"));
  MixEdit = new TEdit(this, "MixEdit", source);
  // The file name and the browse button start disabled because the ready-made picture is the
  // source checked above.
  MixEdit->SetEnabled(false);
  MixBrowse = new TButton(this, "MixBrowse", source);
  MixBrowse->SetCaption("...");
  MixBrowse->setFixedWidth(28);
  MixBrowse->SetEnabled(false);
  grid->addWidget(MixReady, 0, 0);
  grid->addWidget(MixChoose, 0, 1, 1, 2);
  grid->addWidget(MixFile, 1, 0);
  grid->addWidget(MixEdit, 2, 0, 1, 2);
  grid->addWidget(MixBrowse, 2, 2);
  mix->addWidget(source);
  auto* hint = new TLabel(this, "MixHint", sTabSheet5);
  hint->SetCaption(U("Выберите способ монтажа и изображение, затем нажмите \"ОК\"."));
  hint->setWordWrap(true);
  mix->addWidget(hint);
  mix->addStretch(1);
  auto* mixButtons = new QHBoxLayout;
  sButton6 = new TButton(this, "sButton6", sTabSheet5);
  sButton6->SetCaption(U("ОК"));
  sButton7 = new TButton(this, "sButton7", sTabSheet5);
  sButton7->SetCaption(U("Отмена"));
  mixButtons->addWidget(sButton6);
  mixButtons->addWidget(sButton7);
  mix->addLayout(mixButtons);

  auto* collage = new QVBoxLayout(sTabSheet26);
  // A height of 0 keeps the gallery's own thumbnail height and sets just the width of 130.
  MV = MakeGallery("MV", 130, 0);
  collage->addWidget(MV, 1);
  auto* collageButtons = new QHBoxLayout;
  sButton17 = new TButton(this, "sButton17", sTabSheet26);
  sButton17->SetCaption(U("Просмотр"));
  sButton28 = new TButton(this, "sButton28", sTabSheet26);
  sButton28->SetCaption(U("Применить"));
  sButton19 = new TButton(this, "sButton19", sTabSheet26);
  sButton19->SetCaption(U("Отмена"));
  for (TButton* b : {sButton17, sButton28, sButton19}) collageButtons->addWidget(b);
  collage->addLayout(collageButtons);

  // Turns a member function into a click handler that drops the sender and does nothing while
  // Busy() is true. The member pointer is captured by value, so the handlers keep working after
  // this local helper is gone.
  auto guarded = [this](void (TFormEffect::*f)()) {
    return [this, f](QObject*) {
      if (!Busy()) (this->*f)();
    };
  };
  MixReady->OnClick = guarded(&TFormEffect::MixReadyClick);
  // Both source buttons share one handler, which therefore has to look at which of them is
  // checked.
  MixFile->OnClick = guarded(&TFormEffect::MixReadyClick);
  MixChoose->OnClick = guarded(&TFormEffect::MixChooseClick);
  sButton6->OnClick = guarded(&TFormEffect::sButton6Click);
  sButton7->OnClick = guarded(&TFormEffect::sButton19Click);
  sButton19->OnClick = guarded(&TFormEffect::sButton19Click);
  // "Просмотр" of the collage tab has no template to show (its gallery has no source).
  sButton28->OnClick = guarded(&TFormEffect::sButton28Click);
  sPageControl1->OnChange = guarded(&TFormEffect::sPageControl1Change);
  MixBrowse->OnClick = [this](QObject*) {
    if (Busy()) return;
    TFileDialogRequest request;
    request.filter = "Image Files|*.jpeg;*.jpg;*.bmp;*.png;*.tif";
    // Cancelling the dialog leaves the old file name in place. If several files come back, the
    // first is used.
    if (ModalService().FileDialog(request) && !request.files.isEmpty()) MixEdit->SetText(request.files.first());
  };
}

// ---- texts ----

QString TFormEffect::Text(const QString& key) const {
  TEditorHost* host = EditorHost();
  return host ? host->MessageText(key) : QString();
}

// Rebuilds the texts from the built-in ones on each call, so returning to the built-in language
// restores them and a key absent from one file does not keep the text of the language before.
void TFormEffect::ApplyTexts() {
  // The built-in texts first; another language replaces each text its file has.
  FStatusHint = U(kStatusHint);
  FChooseTemplate = U(kChooseTemplate);
  FChooseMix = U(kChooseMix);
  FCloseQuestion = U(kCloseQuestion);
  QString header = U(kEffectsHeader);
  QStringList areas, pencils, comix;
  for (const char* a : kAreas) areas << U(a);
  for (const char* p : kPencils) pencils << U(p);
  for (const TComixPreset& c : ComixPresets()) comix << U(c.Name);
  std::array<QStringList, kCataloguePages> modes;
  for (const TCatalogueMode& m : CatalogueModes()) modes[size_t(m.Page)] << U(m.Name);

  TEditorHost* host = EditorHost();
  // Language index 0 means the built-in texts, so no file is read for it. A missing language file
  // also leaves the built-in texts in place.
  if (host && host->LanguageIndex() != 0 && FileExists(host->LanguageFileName())) {
    TMemIniFile file(host->LanguageFileName());
    auto read = [&file](const QString& key, QString& text) {
      // The default is an empty string, so a missing key and an empty entry look the same and both
      // keep the built-in text already in the variable.
      const QString value = file.ReadString("Messages", key, QString());
      if (!value.isEmpty()) text = value;
    };
    read("sHeaderControl3.Sections[0].Text", header);
    read("mt_Status", FStatusHint);
    read("mt_SaveIt", FCloseQuestion);
    read("mt_ChooseTemplate", FChooseTemplate);
    read("mt_ChooseMix", FChooseMix);
    // The text is written at [m.Page][m.Mode] in lists filled in table order above. A Mode number
    // outside its page's list would index past the end, so the numbers must be consecutive from 0.
    for (const TCatalogueMode& m : CatalogueModes()) read(QString::fromLatin1(m.Key), modes[size_t(m.Page)][m.Mode]);
    for (int i = 0; i < comix.size(); ++i) read(QStringLiteral("mt_Comix[%1]").arg(i), comix[i]);
    for (int i = 0; i < pencils.size(); ++i) read(QStringLiteral("Pencils.Items[%1]").arg(i), pencils[i]);
    for (int i = 0; i < areas.size(); ++i) read(QStringLiteral("AreaBox.Items[%1]").arg(i), areas[i]);
  }
  // Item by item, so the selections stay.
  auto fill = [](TComboBox* box, const QStringList& items) {
    // The counts differ on the first run for the area, pencil and preset boxes, which start empty
    // and get the whole list. The mode lists were already filled with the same number of names, so
    // they are updated item by item even then.
    if (box->ItemCount() != items.size()) {
      box->SetItems(items);
      return;
    }
    for (int i = 0; i < items.size(); ++i) box->SetItem(i, items[i]);
  };
  sHeaderControl3->SetCaption(header);
  fill(AreaBox, areas);
  fill(Pencils, pencils);
  fill(ComixPreset, comix);
  for (int p = 0; p < kCataloguePages; ++p) fill(ModeLists[size_t(p)], modes[size_t(p)]);
  // The status bar is written while the window is open; otherwise the new hint just waits in
  // FStatusHint.
  if (FOpen) Stata->SetPanelText(0, FStatusHint);
}

// Runs once from the constructor and again after each language change. The texts come first
// because the selections below need items to select.
void TFormEffect::FormCreate() {
  ApplyTexts();
  if (FCreated) return;  // a language change rebuilds only the texts
  FCreated = true;
  for (TImageEnMView* g : Galleries) g->Background = clWhite;
  // Selects the first mode on each page, which is possible because ApplyTexts has just filled the
  // lists.
  for (TComboBox* box : ModeLists) box->SetItemIndex(0);
  AreaBox->SetItemIndex(0);
  {
    // The first preset is selected, not applied: the gauges keep their own start values
    // ("Краски" 2 and 2, not the preset's 0 and 0) until the user chooses a preset.
    const DetachedHandler detached(ComixPreset->OnChange);
    ComixPreset->SetItemIndex(0);
  }
  Pencils->SetItemIndex(0);
  WoodBase->Clear();
  // The wood samples are loaded once, since the FCreated check above returns before this on later
  // calls. Files added to the folder while the window exists do not appear through a language
  // change.
  WoodBase->FillFromDirectory(ProgramPath("Data\\Small\\Wood\\"));
}
