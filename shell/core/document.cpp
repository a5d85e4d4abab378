// The document: the image view with its layers, the selection and its rubber band, the
// composite and flatten, the layer commands, zoom and the tool bars.
#include "imageops/crop_frame.h"
#include "platform/forms/modal.h"
#include "platform/forms/updown.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/ieimage/views/imageenview.h"
#include "shell/core/bmpmanager.h"
#include "shell/core/docrules.h"
#include "shell/core/langfile.h"
#include "shell/core/mainform.h"

#include <functional>

#include <QActionGroup>
#include <QBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>

#include <cmath>

namespace {

// Index 0: the photo drawn without smoothing; 1: smoothed when reduced.
void SetResampler(TBitmap32& bitmap, bool smooth) {
  // Only the way the pixels are drawn changes, never the pixels. SetSelection later reads the
  // Draft kind back to set the LayerInterpolate box, so the resampler itself is the record of the
  // choice.
  if (smooth) bitmap.NewResampler<TDraftResampler>();
  else bitmap.NewResampler<TNearestResampler>();
}

// A button of the main tool bar: the desktop theme's icon of a standard name when there is
// one (the installed fallback theme otherwise), else its text.
TSpeedButton* ToolButton(TForm* owner, QToolBar* bar, const char* name, const QString& text, const QString& hint,
                         const char* icon = nullptr) {
  auto* b = new TSpeedButton(owner, name, bar);
  b->SetCaption(text);
  b->SetHint(hint);
  // fromTheme gives a null icon when neither the current nor the fallback theme has the name, so
  // the fallback theme must be set before the first button is made. A button without an icon name
  // goes straight to the text style.
  const QIcon picture = icon ? QIcon::fromTheme(QString::fromLatin1(icon)) : QIcon();
  if (picture.isNull()) {
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  } else {
    b->setIcon(picture);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  bar->addWidget(b);
  return b;
}

}  // namespace

// Runs once the menu items exist: the linked buttons keep the item pointers by value. The view is
// made after the tool bar, so handlers reach it through this at click time.
void TMainForm::BuildDocument(QBoxLayout* layout) {
  // Icons by their standard names come from the desktop's theme; on a bare machine from the
  // theme the installer brings.
  QIcon::setFallbackThemeName(QStringLiteral("Tango"));
  mainLayout_ = layout;
  workLayout_ = new QHBoxLayout(Workspace);
  workLayout_->setContentsMargins(0, 0, 0, 0);
  workLayout_->setSpacing(0);

  // Main tool bar: the commands that exist so far.
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  // A button that runs a menu item's command: it is enabled as the item would be (a command
  // exists and, for commands on the photo, a photo is open).
  auto linked = [this](const char* name, const char* text, const char* icon, TMenuItem* item, bool needsPhoto) {
    TSpeedButton* b = ToolButton(this, ToolBar1, name, QString::fromUtf8(text), QString::fromUtf8(text), icon);
    b->OnClick = [this, item, needsPhoto](QObject*) {
      // The conditions are tested again at the click, so a button whose enabled state is out of
      // date still runs nothing without a command or a needed photo.
      if (item->OnClick && (!needsPhoto || !DocumentEmpty())) item->OnClick(item);
    };
    // UpdateToolButtons walks this list, so a button left out of it keeps whatever enabled state
    // it was given.
    linkedButtons_.push_back({b, item, needsPhoto});
    return b;
  };
  ToolButton10 = ToolButton(this, ToolBar1, "ToolButton10", "Открыть", "Открыть", "document-open");
  ToolButton10->OnClick = [this](QObject* s) { N68Click(s); };
  ToolButton17 = linked("ToolButton17", "Просмотр и слайд-шоу", "system-file-manager", N75, false);
  ToolButton34 = ToolButton(this, ToolBar1, "ToolButton34", "Сохранить", "Сохранить", "document-save");
  ToolButton34->OnClick = [this](QObject* s) { mnSaveClick(s); };
  ToolButton73 = linked("ToolButton73", "Печать", "document-print", mnPrint, true);
  ToolButton55 = linked("ToolButton55", "Полноэкранный просмотр", "view-fullscreen", N11, true);
  ToolBar1->addSeparator();
  ToolButton4 = ToolButton(this, ToolBar1, "ToolButton4", "Отменить", "Отменить", "edit-undo");
  ToolButton4->OnClick = [this](QObject* s) { N2_UndoMClick(s); };
  ToolButton5 = ToolButton(this, ToolBar1, "ToolButton5", "Повторить", "Повторить", "edit-redo");
  ToolButton5->OnClick = [this](QObject* s) { N2_RedoMClick(s); };
  // Undo and redo are not linked buttons: UpdateToolButtons never touches them, and they start
  // disabled because there is nothing to undo yet.
  ToolButton4->SetEnabled(false);
  ToolButton5->SetEnabled(false);
  ToolBar1->addSeparator();
  linked("ToolButton6", "Добавить надпись", "accessories-text-editor", N76, true);
  linked("ToolButton1", "Каталог эффектов", "applications-graphics", N107, true);
  ToolBar1->addSeparator();
  linked("ToolButton8", "Добавить рамку", "image-x-generic", N35, true);
  linked("ToolButton2", "Создать календарь", "x-office-calendar", N188, true);
  linked("ToolButton18", "Шаблоны открыток", "mail-message-new", N25, true);
  ToolBar1->addSeparator();
  ToolButton12 = linked("ToolButton12", "Справка", "help-browser", N40, false);
  ToolButton14 = linked("ToolButton14", "Сайт программы", "go-home", N41, false);
  ToolBar1->addSeparator();
  SBFit = ToolButton(this, ToolBar1, "SBFit", "Уместить", "Уместить в окне");
  SBFit->OnClick = [this](QObject* s) { N10Click(s); };
  SBAct = ToolButton(this, ToolBar1, "SBAct", "100%", "Масштаб 100%");
  SBAct->OnClick = [this](QObject* s) { N1001Click(s); };
  ScaleCombo = new TComboBox(this, "ScaleCombo", ToolBar1, true);
  // The leading spaces only line the numbers up; ScaleFromZoomText drops spaces and the percent
  // sign, so "   50%" reads as 50 and gives 0.5.
  ScaleCombo->SetItems({"    5%", "   10%", "   25%", "   50%", "   75%", "  100%", "  150%", "  200%", "  400%",
                        "  800%", "1600%"});
  ScaleCombo->SetText("100%");
  ScaleCombo->setMinimumWidth(80);
  MarkAsData(ScaleCombo);
  // A typed zoom takes effect when it is committed (Enter, leaving the box, a pick from the
  // list), never per keystroke: "2001" must not pass through 200 % on its way.
  ScaleCombo->setInsertPolicy(QComboBox::NoInsert);
  // One commit can raise both signals. The second pass is harmless: after "33" the first sets 0.33
  // and writes "33%", which reads back as the same scale.
  QObject::connect(ScaleCombo, &QComboBox::textActivated, this, [this] { Guarded([this] { ScaleComboChange(ScaleCombo); }); });
  QObject::connect(ScaleCombo->lineEdit(), &QLineEdit::editingFinished, this,
                   [this] { Guarded([this] { ScaleComboChange(ScaleCombo); }); });
  ToolBar1->addWidget(ScaleCombo);
  layout->addWidget(ToolBar1);
  // A box layout appends, so Workspace is taken out and added again to come below the tool bar.
  // The stretch of 1 gives it the spare height.
  layout->removeWidget(Workspace);
  layout->addWidget(Workspace, 1);

  // Tools bar: arrow, hand and zoom, in one group.
  CoolBar = new TPanel(this, "CoolBar", this);
  auto* coolLayout = new QHBoxLayout(CoolBar);
  coolLayout->setContentsMargins(0, 0, 0, 0);
  ToolBar3 = new TPanel(this, "ToolBar3", CoolBar);
  coolLayout->addWidget(ToolBar3);
  auto* toolsLayout = new QBoxLayout(QBoxLayout::LeftToRight, ToolBar3);
  toolsLayout->setContentsMargins(2, 2, 2, 2);
  auto tool = [this, toolsLayout](const char* name, const char* text) {
    auto* b = new TSpeedButton(this, name, ToolBar3);
    b->SetCaption(QString::fromUtf8(text));
    b->SetHint(QString::fromUtf8(text));
    toolsLayout->addWidget(b);
    return b;
  };
  mtArrow = tool("mtArrow", "Выбор");
  mtHand = tool("mtHand", "Рука");
  mtZoom = tool("mtZoom", "Лупа");
  toolsLayout->addStretch(1);
  // The shared group index lets one tool be down at a time; the mouse handlers read Down() of
  // these buttons instead of keeping a separate tool variable.
  for (TSpeedButton* b : {mtArrow, mtHand, mtZoom}) b->SetGroupIndex(1);
  mtArrow->SetDown(true);
  // 252 is the cursor of the hand at rest. ImgViewMouseDown turns it into 253 for the length of a
  // drag and the mouse-up handler turns it back; the other tools use 0, which neither of them
  // changes.
  mtHand->OnClick = [this](QObject*) { ImgView->SetCursorId(252); };
  mtArrow->OnClick = [this](QObject*) { ImgView->SetCursorId(0); };
  mtZoom->OnClick = [this](QObject*) { ImgView->SetCursorId(0); };
  layout->addWidget(CoolBar);

  ImgView = new TImgView32(Workspace);
  ImgView->setObjectName("ImgView");
  ImgView->SetBackground(0xFF808080u);  // clGray
  ImgView->SetBitmapAlign(baCustom);
  ImgView->SetScaleMode(smScale);
  ImgView->RepaintMode = rmOptimizer;
  ImgView->SetScale(1);
  ImgView->Bitmap().NewResampler<TNearestResampler>();
  ImgView->OnMouseDown = [this](TCustomImage32*, TMouseButton b, TShiftState sh, int x, int y, TCustomLayer* l) {
    ImgViewMouseDown(b, sh, x, y, l);
  };
  ImgView->OnMouseMove = [this](TCustomImage32*, TShiftState sh, int x, int y, TCustomLayer*) {
    ImgViewMouseMove(sh, x, y);
  };
  ImgView->OnMouseUp = [this](TCustomImage32*, TMouseButton, TShiftState, int, int, TCustomLayer*) {
    TextLayerMouseUp(ImgView);
    if (ImgView->CursorId() == 253) ImgView->SetCursorId(252);
  };
  ImgView->OnClick = [this](TCustomImage32*) { ImgViewClick(); };
  ImgView->OnDblClick = [this](TCustomImage32*) { ImgViewDblClick(); };
  ImgView->OnChange = [this](TCustomImage32*) { ImgViewChange(); };
  ImgView->OnMouseWheelUp = [this](TCustomImage32*, TShiftState, TPoint, bool& handled) {
    ImgViewMouseWheelUp();
    handled = true;
  };
  ImgView->OnMouseWheelDown = [this](TCustomImage32*, TShiftState, TPoint, bool& handled) {
    ImgViewMouseWheelDown();
    handled = true;
  };
  // The layers belong to the view's collection and the form holds plain pointers to three of them.
  // This hook clears a pointer when its layer is freed, be it by Clear or by a direct delete, so
  // the null tests elsewhere stay meaningful.
  ImgView->Layers().OnLayerFreed = [this](TCustomLayer* layer) {
    if (layer == SelectedLayer) SelectedLayer = nullptr;
    if (layer == RubberBand) RubberBand = nullptr;
    if (layer == BrushLayer) BrushLayer = nullptr;
  };
  workLayout_->addWidget(ImgView, 1);

  // The history panel at the side.
  Imagos = new TPanel(this, "Imagos", Workspace);
  Imagos->setFixedWidth(200);
  auto* histLayout = new QVBoxLayout(Imagos);
  histLayout->setContentsMargins(2, 2, 2, 2);
  HList = new TListBox(this, "HList", Imagos);
  MarkAsData(HList);
  HList->OnClick = [this](QObject* s) { HListClick(s); };
  histLayout->addWidget(HList, 1);
  Imagos->SetVisible(false);

  // The hidden scratch view for reading and writing files, and the file dialogs.
  IEN = new TImageEnView(this);
  IEN->setObjectName("IEN");
  IEN->setVisible(false);
  OPD = new TOpenImageEnDialog(this, "OPD");
  OPD->AutoSetFilter = false;
  SaveMC = new TSaveImageEnDialog(this, "SaveMC");
  SaveMC->AttachedImageEnIO = &IEN->IO();
  SaveMC->FilterIndex = 5;

  Visa = new TEdit(this, "Visa", this);
  Visa->SetVisible(false);
  MarkAsData(Visa);

  // The layer popup.
  LayerPopup = new TPopupMenu(this, "LayerPopup");
  // A null parent puts the item into the popup itself, otherwise into that item's sub-menu. The
  // tag is stored as the action's data, where mnReorder looks for the direction.
  auto pop = [this](TMenuItem* parent, const char* name, const char* caption, TNotifyEvent click, int tag = 0) {
    auto* m = new TMenuItem(this, name, QString::fromUtf8(caption));
    m->OnClick = std::move(click);
    m->setData(tag);
    if (parent) parent->Add(m);
    else LayerPopup->Add(m);
    return m;
  };
  auto reorder = [this](QObject* s) { mnReorder(s); };
  pop(nullptr, "N49", "Поместить вперёд", reorder, 1);
  pop(nullptr, "N50", "Поместить назад", reorder, 2);
  pop(nullptr, "N51", "-", reorder, 0);
  pop(nullptr, "N47", "Вверх на один уровень", reorder, 3);
  pop(nullptr, "N48", "Вниз на один уровень", reorder, 4);
  pop(nullptr, "N52", "Масштабируемость", {});
  // The pointer is kept because mnDeleteClick compares its sender with this item.
  N53 = pop(nullptr, "N53", "Удалить", [this](QObject* s) { mnDeleteClick(s); });
  TMenuItem* flip = pop(nullptr, "N54", "Отразить", {});
  pop(flip, "N55", "Зеркально", [this](QObject* s) { mnFlipHorzClick(s); });
  pop(flip, "N56", "Вертикально", [this](QObject* s) { mnFlipVertClick(s); });
  TMenuItem* rotate = pop(nullptr, "N57", "Повернуть", {});
  pop(rotate, "N58", "На 90 вправо", [this](QObject* s) { mnRotate90Click(s); });
  pop(rotate, "N59", "На 90 влево", [this](QObject* s) { mnRotate270Click(s); });
  pop(rotate, "N60", "На 180", [this](QObject* s) { mnRotate180Click(s); });
}

// The null test lets this be called before BuildDocument has made the view.
bool TMainForm::DocumentEmpty() const { return !ImgView || ImgView->Bitmap().Empty(); }

// Looks the control up by name at every call, so a panel that has not been created simply counts
// as not shown. Qt's isVisible is also false when a parent is hidden, so a control on a hidden
// panel counts as not shown too.
bool TMainForm::ControlShown(const char* name) const {
  auto* c = dynamic_cast<TControl*>(FindComponent(QString::fromLatin1(name)));
  return c && c->Widget()->isVisible();
}

// Each supported kind is tried in turn; a missing component fails all the casts and reads as
// unchecked.
bool TMainForm::ControlChecked(const char* name) const {
  TComponent* c = FindComponent(QString::fromLatin1(name));
  if (auto* b = dynamic_cast<TCheckBox*>(c)) return b->Checked();
  if (auto* b = dynamic_cast<TSpeedButton*>(c)) return b->Down();
  if (auto* b = dynamic_cast<TRadioButton*>(c)) return b->Checked();
  return false;
}

// A missing component reads as 0, and so does an edit whose text is not a whole number, since
// toInt gives 0 on failure. Callers cannot tell either from a real 0.
int TMainForm::ControlValue(const char* name) const {
  TComponent* c = FindComponent(QString::fromLatin1(name));
  if (auto* t = dynamic_cast<TTrackBar*>(c)) return t->Position();
  if (auto* e = dynamic_cast<TEdit*>(c)) return e->Text().trimmed().toInt();
  if (auto* w = dynamic_cast<QSpinBox*>(c)) return w->value();
  if (auto* u = dynamic_cast<TUpDown*>(c)) return u->Position();
  return 0;
}

// ---- canvas and selection ----

void TMainForm::ResetCanvas(int width, int height, TColor32 color) {
  // The selection goes first, while the layer and the rubber band still exist: SetSelection
  // detaches the band from its child, and Clear then frees both.
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  ImgView->SetScale(1);
  ImgView->Bitmap().SetSize(width, height);
  ImgView->Bitmap().Clear(color);
  ImgView->Bitmap().Changed();
  if (auto* nav = dynamic_cast<TControl*>(FindComponent("pnlImage"))) nav->SetVisible(!DocumentEmpty());
  // Fits the new canvas to the window. With a zero width or height the document is empty and the
  // scale stays at the 1 set above.
  N10Click(this);
}

void TMainForm::SetSelection(TPositionedLayer* value) {
  // Selecting the selected layer again changes nothing, so the panel boxes below are not reset by
  // a second click on it.
  if (value == SelectedLayer) return;
  if (RubberBand) {
    RubberBand->SetChildLayer(nullptr);
    // Without LOB_VISIBLE the band is hidden but stays in the collection, ready to be reused by
    // the next selection.
    RubberBand->SetLayerOptions(LOB_NO_UPDATE);
    ImgView->Invalidate();
  }
  SelectedLayer = value;
  if (!value) return;
  if (RubberBand) {
    // The band must be the topmost layer, both to be drawn over the others and because the arrange
    // commands take the place just under it, count - 2, as the highest a layer can have.
    RubberBand->BringToFront();
  } else {
    RubberBand = ImgView->Layers().Add<TRubberbandLayer>();
    // The smallest size a drag can leave is one unit each way, so the frame cannot collapse to
    // nothing.
    RubberBand->MinWidth = 1;
    RubberBand->MinHeight = 1;
  }
  RubberBand->SetChildLayer(value);
  RubberBand->SetLayerOptions(LOB_VISIBLE | LOB_MOUSE_EVENTS | LOB_NO_UPDATE);
  // Called with the location the band is about to take; changing newLoc changes the frame before
  // it is applied.
  RubberBand->OnResizing = [this](TRubberbandLayer* sender, const TFloatRect& oldLoc, TFloatRect& newLoc,
                                  TRBDragState drag, TShiftState shift) {
    RubberBandResizing(sender, oldLoc, newLoc, drag, shift);
  };
  // Loads the layer panel from the new layer, as far as its controls exist. SelectedLayer is
  // already set at this point, so if moving the opacity bar calls ALayerOpacityChange, the layer
  // only gets its own opacity back and the previous layer is not touched.
  if (auto* bl = dynamic_cast<TBitmapLayer*>(value)) {
    if (auto* propos = dynamic_cast<TCheckBox*>(FindComponent("Propos"))) propos->SetChecked(true);
    if (auto* bar = dynamic_cast<TTrackBar*>(FindComponent("LayerOpacity"))) bar->SetPosition(bl->Bitmap().MasterAlpha());
    if (auto* interp = dynamic_cast<TCheckBox*>(FindComponent("LayerInterpolate")))
      interp->SetChecked(bl->Bitmap().Resampler().Kind() == TResamplerKind::Draft);
  }
  ImgView->Invalidate();
}

// Built afresh for each resize step, so a box ticked or a size typed in a panel counts from the
// next step on. Controls that do not exist read as off or 0, which leaves their rules out.
TResizeContext TMainForm::ResizeContext() const {
  TResizeContext ctx;
  ctx.cropDown = ControlChecked("BtCrop");
  ctx.photoW = ImgView->Bitmap().Width();
  ctx.photoH = ImgView->Bitmap().Height();
  ctx.cardVisible = ControlShown("SetCard");
  ctx.proportional = ControlChecked("Propos") && ControlShown("TextPanel");
  // The cast to double comes before the division: a 400 by 300 bitmap gives 1.33, where whole
  // numbers would give 1. A layer without a bitmap, or with one of no height, has no aspect, so
  // both rules that need it are switched off.
  if (auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer); bl && bl->Bitmap().Height() > 0)
    ctx.layerAspect = double(bl->Bitmap().Width()) / bl->Bitmap().Height();
  else ctx.cardVisible = ctx.proportional = false;
  ctx.textProportion = ControlChecked("EnProp");
  ctx.ratioPosition = ControlValue("Ratios");
  // Page index 4 is the crop page; ImgViewDblClick tests for the same index, so the two must
  // change together.
  if (auto* tabs = dynamic_cast<TPageControl*>(FindComponent("EditMTab")))
    ctx.cropPage = tabs->Widget()->isVisible() && tabs->ActivePageIndex() == 4;
  ctx.cropProportion = ControlChecked("CropProp");
  ctx.cropExact = ControlChecked("CropPrec");
  ctx.portrait = ControlChecked("Obrat");
  ctx.cropW = ControlValue("CropaW");
  ctx.cropH = ControlValue("CropaH");
  return ctx;
}

