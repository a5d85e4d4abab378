/*
 * Retouching brushes that stamp a shaped patch of processed pixels onto a destination bitmap.
 * TGTBrush::Stamp drives the work: PrepareWork fills FWork, a scratch window the size of the
 * shape, and Stamp then mixes it into the destination using the shape as a mask. The brushes
 * differ mainly in PrepareWork; most let the base version copy the source pixels around the source
 * point and then alter FWork in place. A shape has to be set before stamping, because SetShape
 * fixes both the centre and the size of FWork. The free functions at the top do the window
 * copying, sharpening and tone table for the brushes.
 */
#include "imageops/retouch_brushes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imageops/gaussian_blur.h"
#include "platform/rtl/portablemath.h"

namespace {

// One range of Work columns (or rows) [First, Last) of a window that lies inside Bmp's
// extent Size, with the window's origin at Origin.
void InsideRange(int Origin, int WorkSize, int Size, int& First, int& Last) {
  // 64-bit arithmetic keeps the negation and subtraction from overflowing for extreme origins.
  // With Origin -3, WorkSize 10 and Size 5 the range is [3, 8).
  const long long lo = std::max<long long>(0, -static_cast<long long>(Origin));
  const long long hi = std::min<long long>(WorkSize, static_cast<long long>(Size) - Origin);
  First = static_cast<int>(std::min<long long>(lo, WorkSize));
  // Raising Last to at least First turns a window wholly outside the bitmap into an empty range,
  // not a reversed one.
  Last = static_cast<int>(std::max<long long>(hi, First));
}

// The wrapped coordinate of p in 0..Size-1, or -1 when one turn does not bring it inside.
int WrapOnce(long long p, int Size) {
  if (p < 0) p += Size;
  else if (p >= Size) p -= Size;
  return (p >= 0 && p < Size) ? static_cast<int>(p) : -1;
}

uint8_t ClampByte(long long v) { return static_cast<uint8_t>(std::clamp<long long>(v, 0, 255)); }

}  // namespace

void CopyBrushWindow(TBitmap32& Work, const TBitmap32& Bmp, int Left, int Top) {
  // Clearing first leaves 0 in the parts of the window that lie outside Bmp.
  Work.Clear(0);
  int x0, x1, y0, y1;
  InsideRange(Left, Work.Width(), Bmp.Width(), x0, x1);
  InsideRange(Top, Work.Height(), Bmp.Height(), y0, y1);
  // Only the columns need this test, since an empty row range simply skips the loop.
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) {
    const TColor32* src = Bmp.PixelPtr(Left + x0, Top + y);
    std::copy(src, src + (x1 - x0), Work.PixelPtr(x0, y));
  }
}

void CopyBrushWindowWrapped(TBitmap32& Work, const TBitmap32& Bmp, int Left, int Top) {
  Work.Clear(0);
  if (Bmp.Empty()) return;
  // The column mapping is the same for each row, so it is worked out once; -1 marks columns that
  // stay 0.
  std::vector<int> cols(static_cast<size_t>(Work.Width()));
  for (int x = 0; x < Work.Width(); ++x) cols[size_t(x)] = WrapOnce(static_cast<long long>(Left) + x, Bmp.Width());
  for (int y = 0; y < Work.Height(); ++y) {
    const int by = WrapOnce(static_cast<long long>(Top) + y, Bmp.Height());
    if (by < 0) continue;
    const TColor32* src = Bmp.ScanLine(by);
    TColor32* dst = Work.ScanLine(y);
    for (int x = 0; x < Work.Width(); ++x)
      if (cols[size_t(x)] >= 0) dst[x] = src[cols[size_t(x)]];
  }
}

