/*
 * Keeps the pixel store of a 32-bit bitmap and draws rectangles, lines, polygons and other bitmaps
 * into it. Shapes are clipped as a whole or pixel by pixel, then stored or combined with the
 * destination's own combine mode, while an unstretched bitmap draw takes its mode and master alpha
 * from the source and hands clipped rows to CombineRow, possibly on several threads. Width, height
 * and store have to change together, because row addresses are computed from the width. Operations
 * made of several steps open an update, close it and then call Changed() themselves, since closing
 * an update notifies nobody.
 */
#include "platform/gr32/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/gr32/resample_impl.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/simd.h"

using namespace gr32_detail;

const char* const kAllocFailedText = "Not enough memory for this picture.";

EBitmapAllocError::EBitmapAllocError() : std::runtime_error(kAllocFailedText) {}

// ---------------------------------------------------------------------------------------
// Construction, copies, properties

TBitmap32::TBitmap32() : FResampler(std::make_unique<TNearestResampler>()) {}

TBitmap32::TBitmap32(int width, int height) : TBitmap32() { SetSize(width, height); }

TBitmap32::TBitmap32(const TBitmap32& other)
    : FWidth(other.FWidth), FHeight(other.FHeight), FBits(other.FBits) {
  CopyPropertiesFrom(other);
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
  if (this != &other) {
    // The pixel copy comes first because it is the step that needs the most memory: if it throws,
    // width and height have not been touched. Unlike Assign, this operator does not call
    // Changed().
    FBits = other.FBits;
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    CopyPropertiesFrom(other);
  }
  return *this;
}

// A moved-from bitmap is empty, with its properties kept (its resampler reads as nearest).
TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : FWidth(std::exchange(other.FWidth, 0)),
      FHeight(std::exchange(other.FHeight, 0)),
      FBits(std::move(other.FBits)),
      FDrawMode(other.FDrawMode),
      FCombineMode(other.FCombineMode),
      FMasterAlpha(other.FMasterAlpha),
      FOuterColor(other.FOuterColor),
      FPenColor(other.FPenColor),
      FResampler(std::move(other.FResampler)),
      FFont(other.FFont) {
  // Makes the store empty to match the 0 x 0 size, whatever state the move left it in.
  other.FBits.clear();
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
  // Without this test a self-move would set the size to 0 and then clear the pixels.
  if (this == &other) return *this;
  FWidth = std::exchange(other.FWidth, 0);
  FHeight = std::exchange(other.FHeight, 0);
  FBits = std::move(other.FBits);
  other.FBits.clear();
  FDrawMode = other.FDrawMode;
  FCombineMode = other.FCombineMode;
  FMasterAlpha = other.FMasterAlpha;
  FOuterColor = other.FOuterColor;
  FPenColor = other.FPenColor;
  FResampler = std::move(other.FResampler);
  FFont = other.FFont;
  return *this;
}

// The result is a reference, so the fallback is static and outlives the call. It serves bitmaps
// whose resampler was moved away.
const TCustomResampler& TBitmap32::Resampler() const {
  static const TNearestResampler kNearest;
  if (FResampler) return *FResampler;
  return kNearest;
}
TBitmap32::~TBitmap32() = default;

// The pen position, the open update count and OnChange are left as they are in this bitmap.
void TBitmap32::CopyPropertiesFrom(const TBitmap32& src) {
  FDrawMode = src.FDrawMode;
  FCombineMode = src.FCombineMode;
  FMasterAlpha = src.FMasterAlpha;
  FOuterColor = src.FOuterColor;
  FPenColor = src.FPenColor;
  // Each bitmap owns its resampler alone, so a copy needs a clone; a moved-from source has none
  // and gives a nearest one.
  FResampler = src.FResampler ? src.FResampler->Clone() : std::make_unique<TNearestResampler>();
  FFont = src.FFont;
}

