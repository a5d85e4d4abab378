// TIEBitmap: the image bitmap of the image layer, with several pixel formats, a palette and
// an optional separate 8-bit alpha plane; TIEMask: the selection mask laid over it.
//
// Rows are top-down and contiguous; each row is a whole number of bytes with no padding.
// 24-bit rows hold the bytes blue, green, red for every pixel.
#pragma once

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/gr32/bitmap32.h"

// The pixel formats. The numbers are fixed: callers store and compare them.
enum TIEPixelFormat : int {
  ienull = 0,    // no image
  ie1g = 1,      // black and white, 1 bit, most significant bit first, 1 = white
  ie8p = 2,      // 8-bit palette index
  ie8g = 3,      // 8-bit grey
  ie16g = 4,     // 16-bit grey (native byte order)
  ie24RGB = 5,   // bytes blue, green, red
  ie32f = 6,     // float grey 0..1
  ieCMYK = 7,    // bytes cyan, magenta, yellow, black (ink amounts: 0 = no ink)
  ieRGB48 = 8,   // 16-bit red, green, blue (native byte order)
  ieCIELab = 9,  // L (0..255 for 0..100), a and b as signed bytes
  ie32RGB = 10,  // bytes blue, green, red, unused (written as 255)
};
constexpr int kIEPixelFormatCount = 11;

// Bits per pixel of a format (0 for ienull).
int IEBitsPerPixel(TIEPixelFormat format);

// The RGB triple: every 24-bit pixel has this layout.
struct TRGB {
  uint8_t b = 0, g = 0, r = 0;
  friend bool operator==(const TRGB&, const TRGB&) = default;
};
static_assert(sizeof(TRGB) == 3);

constexpr TRGB MakeRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

// Grey value of a colour as the image layer computes it: (21 R + 71 G + 8 B) div 100.
constexpr uint8_t IEGrey(uint8_t r, uint8_t g, uint8_t b) {
  return uint8_t((21 * r + 71 * g + 8 * b) / 100);
}

