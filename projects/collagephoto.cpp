/*
 * Tilts a photo by sending its colours and its alpha through the same affine turn as two separate
 * bitmaps, then joining them again. RotatedExtent is the common measure: it sizes the canvas,
 * centres the turn on it and places the layer, so the three agree.
 */
#include "projects/collagephoto.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gr32/color32.h"
#include "platform/gr32/transforms.h"
#include "platform/rtl/portablemath.h"

namespace {

int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

// The turn about the centre of a w x h source onto a canvas of the given extent.
TAffineTransformation Turn(int w, int h, double angle, TFloatPoint extent) {
  // The order matters: the photo's centre goes to the origin, the turn happens there, and the
  // result moves to the canvas centre.
  TAffineTransformation t;
  t.SrcRect = {0, 0, double(w), double(h)};
  t.Translate(-w / 2.0, -h / 2.0);
  t.Rotate(angle);
  t.Translate(extent.X / 2.0, extent.Y / 2.0);
  return t;
}

}  // namespace

TFloatPoint RotatedExtent(int w, int h, double angle) {
  const double t = angle * std::numbers::pi / 180.0;
  // The same extent on every processor, as the rotation itself (see portablemath.h).
  const double c = std::fabs(portable_math::Cos(t)), s = std::fabs(portable_math::Sin(t));
  // Absolute values make the sign of the angle irrelevant; 400 x 300 turned by 90 degrees gives
  // about 300 x 400.
  return {c * w + s * h, s * w + c * h};
}

TBitmap32 RotateCollagePhoto(const TBitmap32& photo, double angle) {
  if (photo.Empty() || !std::isfinite(angle)) return {};
  const int w = photo.Width(), h = photo.Height();
  const TFloatPoint ext = RotatedExtent(w, h, angle);
  const int nw = std::max(1, RoundInt(ext.X)), nh = std::max(1, RoundInt(ext.Y));
  const TAffineTransformation t = Turn(w, h, angle, ext);

  TBitmap32 colour;
  colour.Assign(photo);
  colour.SetDrawMode(dmOpaque);
  colour.SetMasterAlpha(255);
  TBitmap32 mask(w, h);
  for (int y = 0; y < h; ++y) {
    TColor32* c = colour.ScanLine(y);
    TColor32* m = mask.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // A photo 4 pixels or less on a side is all edge and comes out fully transparent.
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      // The alpha must be read before the next line overwrites it.
      m[x] = Gray32(edge ? 0 : AlphaComponent(c[x]));
      c[x] |= 0xFF000000u;
    }
  }
  mask.SetDrawMode(dmOpaque);

  TBitmap32 out(nw, nh);
  out.Clear(0xFF000000u);
  Transform(out, colour, t);
  TBitmap32 turnedMask(nw, nh);
  turnedMask.Clear(0);
  Transform(turnedMask, mask, t);
  IntensityToAlpha(out, turnedMask);
  return out;
}

TFloatRect RotatedLocation(const TFloatRect& loc, int w, int h, double angle) {
  const TFloatPoint ext = RotatedExtent(w, h, angle);
  // Only the left and top of the location are read, so the centre holds when it measures w x h. At
  // (100, 50), 400 x 300 turned by 90 degrees moves to about (150, 0).
  const double left = loc.Left + (w - ext.X) / 2.0, top = loc.Top + (h - ext.Y) / 2.0;
  return {left, top, left + ext.X, top + ext.Y};
}
