/*
 * Turns mouse strokes into edits of a displacement mesh and redraws the photo through that mesh.
 * Activation builds the working set from the document: source copy, mapping, brush meshes and
 * outline layer. A press records where a stroke starts; moves with a button held, and a timer
 * between them, then change the mesh and redraw the brush's square from the source. The level
 * gauge scales the finished mesh at drawing time without altering it. Closing frees the working
 * set, so the drawing methods test for it first. A new tool or brush size takes effect through
 * UpdateBrush, which rebuilds the brush meshes.
 */
#include "effects/mainwarp.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

// The destructor resets this to null when the window it points to dies, so test it before use.
TMainWarpos* MainWarpos = nullptr;

namespace {

// Built-in UTF-8 texts. FormCreate loads them first and then replaces those that the language file
// supplies.
constexpr const char* kHeaderText = "Настройки инструментов";
constexpr const char* kWarpText = "Для изменения ФОРМЫ следует передвигать курсор, удерживая кнопку мыши";
constexpr const char* kZoomText = "Для изменения РАЗМЕРА следует просто нажимать кнопку мыши, но не удерживать её";
constexpr const char* kHistoryCaption = "Пластические эффекты";
constexpr const char* kReplaceText = "Файл %1 уже существует. Заменить его?";

// Changes a copy of the widget's own font, so family and size stay as they were.
void SetBold(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
}

// Every pixel opaque, then the outermost ring transparent (colours kept), so that where the
// mesh pulls the border in, the document's own pixels show through on "ОК".
void PrepareSource(TBitmap32& b) {
  // An empty bitmap gives zero sizes, and none of the loops below runs.
  const int w = b.Width(), h = b.Height();
  // The product is taken in size_t because width times height could overflow an int on a very
  // large picture. Alpha is the top byte, so the OR leaves the colour bits alone.
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) b.Bits()[i] |= 0xFF000000u;
  // Only the alpha byte is cleared: 0xFF336699 becomes 0x00336699.
  auto clear = [&](int x, int y) { b.SetPixel(x, y, b.Pixel(x, y) & 0x00FFFFFFu); };
  // Corners are cleared twice, which changes nothing. A picture one or two pixels wide or high
  // becomes wholly transparent.
  for (int x = 0; x < w; ++x) {
    clear(x, 0);
    clear(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    clear(0, y);
    clear(w - 1, y);
  }
  // Reads that fall outside the photo give transparent black, so areas pulled in from beyond the
  // edge stay see-through.
  b.SetOuterColor(0);
  b.SetDrawMode(dmBlend);
  b.SetCombineMode(cmMerge);
  // The mesh points between pixels, so the source is read with linear interpolation; the view's
  // own bitmap uses nearest instead.
  b.NewResampler<TLinearResampler>();
}

}  // namespace

