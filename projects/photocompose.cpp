/*
 * Composes pictures from a photo: coloured borders, a raised contour, a reflection, and a turn in
 * perspective with rounding, glow or shadow. Most functions work on copies and return a new
 * bitmap; Draw3DContour and BlurShadowMask change what they are given. The perspective effects
 * share one path: QuadSource prepares a copy, DrawQuad maps it onto a transparent canvas, and that
 * canvas is blended onto the page. Masks act through their brightness, which becomes alpha before
 * the picture goes through the quad. Distances are mostly fractions of the photo's size, so the
 * look holds at different resolutions.
 */
#include "projects/photocompose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gr32/resamplers.h"
#include "platform/gr32/transforms.h"
#include "imageops/pixel_filters.h"

namespace {

// NaN and infinity give 0, and large values stop at 2e9, inside int's range, so that the cast
// stays defined.
int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

// With alpha 0, canvas pixels that no quad covers leave the page under them unchanged when
// blended.
constexpr TColor32 kTransparentWhite = 0x00FFFFFFu;

// The outermost row and column on every side made transparent, so the turned photo's edge
// blends into what lies under it instead of showing resampled edge pixels.
void ClearOuterBorder(TBitmap32& b) {
  // Colours stay and alpha alone is cleared. A picture one or two pixels wide or high ends up
  // wholly transparent.
  const int w = b.Width(), h = b.Height();
  for (int x = 0; x < w; ++x) {
    b.SetPixel(x, 0, SetAlpha(b.Pixel(x, 0), 0));
    b.SetPixel(x, h - 1, SetAlpha(b.Pixel(x, h - 1), 0));
  }
  for (int y = 0; y < h; ++y) {
    b.SetPixel(0, y, SetAlpha(b.Pixel(0, y), 0));
    b.SetPixel(w - 1, y, SetAlpha(b.Pixel(w - 1, y), 0));
  }
}

// `src` (blend mode, draft resampler) drawn through the quad onto `dst`.
void DrawQuad(TBitmap32& dst, const TBitmap32& src, const std::array<TFloatPoint, 4>& q) {
  // The corners run clockwise from the top left: the source's top left goes to q[0], its bottom
  // left to q[3].
  TProjectiveTransformation t;
  t.SrcRect = {0, 0, double(src.Width()), double(src.Height())};
  t.X0 = q[0].X, t.Y0 = q[0].Y, t.X1 = q[1].X, t.Y1 = q[1].Y;
  t.X2 = q[2].X, t.Y2 = q[2].Y, t.X3 = q[3].X, t.Y3 = q[3].Y;
  Transform(dst, src, t);
}

// A copy ready for a perspective turn: blend mode, transparent outer border, draft sampling.
TBitmap32 QuadSource(const TBitmap32& photo) {
  TBitmap32 b;
  b.Assign(photo);
  // Draw mode and master alpha are set after Assign, so they hold whatever the photo brought
  // along.
  b.SetDrawMode(dmBlend);
  b.SetMasterAlpha(255);
  b.NewResampler<TDraftResampler>();
  ClearOuterBorder(b);
  return b;
}

// The mask stretched over the picture; its intensity becomes the picture's alpha.
void StretchedMaskToAlpha(TBitmap32& b, const TBitmap32& maskPicture) {
  TBitmap32 m;
  m.Assign(maskPicture);
  // Drawn opaque so that the mask picture's own alpha has no part in the result.
  m.SetDrawMode(dmOpaque);
  TBitmap32 mask(b.Width(), b.Height());
  m.DrawTo(mask, mask.BoundsRect());
  IntensityToAlpha(b, mask);
}

// The middle of a split-blur row whose neighbour rows are other rows: nothing it reads is
// written here, so the loop runs across many pixels at once.
void SplitBlurRowInner(const uint8_t* __restrict above, const uint8_t* __restrict below, uint8_t* __restrict out,
                       int x0, int x1, int d) {
  // The sum of four bytes is at most 1020 and is held in an int; the shift rounds down, so 255,
  // 255, 0 and 0 give 127. `out` must not overlap the other rows, as __restrict promises.
  for (int x = x0; x < x1; ++x) out[x] = uint8_t((above[x - d] + below[x - d] + above[x + d] + below[x + d]) >> 2);
}

}  // namespace

// The settings are 400ths of the photo's width on all four sides, so equal settings give equal
// borders on any format. An 800 x 600 photo with Left and Right 20, Up 10 and Down 30 gets borders
// of 40, 40, 20 and 60: a canvas of 880 x 680 with the photo at (40, 20).
TBorderGeometry BorderGeometry(int W, int H, const TBorderSettings& s) {
  const int left = RoundInt(W * s.Left / 400.0), top = RoundInt(W * s.Up / 400.0);
  const int right = RoundInt(W * s.Right / 400.0), bottom = RoundInt(W * s.Down / 400.0);
  return {{W + left + right, H + top + bottom}, {left, top}};
}

