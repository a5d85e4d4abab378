// Image views: a widget showing a TBitmap32 with layers over it.
//
//   TCustomImage32  the common part: bitmap, layer collection, scale, alignment, mapping
//                   between control and bitmap coordinates, painting, mouse routing.
//   TImage32        a view without scroll bars (the photo centred, fitted by default).
//   TImgView32      a view with scroll bars for panning a zoomed photo.
//
// Mapping: control = bitmap * scale + shift, per axis. The shift follows from the scale
// mode and the alignment (see UpdateMapping). Painting composes only the rectangle the
// window system asks for, into a buffer of that size: the photo is drawn stretched with its
// own resampler and draw mode, then every visible layer, bottom to top. Layers paint in the
// buffer's coordinates (TPositionedLayer::GetPaintLocation).
//
// Events use the framework's shapes: a mouse press first goes to the layer under the mouse
// (which captures the mouse), then OnMouseDown receives that layer (or nullptr).
#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/views/layers32.h"

class QMenu;
class QScrollBar;

enum TScaleMode { smNormal, smStretch, smScale, smResize, smOptimal, smOptimalScaled };
enum TBitmapAlign { baTopLeft, baCenter, baTile, baCustom };
enum TRepaintMode { rmFull, rmDirect, rmOptimizer };

class TCustomImage32;

using TImgMouseEvent = std::function<void(TCustomImage32* sender, TMouseButton button, TShiftState shift, int x,
                                          int y, TCustomLayer* layer)>;
using TImgMouseMoveEvent =
    std::function<void(TCustomImage32* sender, TShiftState shift, int x, int y, TCustomLayer* layer)>;
using TNotifyEvent32 = std::function<void(TCustomImage32* sender)>;
using TMouseWheelUpDownEvent =
    std::function<void(TCustomImage32* sender, TShiftState shift, TPoint mousePos, bool& handled)>;

// Shift state of a Qt event: modifiers and the mouse buttons held.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

class TCustomImage32 : public QWidget, public ILayerHost {
public:
  explicit TCustomImage32(QWidget* parent = nullptr);
  ~TCustomImage32() override;

  TBitmap32& Bitmap() { return FBitmap; }
  const TBitmap32& Bitmap() const { return FBitmap; }
  TLayerCollection& Layers() { return *FLayers; }

  double Scale() const { return FScale; }
  void SetScale(double scale);
  TScaleMode ScaleMode() const { return FScaleMode; }
  void SetScaleMode(TScaleMode m);
  TBitmapAlign BitmapAlign() const { return FBitmapAlign; }
  void SetBitmapAlign(TBitmapAlign a);
  // The bitmap's position for baCustom alignment (control pixels).
  virtual double OffsetHorz() const { return FOffsetHorz; }
  virtual double OffsetVert() const { return FOffsetVert; }
  virtual void SetOffsetHorz(double v);
  virtual void SetOffsetVert(double v);
  TColor32 Background() const { return FBackground; }
  void SetBackground(TColor32 c);
  TRepaintMode RepaintMode = rmFull;

  // The part of the control where the picture is shown (the client area less scroll bars).
  virtual TRect GetViewportRect() const;
  // The rectangle the whole bitmap covers, in control coordinates.
  TRect GetBitmapRect() const;
  TPoint ControlToBitmap(TPoint p) const;
  TPoint BitmapToControl(TPoint p) const;
  TFloatPoint ControlToBitmap(TFloatPoint p) const;
  TFloatPoint BitmapToControl(TFloatPoint p) const;

  // Paints the bitmap and the visible layers into dest, the bitmap stretched onto destRect
  // and the scaled layers placed by their bitmap-space location. With destRect the bitmap's
  // own rectangle this is the 1:1 composite of the document.
  void PaintTo(TBitmap32& dest, const TRect& destRect);

  // The cursor by its id in the program's cursor table (0: the default arrow). How an id
  // becomes a pointer shape is set once by the window layer (CursorLookup).
  int CursorId() const { return FCursorId; }
  void SetCursorId(int id);
  static std::function<QCursor(int)> CursorLookup;