// Creates the controls, wires them and loads the texts. The working objects are not made here but
// on activation, so handlers can run while those pointers are still null.
TMainWarpos::TMainWarpos(QWidget* parent) : TForm("MainWarpos", parent) {
  SetCaption("Пластические эффекты");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  auto* left = new QVBoxLayout;
  WarpStat = new TStatusBar(this, "WarpStat", this);
  WarpStat->setSizeGripEnabled(false);
  WarpStat->AddPanel(0);
  left->addWidget(WarpStat);
  DstImg = new TImgView32(this);
  DstImg->setObjectName("DstImg");
  DstImg->SetScaleMode(smScale);
  DstImg->SetScale(1.0);
  DstImg->SetBackground(0xFF7F7F7Fu);  // the grey paint stage under the picture
  DstImg->RepaintMode = rmOptimizer;
  // Without tracking, Qt reports moves only while a button is down, and the outline could not
  // follow a hovering pointer.
  DstImg->setMouseTracking(true);
  // A click gives the view the focus, so a later FocusOut reaches eventFilter and can end the
  // stroke.
  DstImg->setFocusPolicy(Qt::ClickFocus);
  DstImg->installEventFilter(this);
  left->addWidget(DstImg, 1);
  layout->addLayout(left, 1);

  auto* panel = new QWidget(this);
  // At least 250 pixels; wider when a language's texts need it, so none is clipped.
  panel->setMinimumWidth(250);
  panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* side = new QVBoxLayout(panel);
  side->setContentsMargins(4, 0, 0, 0);
  HeaderControl5 = new TPanel(this, "HeaderControl5", panel);
  HeaderControl5->SetCaption(kHeaderText);
  HeaderControl5->setMinimumHeight(24);
  SetBold(HeaderControl5);
  side->addWidget(HeaderControl5);
  tpWarp = new TRadioButton(this, "tpWarp", panel);
  tpWarp->SetCaption("Изменять форму объектов");
  tpZoom = new TRadioButton(this, "tpZoom", panel);
  tpZoom->SetCaption("Изменять размеры объектов");
  tpWarp->SetChecked(true);
  side->addWidget(tpWarp);
  side->addWidget(tpZoom);
  side->addSpacing(8);

  Label5 = new TLabel(this, "Label5", panel);
  Label5->SetCaption("Масштаб");
  side->addWidget(Label5);
  auto* zoomRow = new QHBoxLayout;
  // The desktop theme's icon is preferred, with the program's own glyph file as the fallback. The
  // lambda captures locals by reference and must not outlive the constructor.
  auto button = [&](const char* name, const char* hint, const char* icon, const char* glyph) {
    auto* b = new TSpeedButton(this, name, panel);
    b->SetHint(hint);
    b->setAutoRaise(true);
    b->setIcon(QIcon::fromTheme(icon, QIcon(ProgramPath(QString::fromLatin1(glyph)))));
    zoomRow->addWidget(b);
    return b;
  };
  SpeedButton1 = button("SpeedButton1", "Приблизить", "zoom-in", "Data/Glyphs/WarpZoomIn.png");
  SpeedButton2 = button("SpeedButton2", "Отдалить", "zoom-out", "Data/Glyphs/WarpZoomOut.png");
  Fito = button("Fito", "Подогнать", "zoom-fit-best", "Data/Glyphs/WarpFit.png");
  zoomRow->addStretch(1);
  side->addLayout(zoomRow);
  side->addSpacing(8);

  Label1 = new TLabel(this, "Label1", panel);
  Label1->SetCaption("Установите нужный размер кисти и");
  Label2 = new TLabel(this, "Label2", panel);
  Label2->SetCaption("изменяйте фото с помощью мыши:");
  Label3 = new TLabel(this, "Label3", panel);
  Label3->SetCaption("Размер");
  SizeBar = new TTrackBar(this, "SizeBar", panel);
  // The brush's diameter in picture pixels. The lower bound keeps BrushSize above zero, so the
  // brush meshes are never empty once built.
  SizeBar->SetMin(5);
  SizeBar->SetMax(500);
  SizeBar->SetPosition(100);
  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                     static_cast<QWidget*>(SizeBar)})
    side->addWidget(w);
  side->addSpacing(8);
  Label4 = new TLabel(this, "Label4", panel);
  Label4->SetCaption("Точная настройка обработанных участков");
  Label4->setWordWrap(true);
  Label6 = new TLabel(this, "Label6", panel);
  Label6->SetCaption("Уровень");
  ScaleBar = new TTrackBar(this, "ScaleBar", panel);
  // Hundredths of the mesh's strength: 100 shows the strokes as drawn, 0 shows no displacement,
  // and negative values reverse it, down to -3.00.
  ScaleBar->SetMin(-300);
  ScaleBar->SetMax(300);
  ScaleBar->SetPosition(100);
  side->addWidget(Label4);
  side->addWidget(Label6);
  side->addWidget(ScaleBar);
  side->addSpacing(8);
  Button2 = new TButton(this, "Button2", panel);
  Button2->SetCaption("СБРОС");
  SetBold(Button2);
  side->addWidget(Button2);
  side->addStretch(1);
  auto glyphButton = [&](const char* name, const char* text, const char* glyph) {
    auto* b = new TSpeedButton(this, name, panel);
    b->SetCaption(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(QIcon(ProgramPath(QString::fromLatin1(glyph))));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(30);
    SetBold(b);
    side->addWidget(b);
    return b;
  };
  SpeedButton3 = glyphButton("SpeedButton3", "ОК", "Data/Glyphs/WarpOk.png");
  SpeedButton4 = glyphButton("SpeedButton4", "Отмена", "Data/Glyphs/WarpCancel.png");
  layout->addWidget(panel);

  UpdateTimer = new TTimer(this, "UpdateTimer", 50, true);

  // The window's menu shows no items; these are reached by their shortcut keys only.
  mOpenImage = new TMenuItem(this, "mOpenImage");
  mOpenImage->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_O));
  mSaveImage = new TMenuItem(this, "mSaveImage");
  mSaveImage->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
  mResetMesh = new TMenuItem(this, "mResetMesh");
  mResetMesh->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_R));

  // Events.
  DstImg->OnMouseDown = [this](TCustomImage32*, TMouseButton b, TShiftState s, int x, int y, TCustomLayer*) {
    Guarded([&] { DstImgMouseDown(b, s, x, y); });
  };
  DstImg->OnMouseMove = [this](TCustomImage32*, TShiftState s, int x, int y, TCustomLayer*) {
    Guarded([&] { DstImgMouseMove(s, x, y); });
  };
  DstImg->OnMouseUp = [this](TCustomImage32*, TMouseButton b, TShiftState s, int x, int y, TCustomLayer*) {
    Guarded([&] { DstImgMouseUp(b, s, x, y); });
  };
  UpdateTimer->OnTimer = [this](QObject* s) { UpdateTimerTimer(s); };
  // The two tools need different brush meshes, so switching rebuilds them at once.
  tpWarp->OnClick = [this](QObject*) { UpdateBrush(); };
  tpZoom->OnClick = [this](QObject*) { UpdateBrush(); };
  // A change only previews the outline; the meshes are rebuilt when the mouse is released on the
  // gauge.
  SizeBar->OnChange = [this](QObject* s) { SizeBarChange(s); };
  // Any mouse release on a gauge, after a drag of its handle or a click on its track.
  SizeBar->OnMouseUp = [this](QObject*) { GaugeMouseUp(); };
  ScaleBar->OnMouseUp = [this](QObject*) { ScaleBarMouseUp(); };
  SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](QObject* s) { SpeedButton2Click(s); };
  Fito->OnClick = [this](QObject* s) { FitoClick(s); };
  Button2->OnClick = [this](QObject* s) { Button2Click(s); };
  SpeedButton3->OnClick = [this](QObject* s) { N10Click(s); };
  SpeedButton4->OnClick = [this](QObject* s) { mExitClick(s); };
  mOpenImage->OnClick = [this](QObject* s) { mOpenImageClick(s); };
  mSaveImage->OnClick = [this](QObject* s) { mSaveImageClick(s); };
  mResetMesh->OnClick = [this](QObject* s) { mResetMeshClick(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  OnClose = [this](QObject* s, TCloseAction& a) { FormClose(s, a); };
  OnHide = [this](QObject*) { LoseMouse(); };
  OnDeactivate = [this](QObject*) { LoseMouse(); };

  resize(1000, 700);
  // Must come after the controls exist, since it writes to the header and reads the tool choice.
  FormCreate(this);
  if (TEditorHost* host = EditorHost()) {
    // The host keeps the callback and may call it after this window is gone. QPointer becomes null
    // when the window is destroyed, which turns the call into a no-op.
    QPointer<TMainWarpos> self(this);
    host->AddLanguageRebuild([self] {
      if (self) self->FormCreate(self);
    });
  }
}

TMainWarpos::~TMainWarpos() {
  // Another window may have taken the global pointer by then, and that one must stay registered.
  if (MainWarpos == this) MainWarpos = nullptr;
}

void TMainWarpos::FormCreate(QObject*) {
  // Every text is reset to the built-in one first, so a language change leaves nothing behind from
  // the previous language.
  FHeaderText = QString::fromUtf8(kHeaderText);
  FWarp1 = QString::fromUtf8(kWarpText);
  FWarp2 = QString::fromUtf8(kZoomText);
  FWarp3 = QString::fromUtf8(kHistoryCaption);
  FReplaceText = QString::fromUtf8(kReplaceText);
  TEditorHost* host = EditorHost();
  // Index 0 is the built-in language and needs no file.
  if (host && host->LanguageIndex() != 0 && !host->LanguageFileName().isEmpty() &&
      FileExists(host->LanguageFileName())) {
    // The header has a key of its own ("HeaderControl5.Sections[0].Text" is the main
    // window's edit panel); a missing key keeps the built-in text.
    const TMemIniFile file(host->LanguageFileName());
    auto read = [&](const char* key, QString& text) {
      const QString v = file.ReadString("Messages", QString::fromLatin1(key), QString());
      // A blank value counts as missing, so an empty entry cannot wipe out a label.
      if (!v.trimmed().isEmpty()) text = v;
    };
    read("warp0", FHeaderText);
    read("warp1", FWarp1);
    read("warp2", FWarp2);
    read("warp3", FWarp3);
    read("warp4", FReplaceText);
  }
  HeaderControl5->SetCaption(FHeaderText);
  // The status text is refreshed here only while a picture is being worked on; otherwise
  // UpdateBrush writes it on activation.
  if (SourceBitmap) WarpStat->SetPanelText(0, tpZoom->Checked() ? FWarp2 : FWarp1);
  // Adds the maximised flag and keeps the other state flags.
  setWindowState(windowState() | Qt::WindowMaximized);
}

// Starts afresh from the document, so strokes not yet applied are dropped.
void TMainWarpos::FormActivate(QObject*) { BuildWorkingObjects(true); }

// Serves both activation and the reset button; fit is false for the reset, which keeps the user's
// zoom.
void TMainWarpos::BuildWorkingObjects(bool fit) {
  TEditorHost* host = EditorHost();
  MouseIsDown = false;
  // The pointer is dropped before the layers are cleared, so it never refers to a removed layer.
  BrushLayer = nullptr;
  DstImg->Layers().Clear();
  auto source = std::make_unique<TBitmap32>();
  // With no host or no document the source stays empty, and FitoClick then leaves the scale alone.
  if (host && !host->DocumentEmpty()) source->Assign(host->DocumentBitmap());
  // Assign can bring over the document bitmap's own opacity; the working copy has to be drawn at
  // full strength.
  source->SetMasterAlpha(255);
  PrepareSource(*source);
  SourceBitmap = std::move(source);

  // The view gets its own copy to be drawn over; SourceBitmap stays unwarped so that each redraw
  // can start from it.
  DstImg->Bitmap().Assign(*SourceBitmap);
  DstImg->Bitmap().SetDrawMode(dmBlend);
  DstImg->Bitmap().SetCombineMode(cmMerge);
  DstImg->Bitmap().SetResampler(nullptr);  // nearest on screen
  DstImg->setCursor(Qt::BlankCursor);      // the outline shows where the brush is

  Remapper = std::make_unique<TRemapTransformation>();
  // One vector for each picture pixel, so brush positions in picture pixels index the mesh
  // directly.
  Remapper->VectorMap().SetSize(SourceBitmap->Width(), SourceBitmap->Height());
  Remapper->SrcRect = FloatRect(SourceBitmap->BoundsRect());
  Remapper->MappingRect = FloatRect(DstImg->Bitmap().BoundsRect());
  Remapper->SetScalingFactors(1.0, 1.0);
  // Keeps the gauge in step with the factor 1.0 set above. It has no change handler, so moving it
  // here redraws nothing.
  ScaleBar->SetPosition(100);

  BrushMeshes[0] = TVectorMap();
  BrushMeshes[1] = TVectorMap();
  TempMesh = TVectorMap();
  // The brush and the outline layer must exist before PressureBarChange: without the brush it
  // returns at once, and without the layer the outline gets no radius.
  WarpBrush = std::make_unique<TGenericBrush>();
  BrushLayer = DstImg->Layers().Add<TBrushLayer>();
  // The outline shows only under the pointer: hidden until the mouse moves over the view.
  BrushLayer->SetVisible(false);
  PressureBarChange();
  // A false value also cancels a fit still waiting from activation.
  FitPending = fit;
  if (fit) FitoClick(this);
  DstImg->Invalidate();
}

// Leaves every working pointer null, so a timer tick or gauge event that arrives after closing
// finds nothing to draw and returns.
void TMainWarpos::ReleaseWorkingObjects() {
  MouseIsDown = false;
  BrushLayer = nullptr;
  FitPending = false;
  DstImg->Layers().Clear();
  SourceBitmap.reset();
  Remapper.reset();
  WarpBrush.reset();
  BrushMeshes[0] = TVectorMap();
  BrushMeshes[1] = TVectorMap();
  TempMesh = TVectorMap();
}

void TMainWarpos::FormClose(QObject*, TCloseAction&) { ReleaseWorkingObjects(); }

void TMainWarpos::PressureBarChange() {
  if (!WarpBrush) return;
  // The brush panel is never shown: its gauges keep their design positions 50, 0 and 12.
  WarpBrush->SetPressure(50 / 100.0f);
  WarpBrush->SetPinch(0 / 100.0f);
  WarpBrush->SetFeather(12 / 100.0f);
  UpdateBrush();
}

void TMainWarpos::UpdateOutlineRadius() {
  // The outline is measured in screen pixels: a brush of 100 at scale 1.5 gets radius 75. It reads
  // the gauge rather than the mesh width, so it is right even before the meshes are rebuilt.
  if (BrushLayer) BrushLayer->SetRadius(Round(BrushSize() / 2.0 * DstImg->Scale()));
}

// Brings meshes, outline and status text into line with the current tool and size. The meshes are
// resized before they are filled.
void TMainWarpos::UpdateBrush() {
  if (!WarpBrush) return;
  const int size = BrushSize();
  BrushMeshes[0].SetSize(size, size);
  BrushMeshes[1].SetSize(size, size);
  TempMesh.SetSize(size, size);
  BuildBrushMeshes();
  // The right button's mesh is only built for zoom; in warp mode it holds nothing, so a right
  // drag never replays old zoom vectors.
  if (!tpZoom->Checked()) BrushMeshes[1].Clear();
  UpdateOutlineRadius();
  WarpStat->SetPanelText(0, tpZoom->Checked() ? FWarp2 : FWarp1);
}

// The call needs the :: prefix because this member hides the free function of the same name. The
// mesh parameter is 0.8 for zoom and 0.2 for warp.
void TMainWarpos::BuildBrushMeshes() {
  if (!WarpBrush) return;
  ::BuildBrushMeshes(BrushMeshes, BrushSize(), *WarpBrush, tpZoom->Checked(), MeshParameter());
}

// Left selects mesh 0 and right selects mesh 1; with both held, left wins. With neither, it
// returns false and ActiveMesh keeps its value.
bool TMainWarpos::SelectMeshByButton(TShiftState shift) {
  if (!shift.Has(ssLeft) && !shift.Has(ssRight)) return false;
  ActiveMesh = shift.Has(ssLeft) ? 0 : 1;
  return true;
}

void TMainWarpos::DstImgMouseDown(TMouseButton, TShiftState shift, int x, int y) {
  MouseIsDown = true;
  // A press ends the automatic fit, so a resize cannot change the scale under a stroke.
  FitPending = false;
  if (!SelectMeshByButton(shift)) return;
  const TPoint p = DstImg->ControlToBitmap(TPoint{x, y});
  const int half = BrushMeshes[ActiveMesh].Width() / 2;
  // Stroke positions are the top-left corner of the brush's square, not its centre: a brush of 100
  // pressed at (300, 200) starts at (250, 150).
  Stroke.LastPos = {p.X - half, p.Y - half};
  // A new stroke must not inherit the direction of the last one. Nothing is warped yet; the first
  // move or timer tick does that.
  Stroke.LastDelta = {};
}

void TMainWarpos::DstImgMouseMove(TShiftState shift, int x, int y) {
  if (BrushLayer) {
    // The outline is placed in view coordinates, while the stroke below uses picture coordinates.
    // It is moved before the button test so that it follows a hovering pointer too.
    BrushLayer->SetCenter({x, y});
    BrushLayer->SetVisible(true);
  }
  if (!SelectMeshByButton(shift)) return;
  const TPoint p = DstImg->ControlToBitmap(TPoint{x, y});
  const int half = BrushMeshes[ActiveMesh].Width() / 2;
  WarpAt({p.X - half, p.Y - half});
}

void TMainWarpos::DstImgMouseUp(TMouseButton, TShiftState, int, int) { MouseIsDown = false; }

void TMainWarpos::LoseMouse() { MouseIsDown = false; }

// Only observes: each event still goes on to the base class, so the view handles it as usual.
bool TMainWarpos::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DstImg) {
    switch (event->type()) {
      case QEvent::FocusOut:
      case QEvent::Hide:
      case QEvent::UngrabMouse:
        LoseMouse();
        break;
      case QEvent::Leave:
        if (BrushLayer) BrushLayer->SetVisible(false);
        break;
      case QEvent::Resize:
        // The window is maximised after it is first shown: the fit follows its final size.
        if (FitPending) Guarded([this] { FitoClick(this); });
        break;
      default:
        break;
    }
  }
  return TForm::eventFilter(watched, event);
}

