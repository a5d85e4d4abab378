// TImageEnView: a widget showing a TIEBitmap with layers, a selection and a processing
// object; TImageEnVect adds vector objects drawn over the picture.
//
// Layers: there is always a layer 0 (the picture). Every layer has its own TIEBitmap (with
// an optional alpha plane), a position and a display size (the bitmap is stretched into
// that rectangle when drawn and merged), visibility, a transparency 0..255 (255 opaque) and
// a blend operation. "The view's bitmap" (IEBitmap, IO, Proc) is the current layer's.
//
// Merging: the layers are laid bottom to top over the view's background colour into one
// 24-bit picture of layer 0's size. A layer pixel L with coverage a over the picture below
// B gives, per channel, B + a * (blend(L, B) - B) / 256, the division truncating toward
// zero; a is the pixel's alpha (255 without an alpha plane) times the transparency / 255,
// rounded, and a = 255 covers fully (the result is blend(L, B) itself).
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/gr32/types32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/ieprochost.h"
#include "platform/rtl/colors.h"

class TImageEnProc;

// Blend operations of a layer (the numbers are fixed: callers store them).
enum TIERenderOperation : int {
  ielNormal = 0,
  ielLighten = 8,  // the larger of layer and picture below, per channel
  ielDarken = 9,   // the smaller
  ielScreen = 11,  // 255 - ((255 - a) * (255 - b) >> 8)
};

// One channel of a layer over the picture below: blend, then mix with coverage a (0..255).
inline uint8_t IEBlendChannel(TIERenderOperation op, uint8_t layer, uint8_t below) {
  switch (op) {
    case ielLighten: return layer > below ? layer : below;
    case ielDarken: return layer < below ? layer : below;
    case ielScreen: return uint8_t(255 - (((255 - layer) * (255 - below)) >> 8));
    case ielNormal:
    default: return layer;
  }
}
// Coverage 255 gives blended itself, 0 gives below; between, the division truncates toward
// zero as the rule is written.
inline uint8_t IEMixChannel(uint8_t below, uint8_t blended, int coverage) {
  if (coverage >= 255) return blended;
  if (coverage <= 0) return below;
  return uint8_t(int(below) + coverage * (int(blended) - int(below)) / 256);
}

class TIELayer {
public:
  TIEBitmap Bitmap;
  int PosX = 0;
  int PosY = 0;
  bool Visible = true;
  int Transparency = 255;  // 0 invisible .. 255 opaque
  TIERenderOperation Operation = ielNormal;
  bool Selectable = true;
  int Tag = 0;
  std::string Name;
  // A 16-byte identity made when the layer is created (copied with the layer's state).
  std::array<uint8_t, 16> Identity{};

  // The display size: the bitmap's own until set.
  int Width() const { return FWidth >= 0 ? FWidth : Bitmap.Width(); }
  int Height() const { return FHeight >= 0 ? FHeight : Bitmap.Height(); }
  void SetWidth(int w) { FWidth = w < 0 ? -1 : w; }
  void SetHeight(int h) { FHeight = h < 0 ? -1 : h; }
  // Back to the bitmap's own size.
  void ResetSize() { FWidth = FHeight = -1; }

private:
  friend class TImageEnView;
  int FWidth = -1, FHeight = -1;
};

// Merges the visible layers bottom to top into dest: 24 bits, the size of layers[0]'s bitmap,
// starting from the background colour. Layers are placed at (PosX, PosY) with their display
// size (nearest-neighbour stretching) and clipped to dest.
void IEMergeLayers(const std::vector<const TIELayer*>& layers, TColor background, TIEBitmap& dest);

// The merged picture sampled without merging all of it: out (32 bits, cols.size() x
// rows.size()) gets at (i, j) the pixel (cols[i], rows[j]) of what IEMergeLayers gives.
// cols must not decrease; every entry lies inside layers[0]'s bitmap. Rows are merged on
// several threads when there are enough pixels.
void IERenderLayers(const std::vector<const TIELayer*>& layers, TColor background, const std::vector<int>& cols,
                    const std::vector<int>& rows, QImage& out);