void TBitmap32::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // One zero side makes both zero, so all empty bitmaps have the same size and asking for 5 x 0 on
  // an empty bitmap counts as no change.
  if (width == 0 || height == 0) {
    width = 0;
    height = 0;
  }
  // An unchanged size keeps the pixels and sends no notification, so callers that need a blank
  // bitmap must clear it themselves.
  if (width == FWidth && height == FHeight) return;
  // The new store is complete before the old one is released, so both exist for a moment. Width
  // and height follow only after the step that can throw.
  FBits = AllocatePixelStore<TColor32>(size_t(width) * size_t(height), 0u);
  FWidth = width;
  FHeight = height;
  Changed();
}

TColor32 TBitmap32::PixelS(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return Pixel(x, y);
}

void TBitmap32::SetPixelS(int x, int y, TColor32 c) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  SetPixel(x, y, c);
}

void TBitmap32::SetPixelTS(int x, int y, TColor32 c) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  TColor32& d = *PixelPtr(x, y);
  d = FCombineMode == cmMerge ? MergeReg(c, d) : BlendReg(c, d);
}

void TBitmap32::Clear(TColor32 color) {
  std::fill(FBits.begin(), FBits.end(), color);
  Changed();
}

// The limit is applied before narrowing: 300 becomes 255, where a bare cast to a byte would give
// 44.
void TBitmap32::SetMasterAlpha(int a) { FMasterAlpha = uint8_t(std::clamp(a, 0, 255)); }

void TBitmap32::SetResampler(std::unique_ptr<TCustomResampler> r) {
  FResampler = r ? std::move(r) : std::make_unique<TNearestResampler>();
  Changed();
}

// Closing the last update does not report what happened meanwhile; the caller follows with
// Changed(). A surplus call is ignored, so the count cannot go below zero.
void TBitmap32::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
}

void TBitmap32::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange();
}

void TBitmap32::Assign(const TBitmap32& src) {
  if (&src == this) return;
  // The open update silences the notification from SetSize, so listeners are not called while the
  // new size still has blank pixels. The catch block closes it again, otherwise a failed
  // allocation would mute the bitmap for good.
  BeginUpdate();
  try {
    SetSize(src.Width(), src.Height());
  } catch (...) {
    EndUpdate();
    throw;
  }
  std::copy(src.FBits.begin(), src.FBits.end(), FBits.begin());
  CopyPropertiesFrom(src);
  EndUpdate();
  Changed();
}

void TBitmap32::Assign24(const uint8_t* rows, int width, int height, int stride) {
  BeginUpdate();
  try {
    SetSize(width, height);
  } catch (...) {
    EndUpdate();
    throw;
  }
  // The loops run on the size SetSize settled on, so a zero or negative width or height copies
  // nothing.
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* s = rows + size_t(y) * size_t(stride);
    TColor32* d = ScanLine(y);
    for (int x = 0; x < FWidth; ++x, s += 3) d[x] = Color32(s[2], s[1], s[0]);
  }
  EndUpdate();
  Changed();
}

// ---------------------------------------------------------------------------------------
// Orientation

void TBitmap32::FlipHorz() {
  for (int y = 0; y < FHeight; ++y) std::reverse(ScanLine(y), ScanLine(y) + FWidth);
  Changed();
}

void TBitmap32::FlipVert() {
  // Stops at half the height, since going further would swap the rows back. With 5 rows, 0 and 1
  // trade places with 4 and 3, and row 2 stays.
  for (int y = 0; y < FHeight / 2; ++y)
    std::swap_ranges(ScanLine(y), ScanLine(y) + FWidth, ScanLine(FHeight - 1 - y));
  Changed();
}

void TBitmap32::Rotate180() {
  // Rows have no padding, so reversing the whole store turns rows and columns at once: index y * w
  // + x goes to (h - 1 - y) * w + (w - 1 - x).
  std::reverse(FBits.begin(), FBits.end());
  Changed();
}

