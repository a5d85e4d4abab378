// TBitmap32: a 32-bit ARGB bitmap.
//
// Pixels are 32-bit words 0xAARRGGBB. Rows are contiguous and top-down with no padding,
// so Bits() can be wrapped by a QImage::Format_ARGB32 without a copy
// (QImage(bits, w, h, w * 4, QImage::Format_ARGB32)).
//
// Drawing one bitmap onto another (Draw, DrawTo) uses the properties of the bitmap that is
// drawn (the source):
//   DrawMode dmOpaque  the source pixels replace the destination pixels, alpha included;
//                      master alpha and combine mode are not used.
//   DrawMode dmBlend   each source pixel is combined over the destination pixel with the
//                      source's CombineMode (cmBlend: BlendReg, cmMerge: MergeReg, see
//                      color32.h) after its alpha is scaled by the source's MasterAlpha.
// Drawing is clipped: only the overlap of the destination rectangle with the destination
// bitmap changes. A stretched draw samples the source with the source's resampler
// (resamplers.h).
//
// Filled shapes, lines and text drawn with a colour ("T" in the name: transparent) combine
// the colour over the bitmap with the bitmap's own CombineMode; the plain forms store the
// colour. Every drawing call is clipped to the bitmap (the "S" forms are kept as the names
// callers use).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "platform/gr32/color32.h"
#include "platform/gr32/pixelmem.h"
#include "platform/gr32/resamplers.h"
#include "platform/gr32/types32.h"

// The text of the exception raised when a bitmap cannot be allocated (the program shows its
// own translation; a calendar page says more where its title is what does not fit).
extern const char* const kAllocFailedText;

class EBitmapAllocError : public std::runtime_error {
public:
  EBitmapAllocError();
};

// A pixel store of n elements, each `fill`. Every bitmap-like store allocates through it,
// so a failed allocation always raises EBitmapAllocError and leaves the caller's old store
// untouched. Big stores are mapped in huge pages (pixelmem.h).
template <class T>
TPixelStore<T> AllocatePixelStore(size_t n, T fill = T{}) {
  try {
    return TPixelStore<T>(n, fill);
  } catch (const std::bad_alloc&) {
    throw EBitmapAllocError();
  }
}

// A bitmap file that cannot be read or written; the text says why.
class EBitmapFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum TDrawMode { dmOpaque, dmBlend };
enum TCombineMode { cmBlend, cmMerge };

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// Output quality of text: default and antialiased draw with greyscale anti-aliasing,
// non-antialiased draws hard edges.
enum TFontQuality { fqDefault, fqAntialiased, fqNonAntialiased };

// The font a bitmap measures and draws text with.
//   Height < 0: the character (em) height in pixels; Height > 0: the cell height in pixels
//   (ascent + descent); 0 counts as the default -13.
//   Size is in points at 96 pixels per inch: SetSize(p) sets Height := -round(p * 96 / 72);
//   Size() gives round(em pixels * 72 / 96), the em pixels of a positive Height taken from
//   the font's own ascent and descent.
//   Name "Arial", "Arial Cyr" and "Default" resolve to Liberation Sans, "Times New Roman" to
//   Liberation Serif, "Courier New" to Liberation Mono; other names go to the system's font
//   lookup. Kerning is off and hinting is fixed (none), so measures do not depend on the
//   machine's font settings.
class TFont32 {
public:
  QString Name = QStringLiteral("Arial");
  int Height = -13;
  TFontStyles Style = 0;
  TColor32 Color = 0xFF000000u;
  int Charset = 1;  // kept for callers; glyphs are chosen by code point
  TFontQuality Quality = fqDefault;

  int Size() const;
  void SetSize(int points);
  bool operator==(const TFont32&) const = default;
};

// The face a font name draws with ("Default" and the empty name give the system's default).
QString FontFaceFor(const QString& name);

class TBitmap32 {
public:
  TBitmap32();
  TBitmap32(int width, int height);
  TBitmap32(const TBitmap32& other);
  TBitmap32& operator=(const TBitmap32& other);
  TBitmap32(TBitmap32&&) noexcept;
  TBitmap32& operator=(TBitmap32&&) noexcept;
  virtual ~TBitmap32();

