/*
 * Shows a bitmap with layers over it in a Qt widget, with or without scroll bars. Changes of
 * scale, alignment, offset or size go through UpdateMapping, which stores one scale and shift per
 * axis; coordinate conversion, painting and the layers read those four numbers. A paint composes
 * the requested rectangle into a buffer and copies it to the screen. Mouse events reach the layers
 * first and the view's own callbacks after. The scrolling view adds a step before the mapping: it
 * lays out its bars, whose values then supply the shift.
 */
#include "platform/gr32/views/image32.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

std::function<QCursor(int)> TCustomImage32::CursorLookup;

namespace {

int RoundI(double v) { return int(std::nearbyint(v)); }

TMouseButton ButtonFromQt(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

}  // namespace

// On a release Qt no longer lists the released button among those held, so handlers must take it
// from their button argument.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  uint16_t s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return TShiftState(s);
}

// ---- TCustomImage32 ----

TCustomImage32::TCustomImage32(QWidget* parent)
    : QWidget(parent), FLayers(std::make_unique<TLayerCollection>(this)) {
  // Without tracking, Qt sends moves only while a button is down, and layers would not see the
  // mouse hover.
  setMouseTracking(true);
  // Qt skips erasing the background, so paintEvent has to cover every pixel it is asked for;
  // Compose does so by clearing the buffer first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::WheelFocus);
  FBitmap.OnChange = [this] { BitmapChanged(); };
}

TCustomImage32::~TCustomImage32() {
  // Layers may call back into the view while they are freed; detach first.
  FLayers->SetHost(nullptr);
  FLayers->Clear();
}

void TCustomImage32::SetScale(double scale) {
  // Zero must not get through, since ControlToBitmap divides by the scale.
  if (!std::isfinite(scale) || scale <= 0 || scale == FScale) return;
  // This has to run while the old scale and mapping are still in force: TImgView32 uses them to
  // find the bitmap point at the centre of its viewport.
  ScaleChanging(FScale, scale);
  FScale = scale;
  UpdateMapping();
  update();
  if (OnScroll) OnScroll(this);
}

void TCustomImage32::SetScaleMode(TScaleMode m) {
  if (m == FScaleMode) return;
  FScaleMode = m;
  UpdateMapping();
  update();
}

void TCustomImage32::SetBitmapAlign(TBitmapAlign a) {
  if (a == FBitmapAlign) return;
  FBitmapAlign = a;
  UpdateMapping();
  update();
}

void TCustomImage32::SetOffsetHorz(double v) {
  if (!std::isfinite(v) || v == FOffsetHorz) return;
  // The value is stored under any alignment, but ComputeShift uses it for baCustom alone.
  FOffsetHorz = v;
  UpdateMapping();
  update();
  if (OnScroll) OnScroll(this);
}

void TCustomImage32::SetOffsetVert(double v) {
  if (!std::isfinite(v) || v == FOffsetVert) return;
  FOffsetVert = v;
  UpdateMapping();
  update();
  if (OnScroll) OnScroll(this);
}

void TCustomImage32::SetBackground(TColor32 c) {
  FBackground = c;
  update();
}

TRect TCustomImage32::GetViewportRect() const { return {0, 0, width(), height()}; }

TRect TCustomImage32::GetBitmapRect() const {
  if (FBitmap.Empty()) return {};
  // The edges are rounded rather than the width, so a 3-pixel bitmap at scale 0.5 from 0 ends at
  // 2.
  return {RoundI(FMapOX), RoundI(FMapOY), RoundI(FMapOX + FBitmap.Width() * FMapSX),
          RoundI(FMapOY + FBitmap.Height() * FMapSY)};
}

TFloatPoint TCustomImage32::ControlToBitmap(TFloatPoint p) const {
  return {(p.X - FMapOX) / FMapSX, (p.Y - FMapOY) / FMapSY};
}

TFloatPoint TCustomImage32::BitmapToControl(TFloatPoint p) const {
  return {p.X * FMapSX + FMapOX, p.Y * FMapSY + FMapOY};
}

TPoint TCustomImage32::ControlToBitmap(TPoint p) const {
  const TFloatPoint f = ControlToBitmap(TFloatPoint{double(p.X), double(p.Y)});
  // Floor, not truncation, keeps points left of the photo outside it. With shift 10 and scale 2,
  // control x = 9 gives -0.5 and so column -1; truncation would give column 0.
  return {int(std::floor(f.X)), int(std::floor(f.Y))};
}

