// The painting tools of the main window: the nine brush buttons of the tools bar and their
// settings panel, strokes on the document view (one history step each), the brush shape
// with its delayed rebuild, the dashed outline, the pipette, the red-eye command and the
// hand, arrow and zoom tools.
#include "imageops/brush_strokes.h"
#include "platform/forms/cursors.h"
#include "platform/forms/header.h"
#include "platform/gr32/views/brushaux.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/tools/brushshape.h"
#include "shell/tools/brushshapedlg.h"
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QFileInfo>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBrushPanelHeight = 370;
// Height the history panel shrinks to when the side column is too short for it beside the brush
// panel; EndBrushTool gives it kHistoryHeight again.
constexpr int kCollapsedHistory = 29;
constexpr int kHistoryHeight = 150;
constexpr int kShapeQuietMs = 450;
constexpr int kBrushCursor = 321;
// Besides choosing the picture, this id is the pipette's mode flag: PipetteMouseMove and
// PipetteMouseUp act only while the view's cursor equals it.
constexpr int kPipetteCursor = 326;
constexpr int kHandCursor = 252;
constexpr int kZoomCursor = 317;

// One brush tool: its button, hint, header / history caption, the label of gValue and its
// icon.
struct BrushTool {
  // A pointer to member, so the table can be constant although the buttons are created later, in
  // SetUpBrushTools.
  TSpeedButton* TMainForm::*button;
  const char* name;
  const char* hint;
  // caption and label are message keys, not texts: they go through Messages at each use, so a
  // language change reaches them.
  const char* caption;
  const char* label;
  const char* icon;
};

// In the order the tool set-up looks for the button that is down.
const BrushTool kBrushTools[] = {
    {&TMainForm::BtBrush, "BtBrush", "Кисть", "mt_Brush", "sm_Level", "Data/ToolIcons/brush.png"},
    {&TMainForm::btBluren, "btBluren", "Размытие", "mt_Bluren", "np_Blur", "Data/ToolIcons/blur.png"},
    {&TMainForm::btSharpen, "btSharpen", "Резкость", "mt_Sharpen", "np_Sharp", "Data/ToolIcons/sharpen.png"},
    {&TMainForm::BtDark, "BtDark", "Затемнение", "mt_Darken", "np_Dark", "Data/ToolIcons/darken.png"},
    {&TMainForm::BtLight, "BtLight", "Осветление", "mt_Light", "np_Lum", "Data/ToolIcons/lighten.png"},
    {&TMainForm::btContrast, "btContrast", "Контраст", "mt_Contrast", "np_Contrast", "Data/ToolIcons/contrast.png"},
    {&TMainForm::btSat, "btSat", "Насыщенность", "mt_Sat", "np_Sat", "Data/ToolIcons/saturation.png"},
    {&TMainForm::btLastik, "btLastik", "Кисть отмены", "mt_History", "mt_Effect", "Data/ToolIcons/undo.png"},
    {&TMainForm::btColorize, "btColorize", "Перекрашивание", "mt_Colorize", "mt_Effect", "Data/ToolIcons/colorize.png"},
};

// A tools-bar icon: the desktop theme's where a standard name fits, else the program's own
// picture (the button shows its caption when neither exists).
void SetToolIcon(TSpeedButton* b, const char* file, const char* themeName = nullptr) {
  const QIcon own(ProgramPath(QString::fromLatin1(file)));
  b->setIcon(themeName ? QIcon::fromTheme(QString::fromLatin1(themeName), own) : own);
  b->setIconSize(QSize(20, 20));
}

// Milliseconds cut to 32 bits, which wrap about every 49.7 days; compare two ticks only by their
// unsigned difference, as tmrUpdateTimer does.
uint32_t TickNow() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

// Halves go to the even neighbour in the default rounding mode (22.5 gives 22), and infinity or
// NaN gives 0 instead of an undefined conversion.
int RoundI(double v) { return std::isfinite(v) ? int(std::nearbyint(v)) : 0; }

// Runs a handler when the watched widget is resized.
class ResizeWatcher : public QObject {
public:
  ResizeWatcher(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) Guarded(f_);
    // The base filter returns false, so the watched widget still receives its resize event.
    return QObject::eventFilter(o, e);
  }

private:
  std::function<void()> f_;
};

TLabel* MakeLabel(TMainForm* owner, QWidget* parent, const char* name, const char* text) {
  auto* l = new TLabel(owner, QString::fromLatin1(name), parent);
  l->SetCaption(QString::fromUtf8(text));
  return l;
}

// The range goes in before the position, so the position is set against the final limits.
// SetUpBrushTools attaches the OnChange handlers later, so building a slider does not reach them.
TTrackBar* Track(TMainForm* owner, QWidget* parent, const char* name, int min, int max, int position) {
  auto* t = new TTrackBar(owner, QString::fromLatin1(name), parent);
  t->SetMin(min);
  t->SetMax(max);
  t->SetPosition(position);
  return t;
}

}  // namespace