void TMainForm::RubberBandResizing(TRubberbandLayer*, const TFloatRect& oldLocation, TFloatRect& newLocation,
                                   TRBDragState dragState, TShiftState shift) {
  const TResizeContext ctx = ResizeContext();
  // The rules rewrite newLocation in place, so this has to come before the size is worked out for
  // the status bar.
  ApplyResizeRules(ctx, oldLocation, newLocation, dragState, shift);
  // The size the frame has after this step (the rules applied), as the crop would cut it;
  // the frame takes this location right after, so the text never lags behind it.
  if (ctx.cropPage && SelectedLayer && !(dragState == dsMove || shift.Empty())) {
    // Reached only when the frame is being sized with a button or key held; a plain move keeps the
    // size, so the text is left alone.
    const TRect cut = CropSourceRect(newLocation, ctx.photoW, ctx.photoH);
    StatusBar1->SetPanelText(1, QString("%1x%2").arg(cut.Width()).arg(cut.Height()));
  }
}

// Buttons that have not been created count as up. A new brush tool has to be added to this list,
// or its outline will be painted into the composite and the flattened photo.
bool TMainForm::IsBrushToolActive() const {
  for (const char* name :
       {"BtBrush", "btSharpen", "btBluren", "BtDark", "BtLight", "btContrast", "btLastik", "btSat", "btColorize"})
    if (auto* b = dynamic_cast<TSpeedButton*>(FindComponent(QString::fromLatin1(name))); b && b->Down()) return true;
  return false;
}

