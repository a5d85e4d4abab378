/*
 * Holds an image view built from a stack of layers: merging the layers into one bitmap, painting
 * them at the current zoom, selecting, and saving state for undo, plus a derived view that draws
 * vector objects on top. Layer 0 sets the picture size, and the list never becomes empty, so
 * FLayers[0] is used unchecked. Changes to pixels or layers mark FShown stale, and the next
 * paintEvent renders just the visible pixels through IERenderLayers, while IEMergeLayers produces
 * the full-size result. CurrentChanged must follow a change of the current layer or its bitmap
 * object, because FIO and the processor work on that bitmap. The selection mask is sized to layer
 * 0.
 */
#include "platform/ieimage/views/imageenview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"

// ---------------------------------------------------------------------------------------
// Blending and merging

namespace {

// Coverage of one layer pixel: alpha times transparency / 255, rounded to nearest.
inline int Coverage(int alpha, int transparency) { return (alpha * transparency + 127) / 255; }

TRGB ColorRGB(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return MakeRGB(uint8_t(GetRValue(rgb)), uint8_t(GetGValue(rgb)), uint8_t(GetBValue(rgb)));
}

// The operation is a template argument, so it is a constant inside the pixel loop; callers switch
// on it once per row rather than once per pixel.
template <int Op>
inline uint8_t BlendOp(uint8_t l, uint8_t b) {
  return IEBlendChannel(TIERenderOperation(Op), l, b);
}

// One row of a layer: dst[i] over src pixel cols[i] (or i + col0 when cols is null), with
// per-pixel alpha row al (or none) through the coverage table.
template <int Op>
void MergeRow(TRGB* dst, int n, const TRGB* src, const int* cols, int col0, const uint8_t* al,
              const uint8_t* cover, int constCover) {
  for (int i = 0; i < n; ++i) {
    // Both src and al are indexed by sx, so an alpha row must use the same column numbering as the
    // pixel row it goes with.
    const int sx = cols ? cols[i] : col0 + i;
    const int a = al ? cover[al[sx]] : constCover;
    const TRGB l = src[sx];
    TRGB& d = dst[i];
    // Full coverage stores the blended colour directly and zero coverage leaves the destination
    // alone; only the values in between pay for mixing with what is already there.
    if (a >= 255) {
      d = TRGB{BlendOp<Op>(l.b, d.b), BlendOp<Op>(l.g, d.g), BlendOp<Op>(l.r, d.r)};
    } else if (a > 0) {
      d.r = IEMixChannel(d.r, BlendOp<Op>(l.r, d.r), a);
      d.g = IEMixChannel(d.g, BlendOp<Op>(l.g, d.g), a);
      d.b = IEMixChannel(d.b, BlendOp<Op>(l.b, d.b), a);
    }
  }
}

// Draws one layer over dest, which must be a 24-bit bitmap since its rows are written through
// RGBLine. The layer is clipped to dest and stretched to Width() x Height() by nearest neighbour.
// A layer that is hidden, empty or fully transparent leaves dest unchanged.
void MergeLayer(const TIELayer& layer, TIEBitmap& dest) {
  const TIEBitmap& src = layer.Bitmap;
  const int lw = layer.Width(), lh = layer.Height();
  if (!layer.Visible || src.IsEmpty() || lw <= 0 || lh <= 0) return;
  const int transparency = std::clamp(layer.Transparency, 0, 255);
  if (transparency == 0) return;
  // s24 holds the converted copy only when one is needed and has to live as long as s, which may
  // refer to it. Alpha is still taken from src, not from the copy.
  const TIEBitmap s24 = src.PixelFormat() == ie24RGB ? TIEBitmap() : IEAs24(src);
  const TIEBitmap& s = src.PixelFormat() == ie24RGB ? src : s24;
  const TIEBitmap* alpha = src.IsAlphaFullyOpaque() ? nullptr : src.AlphaChannelIfAny();
  const int x0 = std::max(0, layer.PosX), y0 = std::max(0, layer.PosY);
  // The sum is made in 64 bits, so a layer placed near the int limit cannot overflow before it is
  // clipped to dest.
  const int x1 = int(std::min<int64_t>(dest.Width(), int64_t(layer.PosX) + lw));
  const int y1 = int(std::min<int64_t>(dest.Height(), int64_t(layer.PosY) + lh));
  if (x0 >= x1 || y0 >= y1) return;
  uint8_t cover[256];
  // The 256 possible alpha values are multiplied by the transparency once here. For example, alpha
  // 128 at transparency 128 gives (16384 + 127) / 255 = 64.
  for (int v = 0; v < 256; ++v) cover[v] = uint8_t(Coverage(v, transparency));
  const int constCover = Coverage(255, transparency);
  // Source column of every destination column (nearest neighbour), unless 1:1.
  const bool plain = lw == s.Width();
  std::vector<int> cols;
  if (!plain) {
    cols.resize(size_t(x1 - x0));
    // A source 100 pixels wide shown at lw = 50 maps layer column 10 to 10 * 100 / 50 = 20. The
    // result stays below s.Width() because x - PosX is below lw.
    for (int x = x0; x < x1; ++x) cols[size_t(x - x0)] = int(int64_t(x - layer.PosX) * s.Width() / lw);
  }
  // Source column of the first visible pixel when widths match: a layer at PosX = -30 starts at
  // its column 30. MergeRow ignores it when a column table is passed.
  const int col0 = x0 - layer.PosX;
  const TIERenderOperation op = layer.Operation;
  // Rows are independent: bands of rows on several threads.
  ParallelRows(y1 - y0, x1 - x0, [&](int first, int last) {
    for (int y = y0 + first; y < y0 + last; ++y) {
      // Rows are always mapped by height, because plain speaks only of the width; a layer can be
      // 1:1 across and stretched down.
      const int sy = int(int64_t(y - layer.PosY) * s.Height() / lh);
      const TRGB* sl = s.RGBLine(sy);
      const uint8_t* al = alpha ? alpha->ScanLine(sy) : nullptr;
      TRGB* dl = dest.RGBLine(y) + x0;
      const int n = x1 - x0;
      // With no alpha, full coverage and the normal operation the row is just a copy, so the
      // per-pixel loop is skipped.
      if (plain && !al && constCover >= 255 && op == ielNormal) {
        std::memcpy(dl, sl + col0, size_t(n) * sizeof(TRGB));
        continue;
      }
      const int* c = plain ? nullptr : cols.data();
      switch (op) {
        case ielLighten: MergeRow<ielLighten>(dl, n, sl, c, col0, al, cover, constCover); break;
        case ielDarken: MergeRow<ielDarken>(dl, n, sl, c, col0, al, cover, constCover); break;
        case ielScreen: MergeRow<ielScreen>(dl, n, sl, c, col0, al, cover, constCover); break;
        default: MergeRow<ielNormal>(dl, n, sl, c, col0, al, cover, constCover); break;
      }
    }
  });
}

}  // namespace