  // Shown on a right click when set (not owned).
  QMenu* PopupMenu = nullptr;

  TImgMouseEvent OnMouseDown;
  TImgMouseMoveEvent OnMouseMove;
  TImgMouseEvent OnMouseUp;
  TNotifyEvent32 OnClick;
  TNotifyEvent32 OnDblClick;
  // The bitmap changed (size or pixels, through its Changed()).
  TNotifyEvent32 OnChange;
  // The scale or the position of the photo changed.
  TNotifyEvent32 OnScroll;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TMouseWheelUpDownEvent OnMouseWheelDown;

  // Repaints the whole view (after raw pixel writes to the bitmap).
  void Invalidate();
  // Recomputes the mapping (after the bitmap's size, the scale or the widget's size changed).
  virtual void UpdateMapping();

  // ILayerHost
  TFloatPoint HostBitmapToControl(const TFloatPoint& p) const override { return BitmapToControl(p); }
  TFloatPoint HostControlToBitmap(const TFloatPoint& p) const override { return ControlToBitmap(p); }
  TRect HostBitmapRect() const override { return GetBitmapRect(); }
  double HostScale() const override { return FMapSX; }
  void HostInvalidate(const TRect& r) override;
  void HostLayersChanged() override;
  void HostSetLayerCursor(Qt::CursorShape shape, bool active) override;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

  // The scale per axis for the scale mode and a viewport.
  void ComputeScale(const TRect& viewport, double& sx, double& sy) const;
  // The shift of the photo for the current scale; TImgView32 takes it from its scroll bars.
  virtual void ComputeShift(double scaledW, double scaledH, const TRect& viewport, double& shiftX, double& shiftY);
  // Called when the scale changes, before the mapping is recomputed.
  virtual void ScaleChanging(double oldScale, double newScale) { (void)oldScale; (void)newScale; }
  // Paints the photo and layers into a buffer whose (0, 0) is control point origin.
  void Compose(TBitmap32& buffer, TPoint origin);
  void BitmapChanged();

  double FMapSX = 1, FMapSY = 1, FMapOX = 0, FMapOY = 0;  // control = bitmap * s + o

private:
  void ApplyCursor();

  TBitmap32 FBitmap;
  std::unique_ptr<TLayerCollection> FLayers;
  TBitmap32 FBuffer;
  double FScale = 1;
  TScaleMode FScaleMode = smNormal;
  TBitmapAlign FBitmapAlign = baTopLeft;
  double FOffsetHorz = 0, FOffsetVert = 0;
  TColor32 FBackground = 0xFF808080u;
  int FCursorId = 0;
  bool FLayerCursorActive = false;
  Qt::CursorShape FLayerCursor = Qt::ArrowCursor;
  bool FPressed = false;
  int FLastW = -1, FLastH = -1;
};

class TImage32 : public TCustomImage32 {
public:
  explicit TImage32(QWidget* parent = nullptr);
};

class TImgView32 : public TCustomImage32 {
public:
  explicit TImgView32(QWidget* parent = nullptr);

  TRect GetViewportRect() const override;
  // Moves the picture's view by (dx, dy) control pixels (positive: towards the bottom
  // right of the photo), within the scroll range.
  void Scroll(int dx, int dy);
  // When the scaled photo is smaller than the viewport it is centred (default) or put at the
  // top left.
  bool Centered = true;
  QScrollBar* HorzScrollBar() const { return FHorz; }
  QScrollBar* VertScrollBar() const { return FVert; }
  void UpdateMapping() override;
  double OffsetHorz() const override;
  double OffsetVert() const override;
  void SetOffsetHorz(double v) override;
  void SetOffsetVert(double v) override;

protected:
  void ComputeShift(double scaledW, double scaledH, const TRect& viewport, double& shiftX, double& shiftY) override;
  void ScaleChanging(double oldScale, double newScale) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  void UpdateScrollBars();
  QScrollBar* FHorz = nullptr;
  QScrollBar* FVert = nullptr;
  bool FUpdatingBars = false;
  TFloatPoint FKeepCentre;  // bitmap point to keep at the viewport's centre across a zoom
  bool FKeepCentreValid = false;
};