// Leaves the photo with its layers in RenderTarget, at the photo's own size. As a side effect the
// selection is dropped: the rubber band is a layer as well and would otherwise be painted in.
// Callers that need the selected layer must remember it beforehand.
void TMainForm::RenderComposite() {
  const bool brush = IsBrushToolActive() && BrushLayer;
  if (brush) BrushLayer->SetVisible(false);
  SetSelection(nullptr);
  // The old composite is freed before the new one is allocated, so the two are never held
  // together; at 4000 by 3000 pixels each takes 48 MB.
  RenderTarget.reset();
  RenderTarget = std::make_unique<TBitmap32>(ImgView->Bitmap().Width(), ImgView->Bitmap().Height());
  // The target rectangle has the photo's size, so the zoom of the view does not affect the result.
  ImgView->PaintTo(*RenderTarget, RenderTarget->BoundsRect());
  if (brush) BrushLayer->SetVisible(true);
}

void TMainForm::mnFlattenClick(QObject*) {
  // The brush outline is a tool frame, never part of the photo.
  const bool brush = IsBrushToolActive() && BrushLayer;
  // There is no matching show at the end, unlike in RenderComposite: Clear below frees the brush
  // layer with the rest, and the OnLayerFreed hook resets its pointer.
  if (brush) BrushLayer->SetVisible(false);
  SetSelection(nullptr);
  // Painted into a separate bitmap because the view's own bitmap is being read as the bottom of
  // the stack.
  TBitmap32 merged(ImgView->Bitmap().Width(), ImgView->Bitmap().Height());
  ImgView->PaintTo(merged, merged.BoundsRect());
  // The layers go before the merged picture comes in; otherwise they would be drawn a second time
  // over a photo that already contains them.
  ImgView->Layers().Clear();
  RubberBand = nullptr;
  ImgView->Bitmap().Assign(merged);
  // The smoothing is set again from the menu's choice, whatever the assignment carried over from
  // the temporary bitmap.
  SetResampler(ImgView->Bitmap(), ImageInterpolate->Checked());
  ImgView->Bitmap().Changed();
}