// BrushBlendProc points here, and StrokeMouseDown hands it to the current brush at each press.
void TMainForm::BlendPixel(TColor32 color, TColor32& pixel, uint8_t weight) {
  TGTBrush::AlphaBlend(color, pixel, weight);
}

// ---- building ----

void TMainForm::SetUpBrushTools() {
  // The brushes, kept for the whole run.
  BrushBlendProc = &TMainForm::BlendPixel;
  // ShapeBitmap is the footprint that gets stamped, ShapeFileBitmap the custom picture it is built
  // from. They stay apart because each new size or hardness starts again from the picture.
  ShapeBitmap = std::make_unique<TBitmap32>();
  ShapeFileBitmap = std::make_unique<TBitmap32>();
  BrushPaint = std::make_unique<TPaintBrush>();
  BrushUndo = std::make_unique<TPatternBrush>();
  // This brush paints from SourceImage, which StrokeMouseDown requires to be as large as the
  // photo, so the pattern has no need to repeat.
  BrushUndo->SetTiled(false);
  BrushBlur = std::make_unique<TBlurBrush>();
  BrushSharpen = std::make_unique<TSharpenBrush>();
  BrushBurn = std::make_unique<TBurnBrush>();
  BrushContrast = std::make_unique<TContrastBrush>();
  BrushSaturation = std::make_unique<TSaturationBrush>();
  BrushColorize = std::make_unique<TColorizeBrush>();
  ShapeChangeTick = 0;

  // The tools bar: view tools, separator, brush tools in groups, then the crop button.
  auto* tools = static_cast<QBoxLayout*>(ToolBar3->layout());
  mtArrow->SetCaption(QString::fromUtf8("Просмотр"));
  mtArrow->SetHint(QString::fromUtf8("Просмотр"));
  mtHand->SetCaption(QString::fromUtf8("Навигация"));
  mtHand->SetHint(QString::fromUtf8("Навигация"));
  mtZoom->SetHint(QString::fromUtf8("Лупа"));
  SetToolIcon(mtArrow, "Data/ToolIcons/arrow.png");
  SetToolIcon(mtHand, "Data/ToolIcons/hand.png");
  SetToolIcon(mtZoom, "Data/ToolIcons/zoom.png", "zoom-in");
  // Small square buttons close together: the fourteen of them fit a window 500 pixels high
  // when the bar stands at the side.
  tools->setSpacing(1);
  // Running insert position: add and separator both advance it, so the calls below appear on the
  // bar in the order they are made.
  int at = tools->indexOf(mtZoom) + 1;
  auto add = [&](TSpeedButton* b) { tools->insertWidget(at++, b); };
  auto separator = [&] { tools->insertSpacing(at++, 6); };
  auto brushButton = [&](const BrushTool& t) {
    auto* b = new TSpeedButton(this, QString::fromLatin1(t.name), ToolBar3);
    b->SetCaption(QString::fromUtf8(t.hint));
    b->SetHint(QString::fromUtf8(t.hint));
    b->SetGroupIndex(1);
    SetToolIcon(b, t.icon);
    // One handler serves all the brush buttons. It does not look at the sender; the tool is found
    // by asking which button is down.
    b->OnClick = [this](QObject* s) { BtBrushClick(s); };
    this->*t.button = b;
    return b;
  };
  separator();
  for (int i : {0, 1, 2}) add(brushButton(kBrushTools[i]));
  separator();
  // The numbers index kBrushTools, whose order differs from the bar's: here contrast, lighten,
  // darken, saturation, recolour. Reordering the table means changing these lists too.
  for (int i : {5, 4, 3, 6, 8}) add(brushButton(kBrushTools[i]));
  separator();
  add(brushButton(kBrushTools[7]));
  // The crop button of the edit panel closes the bar.
  if (BtCrop) {
    // SetUpEditPanel has already put this button into the layout; it is taken out first so that
    // add can place it behind the brushes.
    tools->removeWidget(BtCrop);
    SetToolIcon(BtCrop, "Data/ToolIcons/crop.png");
    add(BtCrop);
  }
  // Must follow the last add, since only buttons that are already children of the bar are found.
  for (QToolButton* b : ToolBar3->findChildren<QToolButton*>()) b->setFixedSize(26, 26);
  mtArrow->OnClick = [this](QObject* s) { mtArrowClick(s); };
  // The view tools write their hint to the third panel of the status bar.
  while (StatusBar1->PanelCount() < 3) StatusBar1->AddPanel();
  mtHand->OnClick = [this](QObject* s) { mtHandClick(s); };
  mtZoom->OnClick = [this](QObject* s) { mtZoomClick(s); };

  // The brush panel, between the navigation panel and the history.
  QWidget* body = nullptr;
  BrushPanel = MakePanel(this, SidePanel, "BrushPanel", BrushCon, "BrushCon", "Настройка кисти", body);
  RegisterSidePanel(BrushPanel, TPanelPreview::None);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(1);
  lbOpacity = MakeLabel(this, body, "lbOpacity", "Прозрачность");
  // The range 1 to 255 fits the uint8_t that StrokeMouseDown casts the position to.
  gOpacity = Track(this, body, "gOpacity", 1, 255, 255);
  lbSize = MakeLabel(this, body, "lbSize", "Размер кисти");
  // The maximum also bounds the custom picture: UpdateBrushShape reduces it to gSize->Max() pixels
  // a side.
  gSize = Track(this, body, "gSize", 10, 250, 45);
  lbHardness = MakeLabel(this, body, "lbHardness", "Жёсткость");
  gHardNess = Track(this, body, "gHardNess", 0, 99, 0);
  NamBrush = MakeLabel(this, body, "NamBrush", "Уровень");
  // This range suits every tool but saturation, for which SetUpBrushTool widens it to -255..200
  // and later narrows it again.
  gValue = Track(this, body, "gValue", 30, 100, 75);
  for (QWidget* w : std::initializer_list<QWidget*>{lbOpacity, gOpacity, lbSize, gSize, lbHardness, gHardNess, NamBrush,
                                                    gValue})
    layout->addWidget(w);
  auto* row = new QHBoxLayout;
  pnlColor = new TColorSelector(this, "pnlColor", body);
  pnlColor->SetColor(clNavy);
  pnlColor->setFixedHeight(34);
  btPipet = new TSpeedButton(this, "btPipet", body);
  btPipet->SetCaption(QString::fromUtf8("Пипетка"));
  btPipet->SetHint(QString::fromUtf8("Пипетка"));
  SetToolIcon(btPipet, "Data/ToolIcons/pipette.png");
  dbAnother = new TSpeedButton(this, "dbAnother", body);
  // Never shown: it shares group 2 with the pipette button, and pressing it from code is what
  // releases the pipette.
  dbAnother->SetVisible(false);
  for (TSpeedButton* b : {btPipet, dbAnother}) b->SetGroupIndex(2);
  dbAnother->SetDown(true);
  Shapos = new TButton(this, "Shapos", body);
  Shapos->SetCaption(QString::fromUtf8("Форма\nкисти"));
  Shapos->setFixedHeight(34);
  row->addWidget(pnlColor, 1);
  row->addWidget(btPipet);
  row->addWidget(Shapos);
  layout->addLayout(row);
  CnPalos = new TPageControl(this, "CnPalos", body);
  tsColors = new TTabSheet(this, "tsColors", CnPalos);
  tsColors->SetCaption(QString::fromUtf8("Цвета"));
  tsBrush = new TTabSheet(this, "tsBrush", CnPalos);
  tsBrush->SetCaption(QString::fromUtf8("Кисть"));
  auto* colors = new QVBoxLayout(tsColors);
  colors->setContentsMargins(2, 2, 2, 2);
  PalBox = new THSVBox(this, "PalBox", tsColors);
  PalBox->setCursor(LoadCursorImage(kPipetteCursor, true).value_or(QCursor(Qt::CrossCursor)));
  colors->addWidget(PalBox);
  auto* shape = new QVBoxLayout(tsBrush);
  shape->setContentsMargins(2, 2, 2, 2);
  imgMask = new TImage32(tsBrush);
  imgMask->setObjectName("imgMask");
  imgMask->SetBackground(0xFFFFFFFFu);
  shape->addWidget(imgMask);
  layout->addWidget(CnPalos, 1);
  // A hidden edit used as storage: ShaposClick writes the chosen footprint's file name here and
  // UpdateBrushShape reads it.
  Brusha = new TEdit(this, "Brusha", body);
  Brusha->SetVisible(false);
  // Created stopped. BtBrushClick attaches its handler, and gSizeChange starts it.
  tmrUpdate = new TTimer(this, "tmrUpdate", 50, false);
  BrushPanel->SetVisible(false);
  if (auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout())) side->insertWidget(side->indexOf(Imagos), BrushPanel);

  gValue->OnChange = [this](QObject* s) { gValueChange(s); };
  gSize->OnChange = [this](QObject* s) { gSizeChange(s); };
  // Hardness shares the size handler because both change the footprint and need the same delayed
  // rebuild.
  gHardNess->OnChange = [this](QObject* s) { gSizeChange(s); };
  pnlColor->OnChange = [this](QObject* s) { pnlColorChange(s); };
  PalBox->OnChange = [this](QObject* s) { PalBoxChange(s); };
  btPipet->OnClick = [this](QObject* s) { btPipetClick(s); };
  Shapos->OnClick = [this](QObject* s) { ShaposClick(s); };
  // A click on section 1 of the header closes the panel by switching to the arrow tool; the arrow
  // must be down before mtArrowClick, so that no brush counts as active.
  BrushCon->OnSectionClick = [this](THeaderControl*, int section) {
    if (section == 1) {
      mtArrow->SetDown(true);
      mtArrowClick(BrushCon);
    }
  };

  // The view: its ordinary mouse handlers are kept for when no brush tool is active; the
  // pipette watches the ordinary move and release.
  ordinaryMouseDown_ = ImgView->OnMouseDown;
  // The present handlers are captured by value, so the view's ordinary ones must be assigned
  // before this runs. Any set later would be lost when SetStrokeHandlers puts these back.
  ordinaryMouseMove_ = [this, move = ImgView->OnMouseMove](TCustomImage32* v, TShiftState sh, int x, int y,
                                                             TCustomLayer* l) {
    if (move) move(v, sh, x, y, l);
    PipetteMouseMove(x, y);
  };
  ordinaryMouseUp_ = [this, up = ImgView->OnMouseUp](TCustomImage32* v, TMouseButton b, TShiftState sh, int x, int y,
                                                     TCustomLayer* l) {
    if (up) up(v, b, sh, x, y, l);
    PipetteMouseUp();
  };
  ImgView->OnMouseMove = ordinaryMouseMove_;
  ImgView->OnMouseUp = ordinaryMouseUp_;
  for (TMouseWheelUpDownEvent* wheel : {&ImgView->OnMouseWheelUp, &ImgView->OnMouseWheelDown})
    *wheel = [this, old = *wheel](TCustomImage32* v, TShiftState sh, TPoint p, bool& handled) {
      // The earlier handler runs first, so the outline's radius is computed from the scale it
      // leaves behind.
      if (old) old(v, sh, p, handled);
      ImgViewMouseWheel();
    };
  ImgView->installEventFilter(new ResizeWatcher(ImgView, [this] { ImgViewResize(); }));
  // Sets the stroke limits now; otherwise they would wait for the first resize.
  ImgViewResize();
  // The radius is half the brush size in photo pixels times the view's scale: size 45 at scale 2
  // gives 45 screen pixels. Without an active brush or an outline it does nothing.
  UpdateOutlineRadius = [this] {
    if (BrushToolButton() && BrushLayer)
      static_cast<TBrushLayer*>(BrushLayer)->SetRadius(RoundI(gSize->Position() / 2.0 * ImgView->Scale()));
  };

  // After a language change: the shape button keeps its caption on two lines, and the
  // panel's texts of the active tool come from the new message table.
  LanguageRebuilds.push_back([this] {
    QString text = Shapos->Caption();
    // Only the first space is replaced, and only while the text has no line break, so running this
    // again changes nothing.
    if (const int space = int(text.indexOf(' ')); space > 0 && !text.contains('\n')) {
      text[space] = '\n';
      Shapos->SetCaption(text);
    }
    if (BrushToolButton()) SetUpBrushTool(nullptr);
  });

  N80->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N80Click(s);
  };
  N80->SetEnabled(true);

  // The colour box takes the colour of the selector; the preview gets its white picture.
  PalBox->SetColor(pnlColor->Color());
  // No brush button is down yet, so this disables the colour controls, hides the colour page and
  // installs the ordinary mouse handlers.
  SetUpBrushTool(nullptr);
  imgMask->Bitmap().SetSize(std::max(1, imgMask->width()), std::max(1, imgMask->height()));
  imgMask->Bitmap().SetDrawMode(dmBlend);
  imgMask->Bitmap().Clear(0xFFFFFFFFu);
}