TPoint TCustomImage32::BitmapToControl(TPoint p) const {
  const TFloatPoint f = BitmapToControl(TFloatPoint{double(p.X), double(p.Y)});
  return {int(std::floor(f.X)), int(std::floor(f.Y))};
}

void TCustomImage32::ComputeScale(const TRect& vr, double& sx, double& sy) const {
  const double bw = FBitmap.Width(), bh = FBitmap.Height();
  sx = sy = 1;
  if (bw <= 0 || bh <= 0) return;
  // The largest scale at which the whole bitmap fits: 4000 x 3000 in an 800 x 800 viewport gives
  // min(0.2, 0.267) = 0.2.
  const double fit = std::min(vr.Width() / bw, vr.Height() / bh);
  switch (FScaleMode) {
    case smNormal: break;
    case smStretch:
      sx = vr.Width() / bw;
      sy = vr.Height() / bh;
      break;
    case smScale: sx = sy = FScale; break;
    case smResize: sx = sy = fit; break;
    // A bitmap that already fits stays at 1:1; this mode shrinks but does not enlarge.
    case smOptimal: sx = sy = (bw > vr.Width() || bh > vr.Height()) ? fit : 1.0; break;
    case smOptimalScaled:
      sx = sy = (bw * FScale > vr.Width() || bh * FScale > vr.Height()) ? fit : FScale;
      break;
  }
  // A viewport without width or height would give scale 0. Falling back to 1 keeps the mapping
  // invertible.
  if (!(sx > 0) || !std::isfinite(sx)) sx = 1;
  if (!(sy > 0) || !std::isfinite(sy)) sy = 1;
}

void TCustomImage32::ComputeShift(double scaledW, double scaledH, const TRect& vr, double& shiftX, double& shiftY) {
  switch (FBitmapAlign) {
    case baCenter:
      // Floor keeps the shift on whole pixels, also when the photo is larger than the viewport:
      // (800 - 1001) / 2 becomes -101.
      shiftX = vr.Left + std::floor((vr.Width() - scaledW) / 2);
      shiftY = vr.Top + std::floor((vr.Height() - scaledH) / 2);
      break;
    case baCustom:
      shiftX = vr.Left + FOffsetHorz;
      shiftY = vr.Top + FOffsetVert;
      break;
    default:
      shiftX = vr.Left;
      shiftY = vr.Top;
      break;
  }
}

void TCustomImage32::UpdateMapping() {
  const TRect vr = GetViewportRect();
  // The scale comes first because the shift depends on the scaled size. ComputeShift is virtual,
  // so a derived view can place the photo its own way.
  ComputeScale(vr, FMapSX, FMapSY);
  ComputeShift(FBitmap.Width() * FMapSX, FBitmap.Height() * FMapSY, vr, FMapOX, FMapOY);
}

// Layers ask their host for scale and position, so the view's mapping is replaced by that of
// destRect while they paint, then put back. A 4000-pixel-wide bitmap painted into a
// 1000-pixel-wide destRect gives them a scale of 0.25, whatever the zoom on screen.
void TCustomImage32::PaintTo(TBitmap32& dest, const TRect& destRect) {
  const double sx = FMapSX, sy = FMapSY, ox = FMapOX, oy = FMapOY;
  if (!FBitmap.Empty()) {
    FMapSX = double(destRect.Width()) / FBitmap.Width();
    FMapSY = double(destRect.Height()) / FBitmap.Height();
  }
  FMapOX = destRect.Left;
  FMapOY = destRect.Top;
  if (!FBitmap.Empty()) FBitmap.DrawTo(dest, destRect);
  FLayers->SetPaintOrigin({0, 0});
  FLayers->PaintLayers(dest);
  FMapSX = sx;
  FMapSY = sy;
  FMapOX = ox;
  FMapOY = oy;
}

