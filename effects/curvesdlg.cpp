/*
 * Builds the curves dialog and passes its events to a curves tool that exists only between
 * FormShow and FormClose. CurvesSource has to be set before showing, and its pixels are away in
 * the tool until the dialog hides. Edits go to the tool first, then UpdateViews redraws the graph
 * and bars; mouse releases and the two resets also call Preview, which writes the mapped photo
 * into the host's document. Without a tool the handlers change no curve and no document.
 */
#include "effects/curvesdlg.h"

#include "effects/editorhost.h"
#include "platform/forms/dialogbuttons.h"
#include "platform/forms/cursors.h"
#include "platform/gr32/views/image32.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

TCurvesMod* CurvesMod = nullptr;

namespace {

// Widget and bitmap get the same size, so pointer positions can go to the tool along with the
// bitmap's width and height.
TImage32* FixedImage(QWidget* parent, const char* name, int w, int h) {
  auto* img = new TImage32(parent);
  img->setObjectName(QString::fromLatin1(name));
  img->setFixedSize(w, h);
  img->Bitmap().SetSize(w, h);
  img->Bitmap().Clear(0xFFFFFFFFu);
  return img;
}

}  // namespace

TCurvesMod::TCurvesMod() : TForm("CurvesMod") {
  SetCaption(QString::fromUtf8("Кривые"));
  Position = TPosition::ScreenCenter;
  SetDialogClientSize(483, 376);
  auto* outer = new QHBoxLayout(this);
  // Narrow margins: the controls fill the fixed client area.
  outer->setContentsMargins(6, 6, 6, 6);
  auto* graphArea = new QGridLayout;
  graphArea->setSpacing(2);
  Panel1 = new TPanel(this, "Panel1", this);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  img32Graph = FixedImage(Panel1, "img32Graph", 256, 256);
  img32Graph->setCursor(Qt::CrossCursor);
  // Qt otherwise reports moves only while a button is held, and the cursor has to change on
  // hovering too.
  img32Graph->setMouseTracking(true);
  panelLayout->addWidget(img32Graph);
  img32YRange = FixedImage(this, "img32YRange", 12, 256);
  img32XRange = FixedImage(this, "img32XRange", 256, 12);
  graphArea->addWidget(img32YRange, 0, 0);
  graphArea->addWidget(Panel1, 0, 1);
  graphArea->addWidget(img32XRange, 1, 1);
  // Spare height goes below the graph and its scales, which stay together.
  graphArea->setRowStretch(2, 1);
  outer->addLayout(graphArea);

  auto* side = new QVBoxLayout;
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(QString::fromUtf8("Канал"));
  cmbbxCurvesChannel = new TComboBox(this, "cmbbxCurvesChannel", this);
  // The order has to match the channel numbers 0 to 3, because ChangeCurvesChannel passes the item
  // index on unchanged. The alpha channel, 4, is not offered.
  cmbbxCurvesChannel->SetItems({QString::fromUtf8("Яркость"), QString::fromUtf8("Красный"),
                                QString::fromUtf8("Зелёный"), QString::fromUtf8("Синий")});
  GroupBox1 = new TGroupBox(this, "GroupBox1", this);
  GroupBox1->SetCaption(QString::fromUtf8("Тип"));
  auto* types = new QHBoxLayout(GroupBox1);
  spdbtnSmoothCurve = new TSpeedButton(this, "spdbtnSmoothCurve", GroupBox1);
  spdbtnSmoothCurve->SetCaption(QString::fromUtf8("Плавная"));
  spdbtnFreeCurve = new TSpeedButton(this, "spdbtnFreeCurve", GroupBox1);
  spdbtnFreeCurve->SetCaption(QString::fromUtf8("Свободная"));
  for (TSpeedButton* b : {spdbtnSmoothCurve, spdbtnFreeCurve}) {
    // A shared group index makes the two buttons a pair in which pressing one releases the other.
    b->SetGroupIndex(1);
    types->addWidget(b);
  }
  spdbtnSmoothCurve->SetDown(true);
  btnCurveChannelRest = new TButton(this, "btnCurveChannelRest", this);
  btnCurveChannelRest->SetCaption(QString::fromUtf8("Сброс канала"));
  btnCurvesResetAllChannels = new TButton(this, "btnCurvesResetAllChannels", this);
  btnCurvesResetAllChannels->SetCaption(QString::fromUtf8("Сброс нстроек"));
  const TDialogButtons buttons = MakeDialogButtons(this, this);
  btbtnOK = buttons.OK;
  btbtnCancel = buttons.Cancel;
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, cmbbxCurvesChannel, GroupBox1, btnCurveChannelRest,
                                                    btnCurvesResetAllChannels})
    side->addWidget(w);
  side->addStretch(1);
  side->addWidget(btbtnOK);
  side->addWidget(btbtnCancel);
  outer->addLayout(side);

  OnShow = [this](QObject* s) { FormShow(s); };
  // Tied to hiding, so the pixels go back to CurvesSource whichever button ended the dialog.
  OnHide = [this](QObject* s) { FormClose(s); };
  cmbbxCurvesChannel->OnChange = [this](QObject* s) { ChangeCurvesChannel(s); };
  spdbtnSmoothCurve->OnClick = [this](QObject* s) { ChangneCurvesType(s); };
  spdbtnFreeCurve->OnClick = [this](QObject* s) { ChangneCurvesType(s); };
  btnCurveChannelRest->OnClick = [this](QObject* s) { btnCurveChannelRestClick(s); };
  btnCurvesResetAllChannels->OnClick = [this](QObject* s) { btnCurvesResetAllChannelsClick(s); };
  img32Graph->OnMouseDown = [this](TCustomImage32*, TMouseButton, TShiftState, int x, int y, TCustomLayer*) {
    Guarded([&] { img32GraphMouseDown(x, y); });
  };
  img32Graph->OnMouseMove = [this](TCustomImage32*, TShiftState, int x, int y, TCustomLayer*) {
    Guarded([&] { img32GraphMouseMove(x, y); });
  };
  img32Graph->OnMouseUp = [this](TCustomImage32*, TMouseButton, TShiftState, int, int, TCustomLayer*) {
    Guarded([&] { img32GraphMouseUp(); });
  };
}