// Adds the scaled kernel response to each pixel's own value and makes the result opaque. The
// one-pixel border is left as it was, as is a whole bitmap under 3 pixels wide or high.
void Sharpen3x3(TBitmap32& Bmp, const int K[9], int Divisor, double Scale) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w < 3 || h < 3 || Divisor == 0) return;
  // Neighbours must be read from the unmodified picture; reading Bmp would feed already sharpened
  // pixels into the next sums.
  const TBitmap32 copy = Bmp;
  for (int y = 1; y < h - 1; ++y) {
    const TColor32* rows[3] = {copy.ScanLine(y - 1), copy.ScanLine(y), copy.ScanLine(y + 1)};
    TColor32* out = Bmp.ScanLine(y);
    for (int x = 1; x < w - 1; ++x) {
      TColor32 result = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        long long sum = 0;
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) sum += static_cast<long long>(K[r * 3 + c]) * ((rows[r][x + c - 1] >> shift) & 0xFF);
        // The division by Divisor is in integers and drops the fraction before Scale applies. With
        // the sharpen brush at amount 50, a centre of 200 among neighbours of 100 gives a sum of
        // 800, about 34.8 after scaling, so the pixel becomes 235.
        const double v = std::nearbyint(Scale * static_cast<double>(sum / Divisor));
        const long long own = (copy.ScanLine(y)[x] >> shift) & 0xFF;
        result |= TColor32(ClampByte(static_cast<long long>(v) + own)) << shift;
      }
      out[x] = result;
    }
  }
}

void BuildBurnTable(uint8_t Table[256], uint8_t Amount, bool Darken) {
  double x = Amount / 100.0;
  if (Darken) x = -x;
  // The exponent of a gamma curve: below 1 lightens, above 1 darkens, and both ends of the range
  // stay in place. Amount 50 gives about 0.667, or about 1.167 with Darken.
  const double e = x >= 0 ? 1.0 / (x + 1.0) : 1.0 - x * 0.333333;
  for (int i = 0; i < 256; ++i) {
    const double y = 255.0 * portable_math::Pow(i / 255.0, e) + 0.5;
    if (y < 0) Table[i] = 0;
    else if (y >= 255) Table[i] = 255;
    else Table[i] = static_cast<uint8_t>(std::nearbyint(y));
  }
}

// ---- TGTBrush --------------------------------------------------------------------------

void TGTBrush::SetShape(const TBitmap32& Shape) {
  FShape = Shape;
  FCenterX = FShape.Width() / 2;
  FCenterY = FShape.Height() / 2;
  // Must come after FShape is assigned, because ShapeChanged sizes FWork from it.
  ShapeChanged();
}

void TGTBrush::SetSource(const TBitmap32& Bitmap) { FSource = Bitmap; }

void TGTBrush::AlphaBlend(TColor32 Color, TColor32& Pixel, uint8_t Weight) {
  if (Color == Pixel) return;
  // The weight is out of 256 and peaks at 254 (255 * 255 >> 8). A Weight of 1 gives 0 even for an
  // opaque colour, leaving the pixel alone.
  const uint32_t a = (uint32_t(AlphaComponent(Color)) * Weight) >> 8;
  if (a == 0) return;
  // The two weights add up to 256, so no channel can exceed 255 and spill into its neighbour when
  // packed.
  const uint32_t b = 256 - a;
  const uint32_t r = (RedComponent(Color) * a + RedComponent(Pixel) * b) >> 8;
  const uint32_t g = (GreenComponent(Color) * a + GreenComponent(Pixel) * b) >> 8;
  const uint32_t bl = (BlueComponent(Color) * a + BlueComponent(Pixel) * b) >> 8;
  // The destination keeps its own alpha.
  Pixel = (Pixel & 0xFF000000u) | (r << 16) | (g << 8) | bl;
}

void TGTBrush::ShapeChanged() { FWork.SetSize(FShape.Width(), FShape.Height()); }

void TGTBrush::PrepareWork(TBitmap32&, int SrcX, int SrcY, int, int) {
  // Uses the same offset as srcLeft and srcTop in Stamp, so a work pixel and the source pixel
  // paired with it come from the same place.
  CopyBrushWindow(FWork, FSource, SrcX - FCenterX, SrcY - FCenterY);
}

