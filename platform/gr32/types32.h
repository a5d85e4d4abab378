// Small geometry records shared by the bitmap, the resamplers and the transformations.
//
// Rectangles are half-open: Left and Top are inside, Right and Bottom are the first
// column and row outside, so a W x H bitmap is the rectangle (0, 0, W, H).
#pragma once

#include <algorithm>

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TFloatPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

struct TFloatRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool IsEmpty() const { return !(Right > Left) || !(Bottom > Top); }
  friend bool operator==(const TFloatRect&, const TFloatRect&) = default;
};

inline TRect MakeRect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TFloatRect FloatRect(const TRect& r) { return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}; }

// The overlap of two rectangles; an empty result has Right <= Left or Bottom <= Top.
inline TRect IntersectRect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}