// ---- the tools ----

TSpeedButton* TMainForm::BrushToolButton() const {
  // The first pressed button in table order wins. The null test lets this be called before the
  // buttons exist.
  for (const BrushTool& t : kBrushTools)
    if (TSpeedButton* b = this->*t.button; b && b->Down()) return b;
  return nullptr;
}

QString TMainForm::BrushToolCaption() const {
  for (const BrushTool& t : kBrushTools)
    if (TSpeedButton* b = this->*t.button; b && b->Down()) return Messages(t.caption);
  return {};
}

// Starts whichever brush button is down: cursor, outline layer, panel, tool settings, then the
// footprint. The button must already be down, because SetUpBrushTool and UpdateBrushShape look for
// it.
void TMainForm::BtBrushClick(QObject*) {
  // True when the brush is at most a fiftieth of the photo's width, in whole pixels: a photo 3000
  // wide gives 60, so size 45 gets the brush cursor; one 2000 wide gives 40, and the outline alone
  // marks the place.
  const bool smallBrush = !DocumentEmpty() && ImgView->Bitmap().Width() / 50 >= gSize->Position();
  ImgView->SetCursorId(smallBrush ? kBrushCursor : crNone);
  HideSidePanels();
  dbAnother->SetDown(true);
  auto* outline = new TBrushLayer(&ImgView->Layers());
  // Parks the outline far to the right of the view until the first mouse move brings it to the
  // pointer.
  outline->SetCenter(TPoint{5000, 0});
  BrushLayer = outline;
  SetPanelHeight(BrushPanel, kBrushPanelHeight);
  BrushPanel->SetVisible(true);
  if (SideColumnHeight(SidePanel) < StackedPanelTop(BrushPanel) + 439) SetPanelHeight(Imagos, kCollapsedHistory);
  tmrUpdate->OnTimer = [this](QObject* s) { tmrUpdateTimer(s); };
  // BtBrush stands for "a button was clicked" whichever tool is down; it makes SetUpBrushTool
  // reset the sliders to the tool's starting values.
  SetUpBrushTool(BtBrush);
  // Pending events are handled first, so the panel just shown can be laid out before
  // UpdateBrushShape reads the preview's width and height.
  if (TApplication* app = Application()) app->ProcessMessages();
  if (UpdateOutlineRadius) UpdateOutlineRadius();
  UpdateBrushShape();
  ImgView->Invalidate();
}