void TBitmap32::QuarterTurn(bool clockwise) {
  if (Empty()) return;
  const int w = FWidth, h = FHeight;
  // A turned bitmap has a different row length, so the result is built in a second store. If this
  // allocation throws, the bitmap is unchanged.
  TPixelStore<TColor32> out = AllocatePixelStore<TColor32>(FBits.size());
  // The result is h wide. Clockwise, source (x, y) goes to (h - 1 - y, x); counter-clockwise
  // to (y, w - 1 - x). Blocks of 64 x 64 keep both sides in cache.
  constexpr int kBlock = 64;
  for (int by = 0; by < h; by += kBlock)
    for (int bx = 0; bx < w; bx += kBlock)
      for (int y = by; y < std::min(by + kBlock, h); ++y) {
        const TColor32* s = ScanLine(y);
        const int xEnd = std::min(bx + kBlock, w);
        if (clockwise) {
          // For a 3 x 2 source, the top-right pixel (2, 0) lands at index 2 * 2 + (2 - 1 - 0) = 5,
          // the bottom-right corner of the 2 x 3 result.
          for (int x = bx; x < xEnd; ++x) out[size_t(x) * h + (h - 1 - y)] = s[x];
        } else {
          for (int x = bx; x < xEnd; ++x) out[size_t(w - 1 - x) * h + y] = s[x];
        }
      }
  // Store and size are exchanged only now, because ScanLine in the loops above still needs the old
  // width.
  FBits.swap(out);
  FWidth = h;
  FHeight = w;
  Changed();
}

void TBitmap32::Rotate90() { QuarterTurn(true); }

void TBitmap32::Rotate270() { QuarterTurn(false); }

// ---------------------------------------------------------------------------------------
// Rectangles

void TBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 c) {
  const TRect r = IntersectRect({x1, y1, x2, y2}, BoundsRect());
  if (r.IsEmpty()) return;
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(ScanLine(y) + r.Left, ScanLine(y) + r.Right, c);
  Changed();
}

void TBitmap32::FillRectTS(int x1, int y1, int x2, int y2, TColor32 c) {
  const TRect r = IntersectRect({x1, y1, x2, y2}, BoundsRect());
  // A fully transparent colour returns before any pixel work and without a notification.
  if (r.IsEmpty() || AlphaComponent(c) == 0) return;
  for (int y = r.Top; y < r.Bottom; ++y) {
    TColor32* d = ScanLine(y);
    if (FCombineMode == cmMerge)
      for (int x = r.Left; x < r.Right; ++x) d[x] = MergeReg(c, d[x]);
    else
      for (int x = r.Left; x < r.Right; ++x) d[x] = BlendReg(c, d[x]);
  }
  Changed();
}

void TBitmap32::FrameRectS(int x1, int y1, int x2, int y2, TColor32 c) {
  if (x2 <= x1 || y2 <= y1) return;
  // The side lines leave out the rows of the top and bottom lines. A frame one pixel high has both
  // of those on the same row, which does no harm because the colour is stored, not combined. The
  // update reduces four notifications to one.
  BeginUpdate();
  FillRect(x1, y1, x2, y1 + 1, c);
  FillRect(x1, y2 - 1, x2, y2, c);
  FillRect(x1, y1 + 1, x1 + 1, y2 - 1, c);
  FillRect(x2 - 1, y1 + 1, x2, y2 - 1, c);
  EndUpdate();
  Changed();
}

