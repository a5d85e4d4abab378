// Layers over an image view: the layer collection and the layer kinds the program uses.
//
// Coordinates. A view maps bitmap coordinates to control (widget) coordinates by a scale and
// an offset: control = bitmap * scale + shift. A TPositionedLayer's Location is in bitmap
// coordinates when the layer is Scaled (it moves and zooms with the photo) and in control
// coordinates otherwise. Layers paint into a buffer whose pixel (0, 0) is the control
// point PaintOrigin() of the collection (the origin is (0, 0) for a view and the destination
// rectangle's corner for PaintTo), so a layer draws at GetAdjustedLocation() - PaintOrigin().
//
// Ownership. The collection owns its layers: Clear and Delete free them. A layer freed by
// any path first leaves the collection and calls the collection's OnLayerFreed, so holders
// of a pointer (the selection, a rubber band's child) can forget it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <Qt>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/views/input32.h"

class TLayerCollection;
class TCustomLayer;

// Layer options (bit flags).
constexpr unsigned LOB_VISIBLE = 0x80000000u;       // painted
constexpr unsigned LOB_GDI_OVERLAY = 0x40000000u;   // kept for callers; no effect
constexpr unsigned LOB_MOUSE_EVENTS = 0x20000000u;  // takes part in hit tests and gets mouse events
constexpr unsigned LOB_NO_UPDATE = 0x10000000u;     // changes do not ask the view to repaint
constexpr unsigned LOB_NO_CAPTURE = 0x08000000u;    // a mouse press does not capture the mouse