// Brings the panel, CurrentBrush and the mouse handlers in line with the button that is down. With
// BtBrush as sender the sliders also go to their starting values; with nullptr, as after a colour,
// shape or language change, the user's positions stay.
void TMainForm::SetUpBrushTool(QObject* sender) {
  // The panel is made after the brushes and their buttons, so this test covers those pointers as
  // well.
  if (!BrushPanel) return;
  gValueChange(sender);
  // Stamping is off while the brush is being exchanged; SetStrokeHandlers(1) below turns it on
  // once CurrentBrush is set. With no tool down this call restores the ordinary handlers.
  SetStrokeHandlers(0);
  const bool fromButton = sender == BtBrush;
  QFont normal = NamBrush->font(), bold = normal;
  normal.setBold(false);
  bold.setBold(true);
  if (BtBrush->Down() || btColorize->Down()) {
    tsColors->SetTabVisible(true);
    if (fromButton) CnPalos->SetActivePage(tsColors);
    pnlColor->SetEnabled(true);
    btPipet->SetEnabled(true);
    Shapos->SetEnabled(true);
    gValue->SetEnabled(false);
    NamBrush->SetCaption(Messages("sm_Level"));
    NamBrush->setFont(normal);
  } else {
    tsColors->SetTabVisible(false);
    pnlColor->SetEnabled(false);
    btPipet->SetEnabled(false);
    Shapos->SetEnabled(false);
    gValue->SetEnabled(true);
    NamBrush->setFont(bold);
    if (fromButton) gHardNess->SetPosition(0);
  }
  for (const BrushTool& t : kBrushTools) {
    TSpeedButton* b = this->*t.button;
    if (!b->Down()) continue;
    if (b == BtBrush) {
      // Alpha is forced to 255 so that the transparency of a stroke comes from gOpacity alone.
      BrushPaint->SetColor(Color32FromWin(pnlColor->Color()) | 0xFF000000u);
      CurrentBrush = BrushPaint.get();
    } else if (b == btBluren) {
      CurrentBrush = BrushBlur.get();
    } else if (b == btSharpen) {
      CurrentBrush = BrushSharpen.get();
    } else if (b == BtDark || b == BtLight) {
      // Darkening and lightening share one brush object, so the direction has to be set at every
      // switch.
      BrushBurn->SetDarken(b == BtDark);
      CurrentBrush = BrushBurn.get();
    } else if (b == btContrast) {
      CurrentBrush = BrushContrast.get();
    } else if (b == btSat) {
      CurrentBrush = BrushSaturation.get();
      NamBrush->setFont(bold);
      // The limits are widened before the position is set. The lower end, -255, is what the
      // red-eye command needs.
      gValue->SetMin(-255);
      gValue->SetMax(200);
      if (fromButton) gValue->SetPosition(80);
    } else if (b == btLastik) {
      BrushUndo->SetPattern(*SourceImage);
      gValue->SetEnabled(false);
      CurrentBrush = BrushUndo.get();
    } else if (b == btColorize) {
      BrushColorize->SetHue(PalBox->Hue());
      // The colour box's scale is converted for the brush: saturation 40 becomes 100. In the next
      // line value 100 becomes lightness 0, and 60 becomes -40.
      BrushColorize->Saturation = RoundI(PalBox->Saturation() * 2.5);
      BrushColorize->SetLightness(PalBox->Value() - 100);
      // Undoes the enabling above: of the two colour tools only the plain brush takes a custom
      // footprint, as UpdateBrushShape also decides.
      Shapos->SetEnabled(false);
      CurrentBrush = BrushColorize.get();
    }
    // The red-eye command is the saturation brush under another caption. A refresh without a click
    // must keep that caption, while a click on the saturation button replaces it.
    const bool keepRedEye = b == btSat && !fromButton && BrushCon->SectionText(0) == Messages("sm_RedEyeTool");
    if (!keepRedEye) BrushCon->SetSectionText(0, Messages(t.caption));
    NamBrush->SetCaption(Messages(t.label));
    SetStrokeHandlers(1);
    break;
  }
  if (!btSat->Down()) {
    gValue->SetMin(30);
    gValue->SetMax(100);
    if (fromButton) gValue->SetPosition(80);
  }
}