void TBitmap32::RaiseRectTS(int x1, int y1, int x2, int y2, int contrast) {
  if (contrast == 0 || x2 - x1 < 1 || y2 - y1 < 1) return;
  // Widened to 64 bits so that the smallest int can be negated and the products below cannot
  // overflow.
  const int64_t a = contrast < 0 ? -int64_t(contrast) : int64_t(contrast);
  // Contrast 20 gives light alpha 20 * 512 / 100 = 102 and dark alpha 20 * 255 / 100 = 51. Light
  // reaches its limit of 255 at contrast 50, dark at 100.
  const TColor32 light = SetAlpha(0x00FFFFFFu, uint8_t(std::min<int64_t>(255, a * 512 / 100)));
  const TColor32 dark = SetAlpha(0x00000000u, uint8_t(std::min<int64_t>(255, a * 255 / 100)));
  const TColor32 topLeft = contrast > 0 ? light : dark;
  const TColor32 bottomRight = contrast > 0 ? dark : light;
  BeginUpdate();
  // Dark/bottom-right side first covers the bottom line and the right column above it.
  FillRectTS(x1, y2 - 1, x2, y2, bottomRight);         // bottom: x1 .. x2 - 1
  FillRectTS(x2 - 1, y1, x2, y2 - 1, bottomRight);     // right: y1 .. y2 - 2
  FillRectTS(x1, y1, x2 - 1, y1 + 1, topLeft);         // top: x1 .. x2 - 2
  FillRectTS(x1, y1 + 1, x1 + 1, y2 - 1, topLeft);     // left: y1 + 1 .. y2 - 2
  EndUpdate();
  Changed();
}

// ---------------------------------------------------------------------------------------
// Lines