// Merges the layers from first to last into dest, which takes the size of layer 0; parts of other
// layers outside that size are cut off. Without a picture in layer 0, dest is emptied.
void IEMergeLayers(const std::vector<const TIELayer*>& layers, TColor background, TIEBitmap& dest) {
  if (layers.empty() || layers[0]->Bitmap.IsEmpty()) {
    dest.FreeImage();
    return;
  }
  for (const TIELayer* l : layers)
    if (&l->Bitmap == &dest) {
      // Merging into one of the layers' own bitmaps goes through a copy.
      TIEBitmap out;
      // Allocating or filling dest would destroy a source still to be read. The second call gets a
      // separate bitmap, so it does not come back here.
      IEMergeLayers(layers, background, out);
      dest = std::move(out);
      return;
    }
  const TIELayer& base = *layers[0];
  const int w = base.Bitmap.Width(), h = base.Bitmap.Height();
  // The buffer is reused when it already has the size (no fresh pages to fault in).
  if (dest.Width() != w || dest.Height() != h || dest.PixelFormat() != ie24RGB) dest.Allocate(w, h, ie24RGB);
  dest.RemoveAlphaChannel();
  // When the base is certain to overwrite every destination pixel, filling with the background
  // first would be wasted. In other cases the fill is required, since a reused buffer still holds
  // its former pixels.
  const bool baseCoversAll = base.Visible && base.Transparency >= 255 && base.Operation == ielNormal &&
                             base.PosX == 0 && base.PosY == 0 && base.Width() == w && base.Height() == h &&
                             base.Bitmap.IsAlphaFullyOpaque();
  if (!baseCoversAll) dest.Fill(ColorRGB(background));
  for (const TIELayer* l : layers) MergeLayer(*l, dest);
}

// Renders only chosen pixels of the merged picture: output pixel (i, j) shows base pixel (cols[i],
// rows[j]). At 50% zoom cols might be 0, 2, 4 and so on. The work therefore grows with the
// displayed area, not with the picture. Blending and coverage match MergeLayer, so the screen and
// a real merge agree. Both lists must be in ascending order for cols to give one run per layer.
void IERenderLayers(const std::vector<const TIELayer*>& layers, TColor background, const std::vector<int>& cols,
                    const std::vector<int>& rows, QImage& out) {
  const int n = int(cols.size()), m = int(rows.size());
  if (layers.empty() || layers[0]->Bitmap.IsEmpty() || n == 0 || m == 0) {
    out = QImage();
    return;
  }
  const TIEBitmap& baseBitmap = layers[0]->Bitmap;
  const int W = baseBitmap.Width(), H = baseBitmap.Height();
  // What every layer adds: the run of display columns it covers and its source column for
  // each of them; rows are mapped as they are painted.
  struct TPlan {
    const TIELayer* layer;
    const TIEBitmap* alpha;
    bool rgb24;
    int i0;                 // first display column covered
    std::vector<int> src;   // source column of display columns i0, i0 + 1, ...
    uint8_t cover[256];
    int constCover;
  };
  std::vector<TPlan> plans;
  plans.reserve(layers.size());
  for (const TIELayer* l : layers) {
    const TIEBitmap& b = l->Bitmap;
    const int lw = l->Width(), lh = l->Height();
    if (!l->Visible || b.IsEmpty() || lw <= 0 || lh <= 0) continue;
    const int transparency = std::clamp(l->Transparency, 0, 255);
    if (transparency == 0) continue;
    // i0 starts at -1, meaning that no covered column has been found yet; the coverage table is
    // filled later, once the layer is known to be in sight.
    TPlan plan{l, b.IsAlphaFullyOpaque() ? nullptr : b.AlphaChannelIfAny(), b.PixelFormat() == ie24RGB, -1, {}, {}, 0};
    // Example: a layer at PosX 10, 20 wide and unscaled, with cols 0, 8, 16, 24, 32. Columns 16
    // and 24 fall inside it at 6 and 14, so i0 = 2 and src = {6, 14}.
    for (int i = 0; i < n; ++i) {
      const int64_t x = int64_t(cols[size_t(i)]) - l->PosX;
      // Columns past the base width are skipped too, which clips layers to the picture as a merge
      // into a base-sized bitmap does.
      if (cols[size_t(i)] >= W || x < 0 || x >= lw) continue;
      if (plan.i0 < 0) plan.i0 = i;
      // The columns shown grow from left to right, so the covered ones are one run.
      plan.src.resize(size_t(i - plan.i0));
      plan.src.push_back(int(x * b.Width() / lw));
    }
    if (plan.src.empty()) continue;
    for (int v = 0; v < 256; ++v) plan.cover[v] = uint8_t(Coverage(v, transparency));
    plan.constCover = Coverage(255, transparency);
    plans.push_back(std::move(plan));
  }
  const TRGB bg = ColorRGB(background);
  out = QImage(n, m, QImage::Format_RGB32);
  // The plans are only read from here on. Each band has its own line buffers and writes its own
  // rows of out, so the threads share nothing they modify.
  ParallelRows(m, int64_t(n) * int64_t(plans.size() + 1), [&](int first, int last) {
    std::vector<TRGB> line(static_cast<size_t>(n)), gathered;
    std::vector<uint8_t> gatheredAlpha;
    for (int j = first; j < last; ++j) {
      const int y = rows[size_t(j)];
      std::fill(line.begin(), line.end(), bg);
      for (const TPlan& plan : plans) {
        const TIELayer& l = *plan.layer;
        const int64_t ly = int64_t(y) - l.PosY;
        // Same clipping as for the columns: nothing is drawn below the base picture or outside the
        // layer's own height.
        if (y >= H || ly < 0 || ly >= l.Height()) continue;
        const int sy = int(ly * l.Bitmap.Height() / l.Height());
        const int cnt = int(plan.src.size());
        const uint8_t* al = plan.alpha ? plan.alpha->ScanLine(sy) : nullptr;
        TRGB* dst = line.data() + plan.i0;
        const TRGB* srcRow = nullptr;
        const int* srcCols = plan.src.data();
        if (plan.rgb24) {
          srcRow = l.Bitmap.RGBLine(sy);
        } else {
          // Other formats are read pixel by pixel, as their conversion to 24 bits reads them.
          gathered.resize(size_t(cnt));
          for (int i = 0; i < cnt; ++i) gathered[size_t(i)] = l.Bitmap.PixelRGB(plan.src[size_t(i)], sy);
          if (al) {
            gatheredAlpha.resize(size_t(cnt));
            // The gathered pixels are numbered from 0, so the alpha values must be picked out in
            // the same order; MergeRow then walks both with srcCols null and col0 = 0.
            for (int i = 0; i < cnt; ++i) gatheredAlpha[size_t(i)] = al[plan.src[size_t(i)]];
            al = gatheredAlpha.data();
          }
          srcRow = gathered.data();
          srcCols = nullptr;
        }
        switch (l.Operation) {
          case ielLighten: MergeRow<ielLighten>(dst, cnt, srcRow, srcCols, 0, al, plan.cover, plan.constCover); break;
          case ielDarken: MergeRow<ielDarken>(dst, cnt, srcRow, srcCols, 0, al, plan.cover, plan.constCover); break;
          case ielScreen: MergeRow<ielScreen>(dst, cnt, srcRow, srcCols, 0, al, plan.cover, plan.constCover); break;
          default: MergeRow<ielNormal>(dst, cnt, srcRow, srcCols, 0, al, plan.cover, plan.constCover); break;
        }
      }
      auto* d = reinterpret_cast<QRgb*>(out.scanLine(j));
      // qRgb sets the top byte to 255, as Format_RGB32 expects.
      for (int i = 0; i < n; ++i) d[i] = qRgb(line[size_t(i)].r, line[size_t(i)].g, line[size_t(i)].b);
    }
  });
}