TBitmap32 ComposeBorders(const TBitmap32& photo, const TBorderSettings& s) {
  const int W = photo.Width(), H = photo.Height();
  const TBorderGeometry g = BorderGeometry(W, H, s);
  TBitmap32 canvas(g.Canvas.cx, g.Canvas.cy);
  canvas.Clear(s.Color);
  const int l = g.PhotoAt.X, t = g.PhotoAt.Y;
  // A filled rectangle that the photo then covers, leaving a frame around it. Cont is in pixels
  // and does not scale with the photo as the borders do.
  if (s.Cont > 0) canvas.FillRect(l - s.Cont, t - s.Cont, W + l + s.Cont, H + t + s.Cont, s.ContColor);
  // The row copy further down does not clip, so a photo reaching beyond the canvas on any side
  // must take this branch.
  if (l < 0 || t < 0 || g.Canvas.cx < l + W || g.Canvas.cy < t + H) {
    // Negative widths cut the photo: a clipped opaque draw.
    TBitmap32 p;
    p.Assign(photo);
    p.SetDrawMode(dmOpaque);
    p.DrawTo(canvas, l, t);
    return canvas;
  }
  // The photo's rows copied as they are (an opaque draw), without a working copy.
  for (int y = 0; y < H; ++y) std::memcpy(canvas.ScanLine(t + y) + l, photo.ScanLine(y), size_t(W) * sizeof(TColor32));
  return canvas;
}

std::vector<int> ContourRingAmounts(int W, int backupWidth, int widthPercent, int depth, bool sunkenInside) {
  std::vector<int> out;
  if (W <= 0 || backupWidth <= 0) return out;
  const int n = RoundInt(W / 100.0 * widthPercent);
  const double k = 2400.0 / backupWidth * (depth / 50.0);
  const int m = sunkenInside ? 2 : 1;
  // The amounts fall from the outermost ring inwards. W = 1000, backupWidth = 1200, widthPercent =
  // 1 and depth = 50 give n = 10 and k = 2: 20, 18, down to 2. With sunkenInside the step doubles:
  // 20, 16, down to -16, so the inner rings change sign.
  for (int a = 0; a < n; ++a) out.push_back(RoundInt((n - m * a) * k));
  return out;
}

void Draw3DContour(TBitmap32& doc, int backupWidth, int widthPercent, int depth, bool sunkenInside) {
  const int W = doc.Width(), H = doc.Height();
  const std::vector<int> rings = ContourRingAmounts(W, backupWidth, widthPercent, depth, sunkenInside);
  doc.BeginUpdate();
  // Ring a is inset by a pixels on each side. The update bracket holds back notifications during
  // the loop, and one Changed follows it.
  for (int a = 0; a < int(rings.size()); ++a) doc.RaiseRectTS(a, a, W - a, H - a, rings[a]);
  doc.EndUpdate();
  doc.Changed();
}

// Tied to the quads in MakeReflection: it puts the mirror's upper edge 0.01 W above the photo's
// lower edge, so no gap shows. At 1000 x 800 the offset is 660, and on the left the mirror starts
// at 760 while the photo ends at 770.
int ReflectionOffset(int W, int H) { return RoundInt(H - 0.14 * W); }

TBitmap32 MakeReflection(const TBitmap32& photo, const TBitmap32& fadeMask, TColor32 background, int opacity) {
  if (photo.Empty() || fadeMask.Empty()) return {};
  const int W = photo.Width(), H = photo.Height();
  const double w = W, h = H;
  TBitmap32 b = QuadSource(photo);

  TBitmap32 c(W, H);
  c.Clear(kTransparentWhite);
  DrawQuad(c, b, {{{0.03 * w, 0.03 * w}, {0.85 * w, 0.1 * w}, {0.85 * w, h - 0.1 * w}, {0.03 * w, h - 0.03 * w}}});

  // The mirror image, fading out downwards through the mask's intensity.
  b.FlipVert();
  // Follows the flip, so the mask's top row lies on the mirrored bottom edge, the one next to the
  // photo.
  StretchedMaskToAlpha(b, fadeMask);
  TBitmap32 d(W, H);
  d.Clear(kTransparentWhite);
  DrawQuad(d, b, {{{0.03 * w, 0.1 * w}, {0.85 * w, 0.03 * w}, {0.85 * w, h - 0.22 * w}, {0.03 * w, h - 0.03 * w}}});

  // The page ends before the mirror does: at 1000 x 800 it is 1280 high while the mirror would
  // reach 1430, and the rest is clipped.
  TBitmap32 page(W, RoundInt(1.6 * h));
  page.Clear(background);
  d.SetDrawMode(dmBlend);
  // Scales the fade already held in the mirror's alpha; it does not replace it.
  d.SetMasterAlpha(opacity);
  d.DrawTo(page, 0, ReflectionOffset(W, H));
  c.SetDrawMode(dmBlend);
  // Drawn last, so the photo covers the strip where the two overlap.
  c.DrawTo(page, 0, 0);
  return page;
}