namespace {

// Walks from one end to the other in whole steps, keeping a running error that decides when each
// axis moves. From (0, 0) to (4, 2) it plots (0, 0), (1, 1), (2, 1) and (3, 2), and (4, 2) only
// with drawLast. The end test comes before the plot, so a line of zero length draws nothing
// without drawLast. 64-bit coordinates keep the differences from overflowing.
template <class Plot>
void Bresenham(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool drawLast, Plot plot) {
  const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = -(y2 > y1 ? y2 - y1 : y1 - y2);
  const int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    if (x1 == x2 && y1 == y2) {
      if (drawLast) plot(int(x1), int(y1));
      return;
    }
    plot(int(x1), int(y1));
    // The doubled error is read once, before either axis moves, so both tests judge the same
    // position and a diagonal step can happen in one round.
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// Lines whose ends lie far outside the bitmap are first cut to a margin around it (so that
// the walk stays short); lines near the bitmap keep their exact pixel path.
bool ClipFarLine(int& x1, int& y1, int& x2, int& y2, int w, int h) {
  // A 100 x 50 bitmap gives 216, so the margin rectangle runs from -216 to 316 across and to 266
  // down. 64 bits keep the sums in range for large bitmaps.
  const int64_t far = int64_t(std::max(w, h)) * 2 + 16;
  auto isFar = [&](int x, int y) { return x < -far || y < -far || x > w + far || y > h + far; };
  if (!isFar(x1, y1) && !isFar(x2, y2)) return true;
  // Liang-Barsky against the margin rectangle.
  const double lo = -double(far), hiX = double(w + far), hiY = double(h + far);
  const double ax = x1, ay = y1, dx = double(x2) - x1, dy = double(y2) - y1;
  // t0 and t1 bound the part of the line still inside, as fractions of its length; each of the
  // four sides can only narrow it.
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - lo, hiX - ax, ay - lo, hiY - ay};
  for (int i = 0; i < 4; ++i) {
    // The line is parallel to this side: it is either wholly outside or not limited by it, and
    // dividing by zero is avoided.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means the line enters across this side, a positive one that it leaves. For a
    // 100 x 100 bitmap and a line from (-1000, 50) to (50, 50), the left side gives t0 = 784 /
    // 1050, which moves the start to x = -216.
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  x1 = int(std::nearbyint(ax + t0 * dx));
  y1 = int(std::nearbyint(ay + t0 * dy));
  x2 = int(std::nearbyint(ax + t1 * dx));
  y2 = int(std::nearbyint(ay + t1 * dy));
  return true;
}

}  // namespace

void TBitmap32::LineS(int x1, int y1, int x2, int y2, TColor32 c, bool drawLast) {
  if (!ClipFarLine(x1, y1, x2, y2, FWidth, FHeight)) return;
  // Clipping only shortens the walk; the margin still reaches outside the bitmap, so each pixel
  // goes through the checked SetPixelS.
  Bresenham(x1, y1, x2, y2, drawLast, [&](int x, int y) { SetPixelS(x, y, c); });
  Changed();
}

void TBitmap32::LineTS(int x1, int y1, int x2, int y2, TColor32 c, bool drawLast) {
  if (!ClipFarLine(x1, y1, x2, y2, FWidth, FHeight)) return;
  Bresenham(x1, y1, x2, y2, drawLast, [&](int x, int y) { SetPixelTS(x, y, c); });
  Changed();
}

void TBitmap32::MoveTo(int x, int y) {
  FPenX = x;
  FPenY = y;
}

void TBitmap32::LineToS(int x, int y) {
  // The pen is shared with the fractional calls, so its position is cut towards zero here: 2.9
  // starts at 2. The end pixel is left out and becomes the start of the next segment, which means
  // the last point of a chain stays undrawn.
  LineS(int(FPenX), int(FPenY), x, y, FPenColor);
  MoveTo(x, y);
}

void TBitmap32::LineToTS(int x, int y) {
  // Leaving out the end pixel matters more here than for stored lines: a shared corner would
  // otherwise be combined twice and show too strong.
  LineTS(int(FPenX), int(FPenY), x, y, FPenColor);
  MoveTo(x, y);
}

void TBitmap32::MoveToF(double x, double y) {
  FPenX = x;
  FPenY = y;
}

void TBitmap32::LineToFS(double x, double y) {
  LineFS(FPenX, FPenY, x, y, FPenColor);
  MoveToF(x, y);
}

void TBitmap32::LineFS(double x1, double y1, double x2, double y2, TColor32 c, bool drawLast) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  constexpr double kFar = 1e8;
  // A line with an end this far away is dropped whole, not clipped, which keeps the later
  // conversions to int in range.
  if (std::abs(x1) > kFar || std::abs(y1) > kFar || std::abs(x2) > kFar || std::abs(y2) > kFar) return;
  const uint8_t alpha = AlphaComponent(c);
  // Work in centre coordinates (pixel i has its centre at i), major axis along "x".
  x1 -= 0.5;
  y1 -= 0.5;
  x2 -= 0.5;
  y2 -= 0.5;
  // Steep lines have their axes exchanged, so that the loop visits one position per step along the
  // longer axis and leaves no gaps; plot exchanges them back.
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  if (steep) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  auto plot = [&](int major, int minor, double share) {
    // Shares that round to alpha 0 are skipped. The rest go through SetPixelTS, which supplies
    // both the clipping and the combine mode.
    const int a = int(std::nearbyint(alpha * share));
    if (a <= 0) return;
    if (steep) SetPixelTS(minor, major, SetAlpha(c, uint8_t(a)));
    else SetPixelTS(major, minor, SetAlpha(c, uint8_t(a)));
  };
  const int c1 = int(std::nearbyint(x1)), c2 = int(std::nearbyint(x2));
  if (c1 == c2 && !drawLast) return;
  // Columns (along the major axis) from c1 to c2, the last one only with drawLast, limited
  // to the ones that can touch the bitmap.
  int lo = std::min(c1, drawLast ? c2 : (c2 > c1 ? c2 - 1 : c2 + 1));
  // Without drawLast the end column is dropped from whichever side it lies on: 2 to 6 covers
  // columns 2 to 5, and 6 to 2 covers 3 to 6.
  int hi = std::max(c1, drawLast ? c2 : (c2 > c1 ? c2 - 1 : c2 + 1));
  lo = std::max(lo, -1);
  hi = std::min(hi, steep ? FHeight : FWidth);
  // Both ends can share a major coordinate only when the line is a single point, because the
  // longer axis was chosen above; the gradient is then 0.
  const double grad = x2 == x1 ? 0.0 : (y2 - y1) / (x2 - x1);
  const double minorLimit = double(steep ? FWidth : FHeight) + 1.0;
  for (int col = lo; col <= hi; ++col) {
    // Computed afresh from the start point and not accumulated, so raising lo to the bitmap's edge
    // does not shift the line.
    const double py = y1 + (col - x1) * grad;
    if (!(py > -2.0 && py < minorLimit)) continue;
    const double fy = std::floor(py);
    const double f = py - fy;
    // At py = 3.25 with alpha 200, row 3 gets 0.75 of it, 150, and row 4 gets 0.25, 50.
    plot(col, int(fy), 1.0 - f);
    plot(col, int(fy) + 1, f);
  }
  Changed();
}