void TMainWarpos::UpdateTimerTimer(QObject*) {
  // Repeats the stroke at its last corner, so the effect can build up while the pointer rests. The
  // timer itself runs all the time, and MouseIsDown is what holds it back.
  if (MouseIsDown) WarpAt(Stroke.LastPos);
}

// Takes the square's top-left corner in picture pixels. It is not clipped here: a brush of 100
// centred at x = 10 starts at -40. The mesh must change before the square is rendered from it.
void TMainWarpos::WarpAt(TPoint p) {
  if (!Remapper || !SourceBitmap) return;
  const TVectorMap& brush = BrushMeshes[ActiveMesh];
  ::WarpAt(Remapper->VectorMap(), brush, TempMesh, p, tpZoom->Checked(), Stroke);
  const int w = brush.Width();
  // Pixels come from the source and not from the current view, so repeated strokes do not blur the
  // picture further.
  RenderThroughMesh(DstImg->Bitmap(), *SourceBitmap, *Remapper, TRect{p.X, p.Y, p.X + w, p.Y + w});
  // Only the brush's square is painted again.
  const TFloatPoint a = DstImg->BitmapToControl(TFloatPoint{double(p.X), double(p.Y)});
  const TFloatPoint b = DstImg->BitmapToControl(TFloatPoint{double(p.X + w), double(p.Y + w)});
  // Rounding outwards plus two pixels covers partly touched screen pixels at fractional scales: a
  // left edge at 120.4 gives 118, a right edge at 230.2 gives 233.
  DstImg->HostInvalidate(TRect{int(std::floor(a.X)) - 2, int(std::floor(a.Y)) - 2, int(std::ceil(b.X)) + 2,
                               int(std::ceil(b.Y)) + 2});
}