// Vector objects of TImageEnVect.
enum TIEVObjectKind : int { iekLINE = 1, iekBOX = 2, iekELLIPSE = 3, iekTEXT = 4 };
struct TIEVObject {
  TIEVObjectKind Kind = iekBOX;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // bitmap coordinates
  TColor PenColor = clBlack;
  int PenWidth = 1;
  TColor BrushColor = clWhite;
  bool Filled = false;
  std::string Text;
  std::string FontName = "Liberation Sans";
  int FontHeight = 12;  // pixels
  friend bool operator==(const TIEVObject&, const TIEVObject&) = default;
};

// What the mouse does on the view.
enum TIEMouseInteract { miNone, miScroll, miZoom, miSelect };

class TImageEnView : public QWidget, public TIEProcHost {
public:
  explicit TImageEnView(QWidget* parent = nullptr);
  ~TImageEnView() override;

  // --- The picture -------------------------------------------------------------------------
  // The current layer's bitmap.
  TIEBitmap& IEBitmap() { return FLayers[size_t(FCurrent)]->Bitmap; }
  const TIEBitmap& IEBitmap() const { return FLayers[size_t(FCurrent)]->Bitmap; }
  // Copies a bitmap into the current layer (format, alpha and all).
  void Assign(const TIEBitmap& bitmap);
  // Frees the pictures: one empty layer 0 remains; the selection goes.
  void Clear();
  bool IsEmpty() const { return IEBitmap().IsEmpty(); }
  // After the bitmap was changed directly: rebinds IO and Proc, repaints, raises OnImageChange.
  void Update();

  // The input/output object, bound to the current layer's bitmap.
  TImageEnIO& IO() { return *FIO; }
  // The processing object: made on first use (owned by the view, undo on, limit 1), null
  // when no processing layer is linked in.
  TImageEnProc* Proc();

  TColor Background() const { return FBackground; }
  void SetBackground(TColor c);

  // --- Zoom and view position ----------------------------------------------------------------
  double Zoom() const { return FZoom; }  // percent
  void SetZoom(double percent);
  // Largest zoom (at most 100 % unless enlarge) that shows the whole picture.
  void Fit(bool enlarge = false);
  int ViewX() const { return FViewX; }
  int ViewY() const { return FViewY; }
  void SetViewXY(int x, int y);
  TIEMouseInteract MouseInteract = miNone;
  double DpiX = 96, DpiY = 96;

  // --- Events ---------------------------------------------------------------------------------
  std::function<void(TImageEnView* sender, int percent)> OnProgress;
  std::function<void(TImageEnView* sender)> OnFinishWork;
  std::function<void(TImageEnView* sender)> OnImageChange;
  // change: 0 scrolled, 1 zoomed.
  std::function<void(TImageEnView* sender, int change)> OnViewChange;
  // Draws the frame of a layer (layer index, the box in control coordinates); when unset the
  // current layer gets a thin dashed frame while ShowLayerBoxes is set.
  std::function<void(TImageEnView* sender, class QPainter& painter, int layer, const QRect& box)>
      OnDrawLayerBox;
  bool ShowLayerBoxes = false;
  void DoProgress(int percent);
  void DoFinishWork();

  // --- Selection (on the bitmap of layer 0) ---------------------------------------------------
  bool Selected() const { return FSelected; }
  // A rectangle, inclusive corners.
  void Select(int x1, int y1, int x2, int y2);
  void SelectEllipse(int cx, int cy, int rx, int ry);
  // A closed polygon of bitmap points.
  void SelectPolygon(const std::vector<TPoint>& points);
  void Deselect();
  TIEMask& SelectionMask() { return FMask; }
  const std::vector<TPoint>& SelectionPolygon() const { return FPolygon; }
  void SaveSelectionToStream(std::ostream& out) const;
  // False (selection unchanged) on a malformed stream.
  bool LoadSelectionFromStream(std::istream& in);

  // --- Layers ---------------------------------------------------------------------------------
  int LayersCount() const { return int(FLayers.size()); }
  TIELayer& Layers(int index) { return *FLayers.at(size_t(index)); }
  int LayersCurrent() const { return FCurrent; }
  // Clamped to the layers that exist.
  void SetLayersCurrent(int index);
  // Adds a layer on top (it becomes current): an opaque black picture of layer 0's size, or
  // a copy of bitmap. Returns its index.
  int LayersAdd();
  int LayersAdd(const TIEBitmap& bitmap);
  // Removes a layer; removing the only layer leaves an empty layer 0.
  void LayersRemove(int index);
  // Removes every layer but layer 0.
  void LayersClear();
  // Moves a layer to another index (clamped).
  void LayersMove(int from, int to);
  // Merges every visible layer into layer 0 (24 bits, layer 0's size); only layer 0 remains,
  // current, at (0, 0) with its own size.
  void LayersMergeAll();
  // The merged picture without changing the layers.
  void LayersMergeTo(TIEBitmap& dest) const;
  // Removes the current layer's alpha plane; with merge, the picture is first laid over the
  // colour by its alpha (the merge rule above).
  void RemoveAlphaChannel(bool merge = false, TColor background = clWhite);