// ---------------------------------------------------------------------------------------
// Polygons

void TBitmap32::PolygonTS(const std::vector<TFloatPoint>& points, TColor32 c, bool nonZero) {
  if (points.size() < 3 || Empty() || AlphaComponent(c) == 0) return;
  // A single NaN or infinite coordinate drops the whole polygon, since the sorting and the
  // conversions below need finite numbers.
  for (const TFloatPoint& p : points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
  double minY = points[0].Y, maxY = points[0].Y;
  for (const TFloatPoint& p : points) {
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  // Clamped while still a double, so a huge coordinate cannot overflow the int.
  const int y0 = int(std::clamp(std::floor(minY), 0.0, double(FHeight)));
  const int y1 = int(std::clamp(std::ceil(maxY), 0.0, double(FHeight)));
  if (y0 >= y1) return;
  constexpr int kSub = 4;
  std::vector<float> cover(size_t(FWidth) + 1);
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> xs;
  const size_t n = points.size();
  for (int y = y0; y < y1; ++y) {
    std::fill(cover.begin(), cover.end(), 0.0f);
    bool any = false;
    for (int s = 0; s < kSub; ++s) {
      // Samples at the middle of each sub-row: y + 0.125, 0.375, 0.625 and 0.875.
      const double sy = y + (s + 0.5) / kSub;
      xs.clear();
      for (size_t i = 0; i < n; ++i) {
        const TFloatPoint& a = points[i];
        const TFloatPoint& b = points[(i + 1) % n];
        // One end is included and the other is not, so a vertex lying exactly on the sample line
        // is counted once where the outline passes through it. Horizontal edges fail both tests,
        // which also keeps the division below from meeting zero.
        if ((a.Y <= sy && b.Y > sy) || (b.Y <= sy && a.Y > sy)) {
          const double t = (sy - a.Y) / (b.Y - a.Y);
          xs.push_back({a.X + t * (b.X - a.X), b.Y > a.Y ? 1 : -1});
        }
      }
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
      int winding = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        winding += xs[i].dir;
        // The winding number adds 1 for each downward edge and subtracts 1 for each upward one.
        // The even-odd rule ignores direction and fills every second gap between the sorted
        // crossings.
        const bool inside = nonZero ? winding != 0 : (i % 2 == 0);
        if (!inside) continue;
        // Exact horizontal coverage of [xa, xb) on this sub-row.
        const double xa = std::clamp(xs[i].x, 0.0, double(FWidth));
        const double xb = std::clamp(xs[i + 1].x, 0.0, double(FWidth));
        if (xb <= xa) continue;
        any = true;
        const int ia = int(std::floor(xa)), ib = int(std::floor(xb));
        if (ia == ib) {
          cover[ia] += float(xb - xa);
        } else {
          // A span from 1.25 to 3.5 adds 0.75 to pixel 1, 1 to pixel 2 and 0.5 to pixel 3,
          // together its length of 2.25.
          cover[ia] += float(ia + 1 - xa);
          for (int x = ia + 1; x < ib; ++x) cover[x] += 1.0f;
          // A span clamped to the right edge ends at FWidth, where no pixel is left to cover.
          if (ib < FWidth) cover[ib] += float(xb - ib);
        }
      }
    }
    if (!any) continue;
    TColor32* d = ScanLine(y);
    const uint8_t alpha = AlphaComponent(c);
    for (int x = 0; x < FWidth; ++x) {
      // The four sub-rows are averaged: a sum of 2 is half coverage, so alpha 200 becomes 100.
      // Coverage is gathered for the whole row before any colour is applied, so a pixel is
      // combined once even where the outline crosses itself.
      const float cv = std::min(1.0f, cover[x] / kSub);
      if (cv <= 0.0f) continue;
      const int a = int(alpha * cv + 0.5f);
      if (a == 0) continue;
      const TColor32 f = SetAlpha(c, uint8_t(a));
      d[x] = FCombineMode == cmMerge ? MergeReg(f, d[x]) : BlendReg(f, d[x]);
    }
  }
  Changed();
}

// ---------------------------------------------------------------------------------------
// Drawing at a point

namespace {

// Blending N pixels at a time, each lane doing BlendReg in whole numbers (the bytes of the
// pixel loop); whole blocks only, returns where they stopped. Eight pixels with AVX2,
// sixteen with AVX-512; the baseline blends pixel by pixel (SSE2 has no 32-bit
// multiplication).
template <int N>
inline LUMEREL_KERNEL_INLINE int BlendRowBlocks(const TColor32* src, TColor32* dst, int n, uint8_t master) {
  typedef typename gr32_detail::TWordLanes<N>::U U;
  int i = 0;
  // With n = 70 and N = 8 this returns 64; the caller has to blend the last 6 pixels itself.
  for (; i + N <= n; i += N) {
    U s, d;
    // Copying through memcpy lets rows start at any pixel, with no alignment demanded of either
    // pointer.
    std::memcpy(&s, src + i, sizeof s);
    std::memcpy(&d, dst + i, sizeof d);
    if (master != 255) s = gr32_detail::MasterAlphaLanes(s, master);
    d = gr32_detail::BlendLanes(s, d);
    std::memcpy(dst + i, &d, sizeof d);
  }
  return i;
}

LUMEREL_TARGET_AVX2 int BlendRowAvx2(const TColor32* src, TColor32* dst, int n, uint8_t master) {
  return BlendRowBlocks<8>(src, dst, n, master);
}
LUMEREL_TARGET_AVX512 int BlendRowAvx512(const TColor32* src, TColor32* dst, int n, uint8_t master) {
  return BlendRowBlocks<16>(src, dst, n, master);
}

// Rows shorter than this blend pixel by pixel without asking for the level.
constexpr int kVectorBlendMin = 64;

}  // namespace

namespace gr32_detail {

// Combines n source pixels into dst, which also receives the result. Copy ignores master and uses
// memcpy, so its two rows must not overlap. Merge goes pixel by pixel at any length; only Blend
// has a vector path.
void CombineRow(const TColor32* src, TColor32* dst, int n, CombineOp op, uint8_t master) {
  switch (op) {
    case CombineOp::Copy:
      std::memcpy(dst, src, size_t(n) * sizeof(TColor32));
      break;
    case CombineOp::Blend:
      if (n >= kVectorBlendMin) {
        typedef int TBlendRow(const TColor32*, TColor32*, int, uint8_t);
        // At the baseline level the pointer is null and done stays 0, so the pixel loop takes the
        // whole row. With 100 pixels either vector version does 96 and leaves 4.
        TBlendRow* const blocks = ForSimdLevel<TBlendRow*>(SimdLevel(), nullptr, BlendRowAvx2, BlendRowAvx512);
        const int done = blocks ? blocks(src, dst, n, master) : 0;
        src += done;
        dst += done;
        n -= done;
      }
      if (master == 255)
        for (int i = 0; i < n; ++i) dst[i] = BlendReg(src[i], dst[i]);
      else
        for (int i = 0; i < n; ++i) dst[i] = CombinePixel<CombineOp::Blend>(src[i], dst[i], master);
      break;
    case CombineOp::Merge:
      if (master == 255)
        for (int i = 0; i < n; ++i) dst[i] = MergeReg(src[i], dst[i]);
      else
        for (int i = 0; i < n; ++i) dst[i] = CombinePixel<CombineOp::Merge>(src[i], dst[i], master);
      break;
  }
}

}  // namespace gr32_detail

void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY) const { DrawTo(dst, dstX, dstY, BoundsRect()); }