void TGTBrush::Stamp(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  // Shape column j maps to work column WorkLeft + j, source column SrcLeft + j and destination
  // column DstLeft + j (rows alike); the ranges of j and i keep all three inside.
  const int workLeft = FWork.Width() / 2 - FCenterX, workTop = FWork.Height() / 2 - FCenterY;
  const long long srcLeft = static_cast<long long>(SrcX) - FCenterX;
  const long long srcTop = static_cast<long long>(SrcY) - FCenterY;
  const long long dstLeft = static_cast<long long>(DstX) - FCenterX;
  const long long dstTop = static_cast<long long>(DstY) - FCenterY;
  // Each term is the first j at which one bitmap begins. With DstX 2 and FCenterX 5, dstLeft is -3
  // and j starts at 3. The source limits apply to brushes that never copy from FSource too, since
  // its row is read below.
  const long long j0 = std::max({0LL, -static_cast<long long>(workLeft), -srcLeft, -dstLeft});
  const long long j1 = std::min({static_cast<long long>(FShape.Width()),
                                 static_cast<long long>(FWork.Width()) - workLeft,
                                 FSource.Width() - srcLeft, Dest.Width() - dstLeft});
  const long long i0 = std::max({0LL, -static_cast<long long>(workTop), -srcTop, -dstTop});
  const long long i1 = std::min({static_cast<long long>(FShape.Height()),
                                 static_cast<long long>(FWork.Height()) - workTop,
                                 FSource.Height() - srcTop, Dest.Height() - dstTop});
  if (j0 >= j1 || i0 >= i1) return;
  for (long long i = i0; i < i1; ++i) {
    const TColor32* shape = FShape.ScanLine(int(i));
    const TColor32* work = FWork.ScanLine(int(workTop + i));
    const TColor32* src = FSource.ScanLine(int(srcTop + i));
    TColor32* dst = Dest.ScanLine(int(dstTop + i));
    for (long long j = j0; j < j1; ++j) {
      const TColor32 w = work[workLeft + j];
      TColor32 t = src[srcLeft + j];
      // The blend procedure combines the work pixel with the source pixel, not the destination,
      // and its result is taken from t. FOpacity matters only on this branch.
      if (FBlendProc) FBlendProc(w, t, FOpacity);
      else t = w;
      // The mask is inverted and read from blue alone: black paints at full weight, white leaves
      // the destination untouched.
      const uint8_t k = uint8_t(255 - BlueComponent(shape[j]));
      // Forcing the colour opaque makes the mask the only thing that decides the weight.
      AlphaBlend(t | 0xFF000000u, dst[dstLeft + j], k);
    }
  }
}

// ---- the brushes -----------------------------------------------------------------------

void TPaintBrush::SetColor(TColor32 Color) {
  FColor = Color;
  FWork.Clear(FColor);
}

void TPaintBrush::ShapeChanged() {
  TGTBrush::ShapeChanged();
  // The resized window has to be filled again, as PrepareWork does not do it for this brush.
  FWork.Clear(FColor);
}

// Nothing to do per stamp: FWork already holds the solid colour from SetColor or ShapeChanged.
void TPaintBrush::PrepareWork(TBitmap32&, int, int, int, int) {}

void TBlurBrush::SetAmount(uint8_t Value) { FAmount = std::min<uint8_t>(Value, 100); }

void TBlurBrush::PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  TGTBrush::PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  // Maps amounts 0..100 to 1..5, so amount 50 gives 3 and amount 0 still blurs.
  GaussianBlur32(FWork, FAmount * 4 / 100.0 + 1);
}

void TSharpenBrush::SetAmount(uint8_t Value) { FAmount = std::min<uint8_t>(Value, 100); }

void TSharpenBrush::PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  // The weights add up to zero, so flat areas give no response and keep their colour.
  static constexpr int kSharpen[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  TGTBrush::PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  Sharpen3x3(FWork, kSharpen, 1, FAmount / 1150.0);
}

TBurnBrush::TBurnBrush() { BuildBurnTable(FTable, FAmount, FDarken); }

void TBurnBrush::SetAmount(uint8_t Value) {
  const uint8_t v = std::min<uint8_t>(Value, 100);
  // The table depends on both amount and direction, so either setter rebuilds it, but only on a
  // real change.
  if (v != FAmount) BuildBurnTable(FTable, v, FDarken);
  FAmount = v;
}

void TBurnBrush::SetDarken(bool Value) {
  if (Value != FDarken) BuildBurnTable(FTable, FAmount, Value);
  FDarken = Value;
}