// Passes the slider to all the adjusting brushes, active or not, so a tool switch finds the value
// in place. Positions 30 to 100 pass the byte masks unchanged; negative ones occur only in the
// saturation range.
void TMainForm::gValueChange(QObject*) {
  if (!gValue) return;
  const int v = gValue->Position();
  BrushBlur->SetAmount(uint8_t(v & 0xFF));
  BrushSharpen->SetAmount(uint8_t(v & 0xFF));
  BrushBurn->SetAmount(uint8_t(v & 0xFF));
  // Spreads the slider around zero: 30 gives -40, 50 would give 0, 80 gives 60 and 100 gives 100.
  BrushContrast->SetAmount(2 * v - 100);
  BrushSaturation->SetAmount(v);
}

void TMainForm::gSizeChange(QObject*) {
  tmrUpdate->SetEnabled(true);
  // Each change restarts the quiet period, so dragging a slider does not rebuild the footprint at
  // every step.
  ShapeChangeTick = TickNow();
}

void TMainForm::tmrUpdateTimer(QObject*) {
  // The unsigned difference stays right when the tick wraps: from 0xFFFFFFF0 to 0x10 it is 32 ms.
  // Until 450 ms have passed the timer simply keeps running.
  if (uint32_t(TickNow() - ShapeChangeTick) < uint32_t(kShapeQuietMs)) return;
  tmrUpdate->SetEnabled(false);
  UpdateBrushShape();
  ImgView->Invalidate();
}