// ---------------------------------------------------------------------------------------
// Small binary streams (little-endian)

namespace {

// Writes integers byte by byte with shifts, so the stream is the same whatever the byte order of
// the machine. Strings are a 32-bit length followed by their bytes, without a terminator.
class TWriter {
public:
  explicit TWriter(std::ostream& out) : FOut(out) {}
  void U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    FOut.write(reinterpret_cast<const char*>(b), 4);
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void Bytes(const void* p, size_t n) { FOut.write(static_cast<const char*>(p), std::streamsize(n)); }
  void Str(const std::string& s) {
    U32(uint32_t(s.size()));
    Bytes(s.data(), s.size());
  }

private:
  std::ostream& FOut;
};

// Counterpart of TWriter: reads must come in the same order as the writes. Each read returns false
// when the stream runs short, which lets callers chain them with || and stop at the first failure.
class TReader {
public:
  explicit TReader(std::istream& in) : FIn(in) {}
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!FIn.read(reinterpret_cast<char*>(b), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool Bytes(void* p, size_t n) { return bool(FIn.read(static_cast<char*>(p), std::streamsize(n))); }
  bool Str(std::string& s, uint32_t limit = 1u << 20) {
    uint32_t n;
    // The length is checked before the string is resized, so a damaged count cannot ask for
    // gigabytes. The default limit is 1 MiB.
    if (!U32(n) || n > limit) return false;
    s.resize(n);
    return n == 0 || Bytes(s.data(), n);
  }

private:
  std::istream& FIn;
};

constexpr uint32_t kSelMagic = 0x4C455353;  // "SSEL"
constexpr uint32_t kVectMagic = 0x54434556;  // "VECT"
constexpr uint32_t kLayerMagic = 0x5359414C;  // "LAYS"

std::vector<uint8_t> ToBytes(const std::ostringstream& s) {
  const std::string str = s.str();
  return std::vector<uint8_t>(str.begin(), str.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The view

TImageEnView::TImageEnView(QWidget* parent) : QWidget(parent) {
  // The base layer has to exist before FIO is made, since FIO receives a pointer to its bitmap.
  FLayers.push_back(NewLayer());
  FIO = std::make_unique<TImageEnIO>(&FLayers[0]->Bitmap);
  // Move events now arrive with no button down as well, which is why dragging is tracked in
  // FDragging.
  setMouseTracking(true);
  // Qt no longer clears the widget before painting, so paintEvent has to cover the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TImageEnView::~TImageEnView() {
  // Runs in the destructor body, while the layers and FIO still exist; members are destroyed only
  // after it.
  if (FProc && ProcHooks.Destroy) ProcHooks.Destroy(FProc);
  FProc = nullptr;
}

// Gives the layer a random 16-byte identity. The layer state streams carry it along with the other
// properties, so restoring a state restores the identities too.
std::unique_ptr<TIELayer> TImageEnView::NewLayer() const {
  auto l = std::make_unique<TIELayer>();
  const QByteArray id = QUuid::createUuid().toRfc4122();
  std::memcpy(l->Identity.data(), id.constData(), std::min<size_t>(16, size_t(id.size())));
  return l;
}

// The processor is made on first use through ProcHooks and stays null as long as no Create hook is
// set, so callers must test the result. Its callbacks capture this and must not be called after
// the view is gone.
TImageEnProc* TImageEnView::Proc() {
  if (!FProc && ProcHooks.Create)
    FProc = ProcHooks.Create(
        this, [this](int percent) { DoProgress(percent); }, [this] { DoFinishWork(); });
  return FProc;
}

void TImageEnView::DoProgress(int percent) {
  if (OnProgress) OnProgress(this, percent);
}

void TImageEnView::DoFinishWork() {
  if (OnFinishWork) OnFinishWork(this);
}

void TImageEnView::Assign(const TIEBitmap& bitmap) {
  IEBitmap() = bitmap;
  Update();
}

// Replaces all layers by one fresh, empty layer. The old bitmaps are freed first, so
// CurrentChanged has to run before anything uses FIO again.
void TImageEnView::Clear() {
  FLayers.clear();
  FLayers.push_back(NewLayer());
  FCurrent = 0;
  FSelected = false;
  FPolygon.clear();
  FMask = TIEMask();
  CurrentChanged();
  Update();
}

// Points FIO at the current layer's bitmap and tells the processor side about the change. Layers
// live behind unique_ptr, so growing the list does not move a bitmap, but replacing or deleting a
// layer makes the attached pointer stale.
void TImageEnView::CurrentChanged() {
  FIO->AttachIEBitmap(&IEBitmap());
  ProcHostBitmapChanged();
}

// Keeps the mask the same size as layer 0. A selection survives an edit that keeps the picture
// size, and is dropped when the size changes because its coordinates no longer fit.
void TImageEnView::SizeMaskToPicture() {
  const TIEBitmap& b = FLayers[0]->Bitmap;
  if (FMask.Width() != b.Width() || FMask.Height() != b.Height()) {
    FMask.AllocateBits(b.Width(), b.Height(), 1);
    FSelected = false;
    FPolygon.clear();
  }
}

// To be called after the picture's pixels or size change. OnImageChange comes last, so a handler
// sees the bitmap attached, the mask sized and the view position already clamped.
void TImageEnView::Update() {
  CurrentChanged();
  if (FSelected) SizeMaskToPicture();
  FShownStale = true;
  ClampView();
  update();
  if (OnImageChange) OnImageChange(this);
}

void TImageEnView::SetBackground(TColor c) {
  FBackground = c;
  FShownStale = true;
  update();
}

// --- Zoom and position ----------------------------------------------------------------------

void TImageEnView::SetZoom(double percent) {
  // NaN, infinities and non-positive values are ignored; the remaining ones are limited to 1 to
  // 10000 percent.
  if (!std::isfinite(percent) || percent <= 0) return;
  percent = std::clamp(percent, 1.0, 10000.0);
  if (percent == FZoom) return;
  FZoom = percent;
  // The scaled size has changed, so the old position may now lie past the edge. OnViewChange
  // reports 1 for a zoom and 0 for a move.
  ClampView();
  update();
  if (OnViewChange) OnViewChange(this, 1);
}

void TImageEnView::Fit(bool enlarge) {
  const TIEBitmap& b = FLayers[0]->Bitmap;
  if (b.IsEmpty() || width() <= 0 || height() <= 0) return;
  // The tighter direction decides: an 800 x 300 picture in a 400 x 300 control gives min(0.5,
  // 1.0), a zoom of 50. Without enlarge the zoom stops at 100, so small pictures keep their size.
  double z = 100.0 * std::min(double(width()) / b.Width(), double(height()) / b.Height());
  if (!enlarge) z = std::min(z, 100.0);
  SetZoom(z);
  SetViewXY(0, 0);
}

void TImageEnView::SetViewXY(int x, int y) {
  const int ox = FViewX, oy = FViewY;
  FViewX = x;
  FViewY = y;
  ClampView();
  // Compared after clamping, so dragging further against an edge neither repaints nor raises
  // OnViewChange.
  if (FViewX == ox && FViewY == oy) return;
  update();
  if (OnViewChange) OnViewChange(this, 0);
}

// Limits the position to what can be scrolled: a picture 1000 wide at 50% takes 500 pixels, so in
// a control 300 wide FViewX runs from 0 to 200. A picture that fits gets 0. It neither repaints
// nor raises events; callers do that.
void TImageEnView::ClampView() {
  const TIEBitmap& b = FLayers[0]->Bitmap;
  const int sw = int(std::ceil(b.Width() * FZoom / 100.0));
  const int sh = int(std::ceil(b.Height() * FZoom / 100.0));
  FViewX = std::clamp(FViewX, 0, std::max(0, sw - width()));
  FViewY = std::clamp(FViewY, 0, std::max(0, sh - height()));
}

// A picture smaller than the control is centred; a larger one starts at -View.
double TImageEnView::OriginX() const {
  const double sw = FLayers[0]->Bitmap.Width() * FZoom / 100.0;
  return sw < width() ? std::floor((width() - sw) / 2) : -FViewX;
}
double TImageEnView::OriginY() const {
  const double sh = FLayers[0]->Bitmap.Height() * FZoom / 100.0;
  return sh < height() ? std::floor((height() - sh) / 2) : -FViewY;
}

TPoint TImageEnView::BitmapToControl(TPoint p) const {
  return TPoint{int(std::floor(OriginX() + p.X * FZoom / 100.0)),
                int(std::floor(OriginY() + p.Y * FZoom / 100.0))};
}

// Uses floor rather than truncation so that points left of or above the picture come out negative.
// With origin 10 and zoom 200, control x = 9 gives -0.5 and so -1; truncation would name pixel 0.
// Results are not limited to the picture, so callers must check the range.
TPoint TImageEnView::ControlToBitmap(TPoint p) const {
  return TPoint{int(std::floor((p.X - OriginX()) * 100.0 / FZoom)),
                int(std::floor((p.Y - OriginY()) * 100.0 / FZoom))};
}

// --- Painting ---------------------------------------------------------------------------------

void TImageEnView::RenderShown(QImage& out, QPoint& at) {
  const double dpr = std::max<qreal>(1, devicePixelRatioF());
  const TIEBitmap& base = FLayers[0]->Bitmap;
  const double ox = OriginX(), oy = OriginY();
  // The device pixels the picture covers inside the control: a pixel shows the picture's pixel
  // under its top-left corner, as ControlToBitmap maps it.
  const int devW = int(std::ceil(width() * dpr)), devH = int(std::ceil(height() * dpr));
  auto span = [&](double origin, int pictureSize, int devSize, std::vector<int>& map) {
    const double end = origin + pictureSize * FZoom / 100.0;  // control coordinate of the far edge
    // A scrolled picture has a negative origin, so the start is limited to the control's edge.
    // With origin -30, zoom 200 and a pixel ratio of 1, device pixel 0 shows picture pixel
    // floor(30 / 2) = 15.
    const int d0 = std::max(0, int(std::ceil(origin * dpr)));
    const int d1 = std::min(devSize, int(std::ceil(end * dpr)));
    map.clear();
    int first = d0;
    for (int d = d0; d < d1; ++d) {
      // The same arithmetic as ControlToBitmap, so that both name the same pixel.
      const int s = int(std::floor((d / dpr - origin) * 100.0 / FZoom));
      // Rounding can put the first candidate just outside the picture; it is skipped and the start
      // moves on, so first still belongs to map[0].
      if (s < 0) {
        first = d + 1;
        continue;
      }
      if (s >= pictureSize) break;
      map.push_back(s);
    }
    return first;
  };
  std::vector<int> cols, rows;
  const int dx0 = span(ox, base.Width(), devW, cols);
  const int dy0 = span(oy, base.Height(), devH, rows);
  at = QPoint(dx0, dy0);
  if (cols.empty() || rows.empty()) {
    out = QImage();
    return;
  }
  std::vector<const TIELayer*> layers;
  for (const auto& l : FLayers) layers.push_back(l.get());
  IERenderLayers(layers, FBackground, cols, rows, out);
  // Lets Qt draw the image one to one on device pixels, since its size was counted in them.
  out.setDevicePixelRatio(dpr);
}

void TImageEnView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TRGB bg = ColorRGB(FBackground);
  p.fillRect(rect(), QColor(bg.r, bg.g, bg.b));
  if (FLayers[0]->Bitmap.IsEmpty()) return;
  // Only the pixels the control shows are merged, at the display scale, and kept until the
  // picture, the zoom, the position or the size changes.
  const TShownKey key{FZoom, OriginX(), OriginY(), width(), height(), devicePixelRatioF()};
  if (FShownStale || !(key == FShownKey)) {
    RenderShown(FShown, FShownAt);
    FShownKey = key;
    FShownStale = false;
  }
  if (!FShown.isNull()) {
    const double dpr = FShown.devicePixelRatio();
    p.drawImage(QPointF(FShownAt.x() / dpr, FShownAt.y() / dpr), FShown);
  }
  // Drawing order from here: the overlay, then the layer boxes, then the selection outline, so the
  // outline stays visible on top.
  PaintOverlay(p);
  // Starts at 1 because the base layer gets no box. A handler in OnDrawLayerBox is called for each
  // visible upper layer and replaces the standard box entirely, whatever ShowLayerBoxes says.
  for (int i = 1; i < LayersCount(); ++i) {
    const TIELayer& l = *FLayers[size_t(i)];
    if (!l.Visible) continue;
    const TPoint a = BitmapToControl({l.PosX, l.PosY});
    const TPoint b = BitmapToControl({l.PosX + l.Width(), l.PosY + l.Height()});
    const QRect box(a.X, a.Y, b.X - a.X, b.Y - a.Y);
    if (OnDrawLayerBox) {
      OnDrawLayerBox(this, p, i, box);
    } else if (ShowLayerBoxes && i == FCurrent) {
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      // Widened by one pixel to the left and top so that the one-pixel outline lies around the
      // layer's pixels, not on them.
      p.drawRect(box.adjusted(-1, -1, 0, 0));
    }
  }
  if (FSelected && !FPolygon.empty()) {
    QPolygon poly;
    for (const TPoint& pt : FPolygon) {
      const TPoint c = BitmapToControl(pt);
      poly << QPoint(c.X, c.Y);
    }
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly);
  }
}

void TImageEnView::PaintOverlay(QPainter&) {}

void TImageEnView::resizeEvent(QResizeEvent*) { ClampView(); }

void TImageEnView::mousePressEvent(QMouseEvent* e) {
  FMouseLast = e->position().toPoint();
  FDragging = e->button() == Qt::LeftButton;
  // The right button zooms out by 1.2 and the other buttons zoom in by the same factor; SetZoom
  // applies the limits.
  if (MouseInteract == miZoom) SetZoom(e->button() == Qt::RightButton ? FZoom / 1.2 : FZoom * 1.2);
}

void TImageEnView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (FDragging && MouseInteract == miScroll)
    SetViewXY(FViewX - (pos.x() - FMouseLast.x()), FViewY - (pos.y() - FMouseLast.y()));
  FMouseLast = pos;
}

void TImageEnView::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TImageEnView::wheelEvent(QWheelEvent* e) {
  if (MouseInteract == miScroll) {
    // A usual wheel notch reports 120 units, which scrolls by 60 pixels.
    SetViewXY(FViewX - e->angleDelta().x() / 2, FViewY - e->angleDelta().y() / 2);
    e->accept();
  }
}

// --- Selection ---------------------------------------------------------------------------------

void TImageEnView::Select(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  SelectPolygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

void TImageEnView::SelectEllipse(int cx, int cy, int rx, int ry) {
  std::vector<TPoint> pts;
  // The ellipse is approximated by 64 points rounded to whole pixels, and these also serve as the
  // outline drawn on screen.
  const int n = 64;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    pts.push_back({int(std::nearbyint(cx + rx * portable_math::Cos(t))), int(std::nearbyint(cy + ry * portable_math::Sin(t)))});
  }
  SelectPolygon(pts);
}

// Replaces the selection: the mask is started afresh at the size of layer 0 and the points are
// kept for the outline. An empty list, or a view without a picture, leaves nothing selected.
void TImageEnView::SelectPolygon(const std::vector<TPoint>& points) {
  const TIEBitmap& b = FLayers[0]->Bitmap;
  FMask.AllocateBits(b.Width(), b.Height(), 1);
  FPolygon = points;
  FSelected = !points.empty() && !b.IsEmpty();
  if (FSelected) {
    // Only four points forming an upright rectangle that begins with a horizontal edge count here.
    // Corners (0, 0) and (10, 10) then cover 11 pixels each way, where testing pixel centres would
    // give 10.
    if (points.size() == 4 && points[0].Y == points[1].Y && points[1].X == points[2].X &&
        points[2].Y == points[3].Y && points[3].X == points[0].X) {
      // Rectangles take their corners inclusively.
      FMask.SetRectangle(points[0].X, points[0].Y, points[2].X, points[2].Y, 1);
    } else {
      // Other polygons: pixel centres inside (even-odd rule).
      QPainterPath path;
      path.moveTo(points[0].X, points[0].Y);
      for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].X, points[i].Y);
      path.closeSubpath();
      // Clipping to the picture keeps SetPixel inside the mask and limits the number of contains()
      // tests, which run once per pixel.
      const QRect box = path.boundingRect().toAlignedRect().intersected(QRect(0, 0, b.Width(), b.Height()));
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          if (path.contains(QPointF(x + 0.5, y + 0.5))) FMask.SetPixel(x, y, 1);
    }
    // A polygon that covers no pixel centre, for instance one wholly outside the picture, ends as
    // no selection and its outline is dropped as well.
    FSelected = !FMask.IsEmpty();
  }
  if (!FSelected) FPolygon.clear();
  update();
}