  // --- TIEProcHost ------------------------------------------------------------------------------
  TIEBitmap* ProcBitmap() override { return &IEBitmap(); }
  TIEMask* ProcSelectionMask() override { return &FMask; }
  bool ProcSelectionActive() const override { return FSelected && !FMask.IsEmpty(); }
  int ProcLayerCount() const override { return LayersCount(); }
  int ProcCurrentLayer() const override { return FCurrent; }
  TIEBitmap* ProcLayerBitmap(int index) override;
  void ProcImageChanged() override { Update(); }
  TColor ProcBackground() const override { return FBackground; }
  void ProcSetBackground(TColor c) override { SetBackground(c); }
  double ProcDpiX() const override { return DpiX; }
  double ProcDpiY() const override { return DpiY; }
  bool ProcSaveState(int kind, std::vector<uint8_t>& stream) override;
  void ProcLoadState(int kind, const std::vector<uint8_t>& stream) override;

  // Control and bitmap coordinates.
  TPoint BitmapToControl(TPoint p) const;
  TPoint ControlToBitmap(TPoint p) const;

protected:
  void paintEvent(class QPaintEvent* e) override;
  void resizeEvent(class QResizeEvent* e) override;
  void mousePressEvent(class QMouseEvent* e) override;
  void mouseMoveEvent(class QMouseEvent* e) override;
  void mouseReleaseEvent(class QMouseEvent* e) override;
  void wheelEvent(class QWheelEvent* e) override;
  // Vector views draw their objects over the picture.
  virtual void PaintOverlay(class QPainter& painter);
  // Scroll limits and the picture's origin in control coordinates.
  void ClampView();
  double OriginX() const;
  double OriginY() const;

private:
  std::unique_ptr<TIELayer> NewLayer() const;
  void CurrentChanged();
  void SizeMaskToPicture();
  // Merges what the control shows into out, at the display scale; at is its device position.
  void RenderShown(QImage& out, QPoint& at);

  std::vector<std::unique_ptr<TIELayer>> FLayers;
  int FCurrent = 0;
  std::unique_ptr<TImageEnIO> FIO;
  TImageEnProc* FProc = nullptr;
  TColor FBackground = clGray;
  double FZoom = 100;
  int FViewX = 0, FViewY = 0;
  TIEMask FMask;
  bool FSelected = false;
  std::vector<TPoint> FPolygon;
  // The part of the merged picture the control shows, at the display scale, and what it was
  // made for; stale after any change of the picture or the layers.
  struct TShownKey {
    double Zoom = 0, OX = 0, OY = 0;
    int W = -1, H = -1;
    double Dpr = 0;
    friend bool operator==(const TShownKey&, const TShownKey&) = default;
  };
  QImage FShown;
  QPoint FShownAt;
  TShownKey FShownKey;
  bool FShownStale = true;
  QPoint FMouseLast;
  bool FDragging = false;
};

class TImageEnVect : public TImageEnView {
public:
  explicit TImageEnVect(QWidget* parent = nullptr) : TImageEnView(parent) {}

  int ObjectsCount() const { return int(FObjects.size()); }
  TIEVObject& Objects(int index) { return FObjects.at(size_t(index)); }
  int AddNewObject(const TIEVObject& object);
  void RemoveObject(int index);
  void RemoveAllObjects();
  void SaveToStreamIEV(std::ostream& out) const;
  // False (objects unchanged) on a malformed stream.
  bool LoadFromStreamIEV(std::istream& in);

  bool ProcSaveState(int kind, std::vector<uint8_t>& stream) override;
  void ProcLoadState(int kind, const std::vector<uint8_t>& stream) override;

protected:
  void PaintOverlay(class QPainter& painter) override;

private:
  std::vector<TIEVObject> FObjects;
};