  // Resizes the bitmap. A new size leaves the pixel contents unspecified (zeroed here);
  // a size of 0 in either direction makes the bitmap empty. Throws EBitmapAllocError when
  // the memory cannot be had; the bitmap then keeps its old size and pixels.
  void SetSize(int width, int height);
  void SetSizeFrom(const TBitmap32& other) { SetSize(other.Width(), other.Height()); }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int y) { return FBits.data() + size_t(y) * size_t(FWidth); }
  const TColor32* ScanLine(int y) const { return FBits.data() + size_t(y) * size_t(FWidth); }
  TColor32* PixelPtr(int x, int y) { return ScanLine(y) + x; }
  const TColor32* PixelPtr(int x, int y) const { return ScanLine(y) + x; }

  // Unchecked pixel access.
  TColor32 Pixel(int x, int y) const { return *PixelPtr(x, y); }
  void SetPixel(int x, int y, TColor32 c) { *PixelPtr(x, y) = c; }

  // Clipped pixel access: reads outside the bitmap give 0, writes outside are dropped.
  TColor32 PixelS(int x, int y) const;
  void SetPixelS(int x, int y, TColor32 c);
  // The colour combined over the pixel (the bitmap's combine mode), clipped.
  void SetPixelTS(int x, int y, TColor32 c);

  // Fills every pixel with one colour.
  void Clear(TColor32 color = 0xFF000000u);

  // ---- Properties used when this bitmap is drawn ----
  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode m) { FDrawMode = m; }
  TCombineMode CombineMode() const { return FCombineMode; }
  void SetCombineMode(TCombineMode m) { FCombineMode = m; }
  uint8_t MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(int a);  // limited to 0..255
  // The colour of the area outside the bitmap, kept for callers that read it (0 by default).
  TColor32 OuterColor() const { return FOuterColor; }
  void SetOuterColor(TColor32 c) { FOuterColor = c; }
  TColor32 PenColor() const { return FPenColor; }
  void SetPenColor(TColor32 c) { FPenColor = c; }

  const TCustomResampler& Resampler() const;
  // Installs a resampler (null installs a TNearestResampler).
  void SetResampler(std::unique_ptr<TCustomResampler> r);
  template <class R, class... Args>
  R& NewResampler(Args&&... args) {
    auto r = std::make_unique<R>(std::forward<Args>(args)...);
    R& ref = *r;
    SetResampler(std::move(r));
    return ref;
  }

  TFont32& Font() { return FFont; }
  const TFont32& Font() const { return FFont; }

  // ---- Change notification ----
  // Changed() calls OnChange unless an update is open (BeginUpdate without EndUpdate).
  // Every drawing member below calls Changed(); raw pixel writes do not.
  std::function<void()> OnChange;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  void Changed();
  int UpdateCount() const { return FUpdateCount; }

  // ---- Copies ----
  // Pixels and every property (draw mode, combine mode, master alpha, outer colour, pen,
  // resampler, font); OnChange is not copied.
  void Assign(const TBitmap32& src);
  // From 24-bit rows (bytes B, G, R per pixel, rows `stride` bytes apart, top-down): every
  // pixel gets alpha 255.
  void Assign24(const uint8_t* rows, int width, int height, int stride);

  // ---- Orientation (in place) ----
  void FlipHorz();  // left and right exchanged
  void FlipVert();  // top and bottom exchanged
  void Rotate90();  // clockwise; width and height exchange
  void Rotate180();
  void Rotate270();  // counter-clockwise

  // ---- Filled rectangles (x2, y2 exclusive) ----
  void FillRect(int x1, int y1, int x2, int y2, TColor32 c);
  void FillRectS(int x1, int y1, int x2, int y2, TColor32 c) { FillRect(x1, y1, x2, y2, c); }
  void FillRectS(const TRect& r, TColor32 c) { FillRect(r.Left, r.Top, r.Right, r.Bottom, c); }
  void FillRectTS(int x1, int y1, int x2, int y2, TColor32 c);
  void FillRectTS(const TRect& r, TColor32 c) { FillRectTS(r.Left, r.Top, r.Right, r.Bottom, c); }
  void FrameRectS(int x1, int y1, int x2, int y2, TColor32 c);

  // Raised (positive contrast) or sunken (negative) bevel on the rectangle's outline, x2 and
  // y2 exclusive. With a = |contrast| in percent, the light colour is white at alpha
  // min(255, a * 512 div 100) and the dark colour black at alpha min(255, a * 255 div 100),
  // each combined over the pixels. Positive: top and left lines light, bottom and right dark;
  // negative: the other way round; 0 draws nothing. The top line runs from x1 to x2 - 2, the
  // left line from y1 + 1 to y2 - 2, the bottom line from x1 to x2 - 1 and the right line from
  // y1 to y2 - 2, so every outline pixel is drawn once (the top-right and bottom-left corners
  // belong to the dark side when the contrast is positive).
  void RaiseRectTS(int x1, int y1, int x2, int y2, int contrast);

  // ---- Lines ----
  // Plain lines store the colour; "T" lines combine it. The end point is drawn when
  // drawLast is true. Coordinates outside the bitmap are clipped.
  void LineS(int x1, int y1, int x2, int y2, TColor32 c, bool drawLast = false);
  void LineTS(int x1, int y1, int x2, int y2, TColor32 c, bool drawLast = false);
  void MoveTo(int x, int y);
  void LineToS(int x, int y);  // with PenColor, stored
  void LineToTS(int x, int y);  // with PenColor, combined
  // Anti-aliased lines at fractional coordinates (Wu's method: each pixel of the two
  // straddling the ideal line gets the colour at alpha * its share).
  void LineFS(double x1, double y1, double x2, double y2, TColor32 c, bool drawLast = false);
  void MoveToF(double x, double y);
  void LineToFS(double x, double y);  // with PenColor

  // ---- Polygons ----
  // Anti-aliased fill: each pixel's coverage is measured on 4 sub-rows (exact across each
  // sub-row) and the colour combined at alpha * coverage. Even-odd rule unless nonZero.
  void PolygonTS(const std::vector<TFloatPoint>& points, TColor32 c, bool nonZero = false);

  // ---- Drawing this bitmap onto another ----
  void DrawTo(TBitmap32& dst) const { DrawTo(dst, 0, 0); }
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const;
  void DrawTo(TBitmap32& dst, int dstX, int dstY, const TRect& srcRect) const;
  // Stretched onto dstRect with this bitmap's resampler. A source rectangle is first limited
  // to this bitmap; equal sizes draw without resampling.
  void DrawTo(TBitmap32& dst, const TRect& dstRect) const;
  void DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const;
  // The same, seen from the destination.
  void Draw(int dstX, int dstY, const TBitmap32& src) { src.DrawTo(*this, dstX, dstY); }
  void Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& src) {
    src.DrawTo(*this, dstX, dstY, srcRect);
  }
  void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src) {
    src.DrawTo(*this, dstRect, srcRect);
  }

  // ---- Text (Font) ----
  // Widths are the sum of the characters' advances, each rounded to whole pixels (characters
  // are drawn at those positions); the height is ascent + descent.
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;
  TSize TextExtent(const QString& text) const;
  // Draws text with its cell's top-left corner at (x, y) in `color`: every pixel gets the
  // colour with alpha = colour alpha * coverage, merged over the pixel (so on a transparent
  // bitmap the result is the colour with the coverage as alpha). aaLevel < 0 draws hard
  // edges; 0 and above draw greyscale anti-aliased edges.
  void RenderText(int x, int y, const QString& text, int aaLevel, TColor32 color);
  // Draws text in Font.Color with the font's quality; the colour is combined over the
  // pixels with this bitmap's combine mode.
  void Textout(int x, int y, const QString& text);

  // ---- Files ----
  // BMP: reads 1-, 4-, 8-, 24- and 32-bit uncompressed files (32-bit with an all-zero alpha
  // byte are taken as opaque) and writes 32-bit files with alpha. Other formats come from the
  // image I/O layer. Throws EBitmapFileError; a failed read leaves the bitmap as it was, a
  // failed write leaves an existing file as it was.
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;