void TImageEnView::Deselect() {
  FSelected = false;
  FPolygon.clear();
  FMask.Clear();
  update();
}

// Selection stream: magic, active flag, polygon, mask size and depth, mask values row by row.
void TImageEnView::SaveSelectionToStream(std::ostream& out) const {
  TWriter w(out);
  w.U32(kSelMagic);
  w.U32(FSelected ? 1 : 0);
  w.U32(uint32_t(FPolygon.size()));
  for (const TPoint& p : FPolygon) {
    w.I32(p.X);
    w.I32(p.Y);
  }
  w.I32(FMask.Width());
  w.I32(FMask.Height());
  w.I32(FMask.BitsPerPixel());
  // Each mask pixel takes one byte in the stream, for 1-bit masks too, so a row is always Width()
  // bytes.
  std::vector<uint8_t> row(size_t(std::max(0, FMask.Width())));
  for (int y = 0; y < FMask.Height(); ++y) {
    for (int x = 0; x < FMask.Width(); ++x) row[size_t(x)] = uint8_t(FMask.GetPixel(x, y));
    w.Bytes(row.data(), row.size());
  }
}

// Reads everything into local variables and replaces the selection only at the end, so a false
// return leaves the present one untouched.
bool TImageEnView::LoadSelectionFromStream(std::istream& in) {
  TReader r(in);
  uint32_t magic = 0, active = 0, n = 0;
  // The point count is limited before the vector is allocated, since it comes straight from the
  // stream.
  if (!r.U32(magic) || magic != kSelMagic || !r.U32(active) || active > 1 || !r.U32(n) || n > 1000000)
    return false;
  std::vector<TPoint> poly(n);
  for (TPoint& p : poly)
    if (!r.I32(p.X) || !r.I32(p.Y)) return false;
  int32_t w = 0, h = 0, bpp = 0;
  if (!r.I32(w) || !r.I32(h) || !r.I32(bpp) || w < 0 || h < 0 || (bpp != 1 && bpp != 8) ||
      int64_t(w) * h > kIEMaxPixels)
    return false;
  TIEMask mask;
  mask.AllocateBits(w, h, bpp);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    if (!r.Bytes(row.data(), row.size())) return false;
    for (int x = 0; x < w; ++x)
      if (row[size_t(x)]) mask.SetPixel(x, y, bpp == 1 ? 1 : row[size_t(x)]);
  }
  FMask = std::move(mask);
  FPolygon = std::move(poly);
  // The active flag alone is not enough: a selection with an empty mask is loaded as inactive.
  FSelected = active != 0 && !FMask.IsEmpty();
  update();
  return true;
}