void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY, const TRect& srcRect) const {
  TRect s = IntersectRect(srcRect, BoundsRect());
  if (s.IsEmpty()) return;
  // Shift the destination origin by what the source clip removed.
  dstX += s.Left - srcRect.Left;
  dstY += s.Top - srcRect.Top;
  const TRect d = IntersectRect({dstX, dstY, dstX + s.Width(), dstY + s.Height()}, dst.BoundsRect());
  if (d.IsEmpty()) return;
  // What the destination clip cut off at the left or top is skipped in the source too: with dstX =
  // -3, reading starts 3 pixels further right.
  const int sx = s.Left + (d.Left - dstX), sy = s.Top + (d.Top - dstY);
  const CombineOp op = CombineOpOf(*this);
  // At master alpha 0 a combining draw has nothing to add. An opaque draw does not use master
  // alpha, so it must go on.
  if (op != CombineOp::Copy && FMasterAlpha == 0) return;
  if (&dst == this) {
    // Drawing a bitmap onto itself: read from a copy of the rows.
    const TBitmap32 copy(*this);
    copy.DrawTo(dst, dstX, dstY, srcRect);
    return;
  }
  // Each destination row is combined from its own source row: rows go to the threads.
  ParallelRows(d.Height(), d.Width(), [&](int first, int last) {
    // y counts from the top of the clipped area, on both sides. Each thread writes only its own
    // destination rows, and the notification waits until ParallelRows has returned.
    for (int y = first; y < last; ++y)
      CombineRow(PixelPtr(sx, sy + y), dst.PixelPtr(d.Left, d.Top + y), d.Width(), op, FMasterAlpha);
  });
  dst.Changed();
}