void TBurnBrush::PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  TGTBrush::PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  TColor32* p = FWork.Bits();
  for (size_t n = size_t(FWork.Width()) * size_t(FWork.Height()); n > 0; --n, ++p)
    *p = Color32(FTable[RedComponent(*p)], FTable[GreenComponent(*p)], FTable[BlueComponent(*p)]);
}

void TContrastBrush::SetAmount(int Value) { FAmount = std::clamp(Value, -100, 100); }

void TContrastBrush::PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  TGTBrush::PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  TColor32* p = FWork.Bits();
  for (size_t n = size_t(FWork.Width()) * size_t(FWork.Height()); n > 0; --n, ++p) {
    TColor32 out = *p & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int c = int((*p >> shift) & 0xFF);
      // Moves each channel away from 127 in proportion to its distance, or towards it for negative
      // amounts. At amount 50, 200 gives d = 73 * 50 / 255 = 14 and becomes 214; at -50 it becomes
      // 186.
      const int d = (std::abs(127 - c) * FAmount) / 255;
      out |= TColor32(ClampByte(c > 127 ? c + d : c - d)) << shift;
    }
    *p = out;
  }
}

void TPatternBrush::PrepareWork(TBitmap32&, int SrcX, int SrcY, int, int) {
  if (!FTiled) {
    CopyBrushWindow(FWork, FPattern, SrcX - FCenterX, SrcY - FCenterY);
  } else if (FPattern.Empty()) {
    // This branch also keeps the remainders below from dividing by zero.
    FWork.Clear(0);
  } else {
    // Taking the remainder first brings the window close enough for the single turn made by
    // WrapOnce. With a pattern 10 wide, SrcX 23 and centre 4, the window starts at -1, which wraps
    // to column 9. Columns more than one turn away stay 0.
    CopyBrushWindowWrapped(FWork, FPattern, SrcX % FPattern.Width() - FCenterX,
                           SrcY % FPattern.Height() - FCenterY);
  }
}

void TSaturationBrush::SetAmount(int Value) { FAmount = std::clamp(Value, -255, 255); }

void TSaturationBrush::PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  TGTBrush::PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  const double factor = FAmount / 255.0;
  TColor32* p = FWork.Bits();
  for (size_t n = size_t(FWork.Width()) * size_t(FWork.Height()); n > 0; --n, ++p) {
    float h, s, l;
    RGBtoHSL(*p, h, s, l);
    // The change is relative: -255 removes all saturation, 255 doubles it up to the limit of 1,
    // and a grey with zero saturation stays grey.
    s = static_cast<float>(std::min(1.0, std::max(0.0, s + factor * s)));
    *p = HSLtoRGB(h, s, l);
  }
}

void TColorizeBrush::SetHue(int Value) {
  // Whole turns are added or taken away until the hue lies in 0..360 (360 stays 360).
  if (Value < 0) {
    const int r = Value % 360;
    // -30 becomes 330, while -360 has no remainder and becomes 0.
    Value = r < 0 ? r + 360 : 0;
  } else if (Value > 360) {
    // Shifting by one around the remainder maps 361 to 1 but 720 to 360, not 0.
    Value = (Value - 1) % 360 + 1;
  }
  FHue = Value;
}

void TColorizeBrush::SetLightness(int Value) { FLightness = std::clamp(Value, -255, 255); }

void TColorizeBrush::PrepareWork(TBitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  TGTBrush::PrepareWork(Dest, SrcX, SrcY, DstX, DstY);
  const float hue = static_cast<float>(FHue / 360.0);
  const float sat = static_cast<float>(Saturation / 255.0);
  // The full range of FLightness shifts lightness by just under half of its scale either way.
  const double shift = FLightness / 512.0;
  TColor32* p = FWork.Bits();
  for (size_t n = size_t(FWork.Width()) * size_t(FWork.Height()); n > 0; --n, ++p) {
    float h, s, l;
    RGBtoHSL(*p, h, s, l);
    // Only the pixel's lightness survives; its own hue and saturation are replaced by the brush's.
    const float lit = static_cast<float>(std::clamp(l + shift, 0.0, 1.0));
    *p = HSLtoRGB(hue, sat, lit);
  }
}