using TLayerMouseEvent =
    std::function<void(TCustomLayer* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TLayerMouseMoveEvent = std::function<void(TCustomLayer* sender, TShiftState shift, int x, int y)>;

// What a collection needs from the view that shows it.
class ILayerHost {
public:
  virtual ~ILayerHost() = default;
  // Bitmap coordinates to control coordinates and back.
  virtual TFloatPoint HostBitmapToControl(const TFloatPoint& p) const = 0;
  virtual TFloatPoint HostControlToBitmap(const TFloatPoint& p) const = 0;
  // The photo's rectangle in control coordinates.
  virtual TRect HostBitmapRect() const = 0;
  // The scale of the photo on screen.
  virtual double HostScale() const = 0;
  // Repaint a rectangle of the control (control coordinates); an empty one repaints all.
  virtual void HostInvalidate(const TRect& r) = 0;
  // The set of layers or their order changed.
  virtual void HostLayersChanged() = 0;
  // The shape of the mouse pointer a layer asks for while the mouse is over it.
  virtual void HostSetLayerCursor(Qt::CursorShape shape, bool active) = 0;
};

class TCustomLayer {
public:
  explicit TCustomLayer(TLayerCollection* owner);
  virtual ~TCustomLayer();
  TCustomLayer(const TCustomLayer&) = delete;
  TCustomLayer& operator=(const TCustomLayer&) = delete;

  TLayerCollection* LayerCollection() const { return FOwner; }
  // Moves the layer on top of another collection. The old one sees it go as if it were freed
  // (OnLayerFreed, rubber bands drop it); the new one owns it from then on.
  void SetLayerCollection(TLayerCollection* owner);
  int Index() const;
  void SetIndex(int index);
  void BringToFront();
  void SendToBack();

  unsigned LayerOptions() const { return FOptions; }
  void SetLayerOptions(unsigned options);
  bool Visible() const { return (FOptions & LOB_VISIBLE) != 0; }
  void SetVisible(bool v);
  bool MouseEvents() const { return (FOptions & LOB_MOUSE_EVENTS) != 0; }
  void SetMouseEvents(bool v);

  int Tag = 0;
  Qt::CursorShape Cursor = Qt::ArrowCursor;
  TLayerMouseEvent OnMouseDown;
  TLayerMouseMoveEvent OnMouseMove;
  TLayerMouseEvent OnMouseUp;

  // Paints the layer into a buffer whose origin is the collection's PaintOrigin().
  virtual void Paint(TBitmap32& buffer) = 0;
  // True when the control point (x, y) hits the layer.
  virtual bool HitTest(int x, int y) const = 0;
  // Asks the view to repaint the layer (nothing when LOB_NO_UPDATE is set).
  virtual void Update();
  // Asks the view to repaint everything.
  void Changed();

  // Mouse handling inside the collection; overridden by layers that drag (rubber band).
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

protected:
  ILayerHost* Host() const;
  TPoint PaintOrigin() const;

private:
  friend class TLayerCollection;
  TLayerCollection* FOwner = nullptr;
  unsigned FOptions = LOB_VISIBLE;
};

class TPositionedLayer : public TCustomLayer {
public:
  using TLayerCustomEvent = std::function<void(TPositionedLayer* sender, TBitmap32& buffer)>;

  explicit TPositionedLayer(TLayerCollection* owner) : TCustomLayer(owner) {}

  const TFloatRect& Location() const { return FLocation; }
  void SetLocation(const TFloatRect& r);
  bool Scaled() const { return FScaled; }
  void SetScaled(bool v);
  // The location in control coordinates.
  TFloatRect GetAdjustedLocation() const;
  // The location in the coordinates of the buffer being painted (adjusted location minus
  // the paint origin).
  TFloatRect GetPaintLocation() const;

  // Painting of a plain positioned layer is done by its OnPaint handler.
  TLayerCustomEvent OnPaint;

  void Paint(TBitmap32& buffer) override;
  bool HitTest(int x, int y) const override;
  void Update() override;

private:
  TFloatRect FLocation;
  bool FScaled = false;
};

class TBitmapLayer : public TPositionedLayer {
public:
  explicit TBitmapLayer(TLayerCollection* owner);

  TBitmap32& Bitmap() { return FBitmap; }
  const TBitmap32& Bitmap() const { return FBitmap; }
  // When set, the layer is drawn only where it overlaps the photo.
  bool Cropped = false;

  // Draws the bitmap stretched onto its location with the bitmap's own draw mode, combine
  // mode, master alpha and resampler.
  void Paint(TBitmap32& buffer) override;

private:
  TBitmap32 FBitmap;
};

enum TRBDragState {
  dsNone,
  dsMove,
  dsSizeL,
  dsSizeT,
  dsSizeR,
  dsSizeB,
  dsSizeTL,
  dsSizeTR,
  dsSizeBL,
  dsSizeBR,
};

// A frame with handles around a child layer. Dragging inside moves it, dragging a side or a
// corner sizes it; each change goes through OnResizing, which may alter the new location,
// before the frame and its child take it. Locations are in the child's coordinates (bitmap
// coordinates for a scaled child).
class TRubberbandLayer : public TPositionedLayer {
public:
  using TRubberbandResizingEvent = std::function<void(TRubberbandLayer* sender, const TFloatRect& oldLocation,
                                                      TFloatRect& newLocation, TRBDragState dragState,
                                                      TShiftState shift)>;

  explicit TRubberbandLayer(TLayerCollection* owner);

  TPositionedLayer* ChildLayer() const { return FChild; }
  // Attaches a child (or detaches with nullptr); the frame takes the child's location.
  void SetChildLayer(TPositionedLayer* child);

  double MinWidth = 10;
  double MinHeight = 10;
  int HandleSize = 3;
  TColor32 HandleFill = 0xFFFFFFFFu;
  TColor32 HandleFrame = 0xFF000000u;
  TColor32 FrameColor = 0xFF000000u;
  TRubberbandResizingEvent OnResizing;

  TRBDragState DragState() const { return FDragState; }
  // Which drag state a press at control point (x, y) starts.
  TRBDragState GetDragState(int x, int y) const;

  void Paint(TBitmap32& buffer) override;
  bool HitTest(int x, int y) const override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

  // Called when the child is freed elsewhere.
  void ChildFreed(TCustomLayer* layer);

private:
  void ApplyLocation(const TFloatRect& r);

  TPositionedLayer* FChild = nullptr;
  TRBDragState FDragState = dsNone;
  bool FDragging = false;
  TFloatPoint FDragPos;      // press point in control coordinates
  TFloatRect FOldLocation;   // location at the press
};

class TLayerCollection {
public:
  explicit TLayerCollection(ILayerHost* host = nullptr) : FHost(host) {}
  ~TLayerCollection();
  TLayerCollection(const TLayerCollection&) = delete;
  TLayerCollection& operator=(const TLayerCollection&) = delete;

  // Creates a layer of type T on top.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    return new T(this, std::forward<Args>(args)...);
  }
  int Count() const { return int(FItems.size()); }
  TCustomLayer* Items(int index) const { return FItems.at(size_t(index)); }
  int IndexOf(const TCustomLayer* layer) const;
  // Frees every layer.
  void Clear();
  // Frees the layer at the index.
  void Delete(int index);

  // Called with each layer as it is freed, before its memory goes.
  std::function<void(TCustomLayer*)> OnLayerFreed;
  // Called when layers are added, removed or reordered.
  std::function<void()> OnListNotify;

  ILayerHost* Host() const { return FHost; }
  void SetHost(ILayerHost* host) { FHost = host; }
  TPoint PaintOrigin() const { return FPaintOrigin; }
  void SetPaintOrigin(TPoint p) { FPaintOrigin = p; }

  // The topmost visible layer with mouse events hit at control point (x, y), or nullptr.
  TCustomLayer* FindLayerAtPos(int x, int y) const;
  // Mouse routing: a press goes to the layer under the mouse, which captures the mouse
  // (unless LOB_NO_CAPTURE) so moves and the release go to it. Each returns that layer.
  TCustomLayer* MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  TCustomLayer* MouseMove(TShiftState shift, int x, int y);
  TCustomLayer* MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  TCustomLayer* MouseCapture() const { return FCapture; }

  // Paints every visible layer, bottom to top.
  void PaintLayers(TBitmap32& buffer);

private:
  friend class TCustomLayer;
  void InsertLayer(TCustomLayer* layer);
  void RemoveLayer(TCustomLayer* layer);
  void Notify();

  ILayerHost* FHost = nullptr;
  std::vector<TCustomLayer*> FItems;
  TCustomLayer* FCapture = nullptr;
  TPoint FPaintOrigin;
  bool FClearing = false;
};
