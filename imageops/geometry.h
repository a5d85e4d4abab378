// Geometry kernels: exact quarter turns, the three-shear rotation, the nearest-pixel rotation
// of one-bit pictures and mirroring. They work on the plain row views of resample.h;
// TImageEnProc::Rotate and Flip wrap them.
#pragma once

#include <string>

#include "imageops/resample.h"

// Quarter turn of a picture whose pixels are src.Channels bytes each. Counter-clockwise,
// the pixel at (x, y) moves to (y, W - 1 - x); clockwise to (H - 1 - y, x). dst is H x W.
void QuarterTurn(const TPixView& src, const TPixView& dst, bool counterClockwise);
void QuarterTurnBits(const TBitView& src, const TBitView& dst, bool counterClockwise);
// Half turn of a one-bit picture: rows in reverse order, each row's bits reversed.
void HalfTurnBits(const TBitView& src, const TBitView& dst);

// The angle left over after the whole quarter turns of a 24-bit rotation: the angle is cut
// to thousandths of a degree (toward zero) and taken modulo 360; every quarter turn beyond
// +-45 degrees is counted in quarterTurns (positive = counter-clockwise).
double RotateRemainder(double angle, int& quarterTurns);

// Sizes of the three-shear rotation of a W x H picture by d degrees (0 < |d| <= 45).
struct TShearSizes {
  double T = 0, S = 0;  // |tan(theta / 2)| and |sin theta|
  int M = 0, V = 0, O1 = 0, U = 0, Ho = 0, Wo = 0;
};
TShearSizes ShearSizes(int W, int H, double degrees);

// Three-shear rotation of src by d degrees (positive counter-clockwise) into dst, which
// must be sizes.Wo x sizes.Ho with src's channel count. bg holds one pixel of fill colour.
// Without antialias every shear moves whole pixels.
void ShearRotate(const TPixView& src, const TPixView& dst, double degrees, bool antialias, const uint8_t* bg,
                 TProgress* progress = nullptr);

// Nearest-pixel rotation of a one-bit picture by a degrees, general mapping (no quarter
// turn shortcuts; callers test for 90, -90, 270, 180, -180 themselves).
void RotateBitsSize(int W, int H, double a, int& newW, int& newH);
void RotateBitsMapped(const TBitView& src, const TBitView& dst, double a, bool bgWhite, TProgress* progress = nullptr);
// The same mapping on a byte plane (the alpha of a one-bit picture), 0 outside the source.
void RotateBytesMapped(const TPixView& src, const TPixView& dst, double a);

// Mirror in place: left to right (pixels of src.Channels bytes) or top to bottom.
void FlipHorizontal(const TPixView& img);
void FlipVertical(uint8_t* bits, int height, ptrdiff_t stride, size_t rowBytes);
void FlipHorizontalBits(const TBitView& img);

// Rotation of a whole bitmap with its alpha plane (filled with 0), without the frame: exact
// quarter turns, then three shears for the rest; one-bit bitmaps by inverse mapping.
void RotateIEBitmap(TIEBitmap& bmp, double angle, bool antialias, TRGB background,
                    const std::function<void(int)>& progress = {});

// A number in general decimal form with the system's decimal separator, as the undo
// captions write angles and radii ("90", "-12.5").
std::string GeneralNumber(double v);
