// Retouch brushes: for one stamp a brush computes a small work image under its footprint
// from a source bitmap (the effect), then blends it into the destination through the shape,
// whose blue byte is the inverse coverage (0 = full effect, 255 = none). The blends use
// 8-bit weights with shr-8 arithmetic; the destination's alpha is always kept.
#pragma once

#include <cstdint>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/color32.h"

// Combines a work pixel (Color) into Pixel with an 8-bit weight.
using TBrushBlendProc = void (*)(TColor32 Color, TColor32& Pixel, uint8_t Weight);

// Work := the window of Bmp whose top-left corner is (Left, Top). Work keeps its size; the
// part of the window outside Bmp is transparent black.
void CopyBrushWindow(TBitmap32& Work, const TBitmap32& Bmp, int Left, int Top);

// As CopyBrushWindow, but a coordinate below 0 is moved up by Bmp's size and one at or past
// it moved down by the size (once); positions still outside stay transparent black.
void CopyBrushWindowWrapped(TBitmap32& Work, const TBitmap32& Bmp, int Left, int Top);

// 3x3 sharpening of red, green and blue with the kernel K (row by row from the top-left),
// divisor Divisor and scale Scale: value := round(Scale * (sum div Divisor)) + own value,
// limited to 0..255, alpha 255. Border pixels stay as they are.
void Sharpen3x3(TBitmap32& Bmp, const int K[9], int Divisor, double Scale);

// The 256-entry tone curve of the burn brush: a power curve set by Amount (0..100) and its
// direction.
void BuildBurnTable(uint8_t Table[256], uint8_t Amount, bool Darken);

class TGTBrush {
public:
  TGTBrush() = default;
  virtual ~TGTBrush() = default;
  TGTBrush(const TGTBrush&) = delete;
  TGTBrush& operator=(const TGTBrush&) = delete;

  // Copies the footprint, sets the hot spot to its middle and resizes the work image.
  void SetShape(const TBitmap32& Shape);
  // Copies the bitmap the effect reads.
  void SetSource(const TBitmap32& Bitmap);
  // nullptr: the work pixel replaces the source pixel outright.
  void SetBlendProc(TBrushBlendProc Proc) { FBlendProc = Proc; }
  void SetOpacity(uint8_t Value) { FOpacity = Value; }

  // The default blend: nothing when Color = Pixel or the weight (alpha(Color) * Weight) shr 8
  // is 0; otherwise red, green and blue of Pixel move towards Color by that weight of 256.
  // Pixel's alpha is kept.
  static void AlphaBlend(TColor32 Color, TColor32& Pixel, uint8_t Weight);

  // Gives Work the size of Shape.
  virtual void ShapeChanged();
  // Fills Work for a stamp centred on (SrcX, SrcY) of Source.
  virtual void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY);
  // Prepares Work and blends it into Dest around (DstX, DstY); pixels whose work, source or
  // destination position falls outside its bitmap are skipped.
  virtual void Stamp(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY);

  const TBitmap32& Source() const { return FSource; }
  const TBitmap32& Shape() const { return FShape; }
  const TBitmap32& Work() const { return FWork; }
  int CenterX() const { return FCenterX; }
  int CenterY() const { return FCenterY; }
  uint8_t Opacity() const { return FOpacity; }
  TBrushBlendProc BlendProc() const { return FBlendProc; }

protected:
  TBitmap32 FSource;
  TBitmap32 FShape;
  TBitmap32 FWork;
  TBrushBlendProc FBlendProc = &TGTBrush::AlphaBlend;
  int FCenterX = 0;
  int FCenterY = 0;
  uint8_t FOpacity = 255;
};

// Lays a colour over the source with weight alpha(Color) * Opacity.
class TPaintBrush : public TGTBrush {
public:
  TColor32 Color() const { return FColor; }
  void SetColor(TColor32 Color);
  void ShapeChanged() override;
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  TColor32 FColor = 0xFF000000u;
};

// Gaussian blur of the area under the brush, radius Amount * 4 / 100 + 1.
class TBlurBrush : public TGTBrush {
public:
  uint8_t Amount() const { return FAmount; }
  void SetAmount(uint8_t Value);  // at most 100
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  uint8_t FAmount = 100;
};

// 3x3 sharpening with scale Amount / 1150.
class TSharpenBrush : public TGTBrush {
public:
  uint8_t Amount() const { return FAmount; }
  void SetAmount(uint8_t Value);  // at most 100
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  uint8_t FAmount = 100;
};

// Darkens or lightens through a tone table rebuilt only when the amount or direction changes.
class TBurnBrush : public TGTBrush {
public:
  TBurnBrush();
  uint8_t Amount() const { return FAmount; }
  bool Darken() const { return FDarken; }
  const uint8_t* Table() const { return FTable; }
  void SetAmount(uint8_t Value);  // at most 100
  void SetDarken(bool Value);
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  uint8_t FTable[256] = {};
  uint8_t FAmount = 100;
  bool FDarken = true;
};

// Pushes each channel away from (Amount > 0) or towards (Amount < 0) the middle grey.
class TContrastBrush : public TGTBrush {
public:
  int Amount() const { return FAmount; }
  void SetAmount(int Value);  // -100..100
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  int FAmount = 100;
};

// Paints a pattern: tiled from the picture's origin, or (not tiled) the pattern's own pixel
// under each source position, as the undo brush does with the opened photo.
class TPatternBrush : public TGTBrush {
public:
  const TBitmap32& Pattern() const { return FPattern; }
  bool Tiled() const { return FTiled; }
  void SetPattern(const TBitmap32& Bitmap) { FPattern = Bitmap; }
  void SetTiled(bool Value) { FTiled = Value; }
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  TBitmap32 FPattern;
  bool FTiled = true;
};

// Scales the HSL saturation by 1 + Amount / 255; -255 turns the area grey.
class TSaturationBrush : public TGTBrush {
public:
  int Amount() const { return FAmount; }
  void SetAmount(int Value);  // -255..255
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  int FAmount = 0;
};

// Recolours with a fixed hue and saturation, keeping each pixel's lightness shifted by
// Lightness / 512.
class TColorizeBrush : public TGTBrush {
public:
  int Hue() const { return FHue; }
  int Lightness() const { return FLightness; }
  void SetHue(int Value);        // brought into 0..360 by whole turns
  void SetLightness(int Value);  // -255..255
  int Saturation = 64;           // 0..255 as set by the colour box; not limited
  void PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

private:
  int FHue = 0;
  int FLightness = 0;
};
