// Dressing a whole photo: borders with an inner contour, a bevelled 3D outline, a mirrored
// reflection under a turned photo, and the corner sets of the 3D compositions. Pure
// functions on bitmaps; the side panels call them on a copy of the document.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/color32.h"
#include "platform/gr32/types32.h"

// ---- Borders ----
struct TBorderSettings {
  // Border widths in 1/400 of the photo width (all four measured on the width).
  int Up = 20, Down = 20, Left = 20, Right = 20;
  TColor32 Color = Color32FromWin(0x9FB7FD);
  int Cont = 0;  // inner contour width in pixels (0: none)
  TColor32 ContColor = 0xFFFFFFFFu;
};
struct TBorderGeometry {
  TSize Canvas;
  TPoint PhotoAt;
};
TBorderGeometry BorderGeometry(int W, int H, const TBorderSettings& s);
// The photo on a canvas of the border colour, the contour (when Cont > 0) framing it.
TBitmap32 ComposeBorders(const TBitmap32& photo, const TBorderSettings& s);

// ---- 3D outline ----
// The bevel of each ring, outermost first, for a W-wide document whose panel copy is
// backupWidth wide: n = round(W / 100 x widthPercent) rings, ring a raised by
// round((n - m a) k) with k = 2400 / backupWidth x depth / 50 and m = 2 for a sunken inner
// half, else 1. No rings for an empty width.
std::vector<int> ContourRingAmounts(int W, int backupWidth, int widthPercent, int depth, bool sunkenInside);
void Draw3DContour(TBitmap32& doc, int backupWidth, int widthPercent, int depth, bool sunkenInside);

// ---- Reflection ----
// The page offset of the reflection under the photo: H - 0.14 W, rounded.
int ReflectionOffset(int W, int H);
// The photo turned in perspective at the top of a W x round(1.6 H) page of `background`,
// its mirror image faded by `fadeMask` (stretched; white = opaque) and drawn at master
// alpha `opacity` below it. An empty photo or mask gives an empty bitmap: the caller
// reports the missing mask and keeps the photo.
TBitmap32 MakeReflection(const TBitmap32& photo, const TBitmap32& fadeMask, TColor32 background, int opacity);

// ---- 3D compositions ----
constexpr int kCompose3DVariants = 8;
// Where the photo's top-left, top-right, bottom-right and bottom-left corners go in
// variant v for a W x H photo. False for a variant outside 0..7.
bool Compose3DCorners(int v, double W, double H, std::array<TFloatPoint, 4>& corners);

struct TCompose3DOptions {
  bool Round = true;    // rounded corners through the corner mask
  bool Shadow = false;  // a soft shadow to the lower right
  bool Glow = false;    // a glowing margin; offered only while Round and Shadow are off
  TColor32 Background = 0xFFFFFFFFu;
};
// Which options take effect: the glow is offered only while neither rounding nor shadow is
// checked, and checking the glow withdraws both.
TCompose3DOptions EffectiveCompose3D(const TCompose3DOptions& o);
// The photo centred on a white canvas widened by 0.15 W on every side; the glow mask
// (stretched, its intensity) becomes the canvas's alpha.
TBitmap32 AddGlowMargin(const TBitmap32& photo, const TBitmap32& glowMask);
// Softens a grey w x h plane (row after row) in place with count + 1 split-blur passes of
// distance 3: byte for byte what SplitBlurRepeated does to each channel of the same grey
// picture, on one channel instead of three.
void BlurShadowMask(std::vector<uint8_t>& grey, int w, int h, int count);
// The picture on a canvas a = round(7/150 w) larger each way, over a black shadow of its own
// shape moved by b = round(7/300 w) and softened by repeated split blurs.
TBitmap32 AddLayerShadow(const TBitmap32& layer);
// The page size of the composition: the photo's, widened by the glow margin when the glow
// takes effect.
TSize Compose3DPageSize(int W, int H, const TCompose3DOptions& options);
// The composition of variant v flattened onto the background: `backdrop` stretched over the
// page when it is given and not empty, else the background colour. Rounding needs
// `roundMask`, the glow `glowMask`; a needed mask that is empty, or a variant outside 0..7,
// gives an empty bitmap (the caller reports it and keeps the photo).
TBitmap32 Compose3D(const TBitmap32& photo, int v, const TCompose3DOptions& options, const TBitmap32& roundMask,
                    const TBitmap32& glowMask, const TBitmap32* backdrop = nullptr);