// The corners have the order DrawQuad expects. For another v the function returns false with q
// untouched, so q must not be used then. With W = 1000 and H = 800, v = 0 gives (150, 100), (850,
// 100), (970, 700) and (30, 700), a picture leaning away at the top.
bool Compose3DCorners(int v, double W, double H, std::array<TFloatPoint, 4>& q) {
  switch (v) {
    case 0: q = {{{0.15 * W, 0.1 * W}, {0.85 * W, 0.1 * W}, {0.97 * W, H - 0.1 * W}, {0.03 * W, H - 0.1 * W}}}; break;
    case 1: q = {{{0.03 * W, 0.1 * W}, {0.97 * W, 0.1 * W}, {0.85 * W, H - 0.1 * W}, {0.15 * W, H - 0.1 * W}}}; break;
    case 2: q = {{{0.03 * W, 0.03 * W}, {0.97 * W, 0.15 * H}, {0.97 * W, H - 0.03 * W}, {0.03 * W, 0.85 * H}}}; break;
    case 3: q = {{{0.06 * W, 0.03 * W}, {0.94 * W, 0.15 * H}, {0.94 * W, 0.85 * H}, {0.06 * W, H - 0.03 * W}}}; break;
    case 4: q = {{{0.06 * W, 0.15 * H}, {0.94 * W, 0.03 * W}, {0.94 * W, 0.85 * H}, {0.06 * W, H - 0.03 * W}}}; break;
    case 5: q = {{{0.2 * W, 0.15 * H}, {0.8 * W, 0}, {W, H}, {0, 0.85 * H}}}; break;
    case 6: q = {{{0.25 * W, 0.15 * H}, {W, 0}, {W, H}, {0.25 * W, 0.85 * H}}}; break;
    case 7: q = {{{0.02 * H, 0.02 * H}, {W - 0.02 * H, 0.1 * H}, {0.7 * W, 0.98 * H}, {0.15 * W, 0.75 * H}}}; break;
    default: return false;
  }
  return true;
}

// Round and Shadow may go together, Glow stands alone. Each test reads the given options, not the
// ones already changed, so Glow combined with either of the others leaves none of the three on.
TCompose3DOptions EffectiveCompose3D(const TCompose3DOptions& o) {
  TCompose3DOptions e = o;
  e.Glow = o.Glow && !o.Round && !o.Shadow;
  e.Round = o.Round && !o.Glow;
  e.Shadow = o.Shadow && !o.Glow;
  return e;
}

TBitmap32 AddGlowMargin(const TBitmap32& photo, const TBitmap32& glowMask) {
  const int W = photo.Width(), H = photo.Height();
  // Compose3DPageSize repeats this margin, and the two must stay equal for the announced size to
  // match the picture.
  const int k = RoundInt(0.15 * W);
  TBitmap32 canvas(W + 2 * k, H + 2 * k);
  canvas.Clear(0xFFFFFFFFu);
  TBitmap32 p;
  p.Assign(photo);
  p.SetDrawMode(dmOpaque);
  p.DrawTo(canvas, k, k);
  // Covers the whole canvas, white margin included, so the mask shapes the glow as well as the
  // photo.
  StretchedMaskToAlpha(canvas, glowMask);
  return canvas;
}

void BlurShadowMask(std::vector<uint8_t>& grey, int w, int h, int count) {
  if (w <= 0 || h <= 0 || grey.size() < size_t(w) * size_t(h)) return;
  constexpr int d = 3;
  // Runs count + 1 passes, so a count of 0 still blurs once. Each pass works in place from top to
  // bottom: the row above already holds this pass's values and the row below the previous ones, so
  // the order of rows is part of the result.
  for (int i = 0; i <= count; ++i)
    for (int y = 0; y < h; ++y) {
      const uint8_t* above = grey.data() + size_t(y - d < 0 ? y : y - d) * size_t(w);
      const uint8_t* below = grey.data() + size_t(y + d >= h ? y : y + d) * size_t(w);
      uint8_t* out = grey.data() + size_t(y) * size_t(w);
      auto at = [&](int x) {
        const int l = x - d < 0 ? x : x - d;
        const int r = x + d >= w ? x : x + d;
        out[x] = uint8_t((above[l] + below[l] + above[r] + below[r]) >> 2);
      };
      // Left to right as the three-channel pass runs: the edge columns read themselves.
      const int inner0 = std::min(d, w), inner1 = std::max(inner0, w - d);
      for (int x = 0; x < inner0; ++x) at(x);
      // In the first and last three rows `above` or `below` is the row being written. They need
      // the plain loop, which reads values stored a moment ago and would break the __restrict
      // promise.
      if (above != out && below != out) SplitBlurRowInner(above, below, out, inner0, inner1, d);
      else
        for (int x = inner0; x < inner1; ++x)
          out[x] = uint8_t((above[x - d] + below[x - d] + above[x + d] + below[x + d]) >> 2);
      for (int x = inner1; x < w; ++x) at(x);
    }
}

