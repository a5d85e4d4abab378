/*
 * Keeps a bottom-to-top list of layers, paints them into a buffer and routes mouse events to them.
 * A layer joins its collection's list in the constructor and leaves it in the destructor, so the
 * list and the layer's FOwner change together. Mouse events arrive at the collection, which passes
 * them to the captured layer or else to the topmost one hit; a rubber band turns them into a new
 * rectangle for itself and its child. Changes go back to the view through the host and are dropped
 * when none is set. Hit tests use control coordinates, painting uses buffer coordinates.
 */
#include "platform/gr32/views/layers32.h"

#include <algorithm>
#include <cmath>

namespace {

// Adding a half and taking the floor rounds halves upwards on both sides of zero: 2.5 gives 3 and
// -2.5 gives -2. A layer so keeps its pixel size when whole-pixel scrolling takes it across zero.
TRect RoundedRect(const TFloatRect& r) {
  return {int(std::floor(r.Left + 0.5)), int(std::floor(r.Top + 0.5)), int(std::floor(r.Right + 0.5)),
          int(std::floor(r.Bottom + 0.5))};
}

// The rectangle a layer covers on screen, grown by a margin for frames and handles.
TRect DirtyRect(const TFloatRect& r, int margin) {
  const double l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
  const double t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
  return {int(std::floor(l)) - margin, int(std::floor(t)) - margin, int(std::ceil(rr)) + margin,
          int(std::ceil(b)) + margin};
}

}  // namespace

// ---- TCustomLayer ----

TCustomLayer::TCustomLayer(TLayerCollection* owner) : FOwner(owner) {
  // Only the base part of the layer exists at this moment, so a list handler that runs from here
  // must not paint or hit-test the new layer yet.
  if (FOwner) FOwner->InsertLayer(this);
}

TCustomLayer::~TCustomLayer() {
  if (FOwner) FOwner->RemoveLayer(this);
}

void TCustomLayer::SetLayerCollection(TLayerCollection* owner) {
  if (owner == FOwner) return;
  if (FOwner) FOwner->RemoveLayer(this);
  FOwner = owner;
  if (FOwner) FOwner->InsertLayer(this);
}

int TCustomLayer::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

void TCustomLayer::SetIndex(int index) {
  if (!FOwner) return;
  auto& items = FOwner->FItems;
  const int cur = Index();
  // A layer with an owner is in the list, so the upper bound is at least 0. The index is the final
  // position, after the erase: moving A to 2 in A, B, C leaves B, C, and the insert gives B, C, A.
  index = std::clamp(index, 0, int(items.size()) - 1);
  if (cur < 0 || cur == index) return;
  items.erase(items.begin() + cur);
  items.insert(items.begin() + index, this);
  FOwner->Notify();
}

void TCustomLayer::BringToFront() {
  if (FOwner) SetIndex(FOwner->Count() - 1);
}

void TCustomLayer::SendToBack() { SetIndex(0); }

// Goes through Changed rather than Update, so the view repaints even with LOB_NO_UPDATE set; a
// layer being hidden needs that to clear its pixels.
void TCustomLayer::SetLayerOptions(unsigned options) {
  if (options == FOptions) return;
  FOptions = options;
  Changed();
}

void TCustomLayer::SetVisible(bool v) {
  SetLayerOptions(v ? (FOptions | LOB_VISIBLE) : (FOptions & ~LOB_VISIBLE));
}

void TCustomLayer::SetMouseEvents(bool v) {
  SetLayerOptions(v ? (FOptions | LOB_MOUSE_EVENTS) : (FOptions & ~LOB_MOUSE_EVENTS));
}

ILayerHost* TCustomLayer::Host() const { return FOwner ? FOwner->Host() : nullptr; }

TPoint TCustomLayer::PaintOrigin() const { return FOwner ? FOwner->PaintOrigin() : TPoint{}; }

void TCustomLayer::Update() {
  if ((FOptions & LOB_NO_UPDATE) == 0) Changed();
}

void TCustomLayer::Changed() {
  if (ILayerHost* h = Host()) h->HostInvalidate(TRect{});
}

void TCustomLayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCustomLayer::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomLayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// ---- TPositionedLayer ----

void TPositionedLayer::SetLocation(const TFloatRect& r) {
  // Update works from the current FLocation, so it has to run on both sides of the assignment;
  // otherwise the old or the new place would stay stale.
  if (r == FLocation) return;
  Update();  // the old place
  FLocation = r;
  Update();  // the new place
}