// This and PalBoxChange keep the two colour controls equal, then refresh the tool: the paint brush
// reads pnlColor, the recolouring brush reads PalBox.
void TMainForm::pnlColorChange(QObject*) {
  PalBox->SetColor(pnlColor->Color());
  SetUpBrushTool(nullptr);
}

void TMainForm::PalBoxChange(QObject*) {
  pnlColor->SetColor(PalBox->Color());
  SetUpBrushTool(nullptr);
}

void TMainForm::SetStrokeHandlers(int kind) {
  // Without a pressed brush button kind is ignored and the ordinary handlers return. Otherwise 0
  // only moves the outline and 1 paints.
  if (!BrushToolButton()) {
    ImgView->OnMouseDown = ordinaryMouseDown_;
    ImgView->OnMouseMove = ordinaryMouseMove_;
    ImgView->OnMouseUp = ordinaryMouseUp_;
  } else if (kind == 0) {
    ImgView->OnMouseDown = nullptr;
    ImgView->OnMouseMove = [this](TCustomImage32*, TShiftState sh, int x, int y, TCustomLayer*) {
      OutlineMouseMove(sh, x, y);
    };
    ImgView->OnMouseUp = nullptr;
  } else {
    ImgView->OnMouseDown = [this](TCustomImage32*, TMouseButton b, TShiftState sh, int x, int y, TCustomLayer*) {
      StrokeMouseDown(b, sh, x, y);
    };
    ImgView->OnMouseMove = [this](TCustomImage32*, TShiftState sh, int x, int y, TCustomLayer*) {
      StrokeMouseMove(sh, x, y);
    };
    ImgView->OnMouseUp = [this](TCustomImage32*, TMouseButton b, TShiftState sh, int x, int y, TCustomLayer*) {
      StrokeMouseUp(b, sh, x, y);
    };
  }
}

// ---- shape and outline ----

void TMainForm::UpdateBrushShape() {
  if (!BrushToolButton()) return;
  if (UpdateOutlineRadius) UpdateOutlineRadius();
  const int size = gSize->Position();
  // A custom footprint applies only to the plain brush, and only when the shape window exists and
  // its round option is off.
  const bool round = !BrushShape || BrushShape->RoundBrush->Checked() || !BtBrush->Down();
  const TBitmap32* custom = nullptr;
  if (!round && !Brusha->Text().isEmpty() && FileExists(Brusha->Text())) {
    // The picture is read and reduced to the largest brush once, not at every change of size
    // or hardness; a changed file is read again. One that cannot be read gives the round brush.
    const QFileInfo file(Brusha->Text());
    const QString key = file.absoluteFilePath() + u'\n' + QString::number(file.lastModified().toMSecsSinceEpoch()) +
                        u'\n' + QString::number(file.size());
    if (key != ShapeFileKey) {
      // Stored before loading, so a file that fails to load is not tried again at every slider
      // change, only once its path, time or size differs.
      ShapeFileKey = key;
      try {
        TIEBitmap picture;
        TImageEnIO io(&picture);
        io.LoadFromFile(Brusha->Text().toStdString());
        picture.AssignTo(*ShapeFileBitmap, true);
        picture.FreeImage();
        ReduceBrushPicture(*ShapeFileBitmap, gSize->Max());
      } catch (const std::exception&) {
        // The empty bitmap leaves custom null below, which makes BuildBrushShape fill its black
        // ellipse.
        ShapeFileBitmap->SetSize(0, 0);
      }
    }
    if (!ShapeFileBitmap->Empty()) custom = ShapeFileBitmap.get();
  }
  BuildBrushShape(*ShapeBitmap, size, gHardNess->Position(), custom);
  TBitmap32& preview = imgMask->Bitmap();
  preview.SetSize(std::max(1, imgMask->width()), std::max(1, imgMask->height()));
  preview.Clear(0xFFFFFFFFu);
  // Centres the footprint. A footprint larger than the preview gets a negative offset, 250 in 200
  // giving -25, so its middle is what shows.
  ShapeBitmap->DrawTo(preview, (preview.Width() - ShapeBitmap->Width()) / 2,
                      (preview.Height() - ShapeBitmap->Height()) / 2);
  preview.Changed();
  imgMask->Invalidate();
  // nullptr matters here: a refresh as if from a button would put the hardness or value slider
  // back to its starting position.
  SetUpBrushTool(nullptr);
}