void TMainWarpos::ScaleBarMouseUp() {
  if (!Remapper || !SourceBitmap) return;
  const double s = ScaleBar->Position() / 100.0;
  // The factor is absolute, not added to the previous one: position 150 gives 1.5, and going back
  // to 100 restores the strokes as drawn.
  Remapper->SetScalingFactors(s, s);
  // The whole picture is cleared before it is drawn again, so no pixel of the old level stays
  // where the new one reaches outside the photo.
  RenderThroughMesh(DstImg->Bitmap(), *SourceBitmap, *Remapper, DstImg->Bitmap().BoundsRect());
  DstImg->Invalidate();
}

// Leaves the meshes alone, since at size 500 each holds 250,000 vectors; GaugeMouseUp rebuilds
// them once the size is chosen.
void TMainWarpos::SizeBarChange(QObject*) {
  DstImg->Invalidate();
  UpdateOutlineRadius();
  // While the gauge moves, the outline shows the new size in the middle of the view.
  if (BrushLayer) {
    BrushLayer->SetCenter({DstImg->width() / 2, DstImg->height() / 2});
    BrushLayer->SetVisible(true);
  }
}

void TMainWarpos::GaugeMouseUp() {
  UpdateBrush();
  // The pointer is on the gauge, not over the view: the size preview goes away.
  if (BrushLayer) BrushLayer->SetVisible(false);
}