// --- Layers ----------------------------------------------------------------------------------

void TImageEnView::SetLayersCurrent(int index) {
  FCurrent = std::clamp(index, 0, LayersCount() - 1);
  CurrentChanged();
}

// Adds a black or blank-sized companion to the picture: a 24-bit bitmap as large as layer 0, or an
// empty one when there is no picture. The new layer becomes current.
int TImageEnView::LayersAdd() {
  const TIEBitmap& base = FLayers[0]->Bitmap;
  TIEBitmap b;
  if (!base.IsEmpty()) b.Allocate(base.Width(), base.Height(), ie24RGB);
  return LayersAdd(b);
}

int TImageEnView::LayersAdd(const TIEBitmap& bitmap) {
  auto l = NewLayer();
  l->Bitmap = bitmap;
  FLayers.push_back(std::move(l));
  FCurrent = LayersCount() - 1;
  CurrentChanged();
  FShownStale = true;
  update();
  return FCurrent;
}

void TImageEnView::LayersRemove(int index) {
  if (index < 0 || index >= LayersCount()) return;
  if (LayersCount() == 1) {
    // The last layer is replaced rather than erased, which keeps the list from becoming empty.
    FLayers[0] = NewLayer();
  } else {
    FLayers.erase(FLayers.begin() + index);
  }
  // Keeps the same layer current when one below it goes: with layer 2 current, removing 1 makes it
  // index 1. Removing the current layer itself selects the one below, or the new layer 0 when it
  // was the lowest.
  FCurrent = std::min(FCurrent >= index && FCurrent > 0 ? FCurrent - 1 : FCurrent, LayersCount() - 1);
  // Removing layer 0 makes the next layer the base, perhaps with another size, so the mask has to
  // be checked again.
  if (FSelected) SizeMaskToPicture();
  CurrentChanged();
  FShownStale = true;
  update();
}