// Makes a 64 by 64 frame round the photo point in the middle of the visible area: for a centre at
// 500, 400 it runs from 468, 368 to 532, 432. The collection owns the layer; the caller gets a
// plain pointer, and the layer is not selected until it is clicked or passed to SetSelection.
TPositionedLayer* TMainForm::CreatePositionedLayer() {
  const TRect vp = ImgView->GetViewportRect();
  const TPoint c = ImgView->ControlToBitmap(TPoint{(vp.Left + vp.Right) / 2, (vp.Top + vp.Bottom) / 2});
  auto* layer = ImgView->Layers().Add<TPositionedLayer>();
  layer->SetLocation({double(c.X - 32), double(c.Y - 32), double(c.X + 32), double(c.Y + 32)});
  // A scaled layer's location is in photo pixels, so it moves and grows with the zoom. The centre
  // was converted with ControlToBitmap for the same reason.
  layer->SetScaled(true);
  layer->SetMouseEvents(true);
  layer->OnMouseDown = [this](TCustomLayer* sender, TMouseButton, TShiftState, int, int) { LayerMouseDown(sender); };
  return layer;
}

void TMainForm::LayerMouseDown(TCustomLayer* layer) {
  if (auto* p = dynamic_cast<TPositionedLayer*>(layer)) SetSelection(p);
}