// The zoom buttons and the fit go through here because the outline's screen radius depends on the
// scale.
void TMainWarpos::SetViewScale(double scale) {
  DstImg->SetScale(scale);
  UpdateOutlineRadius();
}

void TMainWarpos::SpeedButton1Click(QObject*) {
  // The user has chosen a scale, so a later resize must not replace it with a fitted one.
  FitPending = false;
  SetViewScale(DstImg->Scale() * 1.1);
}

void TMainWarpos::SpeedButton2Click(QObject*) {
  FitPending = false;
  // Divides by the same step that zooming in multiplies by, so one click each way returns to the
  // starting scale.
  SetViewScale(DstImg->Scale() / 1.1);
}

void TMainWarpos::FitoClick(QObject*) {
  const TBitmap32& b = DstImg->Bitmap();
  // Guards the divisions by width and height below.
  if (b.Empty()) return;
  const TRect vp = DstImg->GetViewportRect();
  // A view not yet laid out can have no size; at least 1 keeps the ratio finite and the scale
  // above zero.
  const int cw = std::max(vp.Width(), 1), ch = std::max(vp.Height(), 1);
  double scale = 1.0;
  // A picture that leaves at least 50 pixels free both ways is shown at 1.0. Otherwise the tighter
  // side decides: 1600x900 in an 800x600 view is wider in proportion, so 800/1600 = 0.5, then
  // divided by 1.1 for a margin, about 0.45.
  if (cw - 50 < b.Width() || ch - 50 < b.Height()) {
    if (double(b.Width()) / double(b.Height()) >= double(cw) / double(ch)) scale = double(cw) / b.Width();
    else scale = double(ch) / b.Height();
    scale /= 1.1;
  }
  SetViewScale(scale);
}