void TImageEnView::LayersClear() {
  FLayers.resize(1);
  FCurrent = 0;
  CurrentChanged();
  FShownStale = true;
  update();
}

void TImageEnView::LayersMove(int from, int to) {
  if (from < 0 || from >= LayersCount()) return;
  to = std::clamp(to, 0, LayersCount() - 1);
  // The current layer is remembered by address, which stays valid while its unique_ptr moves
  // about. With layers A, B, C and B current, moving 0 to 2 gives B, C, A and FCurrent becomes 0.
  TIELayer* current = FLayers[size_t(FCurrent)].get();
  auto l = std::move(FLayers[size_t(from)]);
  FLayers.erase(FLayers.begin() + from);
  // Inserted after the erase, so to is the layer's index in the finished list.
  FLayers.insert(FLayers.begin() + to, std::move(l));
  for (int i = 0; i < LayersCount(); ++i)
    if (FLayers[size_t(i)].get() == current) FCurrent = i;
  CurrentChanged();
  FShownStale = true;
  update();
}

void TImageEnView::LayersMergeTo(TIEBitmap& dest) const {
  std::vector<const TIELayer*> ls;
  for (const auto& l : FLayers) ls.push_back(l.get());
  IEMergeLayers(ls, FBackground, dest);
}

void TImageEnView::LayersMergeAll() {
  TIEBitmap merged;
  LayersMergeTo(merged);
  // The base object itself is kept, and with it its identity. Its position, transparency and
  // operation are already worked into the merged pixels, so they are reset; otherwise they would
  // be applied a second time when painting.
  auto base = std::move(FLayers[0]);
  base->Bitmap = std::move(merged);
  base->PosX = base->PosY = 0;
  base->ResetSize();
  base->Visible = true;
  base->Transparency = 255;
  base->Operation = ielNormal;
  FLayers.clear();
  FLayers.push_back(std::move(base));
  FCurrent = 0;
  Update();
}