void TPositionedLayer::SetScaled(bool v) {
  if (v == FScaled) return;
  FScaled = v;
  Changed();
}

TFloatRect TPositionedLayer::GetAdjustedLocation() const {
  ILayerHost* h = Host();
  if (!FScaled || !h) return FLocation;
  const TFloatPoint tl = h->HostBitmapToControl({FLocation.Left, FLocation.Top});
  const TFloatPoint br = h->HostBitmapToControl({FLocation.Right, FLocation.Bottom});
  return {tl.X, tl.Y, br.X, br.Y};
}

TFloatRect TPositionedLayer::GetPaintLocation() const {
  TFloatRect r = GetAdjustedLocation();
  const TPoint o = PaintOrigin();
  r.Left -= o.X;
  r.Right -= o.X;
  r.Top -= o.Y;
  r.Bottom -= o.Y;
  return r;
}

void TPositionedLayer::Paint(TBitmap32& buffer) {
  if (OnPaint) OnPaint(this, buffer);
}

bool TPositionedLayer::HitTest(int x, int y) const {
  const TFloatRect r = GetAdjustedLocation();
  const double l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
  const double t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
  // Left and top count as inside, right and bottom do not: a layer from 10 to 20 is hit at 10 to
  // 19, and one of zero width is never hit.
  return x >= l && x < rr && y >= t && y < b;
}

void TPositionedLayer::Update() {
  if (LayerOptions() & LOB_NO_UPDATE) return;
  // The margin of 8 pixels has to cover the handles a rubber band paints outside its rectangle,
  // which reach out by HandleSize.
  if (ILayerHost* h = Host()) h->HostInvalidate(DirtyRect(GetAdjustedLocation(), 8));
}

// ---- TBitmapLayer ----

TBitmapLayer::TBitmapLayer(TLayerCollection* owner) : TPositionedLayer(owner) {
  FBitmap.OnChange = [this] { Update(); };
}

void TBitmapLayer::Paint(TBitmap32& buffer) {
  if (FBitmap.Empty()) return;
  const TRect dst = RoundedRect(GetPaintLocation());
  if (dst.IsEmpty()) return;
  if (!Cropped || !Host()) {
    FBitmap.DrawTo(buffer, dst);
    return;
  }
  // Only the part over the photo: draw into a copy of the buffer's part that the photo
  // covers, then put that part back, so the stretch keeps its full mapping.
  TRect photo = Host()->HostBitmapRect();
  const TPoint o = PaintOrigin();
  photo = {photo.Left - o.X, photo.Top - o.Y, photo.Right - o.X, photo.Bottom - o.Y};
  const TRect clip = IntersectRect(IntersectRect(photo, dst), {0, 0, buffer.Width(), buffer.Height()});
  if (clip.IsEmpty()) return;
  TBitmap32 part(clip.Width(), clip.Height());
  for (int y = 0; y < clip.Height(); ++y)
    std::copy_n(buffer.PixelPtr(clip.Left, clip.Top + y), clip.Width(), part.ScanLine(y));
  // The target keeps its full size and is only shifted. With dst from 0 to 100 and the photo from
  // 20 to 60, part is 40 wide and the target runs from -20 to 80, the same scale as an uncropped
  // draw.
  FBitmap.DrawTo(part, TRect{dst.Left - clip.Left, dst.Top - clip.Top, dst.Right - clip.Left, dst.Bottom - clip.Top});
  for (int y = 0; y < clip.Height(); ++y)
    std::copy_n(part.ScanLine(y), clip.Width(), buffer.PixelPtr(clip.Left, clip.Top + y));
}

// ---- TRubberbandLayer ----

TRubberbandLayer::TRubberbandLayer(TLayerCollection* owner) : TPositionedLayer(owner) {
  SetLayerOptions(LOB_VISIBLE | LOB_MOUSE_EVENTS);
}

void TRubberbandLayer::SetChildLayer(TPositionedLayer* child) {
  FChild = child;
  if (child) {
    SetScaled(child->Scaled());
    SetLocation(child->Location());
  }
  Changed();
}

void TRubberbandLayer::ChildFreed(TCustomLayer* layer) {
  if (layer == FChild) FChild = nullptr;
}