// Goes back to the document's pixels, so a picture opened from a file is dropped too. Ctrl+R
// clears only the mesh and keeps that picture.
void TMainWarpos::Button2Click(QObject*) { BuildWorkingObjects(false); }

void TMainWarpos::N10Click(QObject*) {
  TEditorHost* host = EditorHost();
  // With no document or no working picture there is nothing to apply, and the window just closes.
  if (host && !host->DocumentEmpty() && SourceBitmap) {
    TBitmap32& view = DstImg->Bitmap();
    view.SetDrawMode(dmBlend);
    // cmBlend is used for this one draw; the view's usual cmMerge is put back straight after it.
    view.SetCombineMode(cmBlend);
    // Drawn unscaled from the top-left corner, whatever the view's zoom. Transparent pixels leave
    // the document's own showing.
    view.DrawTo(host->DocumentBitmap(), 0, 0);
    view.SetCombineMode(cmMerge);
    // The host is told, and the history step recorded, only after the new pixels are in the
    // document.
    host->DocumentChanged();
    host->CommitHistoryStep(FWarp3);
  }
  if (InModal()) SetModalResult(mrOk);
  else Close();
}

// Nothing has to be undone: strokes touch only the mesh and the view's bitmap.
void TMainWarpos::mExitClick(QObject*) {
  if (InModal()) SetModalResult(mrCancel);
  else Close();
}