void TMainForm::OutlineMouseMove(TShiftState, int x, int y) {
  if (auto* outline = static_cast<TBrushLayer*>(BrushLayer)) outline->SetCenter(TPoint{x, y});
}

void TMainForm::ImgViewMouseWheel() {
  if (UpdateOutlineRadius) UpdateOutlineRadius();
}

void TMainForm::ImgViewResize() {
  // Together with the fixed 10 pixels at the left and top, these bound the area where
  // StrokeMouseMove works: in a view 800 wide, x from 11 to 769.
  BrushLimitX = ImgView->width() - 30;
  BrushLimitY = ImgView->height() - 30;
}

void TMainForm::FreeBrushLayer() {
  if (!BrushLayer) return;
  TCustomLayer* outline = BrushLayer;
  // The member is cleared before the layer goes, so nothing called during the deletion can reach
  // it. The search by address also copes with a layer list that was already emptied, as after a
  // crop.
  BrushLayer = nullptr;
  TLayerCollection& layers = ImgView->Layers();
  for (int i = 0; i < layers.Count(); ++i)
    if (layers.Items(i) == outline) {
      layers.Delete(i);
      break;
    }
  ImgView->Invalidate();
}

// ---- strokes ----

namespace {

// Repaints the part of the view over a rectangle of the photo.
void InvalidatePhotoRect(TImgView32* view, int left, int top, int right, int bottom) {
  // The corners are mapped to the view and put in order, and two extra pixels a side cover the
  // rounding of the mapping.
  const TPoint a = view->BitmapToControl(TPoint{left, top});
  const TPoint b = view->BitmapToControl(TPoint{right, bottom});
  view->HostInvalidate(TRect{std::min(a.X, b.X) - 2, std::min(a.Y, b.Y) - 2, std::max(a.X, b.X) + 2,
                             std::max(a.Y, b.Y) + 2});
}

}  // namespace

void TMainForm::StrokeMouseDown(TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft || DocumentEmpty() || !CurrentBrush || !BrushToolButton() || ShapeBitmap->Empty()) return;
  TBitmap32& photo = ImgView->Bitmap();
  // The undo brush copies from the opened photo by position, so after a crop or turn that changed
  // the size a press does nothing.
  if (btLastik->Down() && (SourceImage->Width() != photo.Width() || SourceImage->Height() != photo.Height())) return;
  // The brush is configured at each press, before the first stamp changes the photo; a new opacity
  // therefore takes effect with the next stroke.
  CurrentBrush->SetOpacity(uint8_t(gOpacity->Position()));
  CurrentBrush->SetShape(*ShapeBitmap);
  CurrentBrush->SetSource(photo);
  CurrentBrush->SetBlendProc(BrushBlendProc);
  const TPoint p = ImgView->ControlToBitmap(TPoint{x, y});
  LastStamp = p;
  // Start and end are the same point, so a click without dragging leaves one stamp.
  CurrentBrush->Stamp(photo, p.X, p.Y, p.X, p.Y);
  strokeActive_ = true;
  // Half the footprint plus one pixel for the half lost in division: 45 gives 23. Only this square
  // is repainted.
  const int r = ShapeBitmap->Width() / 2 + 1;
  InvalidatePhotoRect(ImgView, p.X - r, p.Y - r, p.X + r, p.Y + r);
}

void TMainForm::StrokeMouseMove(TShiftState shift, int x, int y) {
  auto* outline = static_cast<TBrushLayer*>(BrushLayer);
  // Near the edges the outline is parked and nothing is stamped, but LastStamp stays; a stroke
  // that comes back in with the button held is joined to its last stamp.
  if (x <= 10 || x >= BrushLimitX || y <= 10 || y >= BrushLimitY) {
    if (outline) outline->SetCenter(TPoint{5000, y});
    return;
  }
  if (outline) outline->SetCenter(TPoint{x, y});
  if (!shift.Has(ssLeft) || !strokeActive_ || !CurrentBrush) return;
  const TPoint p = ImgView->ControlToBitmap(TPoint{x, y});
  // Stamps lie a quarter of the brush size apart, 11.25 for size 45. The distance is measured from
  // LastStamp, so short moves add up: after steps of 5 pixels along a line, the third (15) paints.
  const double spacing = gSize->Position() / 4.0;
  if (std::hypot(double(p.X - LastStamp.X), double(p.Y - LastStamp.Y)) < spacing) return;
  // Kept because StampLine is handed LastStamp itself; the repaint has to cover the segment from
  // its old place.
  const TPoint from = LastStamp;
  ::StampLine(*CurrentBrush, LastStamp, ImgView->Bitmap(), spacing, p);
  const int r = ShapeBitmap->Width() / 2 + 1;
  InvalidatePhotoRect(ImgView, std::min(from.X, p.X) - r, std::min(from.Y, p.Y) - r, std::max(from.X, p.X) + r,
                      std::max(from.Y, p.Y) + r);
}