// ---- layer commands ----

void TMainForm::mnArrangeClick(QObject*) {
  // While a layer is selected the rubber band takes the last index, so the highest real layer is
  // at count - 2. With three layers and the band, count is 4 and index 2 is the top: only 0 and 1
  // can still go up.
  const int count = ImgView->Layers().Count();
  const int index = SelectedLayer ? SelectedLayer->Index() : -1;
  const bool sel = SelectedLayer != nullptr;
  mnBringFront->SetEnabled(sel && index < count - 2);
  mnLevelUp->SetEnabled(sel && index < count - 2);
  mnSendBack->SetEnabled(sel && index >= 1);
  mnLevelDown->SetEnabled(sel && index >= 1);
  mnScaled->SetEnabled(sel);
  mnScaled->SetChecked(sel && SelectedLayer->Scaled());
  mnDelete->SetEnabled(sel);
  // A cast of a null selection gives null, so with nothing selected the flips and turns are
  // disabled as well.
  const bool bitmap = dynamic_cast<TBitmapLayer*>(SelectedLayer) != nullptr;
  for (TMenuItem* m : {mnFlipHorz, mnFlipVert, mnRotate90, mnRotate180, mnRotate270}) m->SetEnabled(bitmap);
}

void TMainForm::mnReorder(QObject* sender) {
  auto* item = dynamic_cast<QAction*>(sender);
  if (!SelectedLayer || !item) return;
  const int count = ImgView->Layers().Count();
  const int index = SelectedLayer->Index();
  // The direction travels in the item's data: 1 to the front, 2 to the back, 3 up, 4 down. A
  // separator carries 0 and falls to the default.
  switch (item->data().toInt()) {
    case 1:
      // The slot just below the rubber band, which has to stay last. With a count of 4 the layer
      // goes to index 2.
      SelectedLayer->SetIndex(std::max(0, count - 2));
      break;
    case 2:
      SelectedLayer->SendToBack();
      break;
    case 3:
      SelectedLayer->SetIndex(index + 1);
      break;
    case 4:
      if (index > 0) SelectedLayer->SetIndex(index - 1);  // the bottom layer stays where it is
      break;
    default:
      break;
  }
  ImgView->Invalidate();
}

