/*
 * Computes crop frames in floating-point photo coordinates and turns them into whole pixels only
 * when the crop is made. CropToRect takes its rectangle from CropSourceRect, which orders, clamps
 * and rounds any frame, so frames may be inverted or hang over the photo until then.
 */
#include "imageops/crop_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Halves to even; NaN and infinities read as 0 and huge values are held inside int.
int RoundCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

TFloatRect InitialCropFrame(int width, int height) {
  const double w = width, h = height;
  const double side = 0.05 * w;
  // A 1000 x 80 photo has a side margin of 50, which used twice would exceed the height; here it
  // gets 4 at top and bottom.
  const double topBottom = 0.1 * w >= h ? 0.05 * h : side;
  return {side, topBottom, w - side, h - topBottom};
}

TFloatRect ShapeCropFrame(const TFloatRect& frame, int w, int h, bool exact, bool portrait) {
  if (w <= 0 || h <= 0) return frame;
  if (portrait) std::swap(w, h);
  TFloatRect r = frame;
  if (exact) {
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
  } else {
    // A frame 300 wide with 3 : 2 becomes 200 high, or 450 with portrait.
    r.Bottom = r.Top + RoundCoord(std::fabs(r.Right - r.Left) / (double(w) / h));
  }
  return r;
}

QSize CropPresetSize(int index) {
  // The empty entry is a default QSize, which is -1 x -1, so test it with isEmpty rather than
  // against zero.
  static const QSize kSizes[kCropPresetCount] = {{}, {100, 100}, {539, 333}, {720, 576}, {1772, 1181}, {2480, 1772}};
  if (index < 0 || index >= kCropPresetCount) return {};
  return kSizes[index];
}

TRect CropSourceRect(const TFloatRect& frame, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const double l = std::max(std::min(frame.Left, frame.Right), 0.0);
  const double t = std::max(std::min(frame.Top, frame.Bottom), 0.0);
  const double r = std::min(std::max(frame.Left, frame.Right), double(width));
  const double b = std::min(std::max(frame.Top, frame.Bottom), double(height));
  // A frame dragged wholly off the photo, or thinner than a pixel, still keeps one pixel.
  const int left = std::clamp(RoundCoord(l), 0, width - 1);
  const int top = std::clamp(RoundCoord(t), 0, height - 1);
  // left is at most width - 1, so the lower bound never passes the upper one, as std::clamp
  // requires. On a photo 100 wide, a frame from 150 to 200 gives left 99 and right 100.
  const int right = std::clamp(RoundCoord(r), left + 1, width);
  const int bottom = std::clamp(RoundCoord(b), top + 1, height);
  return {left, top, right, bottom};
}

void CropToRect(TBitmap32& photo, const TFloatRect& frame) {
  const TRect src = CropSourceRect(frame, photo.Width(), photo.Height());
  if (src.IsEmpty()) return;
  // The part is copied out row by row before SetSize, because the resize changes the row length
  // and the old pixels can't be relied on afterwards.
  TBitmap32 part(src.Width(), src.Height());
  for (int y = 0; y < part.Height(); ++y)
    std::memcpy(part.ScanLine(y), photo.PixelPtr(src.Left, src.Top + y), size_t(part.Width()) * sizeof(TColor32));
  // The photo keeps its own resampler and draw mode: only its pixels change.
  photo.SetSize(part.Width(), part.Height());
  std::memcpy(photo.Bits(), part.Bits(), size_t(part.Width()) * size_t(part.Height()) * sizeof(TColor32));
  photo.Changed();
}