TRBDragState TRubberbandLayer::GetDragState(int x, int y) const {
  const TFloatRect r = GetAdjustedLocation();
  const double l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
  const double t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
  const double tol = HandleSize + 1;
  const bool nearL = std::abs(x - l) <= tol, nearR = std::abs(x - rr) <= tol;
  const bool nearT = std::abs(y - t) <= tol, nearB = std::abs(y - b) <= tol;
  const bool inX = x >= l - tol && x <= rr + tol, inY = y >= t - tol && y <= b + tol;
  if (!inX || !inY) return dsNone;
  // Corners are tested before sides, or they could not be reached. In a very small frame left wins
  // over right and top over bottom: between 100 and 106, x = 103 is near both edges and sizes the
  // left one.
  if (nearL && nearT) return dsSizeTL;
  if (nearR && nearT) return dsSizeTR;
  if (nearL && nearB) return dsSizeBL;
  if (nearR && nearB) return dsSizeBR;
  if (nearL) return dsSizeL;
  if (nearR) return dsSizeR;
  if (nearT) return dsSizeT;
  if (nearB) return dsSizeB;
  return dsMove;
}

bool TRubberbandLayer::HitTest(int x, int y) const { return GetDragState(x, y) != dsNone; }

void TRubberbandLayer::Paint(TBitmap32& buffer) {
  const TRect r = RoundedRect(GetPaintLocation());
  buffer.FrameRectS(r.Left, r.Top, r.Right, r.Bottom, FrameColor);
  const int hs = HandleSize;
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const TPoint handles[8] = {{r.Left, r.Top},    {cx, r.Top},    {r.Right - 1, r.Top},    {r.Right - 1, cy},
                             {r.Right - 1, r.Bottom - 1}, {cx, r.Bottom - 1}, {r.Left, r.Bottom - 1}, {r.Left, cy}};
  for (const TPoint& p : handles) {
    buffer.FillRectS(p.X - hs, p.Y - hs, p.X + hs + 1, p.Y + hs + 1, HandleFill);
    buffer.FrameRectS(p.X - hs, p.Y - hs, p.X + hs + 1, p.Y + hs + 1, HandleFrame);
  }
}

void TRubberbandLayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The press point and location are kept as a fixed base for MouseMove. The handler is called
  // last so that it sees the new DragState().
  FDragState = GetDragState(x, y);
  FDragging = FDragState != dsNone;
  FDragPos = {double(x), double(y)};
  FOldLocation = Location();
  TCustomLayer::MouseDown(button, shift, x, y);
}

void TRubberbandLayer::MouseMove(TShiftState shift, int x, int y) {
  if (ILayerHost* h = Host()) {
    const TRBDragState hover = FDragging ? FDragState : GetDragState(x, y);
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hover) {
      case dsMove: shape = Qt::SizeAllCursor; break;
      case dsSizeL: case dsSizeR: shape = Qt::SizeHorCursor; break;
      case dsSizeT: case dsSizeB: shape = Qt::SizeVerCursor; break;
      case dsSizeTL: case dsSizeBR: shape = Qt::SizeFDiagCursor; break;
      case dsSizeTR: case dsSizeBL: shape = Qt::SizeBDiagCursor; break;
      case dsNone: break;
    }
    h->HostSetLayerCursor(shape, hover != dsNone);
  }
  if (!FDragging) {
    TCustomLayer::MouseMove(shift, x, y);
    return;
  }
  // Offsets count from the press and not from the last move, so nothing accumulates: a mouse that
  // runs past a size limit and comes back finds the edge under it again.
  double dx = x - FDragPos.X, dy = y - FDragPos.Y;
  if (Scaled()) {
    ILayerHost* h = Host();
    const double s = h ? h->HostScale() : 1.0;
    if (s > 0) {
      dx /= s;
      dy /= s;
    }
  }
  TFloatRect r = FOldLocation;
  const TRBDragState st = FDragState;
  if (st == dsMove) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
  } else {
    const bool left = st == dsSizeL || st == dsSizeTL || st == dsSizeBL;
    const bool right = st == dsSizeR || st == dsSizeTR || st == dsSizeBR;
    const bool top = st == dsSizeT || st == dsSizeTL || st == dsSizeTR;
    const bool bottom = st == dsSizeB || st == dsSizeBL || st == dsSizeBR;
    // The dragged edge stops at the minimum size while the opposite one stays put. With Left 100,
    // Right 200, MinWidth 10 and dx 95, Left becomes min(195, 190) = 190.
    if (left) r.Left = std::min(r.Left + dx, r.Right - MinWidth);
    if (right) r.Right = std::max(r.Right + dx, r.Left + MinWidth);
    if (top) r.Top = std::min(r.Top + dy, r.Bottom - MinHeight);
    if (bottom) r.Bottom = std::max(r.Bottom + dy, r.Top + MinHeight);
  }
  // The limits were applied before this call, and what the handler writes into r is taken as it
  // is, so it has to keep any minimum itself.
  if (OnResizing) OnResizing(this, FOldLocation, r, st, shift);
  ApplyLocation(r);
  TCustomLayer::MouseMove(shift, x, y);
}

void TRubberbandLayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  FDragging = false;
  FDragState = dsNone;
  TCustomLayer::MouseUp(button, shift, x, y);
}

void TRubberbandLayer::ApplyLocation(const TFloatRect& r) {
  SetLocation(r);
  if (FChild) FChild->SetLocation(r);
}

// ---- TLayerCollection ----

TLayerCollection::~TLayerCollection() {
  // Dropping the host first keeps Clear from calling into a view that may itself be going away.
  // OnLayerFreed and OnListNotify still fire.
  FHost = nullptr;
  Clear();
}

int TLayerCollection::IndexOf(const TCustomLayer* layer) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == layer) return int(i);
  return -1;
}

void TLayerCollection::InsertLayer(TCustomLayer* layer) {
  FItems.push_back(layer);
  Notify();
}

void TLayerCollection::RemoveLayer(TCustomLayer* layer) {
  const int i = IndexOf(layer);
  if (i < 0) return;
  // Erasing first keeps the loop below from casting a layer that may be half destroyed. For the
  // same reason an OnLayerFreed listener may compare the pointer but not use it as its derived
  // type. FOwner is cleared after that call, so the listener can still ask for the collection.
  FItems.erase(FItems.begin() + i);
  if (FCapture == layer) FCapture = nullptr;
  for (TCustomLayer* other : FItems)
    if (auto* rb = dynamic_cast<TRubberbandLayer*>(other)) rb->ChildFreed(layer);
  if (OnLayerFreed) OnLayerFreed(layer);
  layer->FOwner = nullptr;
  if (!FClearing) Notify();
}

void TLayerCollection::Clear() {
  if (FItems.empty()) return;
  // Each delete reaches RemoveLayer through the destructor, which shortens the list and so ends
  // the loop. The flag replaces the notification per layer with one at the end.
  FClearing = true;
  while (!FItems.empty()) delete FItems.back();
  FClearing = false;
  Notify();
}

void TLayerCollection::Delete(int index) { delete Items(index); }

void TLayerCollection::Notify() {
  if (OnListNotify) OnListNotify();
  if (FHost) FHost->HostLayersChanged();
}

TCustomLayer* TLayerCollection::FindLayerAtPos(int x, int y) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    TCustomLayer* l = *it;
    if (l->Visible() && l->MouseEvents() && l->HitTest(x, y)) return l;
  }
  return nullptr;
}

TCustomLayer* TLayerCollection::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // An existing capture wins, so a second button pressed during a drag goes to the same layer even
  // when the mouse is elsewhere.
  TCustomLayer* l = FCapture ? FCapture : FindLayerAtPos(x, y);
  if (l && (l->LayerOptions() & LOB_NO_CAPTURE) == 0) FCapture = l;
  if (l) l->MouseDown(button, shift, x, y);
  return l;
}

TCustomLayer* TLayerCollection::MouseMove(TShiftState shift, int x, int y) {
  TCustomLayer* l = FCapture ? FCapture : FindLayerAtPos(x, y);
  if (l) {
    l->MouseMove(shift, x, y);
  } else if (FHost) {
    FHost->HostSetLayerCursor(Qt::ArrowCursor, false);
  }
  return l;
}

TCustomLayer* TLayerCollection::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomLayer* l = FCapture ? FCapture : FindLayerAtPos(x, y);
  // Releasing one button ends the capture, even if others are still held. The layer's handler
  // already sees no MouseCapture().
  FCapture = nullptr;
  if (l) l->MouseUp(button, shift, x, y);
  return l;
}

void TLayerCollection::PaintLayers(TBitmap32& buffer) {
  // A copy of the list: a paint handler may not change the collection, but a copy keeps
  // the loop safe even if it does.
  const std::vector<TCustomLayer*> items = FItems;
  for (TCustomLayer* l : items)
    if (l->Visible()) l->Paint(buffer);
}