void TMainForm::mnDeleteClick(QObject* sender) {
  if (!SelectedLayer) return;
  // True for the two menu items. While the text panel is showing these are ignored, whereas
  // another sender deletes at once without a question; with the panel hidden every sender has to
  // confirm.
  const bool fromKey = sender == N53 || sender == mnDelete;
  if (ControlShown("TextPanel")) {
    if (fromKey) return;  // typing in the text panel never deletes the layer
  } else if (MessageDlg(Messages("sm_DeleteLayer"), TMsgDlgType::mtConfirmation, mbYesNoCancel) != mrYes) {
    return;
  }
  // Copied because SetSelection(nullptr) clears SelectedLayer. The band has to let go of its child
  // before the layer is deleted, so this order matters.
  TPositionedLayer* layer = SelectedLayer;
  SetSelection(nullptr);
  RubberBand = nullptr;
  delete layer;
  ImgView->Invalidate();
}

void TMainForm::mnFlipHorzClick(QObject*) {
  if (auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
    // Only the pixels are mirrored; the frame keeps its place and size, so the rubber band needs
    // no update.
    bl->Bitmap().FlipHorz();
    bl->Changed();
  }
}

void TMainForm::mnFlipVertClick(QObject*) {
  if (auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
    bl->Bitmap().FlipVert();
    bl->Changed();
  }
}

void TMainForm::mnRotate90Click(QObject*) {
  auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer);
  if (!bl) return;
  // The quarter turn swaps the bitmap's width and height, so the frame must swap its sides too or
  // the picture would be stretched into the old shape.
  bl->Bitmap().Rotate90();
  // The frame turns about its centre and the layer takes it.
  const TFloatRect turned = QuarterTurnedFrame(RubberBand ? RubberBand->Location() : bl->Location());
  // Band and layer get the same rectangle, so the outline stays on the picture. A frame 0, 0, 200,
  // 100 has its centre at 100, 50 and becomes 50, -50, 150, 150.
  if (RubberBand) RubberBand->SetLocation(turned);
  bl->SetLocation(turned);
  bl->Changed();
}

void TMainForm::mnRotate270Click(QObject*) {
  auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer);
  if (!bl) return;
  // The frame is the same for a turn to the left as to the right; only the pixels differ from
  // mnRotate90Click.
  bl->Bitmap().Rotate270();
  // The frame turns about its centre and the layer takes it.
  const TFloatRect turned = QuarterTurnedFrame(RubberBand ? RubberBand->Location() : bl->Location());
  if (RubberBand) RubberBand->SetLocation(turned);
  bl->SetLocation(turned);
  bl->Changed();
}

void TMainForm::mnRotate180Click(QObject*) {
  if (auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
    // A half turn keeps width and height, so the frame stays as it is.
    bl->Bitmap().Rotate180();
    bl->Changed();
  }
}

void TMainForm::ALayerOpacityChange(QObject*) {
  auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer);
  auto* bar = dynamic_cast<TTrackBar*>(FindComponent("LayerOpacity"));
  if (!bl || !bar) return;
  // The master alpha applies to the layer as a whole and leaves the alpha of its pixels alone, so
  // moving the bar back restores the earlier look.
  bl->Bitmap().SetMasterAlpha(bar->Position());
  bl->Changed();
}

void TMainForm::LayerInterpolateClick(QObject*) {
  if (auto* bl = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
    SetResampler(bl->Bitmap(), ControlChecked("LayerInterpolate"));
    bl->Changed();
  }
}

void TMainForm::ImageInterpolateClick(QObject*) {
  SetResampler(ImgView->Bitmap(), ImageInterpolate->Checked());
  // The photo's choice is also handed to the bitmap layers visited here, replacing what
  // LayerInterpolateClick set on them individually.
  TLayerCollection& layers = ImgView->Layers();
  for (int i = 0; i < layers.Count() - 1; ++i)
    if (auto* bl = dynamic_cast<TBitmapLayer*>(layers.Items(i))) SetResampler(bl->Bitmap(), ImageInterpolate->Checked());
  ImgView->Invalidate();
}

// ---- zoom ----

void TMainForm::ShowZoomText() {
  // Signals are blocked so that showing a scale is not taken for a change made by the user. The
  // text is rounded: a scale of 0.333 shows as "33%" while the view keeps the exact value.
  QSignalBlocker block(ScaleCombo);
  ScaleCombo->QComboBox::setEditText(ZoomText(ImgView->Scale()));
}