void TCustomImage32::Compose(TBitmap32& buffer, TPoint origin) {
  // Alpha is forced to opaque, whatever the background colour carries.
  buffer.Clear(FBackground | 0xFF000000u);
  if (!FBitmap.Empty()) {
    TRect br = GetBitmapRect();
    // From control to buffer coordinates; layers get the same shift through the paint origin.
    br = {br.Left - origin.X, br.Top - origin.Y, br.Right - origin.X, br.Bottom - origin.Y};
    FBitmap.DrawTo(buffer, br);
  }
  FLayers->SetPaintOrigin(origin);
  FLayers->PaintLayers(buffer);
  // Outside a paint the origin is zero again, so a leftover offset cannot affect later use of the
  // layers.
  FLayers->SetPaintOrigin({0, 0});
}

void TCustomImage32::paintEvent(QPaintEvent* e) {
  const TRect vr = GetViewportRect();
  const QRect r = e->rect().intersected(QRect(vr.Left, vr.Top, vr.Width(), vr.Height()));
  if (r.isEmpty()) return;
  // Only the rectangle asked for is composed; the buffer keeps its memory between paints.
  if (FBuffer.Width() != r.width() || FBuffer.Height() != r.height()) FBuffer.SetSize(r.width(), r.height());
  Compose(FBuffer, {r.x(), r.y()});
  // The image wraps the buffer's memory without copying it, so FBuffer must not be resized before
  // drawImage is done. Format_RGB32 ignores the alpha byte.
  const QImage img(reinterpret_cast<const uchar*>(FBuffer.Bits()), FBuffer.Width(), FBuffer.Height(),
                   FBuffer.Width() * 4, QImage::Format_RGB32);
  QPainter p(this);
  p.drawImage(r.topLeft(), img);
}

void TCustomImage32::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateMapping();
}

void TCustomImage32::BitmapChanged() {
  // Pixel edits leave the size alone and need only a repaint. The last size starts at -1, so the
  // first notification computes the mapping even for an empty bitmap.
  if (FBitmap.Width() != FLastW || FBitmap.Height() != FLastH) {
    FLastW = FBitmap.Width();
    FLastH = FBitmap.Height();
    UpdateMapping();
  }
  update();
  if (OnChange) OnChange(this);
}

void TCustomImage32::Invalidate() { update(); }

void TCustomImage32::HostInvalidate(const TRect& r) {
  // An empty rectangle stands for the whole view.
  if (r.IsEmpty()) {
    update();
  } else {
    update(QRect(r.Left, r.Top, r.Width(), r.Height()));
  }
}

void TCustomImage32::HostLayersChanged() { update(); }

void TCustomImage32::HostSetLayerCursor(Qt::CursorShape shape, bool active) {
  if (active == FLayerCursorActive && shape == FLayerCursor) return;
  FLayerCursorActive = active;
  FLayerCursor = shape;
  ApplyCursor();
}

void TCustomImage32::SetCursorId(int id) {
  FCursorId = id;
  ApplyCursor();
}

// A layer's cursor wins over the view's own id. Id 0, or no lookup installed, falls back to the
// inherited cursor.
void TCustomImage32::ApplyCursor() {
  if (FLayerCursorActive) {
    setCursor(FLayerCursor);
  } else if (FCursorId != 0 && CursorLookup) {
    setCursor(CursorLookup(FCursorId));
  } else {
    unsetCursor();
  }
}

void TCustomImage32::mousePressEvent(QMouseEvent* e) {
  const TMouseButton b = ButtonFromQt(e->button());
  const TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
  const QPoint p = e->position().toPoint();
  // Only a left press arms a click; pressing another button meanwhile cancels it.
  FPressed = e->button() == Qt::LeftButton;
  TCustomLayer* layer = FLayers->MouseDown(b, shift, p.x(), p.y());
  if (OnMouseDown) OnMouseDown(this, b, shift, p.x(), p.y(), layer);
}

void TCustomImage32::mouseMoveEvent(QMouseEvent* e) {
  const TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
  const QPoint p = e->position().toPoint();
  TCustomLayer* layer = FLayers->MouseMove(shift, p.x(), p.y());
  if (OnMouseMove) OnMouseMove(this, shift, p.x(), p.y(), layer);
}

void TCustomImage32::mouseReleaseEvent(QMouseEvent* e) {
  const TMouseButton b = ButtonFromQt(e->button());
  const TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
  const QPoint p = e->position().toPoint();
  // Worked out before FPressed is cleared. A release outside the widget is no click. OnClick runs
  // ahead of OnMouseUp.
  const bool click = FPressed && e->button() == Qt::LeftButton && rect().contains(p);
  FPressed = false;
  TCustomLayer* layer = FLayers->MouseUp(b, shift, p.x(), p.y());
  if (click && OnClick) OnClick(this);
  if (OnMouseUp) OnMouseUp(this, b, shift, p.x(), p.y(), layer);
}