void TImageEnView::RemoveAlphaChannel(bool merge, TColor background) {
  TIEBitmap& b = IEBitmap();
  if (merge && b.HasAlphaChannel() && !b.IsEmpty()) {
    // With merge, the bitmap is laid over a solid background through the normal layer code, so
    // half-transparent pixels take on some of that colour. Without it, the alpha is dropped and
    // the stored colours appear as they are.
    TIELayer over;
    over.Bitmap = b;
    TIEBitmap out(b.Width(), b.Height(), ie24RGB);
    out.Fill(ColorRGB(background));
    MergeLayer(over, out);
    b = std::move(out);
  }
  b.RemoveAlphaChannel();
  Update();
}

// The bitmap stays owned by the view, and the pointer is good only while that layer exists. An
// index out of range gives null.
TIEBitmap* TImageEnView::ProcLayerBitmap(int index) {
  if (index < 0 || index >= LayersCount()) return nullptr;
  return &FLayers[size_t(index)]->Bitmap;
}

// Layer state streams (undo kinds 4 and 5): the count, the current index and every layer's
// position, size, visibility, transparency, operation and identity; kind 5 adds the current
// layer's pixels.
bool TImageEnView::ProcSaveState(int kind, std::vector<uint8_t>& stream) {
  std::ostringstream s;
  if (kind == 2) {
    SaveSelectionToStream(s);
  } else if (kind == 4 || kind == 5) {
    TWriter w(s);
    w.U32(kLayerMagic);
    w.U32(uint32_t(LayersCount()));
    w.I32(FCurrent);
    for (const auto& l : FLayers) {
      w.I32(l->PosX);
      w.I32(l->PosY);
      w.I32(l->FWidth);
      w.I32(l->FHeight);
      w.U32(l->Visible ? 1 : 0);
      w.I32(l->Transparency);
      w.I32(l->Operation);
      w.Bytes(l->Identity.data(), 16);
    }
    if (kind == 5) {
      const TIEBitmap& b = IEBitmap();
      // Pixels are written as 24-bit rows whatever the layer's own format, so the loader can read
      // them straight into an ie24RGB bitmap of the same width. An empty layer is stored as 0 x 0.
      const TIEBitmap b24 = b.IsEmpty() ? TIEBitmap() : IEAs24(b);
      w.I32(b24.Width());
      w.I32(b24.Height());
      for (int y = 0; y < b24.Height(); ++y) w.Bytes(b24.ScanLine(y), b24.RowLen());
    }
  } else {
    return false;
  }
  stream = ToBytes(s);
  return true;
}

void TImageEnView::ProcLoadState(int kind, const std::vector<uint8_t>& stream) {
  std::istringstream s(std::string(stream.begin(), stream.end()));
  if (kind == 2) {
    LoadSelectionFromStream(s);
    return;
  }
  if (kind != 4 && kind != 5) return;
  TReader r(s);
  uint32_t magic = 0, count = 0;
  int32_t current = 0;
  if (!r.U32(magic) || magic != kLayerMagic || !r.U32(count) || !r.I32(current)) return;
  // Properties are restored only onto the same set of layers.
  if (int(count) != LayersCount()) return;
  for (auto& l : FLayers) {
    int32_t op = 0;
    uint32_t vis = 0;
    if (!r.I32(l->PosX) || !r.I32(l->PosY) || !r.I32(l->FWidth) || !r.I32(l->FHeight) || !r.U32(vis) ||
        !r.I32(l->Transparency) || !r.I32(op) || !r.Bytes(l->Identity.data(), 16))
      return;
    l->Visible = vis != 0;
    l->Operation = TIERenderOperation(op);
  }
  // Set before the pixels are read, because IEBitmap() then names the layer that was current when
  // the state was saved.
  FCurrent = std::clamp(int(current), 0, LayersCount() - 1);
  if (kind == 5) {
    int32_t w = 0, h = 0;
    if (r.I32(w) && r.I32(h) && w >= 0 && h >= 0 && int64_t(w) * h <= kIEMaxPixels) {
      TIEBitmap b(w, h, ie24RGB);
      bool ok = true;
      for (int y = 0; y < h && ok; ++y) ok = r.Bytes(b.ScanLine(y), b.RowLen());
      // The layer's bitmap is replaced only when all rows arrived; a short stream leaves its
      // pixels as they were.
      if (ok) IEBitmap() = std::move(b);
    }
  }
  Update();
}