void TMainForm::ScaleComboChange(QObject*) {
  bool empty = false;
  // An unusable text leaves the scale alone, and ShowZoomText below puts the current one back:
  // "abc" typed at 50 % turns into "50%" again. An emptied box is left empty instead.
  if (const auto scale = ScaleFromZoomText(ScaleCombo->Text(), &empty)) ImgView->SetScale(*scale);
  if (empty) return;
  ShowZoomText();
  // Puts the cursor in front of the percent sign, so more digits can be typed at once: in "150%"
  // it goes to position 3.
  if (QLineEdit* edit = ScaleCombo->lineEdit()) edit->setCursorPosition(int(edit->text().size()) - 1);
  // An optional hook, tested before the call because nothing may have been assigned to it.
  if (UpdateOutlineRadius) UpdateOutlineRadius();
}

void TMainForm::ImgViewMouseWheelUp() {
  // From 100 % one step up gives 1 / 1.1, shown as "91%"; one step down in the handler below gives
  // 1.1, shown as "110%".
  ImgView->SetScale(WheelUpScale(ImgView->Scale()));
  ShowZoomText();
}

void TMainForm::ImgViewMouseWheelDown() {
  ImgView->SetScale(WheelDownScale(ImgView->Scale()));
  ShowZoomText();
}

void TMainForm::N10Click(QObject*) {
  // Example: a 2000 by 1000 photo in a 1000 by 800 view is limited by its width, 0.5, and gets 0.5
  // / 1.1, shown as "45%". A photo that fits with room to spare is shown at 100 %.
  if (!DocumentEmpty()) {
    const TBitmap32& b = ImgView->Bitmap();
    // The whole view, as if it had no scroll bars: those come and go with the scale, and the
    // fit must not depend on the scale it starts from.
    ImgView->SetScale(FitScale(b.Width(), b.Height(), ImgView->width(), ImgView->height(), ImgView->Scale()));
    ShowZoomText();
  }
  if (UpdateOutlineRadius) UpdateOutlineRadius();
}

void TMainForm::N1001Click(QObject*) {
  ImgView->SetScale(1);
  ShowZoomText();
  if (UpdateOutlineRadius) UpdateOutlineRadius();
}

// ---- mouse on the view ----

void TMainForm::ImgViewMouseDown(TMouseButton button, TShiftState, int x, int y, TCustomLayer* layer) {
  // A click beside all layers drops the selection, but not while the edit panel is open, so the
  // frame being worked with there survives a click outside it.
  if (!ControlShown("EditMTab") && !layer) SetSelection(nullptr);
  // The starting point for dragging with the hand; ImgViewMouseMove measures its first step from
  // here.
  lastX_ = x;
  lastY_ = y;
  if (ImgView->CursorId() == 252) ImgView->SetCursorId(253);
  if (mtZoom->Down()) {
    // Measured from the view's centre, in the view's own coordinates.
    const int dx = x - ImgView->width() / 2;
    const int dy = y - ImgView->height() / 2;
    if (button == mbRight) {
      ImgView->SetScale(ZoomToolScale(ImgView->Scale(), false));
    } else if (button == mbLeft) {
      ImgView->SetScale(ZoomToolScale(ImgView->Scale(), true));
      // Zooms first and then scrolls by three tenths of the click's distance from the centre, so
      // the clicked spot is drawn towards the middle: a click 200 pixels to the right scrolls by
      // 60. Zooming out does not scroll.
      ImgView->Scroll(int(std::nearbyint(0.3 * dx)), int(std::nearbyint(0.3 * dy)));
    }
    Visa->SetText(QString::number(dx));
    ShowZoomText();
  }
}

void TMainForm::ImgViewMouseMove(TShiftState shift, int x, int y) {
  // Colour picking sees every move, whichever tool is down.
  PickColorMouseMove(x, y);
  if (mtHand->Down() && !ControlShown("SetCard") && shift.Has(ssLeft)) {
    // Scrolls by the way travelled since the last event and then stores the new point, so no
    // distance is counted twice. Moving from x 100 to 90 scrolls by 10, and the photo follows the
    // pointer. With the card panel showing, the hand does not scroll.
    ImgView->Scroll(lastX_ - x, lastY_ - y);
    lastX_ = x;
    lastY_ = y;
  }
}

void TMainForm::ImgViewClick() {
  // A click used for picking a colour ends here and leaves the popup menu as it was.
  if (PickColorClick()) return;
  // The layer commands need a selected layer, so the menu is attached only while there is one.
  ImgView->PopupMenu = SelectedLayer ? LayerPopup->Menu() : nullptr;
}

// Presses Button11 instead of doing its work here, so both ways run the same handler. Nothing
// happens when the edit panel is missing, hidden or on another page.
void TMainForm::ImgViewDblClick() {
  // Applying a crop by a double click belongs to the edit panel's crop page.
  if (auto* tabs = dynamic_cast<TPageControl*>(FindComponent("EditMTab"));
      tabs && tabs->Widget()->isVisible() && tabs->ActivePageIndex() == 4)
    if (auto* ok = dynamic_cast<TButton*>(FindComponent("Button11"))) ok->Click();
}