private:
  // Rotate90 (clockwise) and Rotate270.
  void QuarterTurn(bool clockwise);
  void CopyPropertiesFrom(const TBitmap32& src);

  int FWidth = 0;
  int FHeight = 0;
  TPixelStore<TColor32> FBits;
  TDrawMode FDrawMode = dmOpaque;
  TCombineMode FCombineMode = cmBlend;
  uint8_t FMasterAlpha = 255;
  TColor32 FOuterColor = 0;
  TColor32 FPenColor = 0xFFFFFFFFu;
  std::unique_ptr<TCustomResampler> FResampler;
  TFont32 FFont;
  int FUpdateCount = 0;
  double FPenX = 0;
  double FPenY = 0;
};

// ---- Colour filters over whole bitmaps ----
// dst takes src's size; dst may be src itself.
void ColorToGrayscale(TBitmap32& dst, const TBitmap32& src, bool preserveAlpha = true);  // Intensity
void InvertRGB(TBitmap32& dst, const TBitmap32& src);                                    // alpha kept
void AlphaToGrayscale(TBitmap32& dst, const TBitmap32& src);                             // alpha 255
// Over the overlap of the two bitmaps: dst's alpha := Intensity of src, dst's colours kept.
void IntensityToAlpha(TBitmap32& dst, const TBitmap32& src);