TCurvesMod::~TCurvesMod() = default;

// With no source the tool stays null and the dialog opens inert. Nothing is previewed here, so the
// document stays untouched until the first release or reset.
void TCurvesMod::FormShow(QObject*) {
  FTool.reset();
  if (!CurvesSource) return;
  FTool = std::make_unique<TGimpCurvesTool32>(std::move(*CurvesSource));
  // A new tool starts on channel 0 with smooth curves; the controls may still show the choices of
  // an earlier showing and are set to match.
  cmbbxCurvesChannel->SetItemIndex(0);
  spdbtnSmoothCurve->SetDown(true);
  UpdateViews(TGimpCurvesTool32::uAll);
}

void TCurvesMod::FormClose(QObject*) {
  // Has to come before the reset below, which destroys the tool along with any pixels it still
  // holds.
  if (FTool && CurvesSource) *CurvesSource = FTool->TakeSource();
  FTool.reset();
  // A dialog closed in mid-drag must not open again with the drag still on.
  FDragging = false;
}

// The flags choose what the tool redraws; all three images are invalidated regardless.
void TCurvesMod::UpdateViews(int flags) {
  if (!FTool) return;
  FTool->Update(flags, &img32Graph->Bitmap(), &img32YRange->Bitmap(), &img32XRange->Bitmap());
  for (TImage32* img : {img32Graph, img32YRange, img32XRange}) img->Invalidate();
}

void TCurvesMod::Preview() {
  if (!FTool) return;
  if (TEditorHost* host = EditorHost()) {
    // Maps from the tool's untouched source, so each preview replaces the last one. The host is
    // told only after the pixels are written.
    FTool->Map(host->DocumentBitmap());
    host->DocumentChanged();
  }
}

void TCurvesMod::img32GraphMouseDown(int x, int y) {
  if (!FTool) return;
  FTool->MouseDown(x, y, img32Graph->Bitmap().Width(), img32Graph->Bitmap().Height());
  // The Y bar is left out because it depends on the channel, not on the curve.
  UpdateViews(TGimpCurvesTool32::uGraph | TGimpCurvesTool32::uXRange);
  FDragging = true;
}

void TCurvesMod::img32GraphMouseMove(int x, int y) {
  if (!FTool) return;
  const int W = img32Graph->Bitmap().Width(), H = img32Graph->Bitmap().Height();
  // A drag redraws only the dialog's own images; mapping the whole photo waits for the release.
  if (FDragging) {
    FTool->MouseMove(x, y, W, H);
    UpdateViews(TGimpCurvesTool32::uGraph | TGimpCurvesTool32::uXRange);
  }
  // Asked after the move, when a grabbed point makes the answer false, so a drag keeps the cross.
  img32Graph->setCursor(FTool->WantsMoveCursor(x, y, W, H) ? Qt::SizeAllCursor : Qt::CrossCursor);
}

// The drag flag is cleared before the tool check, so it cannot stay set when there is no tool.
void TCurvesMod::img32GraphMouseUp() {
  FDragging = false;
  if (!FTool) return;
  img32Graph->setCursor(Qt::CrossCursor);
  FTool->MouseUp();
  Preview();
}

void TCurvesMod::ChangeCurvesChannel(QObject*) {
  if (!FTool) return;
  FTool->SetChannel(cmbbxCurvesChannel->ItemIndex());
  // Histogram, curve and both bars follow the channel, so everything is redrawn. The curves
  // themselves are unchanged and need no preview.
  UpdateViews(TGimpCurvesTool32::uAll);
}

void TCurvesMod::ChangneCurvesType(QObject* sender) {
  if (!FTool) return;
  // Both type buttons come here; any sender other than the free button means smooth. The graph is
  // redrawn since control points show only on a smooth curve.
  FTool->SetCurveType(sender == spdbtnFreeCurve ? TCurves::ctFree : TCurves::ctSmooth);
  UpdateViews(TGimpCurvesTool32::uGraph | TGimpCurvesTool32::uXRange);
}

void TCurvesMod::btnCurveChannelRestClick(QObject*) {
  if (!FTool) return;
  // Only the current channel returns to identity; the preview still applies the curves of the
  // others.
  FTool->ResetChannel();
  UpdateViews(TGimpCurvesTool32::uGraph | TGimpCurvesTool32::uXRange);
  Preview();
}

void TCurvesMod::btnCurvesResetAllChannelsClick(QObject*) {
  if (!FTool) return;
  // Resets all five channels, not just the selected one, so the preview brings the source's
  // colours back.
  FTool->ResetAll();
  UpdateViews(TGimpCurvesTool32::uGraph | TGimpCurvesTool32::uXRange);
  Preview();
}