TBitmap32 AddLayerShadow(const TBitmap32& layer) {
  const int w = layer.Width(), h = layer.Height();
  if (w <= 0 || h <= 0) return {};
  // The layer grows by a, and the shape moves by half of that, which leaves room for the blur on
  // the right and below. A width of 600 gives a = 28 and b = 14.
  const int a = RoundInt(w * 7 / 150.0), b = RoundInt(w * 7 / 300.0);
  const int sw = w + a, sh = h + a;
  // The shape as grey (white where the picture is opaque), moved by b; nothing elsewhere.
  std::vector<uint8_t> shape(size_t(sw) * size_t(sh), 0);
  for (int y = 0; y < h && y + b < sh; ++y) {
    const TColor32* src = layer.ScanLine(y);
    uint8_t* dst = shape.data() + size_t(y + b) * size_t(sw) + b;
    for (int x = 0; x < w && x + b < sw; ++x) dst[x] = AlphaComponent(src[x]);
  }
  // The blur grows with the width so that it looks alike at different sizes: sw = 628 asks for 8,
  // hence 9 passes.
  BlurShadowMask(shape, sw, sh, RoundInt(10.0 * sw / 800));

  // Black, its alpha the softened shape.
  TBitmap32 out(sw, sh);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* g = shape.data() + size_t(y) * size_t(sw);
    TColor32* row = out.ScanLine(y);
    for (int x = 0; x < sw; ++x) row[x] = TColor32(g[x]) << 24;
  }
  TBitmap32 p;
  p.Assign(layer);
  p.SetDrawMode(dmBlend);
  p.SetMasterAlpha(255);
  // At the origin while the shape was moved by b, so the shadow shows to the right and below.
  p.DrawTo(out, 0, 0);
  return out;
}

// The shadow does not count here, since Compose3D draws the enlarged layer back into the page's
// own size.
TSize Compose3DPageSize(int W, int H, const TCompose3DOptions& options) {
  if (!EffectiveCompose3D(options).Glow) return {W, H};
  const int k = RoundInt(0.15 * W);
  return {W + 2 * k, H + 2 * k};
}

TBitmap32 Compose3D(const TBitmap32& photo, int v, const TCompose3DOptions& options, const TBitmap32& roundMask,
                    const TBitmap32& glowMask, const TBitmap32* backdrop) {
  const TCompose3DOptions o = EffectiveCompose3D(options);
  if (photo.Empty() || (o.Round && roundMask.Empty()) || (o.Glow && glowMask.Empty())) return {};
  TBitmap32 p = o.Glow ? AddGlowMargin(photo, glowMask) : TBitmap32(photo);
  // Taken after the glow margin, so the corners are fractions of the widened picture.
  const int W = p.Width(), H = p.Height();
  std::array<TFloatPoint, 4> q;
  if (!Compose3DCorners(v, W, H, q)) return {};
  // Has to precede QuadSource, which clears the outer border's alpha; the other way round the mask
  // would bring it back.
  if (o.Round) StretchedMaskToAlpha(p, roundMask);
  TBitmap32 c(W, H);
  c.Clear(kTransparentWhite);
  DrawQuad(c, QuadSource(p), q);

  // The layer keeps its W x H place; with a shadow the larger picture is drawn into it.
  TBitmap32 layer = o.Shadow ? AddLayerShadow(c) : std::move(c);
  layer.SetDrawMode(dmBlend);
  layer.NewResampler<TDraftResampler>();
  TBitmap32 page(W, H);
  page.Clear(o.Background);
  if (backdrop && !backdrop->Empty()) {
    TBitmap32 back;
    back.Assign(*backdrop);
    back.SetDrawMode(dmOpaque);
    // Stretched to the whole page without regard to its proportions, opaquely, so the background
    // colour no longer shows.
    back.DrawTo(page, page.BoundsRect());
  }
  // With a shadow this shrinks the layer: at 600 pixels wide the layer has 628, so the photo
  // itself comes out slightly smaller than without one.
  layer.DrawTo(page, page.BoundsRect());
  return page;
}
