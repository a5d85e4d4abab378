// Pixel kernels behind the colour operations and automatic corrections of TImageEnProc.
//
// They work on plain 24-bit rows (bytes blue, green, red per pixel) so that tests and
// benchmarks call them without a view or a processing object. The per-value maps are
// built once per call as tables; the pixel loops only read tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// 24-bit rows: bytes blue, green, red per pixel; row y starts at Bits + y * Stride.
struct TRgbRows {
  uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;

  uint8_t* Row(int y) const { return Bits + std::ptrdiff_t(y) * Stride; }
};

// The rectangle of rows a worker processes: columns X1 .. X2 - 1, rows Y1 .. Y2 - 1.
struct TRegion {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Called after each row with a percentage; may be empty.
using TProgressFn = std::function<void(int)>;

using TByteTable = std::array<uint8_t, 256>;

// Progress formulas shared by the workers (row counted from 0).
int ProgressRegionRow(int row, int y1, int lastRow);  // (row - y1 + 1) * 100 / (last - y1 + 0.5)
int ProgressRowOfHeight(int row, int height);         // row / height * 100
int ProgressRowPlusOne(int row, int height);          // (row + 1) * 100 / (height + 0.5)
int ProgressRowScaled(int row, int height);           // row * (100 / height)

// Limits to 0..255.
inline uint8_t ClampByte(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Rounds (halves to even) and limits to 0..255; NaN gives 0. Inline: pixel loops call it
// several times a pixel.
inline uint8_t RoundClampByte(double v) {
  if (!(v > 0)) return 0;  // NaN and v <= 0
  if (v >= 255) return 255;
  // Adding and taking away 1.5 * 2^52 leaves v rounded to an integer, halves to even, in the
  // default rounding mode: the same value as std::nearbyint without the library call.
  constexpr double kMagic = 6755399441055744.0;
  return uint8_t((v + kMagic) - kMagic);
}
// Truncates toward zero and limits to 0..255; NaN gives 0.
uint8_t TruncClampByte(double v);

// The clamped rectangle of a region inside the rows (x2, y2 limited to the size).
TRegion ClipRegion(const TRgbRows& img, const TRegion& r);

// Which progress formula a worker reports after each row.
enum class TProgressKind { Region, RowOfHeight, RowPlusOne, RowScaled };
int ProgressPercent(TProgressKind kind, int row, const TRegion& r, int height);

// Runs row(y) for the rows Y1..Y2-1 of r, over bands of rows on several threads (rows of
// `width` pixels); when progress is set, progress(percent(y)) follows for every row, in
// order, on the calling thread. row(y) must only change row y.
void ForEachRegionRow(const TRegion& r, int width, const TProgressFn& progress, const std::function<void(int y)>& row,
                      const std::function<int(int y)>& percent);

// Applies one table per channel to every pixel of the region.
void ApplyChannelTables(const TRgbRows& img, const TRegion& r, const TByteTable& red,
                        const TByteTable& green, const TByteTable& blue,
                        const TProgressFn& progress, TProgressKind kind);

// --- Colour operations -------------------------------------------------------------------

// Integer channel means: per row the truncated row mean, summed, divided by the height.
struct TChannelMeans {
  int R = 0, G = 0, B = 0;
};
TChannelMeans ChannelMeans(const TRgbRows& img);

// Contrast factor in 1/65536 units.
int64_t ContrastFactor(int v);
// Contrast table around a mean: clamp(((i - mean) * f) / 65536 + mean), division toward 0.
TByteTable ContrastTable(int mean, int64_t f);
void ContrastRows(const TRgbRows& img, const TRegion& r, const TChannelMeans& means, int v,
                  const TProgressFn& progress = {});

// Brightness, contrast and saturation together (percentages).
struct TBcsTables {
  TByteTable L{};                  // output table (brightness then contrast)
  std::array<uint16_t, 256> A{};   // saturation gain per channel value
  std::array<int32_t, 768> D{};    // per channel sum: s / 3 - A[s / 3]
};
TBcsTables BrightnessContrastSaturationTables(int brightness, int contrast, int saturation);
void BrightnessContrastSaturationRows(const TRgbRows& img, const TRegion& r, int brightness,
                                      int contrast, int saturation, const TProgressFn& progress = {});

void SaturationRows(const TRgbRows& img, const TRegion& r, int v, const TProgressFn& progress = {});
void TintRows(const TRgbRows& img, const TRegion& r, int degrees, const TProgressFn& progress = {});
void IntensityRows(const TRgbRows& img, const TRegion& r, int dr, int dg, int db,
                   const TProgressFn& progress = {});

// The colorized colour (red, green, blue) for each of the 100 grey steps.
struct TColorizeTable {
  std::array<std::array<uint8_t, 3>, 100> Rgb{};
};
TColorizeTable ColorizeTable(int hue, int saturation);
void ColorizeRows(const TRgbRows& img, const TRegion& r, int hue, int saturation, double factor,
                  const TProgressFn& progress = {});

void NegativeRows(const TRgbRows& img, const TRegion& r, const TProgressFn& progress = {});
void GrayRows(const TRgbRows& img, const TRegion& r, const TProgressFn& progress = {});

// clamp(trunc(i * coefficient)) for each i.
TByteTable CoefficientTable(double coefficient);
void WhiteBalanceCoefRows(const TRgbRows& img, const TRegion& r, double red, double green,
                          double blue, const TProgressFn& progress = {});

// Grey level with the fixed weights 21/71/8.
inline int GreyLevel(int r, int g, int b) { return (21 * r + 71 * g + 8 * b) / 100; }

// --- Colour reductions ---------------------------------------------------------------

// Replaces each pixel by a palette colour, at most n distinct colours (3 <= n <= 1024):
// a grey picture takes the grey ramp, a picture of at most n colours keeps them, others go
// through box splitting (n < 128) or the neural-network quantizer (n >= 128).
void QuantizeRows(const TRgbRows& img, int n, const TProgressFn& progress = {});

// A one-bit picture: rows of (width + 7) / 8 bytes, most significant bit first, a set bit
// is white.
struct TBitRows {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Bits;
  std::ptrdiff_t Stride() const { return (Width + 7) / 8; }
  bool White(int x, int y) const {
    return (Bits[size_t(y) * size_t(Stride()) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
  }
};

TBitRows OrderedDitherToBits(const TRgbRows& img, const TProgressFn& progress = {});
// Threshold -1: from the channel means; -2: maximum entropy of the grey histogram.
int BWThresholdFor(const TRgbRows& img, int t);
int MaxEntropyThreshold(const std::array<uint32_t, 256>& hist);
TBitRows ThresholdToBits(const TRgbRows& img, int threshold, const TProgressFn& progress = {});
// Expands one-bit rows into 24-bit rows (set bit white, clear bit black).
void BitsToRgb(const uint8_t* bits, std::ptrdiff_t bitStride, int width, int height,
               const TRgbRows& out, const TProgressFn& progress = {});

// --- Automatic corrections -------------------------------------------------------------

struct THsl {
  double H = 0, S = 0, L = 0;
};
THsl RgbToHsl(int r, int g, int b);

// Level bounds of the equalisation from a grey histogram of `pixels` samples.
struct TEqualizeBounds {
  std::array<uint8_t, 256> Low{}, High{};
};
TEqualizeBounds EqualizeBounds(const std::array<uint32_t, 256>& hist, double pixels);
// Equalises the whole rows in place (they are the region).
void HistEqualizeRows(const TRgbRows& img, const TProgressFn& progress = {});

// Coefficients 255 / average over the whitish pixels (1 where none).
struct TWhiteCoefs {
  double R = 1, G = 1, B = 1;
};
TWhiteCoefs AutoWhiteCoefficients(const TRgbRows& img);
