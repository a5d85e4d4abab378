#include "projects/photoframe.h"

#include <algorithm>
#include <cmath>

namespace {

int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

void MakeOpaque(TBitmap32& b) {
  TColor32* p = b.Bits();
  const size_t n = size_t(b.Width()) * size_t(b.Height());
  for (size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}

// The source's pixels replace dst's with src's top-left corner at (x, y), clipped to dst
// (an opaque draw without a copy of the source).
void CopyPixels(const TBitmap32& src, TBitmap32& dst, int x, int y) {
  const int x0 = std::max(0, x), x1 = std::min(dst.Width(), x + src.Width());
  const int y0 = std::max(0, y), y1 = std::min(dst.Height(), y + src.Height());
  if (x0 >= x1) return;
  for (int row = y0; row < y1; ++row)
    std::copy_n(src.PixelPtr(x0 - x, row - y), x1 - x0, dst.PixelPtr(x0, row));
}

// `count` copies of `tile` side by side (horizontal) or stacked, stretched into `dst` of F.
void DrawEdge(TBitmap32& F, const TBitmap32& tile, int count, bool horizontal, const TRect& dst) {
  if (count <= 0 || dst.IsEmpty()) return;
  const int t = tile.Width();
  TBitmap32 strip(horizontal ? count * t : t, horizontal ? t : count * t);
  strip.Clear(0);
  TBitmap32 src;
  src.Assign(tile);
  src.SetDrawMode(dmOpaque);
  for (int i = 0; i < count; ++i) src.DrawTo(strip, horizontal ? i * t : 0, horizontal ? 0 : i * t);
  strip.SetDrawMode(dmOpaque);
  strip.DrawTo(F, dst);
}

}  // namespace

int FrameDepth(int photoWidth, int percent) {
  return std::max(1, RoundInt(percent / 100.0 * photoWidth));
}

TFrameGeometry PhotoFrameGeometry(int W, int H, int t, int a, bool keepProportions) {
  TFrameGeometry g;
  if (W <= 0 || H <= 0 || t <= 0 || a <= 0) return g;
  const double ratio = double(W) / double(H);
  // Every border is at least one pixel: the tile scale divides by it, and a small photo or a
  // wide panorama would otherwise round a border to nothing.
  if (keepProportions) {
    int b = std::max(1, RoundInt(a / ratio));
    if (W < H) {
      a = std::max(1, RoundInt(a / 1.3));
      b = std::max(1, RoundInt(a / ratio));
      g.Frame = {RoundInt(double(t) / b * (W + 2 * a)), RoundInt(double(t) / b * (H + 2 * b))};
      g.Result = {W + 2 * a, H + 2 * b};
    } else {
      g.Frame = {RoundInt(double(t) / a * (W + 2 * a)), RoundInt(double(t) / a * (H + 2 * b))};
      g.Result = {W + 2 * a - 2, H + 2 * b};
    }
    g.A = a;
    g.B = b;
    g.PhotoAt = {a - 1, b};
  } else {
    g.A = g.B = a;
    g.Frame = {RoundInt(double(t) / a * (W + 2 * a)), RoundInt(double(t) / a * (H + 2 * a))};
    g.Result = {W + 2 * a, H + 2 * a};
    g.PhotoAt = {a, a};
  }
  g.Valid = g.Frame.cx > 0 && g.Frame.cy > 0 && g.Result.cx > 0 && g.Result.cy > 0;
  return g;
}

TBitmap32 ComposePhotoFrame(const TBitmap32& photo, const TBitmap32& tileIn, int a, bool keepProportions) {
  const int t = std::min(tileIn.Width(), tileIn.Height());
  const TFrameGeometry g = PhotoFrameGeometry(photo.Width(), photo.Height(), t, a, keepProportions);
  TBitmap32 out;
  if (!g.Valid) {
    out.Assign(photo);
    MakeOpaque(out);
    return out;
  }
  // Oriented tiles; a tile that is not square is cut to its centred square.
  TBitmap32 top(t, t);
  top.Clear(0);
  TBitmap32 src;
  src.Assign(tileIn);
  src.SetDrawMode(dmOpaque);
  src.DrawTo(top, -(tileIn.Width() - t) / 2, -(tileIn.Height() - t) / 2);
  TBitmap32 bottom, right, left;
  bottom.Assign(top);
  bottom.FlipVert();
  right.Assign(top);
  right.Rotate90();
  left.Assign(top);
  left.Rotate270();

  const int Wf = g.Frame.cx, Hf = g.Frame.cy;
  const int iw = Wf - 2 * t, ih = Hf - 2 * t;
  const int nx = RoundInt(double(Wf) / t), ny = RoundInt(double(Hf) / t);
  TBitmap32 F(Wf, Hf);
  F.Clear(0);
  DrawEdge(F, top, nx, true, {t, 0, t + iw, t});
  DrawEdge(F, bottom, nx, true, {t, t + ih, t + iw, 2 * t + ih});
  DrawEdge(F, right, ny, false, {t + iw, t, 2 * t + iw, t + ih});
  DrawEdge(F, left, ny, false, {0, t, t, t + ih});
  // Corners, split along the diagonal from the outer to the inner corner.
  for (int y = 0; y < t; ++y)
    for (int x = 0; x < t; ++x) {
      F.SetPixelS(x, y, x >= y ? top.Pixel(x, y) : left.Pixel(x, y));
      F.SetPixelS(t + iw + x, y, x <= t - 1 - y ? top.Pixel(x, y) : right.Pixel(x, y));
      F.SetPixelS(t + iw + x, t + ih + y, x >= y ? right.Pixel(x, y) : bottom.Pixel(x, y));
      F.SetPixelS(x, t + ih + y, x <= t - 1 - y ? left.Pixel(x, y) : bottom.Pixel(x, y));
    }

  out.SetSize(g.Result.cx, g.Result.cy);
  if (keepProportions) {
    out.Clear(0);
    CopyPixels(photo, out, g.PhotoAt.X, g.PhotoAt.Y);
    F.SetDrawMode(dmBlend);
    F.DrawTo(out, out.BoundsRect());
  } else {
    F.SetDrawMode(dmOpaque);
    F.DrawTo(out, out.BoundsRect());
    CopyPixels(photo, out, g.PhotoAt.X, g.PhotoAt.Y);
  }
  MakeOpaque(out);
  return out;
}