void TMainForm::StrokeMouseUp(TMouseButton button, TShiftState, int, int) {
  if (BrushLayer) BrushLayer->SetVisible(true);
  // Only the release that ends a left-button stroke records; the press stamped already.
  if (button != mbLeft || !strokeActive_) return;
  // Cleared before the step is recorded, so another release without a press records nothing.
  strokeActive_ = false;
  ImgView->Bitmap().Changed();
  CommitHistoryStep(BrushToolCaption());
}

// ---- pipette ----

void TMainForm::btPipetClick(QObject*) {
  if (!btPipet->Down()) return;
  // The pick returns to the tool it started from, whatever the language of the label.
  pipetteReturn_ = btColorize->Down() ? btColorize : BtBrush;
  // The order matters: the tool to return to is read first, because pressing the arrow releases
  // it. SetUpBrushTool then finds no brush down and installs the ordinary handlers, which carry
  // the pipette.
  mtArrow->SetDown(true);
  FreeBrushLayer();
  SetUpBrushTool(nullptr);
  ImgView->SetCursorId(kPipetteCursor);
  // SetUpBrushTool has just disabled the colour selector, which shows the colour under the pointer
  // during the pick.
  if (ImgView->CursorId() == kPipetteCursor) pnlColor->SetEnabled(true);
}

void TMainForm::PipetteMouseMove(int x, int y) {
  if (ImgView->CursorId() != kPipetteCursor || DocumentEmpty()) return;
  const TPoint p = ImgView->ControlToBitmap(TPoint{x, y});
  const TBitmap32& b = ImgView->Bitmap();
  // Outside the photo the last colour is kept, and no pixel beyond the bitmap is read.
  if (p.X < 0 || p.Y < 0 || p.X >= b.Width() || p.Y >= b.Height()) return;
  pnlColor->SetColor(WinColor(b.Pixel(p.X, p.Y)));
}

bool TMainForm::PipetteMouseUp() {
  if (ImgView->CursorId() != kPipetteCursor) return false;
  TSpeedButton* tool = pipetteReturn_ ? pipetteReturn_ : BtBrush;
  pipetteReturn_ = nullptr;
  // The tool's button must be down before BtBrushClick, which looks for it. That call also
  // replaces the pipette cursor and so ends the pick.
  tool->SetDown(true);
  dbAnother->SetDown(true);
  // The colour box is updated first because the recolouring brush takes its hue, saturation and
  // lightness from it.
  PalBox->SetColor(pnlColor->Color());
  BtBrushClick(tool);
  return true;
}

// ---- shape window and red eye ----

void TMainForm::ShaposClick(QObject*) {
  if (!BrushShape) return;
  if (BrushShape->ShowModal() != 1) return;
  // An empty name, when no thumbnail was selected, makes UpdateBrushShape use the round footprint.
  Brusha->SetText(BrushShape->SelectedFile());
  // A high hardness keeps the picture's detail: at 95 it fills 0.9775 of the size, and the blur
  // radius for size 45 is only about 0.23.
  gHardNess->SetPosition(95);
  UpdateBrushShape();
}

void TMainForm::N80Click(QObject*) {
  btSat->SetDown(true);
  BtBrushClick(btSat);
  // Comes after BtBrushClick, which puts the slider at 80. The caption is set last for the same
  // reason: that call writes the saturation tool's own.
  gValue->SetPosition(-255);
  if (TApplication* app = Application()) app->ProcessMessages();
  BrushCon->SetSectionText(0, Messages("sm_RedEyeTool"));
}

// ---- view tools ----

void TMainForm::EnableUndoBrush(bool sourceSize) {
  if (!btLastik) return;
  btLastik->SetEnabled(sourceSize);
  // A pressed undo brush cannot stay active once the photo no longer has the source's size, so the
  // arrow takes over.
  if (!sourceSize && btLastik->Down()) {
    mtArrow->SetDown(true);
    mtArrowClick(mtArrow);
  }
}

namespace {

// Common end of a brush tool for the three view tools. The brush button must already be released,
// so that SetUpBrushTool finds none down and gives the view its ordinary handlers back.
void EndBrushTool(TMainForm* f, int cursor, const char* status, bool setUp) {
  f->ImgView->SetCursorId(cursor);
  // The key is kept rather than the text, so the hint can be looked up again in another language.
  f->StatusHintKey = QString::fromLatin1(status);
  if (f->StatusBar1->PanelCount() > 2) f->StatusBar1->SetPanelText(2, f->Messages(f->StatusHintKey));
  if (f->BrushPanel && f->BrushPanel->Visible()) f->BrushPanel->SetVisible(false);
  SetPanelHeight(f->Imagos, kHistoryHeight);
  f->FreeBrushLayer();
  if (setUp) f->SetUpBrushTool(nullptr);
}

}  // namespace

void TMainForm::mtHandClick(QObject*) { EndBrushTool(this, kHandCursor, "sh_Hand", true); }

void TMainForm::mtArrowClick(QObject*) {
  EndBrushTool(this, crDefault, "sh_Arrow", ImgView->Bitmap().Width() > 10);
}

void TMainForm::mtZoomClick(QObject*) { EndBrushTool(this, kZoomCursor, "sh_Zoom", true); }