// ---------------------------------------------------------------------------------------
// Colour filters

namespace {

template <class F>
void MapPixels(TBitmap32& dst, const TBitmap32& src, F f) {
  // Resizing replaces dst's store, so the pixel pointers are taken after it. In place no resize is
  // needed, and each pixel is read before the same index is written.
  if (&dst != &src) dst.SetSize(src.Width(), src.Height());
  const size_t n = size_t(src.Width()) * size_t(src.Height());
  const TColor32* s = src.Bits();
  TColor32* d = dst.Bits();
  for (size_t i = 0; i < n; ++i) d[i] = f(s[i]);
  dst.Changed();
}

}  // namespace

void ColorToGrayscale(TBitmap32& dst, const TBitmap32& src, bool preserveAlpha) {
  MapPixels(dst, src, [preserveAlpha](TColor32 c) {
    return Gray32(Intensity(c), preserveAlpha ? AlphaComponent(c) : uint8_t(255));
  });
}

void InvertRGB(TBitmap32& dst, const TBitmap32& src) { MapPixels(dst, src, InvertColor); }

void AlphaToGrayscale(TBitmap32& dst, const TBitmap32& src) {
  MapPixels(dst, src, [](TColor32 c) { return Gray32(AlphaComponent(c)); });
}

void IntensityToAlpha(TBitmap32& dst, const TBitmap32& src) {
  // Unlike the filters above, dst is not resized: pixels beyond the overlap keep their alpha, and
  // an empty overlap changes nothing though Changed() is still called.
  const int w = std::min(dst.Width(), src.Width()), h = std::min(dst.Height(), src.Height());
  ParallelRows(h, w, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const TColor32* s = src.ScanLine(y);
      TColor32* d = dst.ScanLine(y);
      for (int x = 0; x < w; ++x) d[x] = SetAlpha(d[x], Intensity(s[x]));
    }
  });
  dst.Changed();
}