// A set of pixel formats (an empty set accepts every format where a caller says so).
class TIEPixelFormatSet {
public:
  constexpr TIEPixelFormatSet() = default;
  constexpr TIEPixelFormatSet(std::initializer_list<TIEPixelFormat> formats) {
    for (TIEPixelFormat f : formats) FBits |= uint16_t(1u << int(f));
  }
  constexpr bool Contains(TIEPixelFormat f) const {
    return int(f) >= 0 && int(f) < kIEPixelFormatCount && (FBits >> int(f)) & 1u;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(TIEPixelFormat f) { FBits |= uint16_t(1u << int(f)); }

private:
  uint16_t FBits = 0;
};

// The conversion preference row of a format: the formats to try, most preferred first.
const std::vector<TIEPixelFormat>& IEConversionCandidates(TIEPixelFormat current);

// The format a bitmap of format `current` should take to satisfy `accepted`: `current` itself
// when the set is empty or holds it; else the first candidate of its preference row that the
// set holds; else the highest-numbered format of the set. ienull when nothing fits.
TIEPixelFormat IEChooseFormat(TIEPixelFormat current, TIEPixelFormatSet accepted);

class TIEBitmap {
public:
  TIEBitmap() = default;
  TIEBitmap(int width, int height, TIEPixelFormat format = ie24RGB) {
    Allocate(width, height, format);
  }
  TIEBitmap(const TIEBitmap& other) { Assign(other); }
  TIEBitmap& operator=(const TIEBitmap& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  // A moved-from bitmap is empty.
  TIEBitmap(TIEBitmap&& other) noexcept { Take(other); }
  TIEBitmap& operator=(TIEBitmap&& other) noexcept {
    if (this != &other) Take(other);
    return *this;
  }
  ~TIEBitmap() = default;

  // Gives the bitmap a size and format with every byte 0 (black; index 0; no ink) and removes
  // the alpha plane. A palette is kept for ie8p and cleared otherwise. A zero or negative
  // size, or ienull, makes the bitmap empty. Throws EBitmapAllocError when memory is short.
  void Allocate(int width, int height, TIEPixelFormat format = ie24RGB);
  // Releases pixels, palette and alpha; the format becomes ienull.
  void FreeImage();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
  TIEPixelFormat PixelFormat() const { return FFormat; }
  int BitCount() const { return IEBitsPerPixel(FFormat); }
  // Bytes of one row.
  size_t RowLen() const { return FRowLen; }

  // Converts the pixels to another format (alpha plane kept). Converting to ienull frees the
  // image; converting an empty bitmap only records the format.
  void SetPixelFormat(TIEPixelFormat format);

  uint8_t* ScanLine(int y) { return FBits.data() + size_t(y) * FRowLen; }
  const uint8_t* ScanLine(int y) const { return FBits.data() + size_t(y) * FRowLen; }
  // Typed rows of 24-bit bitmaps.
  TRGB* RGBLine(int y) { return reinterpret_cast<TRGB*>(ScanLine(y)); }
  const TRGB* RGBLine(int y) const { return reinterpret_cast<const TRGB*>(ScanLine(y)); }

  bool Pixel1g(int x, int y) const { return (ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1u; }
  void SetPixel1g(int x, int y, bool white);

  // The colour of one pixel in any format (unchecked coordinates).
  TRGB PixelRGB(int x, int y) const;
  // Writes a colour into one pixel in any format; ie8p takes the nearest palette entry.
  void SetPixelRGB(int x, int y, TRGB c);

  // Palette of ie8p bitmaps (up to 256 entries).
  const std::vector<TRGB>& Palette() const { return FPalette; }
  void SetPalette(std::vector<TRGB> palette);
  int PaletteLength() const { return int(FPalette.size()); }

  // The alpha plane: an ie8g bitmap of the same size (255 = opaque). AlphaChannel() creates
  // it on first use, fully opaque and with the full flag set.
  bool HasAlphaChannel() const { return FAlpha != nullptr; }
  TIEBitmap& AlphaChannel();
  const TIEBitmap* AlphaChannelIfAny() const { return FAlpha.get(); }
  void RemoveAlphaChannel() { FAlpha.reset(); }
  // Flattens the picture over a background colour through its alpha, then removes the
  // alpha plane: each channel := (c * a + bg * (255 - a) + 127) div 255. The bitmap becomes
  // 24-bit unless it already was; without an alpha plane nothing changes.
  void MergeAlphaOver(TRGB background);
  // True when there is no alpha plane or its full flag says every value is 255.
  bool IsAlphaFullyOpaque() const { return !FAlpha || FAlpha->Full(); }

  // The full flag of an alpha plane: set when every value is known to be 255. Writers of
  // alpha values clear it; SyncFull() recomputes it from the values.
  bool Full() const { return FFull; }
  void SetFull(bool full) { FFull = full; }
  void SyncFull();

  // Copies pixels, format, palette and alpha.
  void Assign(const TIEBitmap& other);
  // From a 32-bit bitmap: 24-bit pixels; the alpha is dropped unless withAlpha, which puts it
  // into the alpha plane (full flag from the values).
  void Assign(const TBitmap32& source, bool withAlpha = false);
  // Into a 32-bit bitmap of the same size: alpha 255 everywhere, or the alpha plane's values
  // when withAlpha is set and there is one.
  void AssignTo(TBitmap32& dest, bool withAlpha = false) const;

  // Copies the rectangle (srcX, srcY, width, height) of this bitmap to (dstX, dstY) of dest,
  // which must have the same pixel format (an empty dest is allocated to the rectangle's size
  // first). The rectangle is clipped to both bitmaps. With copyAlpha, the alpha plane (if
  // this bitmap has one) is copied as well; dest's alpha full flag is then cleared.
  void CopyRectTo(TIEBitmap& dest, int srcX, int srcY, int dstX, int dstY, int width,
                  int height, bool copyAlpha = true) const;

  // Fills every pixel with a colour (converted to the format).
  void Fill(TRGB c);

private:
  void ConvertTo(TIEPixelFormat format);
  void Take(TIEBitmap& other) noexcept;

  int FWidth = 0;
  int FHeight = 0;
  TIEPixelFormat FFormat = ienull;
  size_t FRowLen = 0;
  TPixelStore<uint8_t> FBits;
  std::vector<TRGB> FPalette;
  std::unique_ptr<TIEBitmap> FAlpha;
  bool FFull = false;
};

// A selection mask of the size of its bitmap: 1 bit (selected or not) or 8 bits (feathered
// coverage 0..255). It keeps the inclusive bounding box of the non-zero values; the box is
// empty when X1() holds INT_MAX.
class TIEMask {
public:
  TIEMask() = default;
  TIEMask(int width, int height, int bitsPerPixel) { AllocateBits(width, height, bitsPerPixel); }

  // Size and depth (1 or 8; anything else throws std::invalid_argument); all values 0.
  void AllocateBits(int width, int height, int bitsPerPixel);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerPixel() const { return FBitsPerPixel; }

  int X1() const { return FX1; }
  int Y1() const { return FY1; }
  int X2() const { return FX2; }
  int Y2() const { return FY2; }
  bool IsEmpty() const { return FX1 == INT_MAX; }

  // The stored value: 0 or 1 for 1-bit masks, 0..255 for 8-bit masks. Unchecked.
  int GetPixel(int x, int y) const;
  // Clipped write; a non-zero value grows the bounding box. Clearing values does not shrink
  // it: call SyncBoundingBox() after clearing.
  void SetPixel(int x, int y, int value);
  // Sets every value of the inclusive rectangle (clipped) to value.
  void SetRectangle(int x1, int y1, int x2, int y2, int value);
  // All values 0, box empty.
  void Clear();
  void SyncBoundingBox();

  // Merges a processed copy of the mask's bounding box back into dest (the bitmap the mask
  // belongs to) at the box's position. work has dest's format and the box's size.
  // 1-bit mask: selected pixels are replaced. 8-bit mask value m: each channel becomes
  // d + ((s - d) * m) >> 8 with an arithmetic shift (formats whose pixels are not channels,
  // ie1g and ie8p, are replaced where m >= 128). When work has an alpha plane that is not
  // fully opaque, its alpha is merged the same way and dest's alpha is marked not full.
  void MergeInto(TIEBitmap& dest, const TIEBitmap& work) const;

private:
  int FWidth = 0;
  int FHeight = 0;
  int FBitsPerPixel = 1;
  size_t FRowLen = 0;
  std::vector<uint8_t> FBits;
  int FX1 = INT_MAX, FY1 = INT_MAX, FX2 = -1, FY2 = -1;
};