// Qt sends this event in place of the second press, so it is passed on as a press too; otherwise
// layers would get a release without one. The release that follows fires OnClick again, after
// OnDblClick.
void TCustomImage32::mouseDoubleClickEvent(QMouseEvent* e) {
  const TMouseButton b = ButtonFromQt(e->button());
  const TShiftState shift(ShiftStateFromQt(e->modifiers(), e->buttons()).Bits | ssDouble);
  const QPoint p = e->position().toPoint();
  FPressed = e->button() == Qt::LeftButton;
  TCustomLayer* layer = FLayers->MouseDown(b, shift, p.x(), p.y());
  if (OnMouseDown) OnMouseDown(this, b, shift, p.x(), p.y(), layer);
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

void TCustomImage32::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  const TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
  const QPoint p = e->position().toPoint();
  bool handled = false;
  if (delta > 0 && OnMouseWheelUp) {
    OnMouseWheelUp(this, shift, {p.x(), p.y()}, handled);
    e->accept();
  } else if (delta < 0 && OnMouseWheelDown) {
    OnMouseWheelDown(this, shift, {p.x(), p.y()}, handled);
    e->accept();
  } else {
    // With no handler for this direction, or no vertical movement, the event is left for the
    // parent widget.
    e->ignore();
  }
}

void TCustomImage32::contextMenuEvent(QContextMenuEvent* e) {
  if (PopupMenu) {
    // popup() returns at once, so the menu must stay alive after this handler ends.
    PopupMenu->popup(e->globalPos());
    e->accept();
  } else {
    e->ignore();
  }
}

// ---- TImage32 ----

TImage32::TImage32(QWidget* parent) : TCustomImage32(parent) {
  SetScaleMode(smResize);
  SetBitmapAlign(baCenter);
}

// ---- TImgView32 ----

namespace {
constexpr int kBarSize = 16;
}

TImgView32::TImgView32(QWidget* parent) : TCustomImage32(parent) {
  FHorz = new QScrollBar(Qt::Horizontal, this);
  FVert = new QScrollBar(Qt::Vertical, this);
  FHorz->hide();
  FVert->hide();
  auto moved = [this](int) {
    // UpdateScrollBars sets ranges and values itself, and its caller recomputes the mapping
    // afterwards. Reacting here would use half-updated bars and fire extra OnScroll calls.
    if (FUpdatingBars) return;
    // The base version is named on purpose: scrolling changes only the shift, and the override
    // would lay out the bars again.
    TCustomImage32::UpdateMapping();
    update();
    if (OnScroll) OnScroll(this);
  };
  QObject::connect(FHorz, &QScrollBar::valueChanged, this, moved);
  QObject::connect(FVert, &QScrollBar::valueChanged, this, moved);
  // Must follow the creation of both bars, because it calls the UpdateMapping override, which uses
  // them.
  SetScaleMode(smScale);
}

TRect TImgView32::GetViewportRect() const {
  return {0, 0, width() - (FVert->isVisible() ? kBarSize : 0), height() - (FHorz->isVisible() ? kBarSize : 0)};
}

void TImgView32::ScaleChanging(double /*oldScale*/, double /*newScale*/) {
  const TRect vr = GetViewportRect();
  FKeepCentre = ControlToBitmap(TFloatPoint{vr.Left + vr.Width() / 2.0, vr.Top + vr.Height() / 2.0});
  FKeepCentreValid = !Bitmap().Empty();
}

void TImgView32::UpdateMapping() {
  // The bars go first: their visibility decides the viewport and their values decide the shift.
  UpdateScrollBars();
  TCustomImage32::UpdateMapping();
}