void TMainWarpos::mOpenImageClick(QObject*) {
  TFileDialogRequest request;
  request.filter = IEOpenFilter();
  if (!ModalService().FileDialog(request) || request.files.isEmpty()) return;
  // Read into a bitmap of its own first: a file that cannot be read raises the loader's
  // error and leaves the picture and the mesh as they were.
  TIEBitmap loaded;
  TImageEnIO io(&loaded);
  io.LoadFromFile(request.files.first().toStdString());
  auto source = std::make_unique<TBitmap32>();
  loaded.AssignTo(*source);
  PrepareSource(*source);
  // Replaces the working picture only; the document changes when the user confirms.
  SourceBitmap = std::move(source);
  DstImg->Bitmap().Assign(*SourceBitmap);
  DstImg->Bitmap().SetResampler(nullptr);
  // The shortcut may arrive when no mapping exists, so one is made if needed.
  if (!Remapper) Remapper = std::make_unique<TRemapTransformation>();
  // The mesh and both rectangles must match the new picture's size, as it can differ from the
  // document's.
  Remapper->VectorMap().SetSize(SourceBitmap->Width(), SourceBitmap->Height());
  Remapper->SrcRect = FloatRect(SourceBitmap->BoundsRect());
  Remapper->MappingRect = FloatRect(SourceBitmap->BoundsRect());
  DstImg->Invalidate();
}

void TMainWarpos::mSaveImageClick(QObject*) {
  TFileDialogRequest request;
  request.save = true;
  request.filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp");
  request.defaultExt = QStringLiteral("bmp");
  request.overwritePrompt = true;
  if (!ModalService().FileDialog(request) || request.files.isEmpty()) return;
  QString name = request.files.first();
  // The comparison ignores case, so ".BMP" is accepted, while "photo.png" becomes "photo.png.bmp".
  if (ExtractFileExt(name).toLower() != QLatin1String(".bmp")) {
    name += QStringLiteral(".bmp");
    // The dialog asked about the name as typed, not about this one.
    if (FileExists(name) && MessageDlg(FReplaceText.arg(name), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  }
  // Writes the warped picture at its own pixel size, not as zoomed on screen.
  DstImg->Bitmap().SaveToFile(name);
}

// Removes all strokes but keeps the current picture, brush and zoom.
void TMainWarpos::mResetMeshClick(QObject*) {
  if (!Remapper || !SourceBitmap) return;
  Remapper->VectorMap().Clear();
  // With no displacement the result equals the source, so a plain copy replaces a render through
  // the mesh.
  DstImg->Bitmap().Assign(*SourceBitmap);
  DstImg->Bitmap().SetResampler(nullptr);
  ScaleBar->SetPosition(100);
  // Set explicitly because moving the gauge from code does not update the factor.
  Remapper->SetScalingFactors(1.0, 1.0);
  DstImg->Invalidate();
}