// A linked button is enabled when its item has a command and either a photo is open or the command
// needs none. It has to run again whenever the photo comes or goes, which is why ImgViewChange
// calls it.
void TMainForm::UpdateToolButtons() {
  const bool has = !DocumentEmpty();
  for (const LinkedButton& l : linkedButtons_) l.button->SetEnabled(l.item->OnClick && (has || !l.needsPhoto));
}

// Panel 1 shows the photo's size here and the crop's size while RubberBandResizing is at work, so
// the next change of the view puts the photo's size back.
void TMainForm::ImgViewChange() {
  UpdateToolButtons();
  if (StatusBar1->PanelCount() > 1)
    StatusBar1->SetPanelText(1, QString("%1x%2").arg(ImgView->Bitmap().Width()).arg(ImgView->Bitmap().Height()));
}

// ---- tool bars and menus ----

void TMainForm::PlaceToolBar(ToolBarPlace place) {
  ToolBar = place;
  N135->SetChecked(place == ToolBarPlace::Side);
  N136->SetChecked(place == ToolBarPlace::Bottom);
  N138->SetChecked(place == ToolBarPlace::Hidden);
  // Taken out of both layouts because the bar may be in either; removing a widget from a layout
  // that does not hold it does nothing.
  mainLayout_->removeWidget(CoolBar);
  workLayout_->removeWidget(CoolBar);
  switch (place) {
    case ToolBarPlace::Side:
      // The cast relies on BuildDocument having given ToolBar3 a QBoxLayout; another kind of
      // layout there would break it.
      static_cast<QBoxLayout*>(ToolBar3->layout())->setDirection(QBoxLayout::TopToBottom);
      CoolBar->setFixedWidth(60);
      // Undoes the fixed height of 37 from the bottom position. setFixedHeight sets both the
      // minimum and the maximum, so both are released, or the side bar would stay 37 pixels high.
      CoolBar->setMinimumHeight(0);
      CoolBar->setMaximumHeight(QWIDGETSIZE_MAX);
      workLayout_->insertWidget(0, CoolBar);
      CoolBar->SetVisible(true);
      break;
    case ToolBarPlace::Bottom:
      static_cast<QBoxLayout*>(ToolBar3->layout())->setDirection(QBoxLayout::LeftToRight);
      // The reverse of the side position: the fixed width of 60 is released so the bar can stretch
      // along the window.
      CoolBar->setMinimumWidth(0);
      CoolBar->setMaximumWidth(QWIDGETSIZE_MAX);
      CoolBar->setFixedHeight(37);
      // The index is looked up after the removal above, so the bar lands directly below Workspace
      // wherever it was before.
      mainLayout_->insertWidget(mainLayout_->indexOf(Workspace) + 1, CoolBar);
      CoolBar->SetVisible(true);
      break;
    case ToolBarPlace::Hidden:
      // Even hidden, the bar keeps a place in a layout. Its size limits are left alone, since each
      // visible position sets its own.
      mainLayout_->insertWidget(mainLayout_->indexOf(Workspace) + 1, CoolBar);
      CoolBar->SetVisible(false);
      break;
  }
}

void TMainForm::N135Click(QObject*) { PlaceToolBar(ToolBarPlace::Side); }
void TMainForm::N136Click(QObject*) { PlaceToolBar(ToolBarPlace::Bottom); }
void TMainForm::N138Click(QObject*) { PlaceToolBar(ToolBarPlace::Hidden); }

// A sub-menu counts as having a command when an item at any depth below it has one, so a parent
// stays enabled as long as something in it can be run. A null item has none.
bool TMainForm::HasCommand(const TMenuItem* item) {
  if (!item) return false;
  if (item->OnClick) return true;
  for (int i = 0; i < item->Count(); ++i)
    if (HasCommand(item->Items(i))) return true;
  return false;
}

// Only disables, never enables, so it can follow other code that has already disabled items. A
// sub-menu without commands is disabled together with its contents.
void TMainForm::DisableItemsWithoutCommand(TMainMenu* menu) {
  // The lambda calls itself through the std::function it captures by reference, which holds
  // because it is used only while this method runs.
  std::function<void(TMenuItem*)> walk = [&walk](TMenuItem* m) {
    if (m->Caption() != QLatin1String("-") && !HasCommand(m)) m->SetEnabled(false);
    for (int i = 0; i < m->Count(); ++i) walk(m->Items(i));
  };
  // The menus of the bar stay open to the eye: their items show what is there.
  for (int i = 0; i < menu->Count(); ++i)
    for (int j = 0; j < menu->Items(i)->Count(); ++j) walk(menu->Items(i)->Items(j));
}

// Sets the state both ways, so it can be run again each time a photo is opened or closed. The walk
// starts with the children: the menu passed in keeps its own state.
void TMainForm::N4Click(TMenuItem* menu) {
  if (!menu) return;
  const bool has = !DocumentEmpty();
  // Every item of the menu, and of its sub-menus, works on the photo: enabled exactly when
  // one is open and the item has a command.
  std::function<void(TMenuItem*)> walk = [&](TMenuItem* m) {
    for (int i = 0; i < m->Count(); ++i) {
      TMenuItem* item = m->Items(i);
      // The language and tool-bar choices are settings, reachable without a photo.
      if (item == N218 || item == N134) continue;
      if (item->Caption() == QLatin1String("-")) continue;
      // With no photo all items reached here go off. With one open, items lacking a command stay
      // off, so this does not undo DisableItemsWithoutCommand.
      item->SetEnabled(has && HasCommand(item));
      // The settings skipped above never get here, so their sub-items also keep their state.
      walk(item);
    }
  };
  walk(menu);
}