void TImgView32::UpdateScrollBars() {
  FUpdatingBars = true;
  // Which bars are needed depends on the room the other bar leaves: settle it in two passes.
  bool needH = false, needV = false;
  double sx = 1, sy = 1;
  // Example: a 395 x 350 photo in a 400 x 300 widget. The first pass needs only the vertical bar;
  // that leaves 384 pixels of width, so the second pass needs the horizontal bar too, and the
  // third confirms both.
  for (int pass = 0; pass < 3; ++pass) {
    const TRect vr{0, 0, width() - (needV ? kBarSize : 0), height() - (needH ? kBarSize : 0)};
    ComputeScale(vr, sx, sy);
    const double sw = Bitmap().Width() * sx, sh = Bitmap().Height() * sy;
    // The tolerance stops a rounding error in a fitted scale from calling up a bar.
    needH = sw > vr.Width() + 1e-9;
    needV = sh > vr.Height() + 1e-9;
  }
  const int vw = std::max(0, width() - (needV ? kBarSize : 0));
  const int vh = std::max(0, height() - (needH ? kBarSize : 0));
  const double sw = Bitmap().Width() * sx, sh = Bitmap().Height() * sy;
  FHorz->setVisible(needH);
  FVert->setVisible(needV);
  FHorz->setGeometry(0, vh, vw, kBarSize);
  FVert->setGeometry(vw, 0, kBarSize, vh);
  // Rounded up so the last partial pixel can be reached: 800.5 wide in 384 gives a range of 417.
  const int hmax = needH ? int(std::ceil(sw - vw)) : 0;
  const int vmax = needV ? int(std::ceil(sh - vh)) : 0;
  FHorz->setRange(0, std::max(0, hmax));
  FVert->setRange(0, std::max(0, vmax));
  FHorz->setPageStep(std::max(1, vw));
  FVert->setPageStep(std::max(1, vh));
  FHorz->setSingleStep(16);
  FVert->setSingleStep(16);
  // Set after the ranges, since a scroll bar clamps its value to them. Bitmap x = 500 at scale 2
  // in a 400-pixel viewport gives 1000 - 200 = 800. The point is used once, so a later resize does
  // not jump back to it.
  if (FKeepCentreValid) {
    FHorz->setValue(RoundI(FKeepCentre.X * sx - vw / 2.0));
    FVert->setValue(RoundI(FKeepCentre.Y * sy - vh / 2.0));
    FKeepCentreValid = false;
  }
  FUpdatingBars = false;
}

// Each axis is decided alone: a photo can be centred across while it scrolls down. A bar at 120
// puts the photo's edge 120 pixels before the viewport's start.
void TImgView32::ComputeShift(double scaledW, double scaledH, const TRect& vr, double& shiftX, double& shiftY) {
  if (scaledW <= vr.Width()) {
    shiftX = vr.Left + (Centered ? std::floor((vr.Width() - scaledW) / 2) : 0.0);
  } else {
    shiftX = vr.Left - FHorz->value();
  }
  if (scaledH <= vr.Height()) {
    shiftY = vr.Top + (Centered ? std::floor((vr.Height() - scaledH) / 2) : 0.0);
  } else {
    shiftY = vr.Top - FVert->value();
  }
}

void TImgView32::Scroll(int dx, int dy) {
  // Each bar that moves triggers its own remapping and OnScroll, so a diagonal scroll can fire it
  // twice.
  FHorz->setValue(FHorz->value() + dx);
  FVert->setValue(FVert->value() + dy);
}

double TImgView32::OffsetHorz() const { return FMapOX - GetViewportRect().Left; }
double TImgView32::OffsetVert() const { return FMapOY - GetViewportRect().Top; }
void TImgView32::SetOffsetHorz(double v) {
  // The sign flips: offset -120 is bar value 120. The bar clamps, so a positive offset ends at 0.
  if (std::isfinite(v)) FHorz->setValue(RoundI(-v));
}
void TImgView32::SetOffsetVert(double v) {
  if (std::isfinite(v)) FVert->setValue(RoundI(-v));
}

void TImgView32::paintEvent(QPaintEvent* e) {
  TCustomImage32::paintEvent(e);
  // The corner between the two scroll bars belongs to neither; the view paints opaquely, so
  // left alone it would show whatever was there before. It takes the window's colour.
  if (FHorz->isHidden() || FVert->isHidden()) return;
  const QRect corner(width() - kBarSize, height() - kBarSize, kBarSize, kBarSize);
  if (!e->rect().intersects(corner)) return;
  QPainter p(this);
  p.fillRect(corner, palette().window());
}

void TImgView32::resizeEvent(QResizeEvent* e) {
  // Skips TCustomImage32::resizeEvent, which would call the virtual UpdateMapping and so do the
  // layout twice.
  QWidget::resizeEvent(e);
  UpdateMapping();
}