// ---------------------------------------------------------------------------------------
// Vector objects

int TImageEnVect::AddNewObject(const TIEVObject& object) {
  FObjects.push_back(object);
  update();
  return ObjectsCount() - 1;
}

void TImageEnVect::RemoveObject(int index) {
  if (index < 0 || index >= ObjectsCount()) return;
  FObjects.erase(FObjects.begin() + index);
  update();
}

void TImageEnVect::RemoveAllObjects() {
  FObjects.clear();
  update();
}

// Writes the fields in a fixed order without a version number; LoadFromStreamIEV must read them in
// exactly this order.
void TImageEnVect::SaveToStreamIEV(std::ostream& out) const {
  TWriter w(out);
  w.U32(kVectMagic);
  w.U32(uint32_t(FObjects.size()));
  for (const TIEVObject& o : FObjects) {
    w.I32(o.Kind);
    w.I32(o.X1);
    w.I32(o.Y1);
    w.I32(o.X2);
    w.I32(o.Y2);
    w.I32(o.PenColor);
    w.I32(o.PenWidth);
    w.I32(o.BrushColor);
    w.U32(o.Filled ? 1 : 0);
    w.Str(o.Text);
    w.Str(o.FontName);
    w.I32(o.FontHeight);
  }
}

// Objects are collected in a separate list and swapped in after the last one is read, so a damaged
// stream returns false and leaves the current objects in place.
bool TImageEnVect::LoadFromStreamIEV(std::istream& in) {
  TReader r(in);
  uint32_t magic = 0, n = 0;
  if (!r.U32(magic) || magic != kVectMagic || !r.U32(n) || n > 1000000) return false;
  std::vector<TIEVObject> objs;
  for (uint32_t i = 0; i < n; ++i) {
    TIEVObject o;
    int32_t kind = 0;
    uint32_t filled = 0;
    // The kind is checked against the known range before it is cast to the enum. Text may take up
    // to 1 MiB, the font name 1024 bytes.
    if (!r.I32(kind) || kind < iekLINE || kind > iekTEXT || !r.I32(o.X1) || !r.I32(o.Y1) || !r.I32(o.X2) ||
        !r.I32(o.Y2) || !r.I32(o.PenColor) || !r.I32(o.PenWidth) || !r.I32(o.BrushColor) || !r.U32(filled) ||
        !r.Str(o.Text) || !r.Str(o.FontName, 1024) || !r.I32(o.FontHeight))
      return false;
    o.Kind = TIEVObjectKind(kind);
    o.Filled = filled != 0;
    objs.push_back(std::move(o));
  }
  FObjects = std::move(objs);
  update();
  return true;
}

// Handles kind 3, the vector objects, and passes the other kinds to the base class, so one undo
// mechanism serves both.
bool TImageEnVect::ProcSaveState(int kind, std::vector<uint8_t>& stream) {
  if (kind != 3) return TImageEnView::ProcSaveState(kind, stream);
  std::ostringstream s;
  SaveToStreamIEV(s);
  stream = ToBytes(s);
  return true;
}

void TImageEnVect::ProcLoadState(int kind, const std::vector<uint8_t>& stream) {
  if (kind != 3) return TImageEnView::ProcLoadState(kind, stream);
  std::istringstream s(std::string(stream.begin(), stream.end()));
  LoadFromStreamIEV(s);
}

void TImageEnVect::PaintOverlay(QPainter& p) {
  // Saved and restored so that antialiasing, pen, brush and font do not carry over to the layer
  // boxes and the selection outline drawn afterwards.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double z = Zoom() / 100.0;
  for (const TIEVObject& o : FObjects) {
    const TPoint a = BitmapToControl({o.X1, o.Y1});
    const TPoint b = BitmapToControl({o.X2, o.Y2});
    // Objects may be stored with their corners in any order, so shapes and text use a normalized
    // rectangle; a line keeps its own end points.
    const QRect r = QRect(QPoint(a.X, a.Y), QPoint(b.X, b.Y)).normalized();
    const TRGB pc = ColorRGB(o.PenColor), bc = ColorRGB(o.BrushColor);
    // Pens grow and shrink with the zoom but never below one pixel: a width of 2 at 25% would be
    // 0.5 and is drawn as 1.
    p.setPen(QPen(QColor(pc.r, pc.g, pc.b), std::max(1.0, o.PenWidth * z)));
    p.setBrush(o.Filled ? QBrush(QColor(bc.r, bc.g, bc.b)) : QBrush(Qt::NoBrush));
    switch (o.Kind) {
      case iekLINE: p.drawLine(a.X, a.Y, b.X, b.Y); break;
      case iekBOX: p.drawRect(r); break;
      case iekELLIPSE: p.drawEllipse(r); break;
      case iekTEXT: {
        QFont f(QString::fromStdString(o.FontName));
        // The font height follows the zoom as well, and the minimum of 1 is needed because Qt does
        // not accept a pixel size of zero.
        f.setPixelSize(std::max(1, int(o.FontHeight * z)));
        p.setFont(f);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(o.Text));
        break;
      }
    }
  }
  p.restore();
}
