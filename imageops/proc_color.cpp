// Colour operations: the pixel kernels over 24-bit rows and the TImageEnProc methods that
// run them inside the operation frame.
#include "imageops/proc_pixels.h"

#include "imageops/imageenproc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <limits>
#include <cstdint>
#include <unordered_map>

#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"

// ---------------------------------------------------------------------------------------
// Shared helpers

namespace {

// Truncates toward zero, so 99.5 reports 99. Converting a double outside the int range is
// undefined in C++, so infinities and NaN become 0 and large finite values stop at one billion
// either way before the cast.
int TruncPercent(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return int(v);
}

}  // namespace

// Counts the current row as done. The 0.5 in the divisor keeps it above zero for an empty range
// and holds the last row below 100: with 10 rows, row 9 gives 1000 / 10.5, reported as 95.
int ProgressRegionRow(int row, int y1, int lastRow) {
  return TruncPercent(double(row - y1 + 1) * 100.0 / (double(lastRow - y1) + 0.5));
}
// Counts only the rows before this one, so row 0 of 10 reports 0 and row 9 reports 90. The row is
// measured from the top of the picture, not of the region, so a region lower down starts above 0.
int ProgressRowOfHeight(int row, int height) {
  return height > 0 ? TruncPercent(double(row) / double(height) * 100.0) : 0;
}
// Same formula as ProgressRegionRow with the range starting at row 0.
int ProgressRowPlusOne(int row, int height) {
  return TruncPercent(double(row + 1) * 100.0 / (double(height) + 0.5));
}
// Close to ProgressRowOfHeight, but the order of the arithmetic differs and truncation can expose
// it: row 29 of 100 gives 29 here, while 29 / 100 * 100 lands just under 29 in doubles and gives
// 28 there. Merging the two would shift some reported values.
int ProgressRowScaled(int row, int height) {
  return height > 0 ? TruncPercent(double(row) * (100.0 / double(height))) : 0;
}

// The region matters only for the Region kind and the height only for the other three, so callers
// pass both and let the kind choose.
int ProgressPercent(TProgressKind kind, int row, const TRegion& r, int height) {
  switch (kind) {
    case TProgressKind::Region: return ProgressRegionRow(row, r.Y1, r.Y2);
    case TProgressKind::RowOfHeight: return ProgressRowOfHeight(row, height);
    case TProgressKind::RowPlusOne: return ProgressRowPlusOne(row, height);
    case TProgressKind::RowScaled: return ProgressRowScaled(row, height);
  }
  // Reached only by a value that matches none of the four cases.
  return 0;
}

// Drops the fraction, so 254.9 gives 254. NaN is tested by name because it fails both range
// comparisons and would otherwise reach the cast, which is undefined for it.
uint8_t TruncClampByte(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 255) return 255;
  return uint8_t(v);
}

// Hands the region's rows to ParallelRows in bands. Different rows may be processed at the same
// time, so the row callback should write only to its own row and treat shared tables as read-only.
// The region must already be clipped, as nothing here checks it against the picture.
void ForEachRegionRow(const TRegion& r, int width, const TProgressFn& progress, const std::function<void(int y)>& row,
                      const std::function<int(int y)>& percent) {
  std::function<void(int)> report;
  // Left empty when there is no progress callback, so the percentage function is then not called
  // at all. ParallelRows counts from 0, hence the shift by Y1.
  if (progress) report = [&](int i) { progress(percent(r.Y1 + i)); };
  ParallelRows(r.Y2 - r.Y1, std::max(1, width), [&](int first, int last) {
    for (int i = first; i < last; ++i) row(r.Y1 + i);
  }, report);
}

// The far edges are clamped against the near edges just computed, so the order matters: it
// guarantees X1 <= X2 and Y1 <= Y2, and an inverted or outside region becomes empty. In a picture
// 100 wide, columns 120 to 150 become 100 to 100.
TRegion ClipRegion(const TRgbRows& img, const TRegion& r) {
  TRegion c = r;
  c.X1 = std::clamp(c.X1, 0, img.Width);
  c.Y1 = std::clamp(c.Y1, 0, img.Height);
  c.X2 = std::clamp(c.X2, c.X1, img.Width);
  c.Y2 = std::clamp(c.Y2, c.Y1, img.Height);
  return c;
}

// Shared in-place kernel for corrections where each new channel value depends only on that
// channel's old value. The tables arrive as red, green, blue, while the pixel bytes lie as blue,
// green, red.
void ApplyChannelTables(const TRgbRows& img, const TRegion& region, const TByteTable& red,
                        const TByteTable& green, const TByteTable& blue,
                        const TProgressFn& progress, TProgressKind kind) {
  const TRegion r = ClipRegion(img, region);
  // Each worker only reads the tables and writes its own rows, so no locking is needed.
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      for (int x = r.X1; x < r.X2; ++x, p += 3) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
      }
  }, [&](int y) { return ProgressPercent(kind, y, r, img.Height); });
}

// ---------------------------------------------------------------------------------------
// Contrast

TChannelMeans ChannelMeans(const TRgbRows& img) {
  // Truncates twice, first per row and then over the row means, so the result can lie below the
  // true mean. Two rows holding 3, 4 and 4, 5 give row means 3 and 4 and a result of 3, although
  // the overall mean is 4.
  TChannelMeans m;
  // An empty picture returns the default means and never reaches the divisions by width and
  // height.
  if (img.Width <= 0 || img.Height <= 0) return m;
  int64_t tr = 0, tg = 0, tb = 0;
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* p = img.Row(y);
    int64_t sr = 0, sg = 0, sb = 0;
    for (int x = 0; x < img.Width; ++x, p += 3) {
      sb += p[0];
      sg += p[1];
      sr += p[2];
    }
    tr += sr / img.Width;
    tg += sg / img.Width;
    tb += sb / img.Width;
  }
  m.R = int(tr / img.Height);
  m.G = int(tg / img.Height);
  m.B = int(tb / img.Height);
  return m;
}

// Gain in fixed point, where 65536 stands for 1. Positive values rise linearly and negative ones
// fall with the square root: 10 gives 2.0, 0 gives 1.0, -25 gives 0.5 and -100 gives 0. Below -100
// the gain turns negative and values are mirrored about the mean.
int64_t ContrastFactor(int v) {
  double f;
  if (v >= 0)
    f = (double(v) / 10.0 + 1.0) * 65536.0;
  else
    f = (1.0 - std::sqrt(-double(v)) / 10.0) * 65536.0;
  // Held in 64 bits so that large factors cannot overflow the table products.
  const double lim = double(std::numeric_limits<int32_t>::max());
  if (f > lim) f = lim;
  if (f < -lim) f = -lim;
  return int64_t(f);
}

// Scales each value's distance from the mean, which itself stays put. With mean 100 and a gain of
// 2.0, 120 becomes 140, while 40 becomes -20 and is clamped to 0.
TByteTable ContrastTable(int mean, int64_t f) {
  TByteTable t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = ClampByte((int64_t(i - mean) * f) / 65536 + mean);
  return t;
}

void ContrastRows(const TRgbRows& img, const TRegion& r, const TChannelMeans& means, int v,
                  const TProgressFn& progress) {
  // One gain serves all channels, but each pivots on its own mean, so a colour cast in the means
  // is kept rather than amplified as a whole.
  const int64_t f = ContrastFactor(v);
  ApplyChannelTables(img, r, ContrastTable(means.R, f), ContrastTable(means.G, f),
                     ContrastTable(means.B, f), progress, TProgressKind::Region);
}

// ---------------------------------------------------------------------------------------
// Brightness, contrast and saturation together

TBcsTables BrightnessContrastSaturationTables(int brightness, int contrast, int saturation) {
  // Three tables split the work: A is the saturation gain of a channel value, D the offset that
  // recentres it on the pixel's mean, and L applies brightness and then contrast. With all three
  // settings at 0 the tables cancel out: A[l] is l + 1, D is -1 and L[j] is j, so pixels come back
  // unchanged.
  TBcsTables t;
  // Both factors are fixed point with 256 as 1, so a setting of 100 gives 512 and -100 gives 0.
  const int64_t kB = int64_t((double(brightness) / 100.0 + 1.0) * 256.0);
  const int64_t kS = int64_t((double(saturation) / 100.0 + 1.0) * 256.0);
  // At 100 the cosine below is practically zero and its reciprocal explodes, so the strongest gain
  // is taken at 99, where it is about 64.
  if (contrast == 100) contrast = 99;
  double c;
  if (contrast > 0)
    c = 1.0 / portable_math::Cos(double(contrast) * 0.015707963267948967);
  else
    c = portable_math::Cos(double(contrast) * 0.015708);
  // Contrast stretches around 170 rather than mid-grey. At contrast 50 the gain is about 1.414, so
  // 200 becomes about 212; at -100 the gain is practically 0 and every value falls to 170.
  TByteTable T{};
  for (int i = 0; i < 256; ++i) T[size_t(i)] = RoundClampByte(double(i - 170) * c + 170.0);
  for (int j = 0; j < 256; ++j) {
    // Brightness multiplies the value and the result then indexes the contrast table, so the order
    // is brightness first. With brightness 100, j = 100 gives (99 * 512 + 256) / 256 = 199; j = 0
    // gives -1, which ClampByte brings back into the table.
    const int64_t idx = ((int64_t(j) - 1) * kB + 256) / 256;
    t.L[size_t(j)] = T[ClampByte(idx)];
  }
  // The gain is a logical shift of the 32-bit product, kept in 16 bits.
  for (int l = 0; l < 256; ++l)
    t.A[size_t(l)] = uint16_t(uint32_t(int32_t((l + 1) * kS)) >> 8);
  // Indexed by the plain sum of the three channels, at most 765, which spares the pixel loop a
  // division by 3. Each entry is the mean minus the gain of the mean.
  for (int s = 0; s < 768; ++s) t.D[size_t(s)] = int32_t(s / 3) - int32_t(t.A[size_t(s / 3)]);
  return t;
}

void BrightnessContrastSaturationRows(const TRgbRows& img, const TRegion& region, int brightness,
                                      int contrast, int saturation, const TProgressFn& progress) {
  // Built once before the rows are handed out; the row workers only read them.
  const TBcsTables t = BrightnessContrastSaturationTables(brightness, contrast, saturation);
  const TRegion r = ClipRegion(img, region);
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      for (int x = r.X1; x < r.X2; ++x, p += 3) {
        // Adding this offset to A[channel] gives the mean plus the scaled distance from it. At
        // saturation 100, the channels 100, 130 and 160 have mean 130 and offset 130 - 262 = -132,
        // so they become 70, 130 and 190 before L is applied.
        const int32_t d = t.D[size_t(p[0] + p[1] + p[2])];
        p[0] = t.L[ClampByte(d + t.A[p[0]])];
        p[1] = t.L[ClampByte(d + t.A[p[1]])];
        p[2] = t.L[ClampByte(d + t.A[p[2]])];
      }
  }, [&](int y) { return ProgressRowOfHeight(y, img.Height); });
}

// ---------------------------------------------------------------------------------------
// Saturation

void SaturationRows(const TRgbRows& img, const TRegion& region, int v, const TProgressFn& progress) {
  // Multiplier for each channel's distance from the luma: 1 at v = 0, 0 at -100 (plain grey) and 2
  // at 100. Below -100 it is negative and the colours swing to the opposite side of grey.
  const double k = (double(v) + 100.0) / 100.0;
  // Products of the constants with each byte value, computed once; the pixel loop adds and
  // subtracts them in the order of the formulas, so the results are bit for bit the same.
  std::array<double, 256> r03, g059, b011, r07, g041, b089;
  for (int i = 0; i < 256; ++i) {
    r03[size_t(i)] = 0.3 * i;
    g059[size_t(i)] = 0.59 * i;
    b011[size_t(i)] = 0.11 * i;
    r07[size_t(i)] = 0.7 * i;
    g041[size_t(i)] = 0.41 * i;
    b089[size_t(i)] = 0.89 * i;
  }
  const TRegion r = ClipRegion(img, region);
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      for (int x = r.X1; x < r.X2; ++x, p += 3) {
        const int B = p[0], G = p[1], R = p[2];
        // Y is the luma and dr, dg and db are the channels minus Y, written out in products. For
        // R, G, B of 200, 100, 100, Y is 130 and the distances are 70, -30 and -30; with v = 50
        // the result is 235, 85, 85.
        const double Y = r03[size_t(R)] + g059[size_t(G)] + b011[size_t(B)];
        const double dr = r07[size_t(R)] - g059[size_t(G)] - b011[size_t(B)];
        const double dg = -r03[size_t(R)] + g041[size_t(G)] - b011[size_t(B)];
        const double db = -r03[size_t(R)] - g059[size_t(G)] + b089[size_t(B)];
        p[2] = RoundClampByte(dr * k + Y);
        p[1] = RoundClampByte(dg * k + Y);
        p[0] = RoundClampByte(db * k + Y);
      }
  }, [&](int y) { return ProgressRowOfHeight(y, img.Height); });
}

// ---------------------------------------------------------------------------------------
// Tint

void TintRows(const TRgbRows& img, const TRegion& region, int degrees, const TProgressFn& progress) {
  // The angle, sine and cosine are narrowed to float on purpose of the result: computing them in
  // double throughout would shift some of the roundings below by one.
  const float a = float(double(degrees) * 3.14159 / 180.0);
  const float cs = float(portable_math::Cos(double(a)) * 256.0);
  const float sn = float(portable_math::Sin(double(a)) * 256.0);
  const double Cs = cs, Sn = sn;
  const TRegion r = ClipRegion(img, region);
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      for (int x = r.X1; x < r.X2; ++x, p += 3) {
        const int B = p[0], G = p[1], R = p[2];
        // Splits the pixel into luma, blue minus luma and red minus luma, each rounded to a whole
        // number. For R, G, B of 100, 50, 50 these are 65, -15 and 35.
        const double Yv = std::nearbyint(double(30 * R + 59 * G + 11 * B) / 100.0);
        const double U = std::nearbyint(double(-30 * R - 59 * G + 89 * B) / 100.0);
        const double V = std::nearbyint(double(70 * R - 59 * G - 11 * B) / 100.0);
        // Rotates the two colour differences by the angle, undoing the scale of 256. A grey pixel
        // has both at 0 and so stays grey at any angle.
        const double U2 = std::nearbyint((U * Cs - V * Sn) / 256.0);
        const double V2 = std::nearbyint((U * Sn + V * Cs) / 256.0);
        // The green difference follows from the other two, since the weighted differences must
        // cancel out. With -15 and 35 unrotated it is (-1785 + 285) / 100 = -15, which brings back
        // green 50 from luma 65.
        const double G2 = std::nearbyint((-51.0 * V2 - 19.0 * U2) / 100.0);
        p[2] = RoundClampByte(Yv + V2);
        p[1] = RoundClampByte(Yv + G2);
        p[0] = RoundClampByte(Yv + U2);
      }
  }, [&](int y) { return ProgressRowOfHeight(y, img.Height); });
}

// ---------------------------------------------------------------------------------------
// Channel offsets

void IntensityRows(const TRgbRows& img, const TRegion& r, int dr, int dg, int db,
                   const TProgressFn& progress) {
  // The sums below are made in 64 bits, so even an extreme offset cannot overflow before it is
  // clamped. One table per channel makes the cost per pixel independent of the offsets.
  TByteTable red{}, green{}, blue{};
  for (int i = 0; i < 256; ++i) {
    red[size_t(i)] = ClampByte(int64_t(i) + dr);
    green[size_t(i)] = ClampByte(int64_t(i) + dg);
    blue[size_t(i)] = ClampByte(int64_t(i) + db);
  }
  ApplyChannelTables(img, r, red, green, blue, progress, TProgressKind::Region);
}

// ---------------------------------------------------------------------------------------
// Colorize

TColorizeTable ColorizeTable(int hue, int saturation) {
  // Entry v is the colour of the given hue and saturation at brightness step v, 0 to 99. All
  // arithmetic is in whole steps on that scale and is stretched to bytes at the end.
  TColorizeTable t;
  // Any angle is brought into 0..359 (a single +-360 step would leave angles beyond one
  // turn outside the sector table).
  int h = hue % 360;
  // The remainder keeps the sign of the dividend, so -30 is still -30 here and becomes 330. The
  // sector choice below depends on 0 to 359.
  if (h < 0) h += 360;
  // This range also keeps the three derived levels between 0 and v, so they are valid indexes into
  // the 100-entry stretch table.
  const int s = std::clamp(saturation, 0, 99);
  std::array<uint8_t, 100> out{};
  for (int c = 0; c < 100; ++c) out[size_t(c)] = RoundClampByte(double(c) / 99.0 * 255.0);
  for (int v = 0; v < 100; ++v) {
    int red, green, blue;
    if (s == 0) {
      red = green = blue = v;
    } else {
      // g is the lowest channel, e climbs from g to v across a 60-degree sector and f falls from v
      // to g; 5940 is 99 * 60. Hue 30 with s = 99 and v = 99 gives e = 99 - 49 = 50 and g = 0, so
      // red 99, green 50, blue 0.
      const int e = v - s * v * (60 - h % 60) / 5940;
      const int f = v - s * v * (h % 60) / 5940;
      const int g = v - s * v / 99;
      switch (h / 60) {
        case 0: red = v; green = e; blue = g; break;
        case 1: red = f; green = v; blue = g; break;
        case 2: red = g; green = v; blue = e; break;
        case 3: red = g; green = f; blue = v; break;
        case 4: red = e; green = g; blue = v; break;
        // Only sector 5, hues 300 to 359, arrives here because the angle is already normalised.
        default: red = v; green = g; blue = f; break;
      }
    }
    // Stored as red, green, blue, the reverse of the pixel bytes; ColorizeRows swaps them when
    // writing.
    t.Rgb[size_t(v)] = {out[size_t(red)], out[size_t(green)], out[size_t(blue)]};
  }
  return t;
}

void ColorizeRows(const TRgbRows& img, const TRegion& region, int hue, int saturation,
                  double factor, const TProgressFn& progress) {
  // The new colour depends on the pixel's brightness alone: weighted brightness, then the step
  // scaled by the factor, then the table colour. The original hue is lost.
  const TColorizeTable t = ColorizeTable(hue, saturation);
  // Grey step (0..99) for each value of (21R + 71G + 8B) >> 8, which is at most 99.
  std::array<uint8_t, 100> step{};
  for (int q = 0; q < 100; ++q) {
    const double v = factor * double(q);
    // NaN, negative and oversized factors all end inside 0..99, so the result is a valid index
    // into the colour table.
    step[size_t(q)] = std::isnan(v) || v <= 0 ? 0 : v >= 99 ? 99 : uint8_t(v);
  }
  const TRegion r = ClipRegion(img, region);
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      for (int x = r.X1; x < r.X2; ++x, p += 3) {
        const auto& c = t.Rgb[step[size_t((21 * p[2] + 71 * p[1] + 8 * p[0]) >> 8)]];
        p[2] = c[0];
        p[1] = c[1];
        p[0] = c[2];
      }
  }, [&](int y) { return ProgressRowScaled(y, img.Height); });
}

// ---------------------------------------------------------------------------------------
// Negative, grey, white-balance coefficients

void NegativeRows(const TRgbRows& img, const TRegion& region, const TProgressFn& progress) {
  const TRegion r = ClipRegion(img, region);
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      uint8_t* e = img.Row(y) + size_t(r.X2) * 3;
      // The three channels are treated alike, so the row is one run of bytes. Applying it twice
      // restores the original values.
      for (; p < e; ++p) *p = uint8_t(255 - *p);
  }, [&](int y) { return ProgressRegionRow(y, r.Y1, r.Y2); });
}

void GrayRows(const TRgbRows& img, const TRegion& region, const TProgressFn& progress) {
  const TRegion r = ClipRegion(img, region);
  ForEachRegionRow(r, r.X2 - r.X1, progress, [&](int y) {
      uint8_t* p = img.Row(y) + size_t(r.X1) * 3;
      for (int x = r.X1; x < r.X2; ++x, p += 3) {
        // Computed in full before any byte is written, because all three inputs are overwritten by
        // the next statement.
        const uint8_t g = uint8_t(GreyLevel(p[2], p[1], p[0]));
        p[0] = p[1] = p[2] = g;
      }
  }, [&](int y) { return ProgressRegionRow(y, r.Y1, r.Y2); });
}

// Fractions are dropped and the top is capped: a coefficient of 1.5 turns 101 into 151 and 200
// into 255. Zero, negative and NaN coefficients give a table of zeros.
TByteTable CoefficientTable(double coefficient) {
  TByteTable t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = TruncClampByte(double(i) * coefficient);
  return t;
}

void WhiteBalanceCoefRows(const TRgbRows& img, const TRegion& r, double red, double green,
                          double blue, const TProgressFn& progress) {
  ApplyChannelTables(img, r, CoefficientTable(red), CoefficientTable(green),
                     CoefficientTable(blue), progress, TProgressKind::RowScaled);
}

// ---------------------------------------------------------------------------------------
// Colour reductions

namespace {

// Joins the three bytes into one number so that a colour can serve as a map key.
uint32_t PackRgb(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

bool AllGrey(const TRgbRows& img) {
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* p = img.Row(y);
    for (int x = 0; x < img.Width; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// Stops at the first colour beyond n, so the set never holds more than n + 1 entries, however
// varied the picture is.
bool AtMostColours(const TRgbRows& img, int n) {
  std::unordered_map<uint32_t, int> seen;
  seen.reserve(size_t(n) * 2);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* p = img.Row(y);
    for (int x = 0; x < img.Width; ++x, p += 3) {
      seen.emplace(PackRgb(p), 0);
      if (int(seen.size()) > n) return false;
    }
  }
  return true;
}

// Box-splitting over a histogram of 32 levels per channel: the box holding the most
// pixels that can still be split is cut at the median of its widest axis, until there are
// n boxes. Each box is represented by the mean colour of its pixels.
struct TCell {
  // The sums hold the full 8-bit channel values, not the 5-bit cell position, so a box's mean
  // colour is not limited to steps of 8.
  uint32_t Count = 0;
  uint64_t SumR = 0, SumG = 0, SumB = 0;
};

// Boxes never overlap, and Count is valid only after ShrinkBox has run on the box.
struct TBox {
  int Lo[3], Hi[3];  // inclusive cell bounds, axes red, green, blue
  uint64_t Count = 0;
};

// Five bits per axis give indexes 0 to 32767. Red 1, green 2, blue 3 is 1024 + 64 + 3 = 1091.
inline int CellIndex(int r, int g, int b) { return (r << 10) | (g << 5) | b; }

// Recounts the box and pulls its bounds in to the occupied cells. Afterwards the outermost planes
// on every axis hold pixels, which SplitBoxes relies on to get two non-empty halves. A box without
// pixels keeps its bounds and gets Count 0.
void ShrinkBox(TBox& box, const std::vector<TCell>& cells) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  uint64_t count = 0;
  for (int r = box.Lo[0]; r <= box.Hi[0]; ++r)
    for (int g = box.Lo[1]; g <= box.Hi[1]; ++g)
      for (int b = box.Lo[2]; b <= box.Hi[2]; ++b) {
        const uint32_t c = cells[size_t(CellIndex(r, g, b))].Count;
        if (!c) continue;
        count += c;
        const int v[3] = {r, g, b};
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], v[a]);
          hi[a] = std::max(hi[a], v[a]);
        }
      }
  box.Count = count;
  if (count)
    for (int a = 0; a < 3; ++a) {
      box.Lo[a] = lo[a];
      box.Hi[a] = hi[a];
    }
}

// May return fewer than n boxes, when every box is down to a single cell. Together the boxes still
// cover every occupied cell.
std::vector<TBox> SplitBoxes(const std::vector<TCell>& cells, int n) {
  std::vector<TBox> boxes(1);
  boxes[0] = {{0, 0, 0}, {31, 31, 31}, 0};
  ShrinkBox(boxes[0], cells);
  while (int(boxes.size()) < n) {
    int best = -1;
    for (int i = 0; i < int(boxes.size()); ++i) {
      const TBox& b = boxes[size_t(i)];
      const bool splittable = b.Hi[0] > b.Lo[0] || b.Hi[1] > b.Lo[1] || b.Hi[2] > b.Lo[2];
      // The strict comparison lets the earlier box win a tie, which keeps the result the same from
      // run to run.
      if (splittable && (best < 0 || b.Count > boxes[size_t(best)].Count)) best = i;
    }
    if (best < 0) break;
    TBox box = boxes[size_t(best)];
    // On equal widths red is preferred to green and green to blue.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (box.Hi[a] - box.Lo[a] > box.Hi[axis] - box.Lo[axis]) axis = a;
    // Pixel counts per plane along the axis, then the plane where half the pixels are passed.
    std::vector<uint64_t> plane(32, 0);
    for (int r = box.Lo[0]; r <= box.Hi[0]; ++r)
      for (int g = box.Lo[1]; g <= box.Hi[1]; ++g)
        for (int b = box.Lo[2]; b <= box.Hi[2]; ++b) {
          const int v[3] = {r, g, b};
          plane[size_t(v[axis])] += cells[size_t(CellIndex(r, g, b))].Count;
        }
    uint64_t acc = 0;
    int cut = box.Lo[axis];
    // Ends before the last plane so that the upper half always keeps at least one. With planes 4
    // to 7 holding 10, 5, 5 and 20 of 40 pixels, the running count reaches half at plane 6, giving
    // 4..6 and 7..7.
    for (int k = box.Lo[axis]; k < box.Hi[axis]; ++k) {
      acc += plane[size_t(k)];
      cut = k;
      if (acc * 2 >= box.Count) break;
    }
    TBox a = box, b = box;
    a.Hi[axis] = cut;
    b.Lo[axis] = cut + 1;
    // Both halves are tightened at once, since the next round compares their counts and widths.
    ShrinkBox(a, cells);
    ShrinkBox(b, cells);
    boxes[size_t(best)] = a;
    if (b.Count) boxes.push_back(b);
  }
  return boxes;
}


// The neural-network quantizer for large palettes: a one-dimensional self-organising map of
// n colours trained on a sample of the pixels (every 10th, visited in a prime stride), then
// an exact nearest-colour search (city-block distance) over the network sorted by green.
class TNeuQuant {
public:
  // Keeps a reference to the row view, so the view must outlive this object. Learn has to run
  // before Map, which needs the sorted network and the green index.
  TNeuQuant(const TRgbRows& img, int netsize) : FImg(img), FSize(netsize) {
    FNet.assign(size_t(FSize), {0, 0, 0, 0});
    FBias.assign(size_t(FSize), 0);
    FFreq.assign(size_t(FSize), 0);
    FRadPower.assign(size_t(std::max(1, FSize >> 3)), 0);
    // The network starts as an even grey ramp on a scale with 4 fraction bits: with 256 entries,
    // number 128 starts at 2048, which is 128 * 16. Every entry begins with an equal share of the
    // frequency total.
    for (int i = 0; i < FSize; ++i) {
      const int v = (i << (kNetBiasShift + 8)) / FSize;
      FNet[size_t(i)] = {v, v, v, 0};
      FFreq[size_t(i)] = kIntBias / FSize;
    }
  }

  // For each sampled pixel, picks a winning entry, pulls it and its neighbours towards the pixel,
  // and lets both the strength and the reach fade in about 100 stages. Then the network is turned
  // back into bytes, sorted and indexed.
  void Learn() {
    const int64_t pixels = int64_t(FImg.Width) * FImg.Height;
    const int64_t length = pixels * 3;
    int sampleFac = 10;
    // Pictures of fewer than 503 pixels are too small to thin out, so every pixel is a sample.
    if (length < 3 * kPrime4) sampleFac = 1;
    const int alphaDec = 30 + (sampleFac - 1) / 3;
    const int64_t samplePixels = pixels / sampleFac;
    // Samples per stage: 100,000 pixels give 10,000 samples and a stage of 100. At least 1,
    // because it is the divisor of the stage test below.
    int64_t delta = samplePixels / kCycles;
    if (delta == 0) delta = 1;
    int alpha = kInitAlpha;
    // The radius carries 6 fraction bits so that it can shrink by less than a whole entry. A
    // network of 256 starts with a reach of 32.
    int radius = (FSize >> 3) * kRadiusBias;
    int rad = radius >> kRadiusBiasShift;
    // A reach of 1 would touch only the winner, which AlterSingle already moves, so the neighbour
    // step is switched off.
    if (rad <= 1) rad = 0;
    SetRadPower(rad, alpha);
    int64_t step;
    // A prime that does not divide the pixel count shares no factor with it, so the walk reaches
    // every position before repeating one. That spreads the samples over the picture instead of
    // locking onto certain columns.
    if (pixels % kPrime1 != 0) step = kPrime1;
    else if (pixels % kPrime2 != 0) step = kPrime2;
    else if (pixels % kPrime3 != 0) step = kPrime3;
    else step = kPrime4;
    int64_t pos = 0;
    for (int64_t i = 0; i < samplePixels;) {
      const uint8_t* p = FImg.Row(int(pos / FImg.Width)) + size_t(pos % FImg.Width) * 3;
      const int b = p[0] << kNetBiasShift, g = p[1] << kNetBiasShift, r = p[2] << kNetBiasShift;
      const int j = Contest(b, g, r);
      AlterSingle(alpha, j, b, g, r);
      if (rad) AlterNeighbours(rad, j, b, g, r);
      // Modulo rather than one subtraction: a picture smaller than the stride would
      // otherwise step outside it.
      pos = (pos + step) % pixels;
      ++i;
      if (i % delta == 0) {
        // Alpha and radius lose a fixed share of themselves per stage. With one pixel in ten
        // sampled, the divisor is 33 and alpha goes from 1024 to 993. The neighbour weights depend
        // on both and must be rebuilt each time.
        alpha -= alpha / alphaDec;
        radius -= radius / kRadiusDec;
        rad = radius >> kRadiusBiasShift;
        if (rad <= 1) rad = 0;
        SetRadPower(rad, alpha);
      }
    }
    for (int i = 0; i < FSize; ++i) {
      // Removes the 4 fraction bits; from here on the entries are plain byte values and no further
      // training is possible.
      for (int c = 0; c < 3; ++c) FNet[size_t(i)][size_t(c)] = std::clamp(FNet[size_t(i)][size_t(c)] >> kNetBiasShift, 0, 255);
      FNet[size_t(i)][3] = i;
    }
    // Sorted by green, with the first entry of each green value indexed.
    std::sort(FNet.begin(), FNet.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    // A green value in use points to the middle of its run, an unused one to the next higher
    // entry. Sorted greens 10, 10, 10, 14 give index 1 for 10, index 3 for 11 to 14 and 0 for
    // anything below 10.
    int prev = 0, start = 0;
    for (int i = 0; i < FSize; ++i) {
      const int g = FNet[size_t(i)][1];
      if (g != prev) {
        FIndex[size_t(prev)] = (start + i) >> 1;
        for (int k = prev + 1; k < g; ++k) FIndex[size_t(k)] = i;
        prev = g;
        start = i;
      }
    }
    FIndex[size_t(prev)] = (start + FSize - 1) >> 1;
    // Greens above the highest entry start at the last one, so every byte value has a valid
    // starting point.
    for (int k = prev + 1; k < 256; ++k) FIndex[size_t(k)] = FSize - 1;
  }

  // The nearest network colour, as 0x00RRGGBB.
  uint32_t Map(int b, int g, int r) const {
    // Above the largest possible distance of 765, so the first entry examined is always accepted.
    int bestd = 1000, best = 0;
    // Two cursors walk outwards from the green index, i upwards and j downwards, until each has
    // run off its end or been stopped.
    int i = FIndex[size_t(g)], j = i - 1;
    while (i < FSize || j >= 0) {
      if (i < FSize) {
        const auto& p = FNet[size_t(i)];
        int dist = p[1] - g;
        // The green difference alone is a lower bound for the distance, and it only grows along
        // the sorted list. Once it reaches the best distance, nothing further in this direction
        // can win.
        if (dist >= bestd) {
          i = FSize;
        } else {
          ++i;
          // Blue is added first and red only if the sum is still below the best, which saves work
          // on most rejected entries without changing the result.
          dist = std::abs(dist) + std::abs(p[0] - b);
          if (dist < bestd) {
            dist += std::abs(p[2] - r);
            if (dist < bestd) {
              bestd = dist;
              // The cursor has already moved on, hence the step back; the downward walk corrects
              // the other way.
              best = i - 1;
            }
          }
        }
      }
      if (j >= 0) {
        const auto& p = FNet[size_t(j)];
        int dist = g - p[1];
        if (dist >= bestd) {
          j = -1;
        } else {
          --j;
          dist = std::abs(dist) + std::abs(p[0] - b);
          if (dist < bestd) {
            dist += std::abs(p[2] - r);
            if (dist < bestd) {
              bestd = dist;
              best = j + 1;
            }
          }
        }
      }
    }
    const auto& p = FNet[size_t(best)];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
  }

private:
  static constexpr int kPrime1 = 499, kPrime2 = 491, kPrime3 = 487, kPrime4 = 503;
  static constexpr int kCycles = 100;
  static constexpr int kNetBiasShift = 4;
  static constexpr int kIntBiasShift = 16, kIntBias = 1 << kIntBiasShift;
  static constexpr int kGammaShift = 10;
  static constexpr int kBetaShift = 10, kBeta = kIntBias >> kBetaShift;
  // With equal gamma and beta shifts this is 65536, the amount taken off the winner's bias in
  // Contest.
  static constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
  static constexpr int kRadiusBiasShift = 6, kRadiusBias = 1 << kRadiusBiasShift, kRadiusDec = 30;
  static constexpr int kAlphaBiasShift = 10, kInitAlpha = 1 << kAlphaBiasShift;
  static constexpr int kRadBiasShift = 8, kRadBias = 1 << kRadBiasShift;
  // The neighbour weight at distance 0 with full alpha, 1024 * 256. Dividing by it keeps the pull
  // at or below the whole difference.
  static constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);

  // Weights fall off with the square of the distance from the winner. For a reach of 4, distance 2
  // gives (16 - 4) * 256 / 16 = 192, three quarters of full strength. A reach of 0 leaves the
  // table alone and so never divides by zero.
  void SetRadPower(int rad, int alpha) {
    for (int i = 0; i < rad && i < int(FRadPower.size()); ++i)
      FRadPower[size_t(i)] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
  }

  // Finds two winners: the truly nearest entry, whose statistics are updated, and the nearest
  // after bias, which is returned for training. Every entry's frequency decays along the way.
  int Contest(int b, int g, int r) {
    int bestd = INT32_MAX, bestBiasd = INT32_MAX, bestPos = 0, bestBiasPos = 0;
    for (int i = 0; i < FSize; ++i) {
      const auto& n = FNet[size_t(i)];
      const int dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
      if (dist < bestd) {
        bestd = dist;
        bestPos = i;
      }
      // The bias is brought to the scale of the colour distance. One win lowers it by 65536, which
      // adds 16 here, or one byte level per win, so entries that win often give way to others.
      const int biasDist = dist - (FBias[size_t(i)] >> (kIntBiasShift - kNetBiasShift));
      if (biasDist < bestBiasd) {
        bestBiasd = biasDist;
        bestBiasPos = i;
      }
      const int betaFreq = FFreq[size_t(i)] >> kBetaShift;
      FFreq[size_t(i)] -= betaFreq;
      FBias[size_t(i)] += betaFreq << kGammaShift;
    }
    // Only after the loop, so the reward does not influence the contest it was won in.
    FFreq[size_t(bestPos)] += kBeta;
    FBias[size_t(bestPos)] -= kBetaGamma;
    return bestBiasPos;
  }

  // Moves the entry by alpha / 1024 of its distance to the pixel. At the initial alpha of 1024 it
  // lands exactly on the pixel; later it covers only part of the way.
  void AlterSingle(int alpha, int i, int b, int g, int r) {
    auto& n = FNet[size_t(i)];
    n[0] -= (alpha * (n[0] - b)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - r)) / kInitAlpha;
  }

  // Pulls the entries on both sides of the winner, more weakly with distance. The limits are
  // exclusive and stop at the ends of the network. The weight index starts at 1 because position 0
  // is the winner itself.
  void AlterNeighbours(int rad, int i, int b, int g, int r) {
    const int lo = std::max(i - rad, -1);
    const int hi = std::min(i + rad, FSize);
    int j = i + 1, k = i - 1, m = 1;
    while ((j < hi || k > lo) && m < int(FRadPower.size())) {
      const int a = FRadPower[size_t(m++)];
      if (j < hi) {
        auto& p = FNet[size_t(j++)];
        p[0] -= int((int64_t(a) * (p[0] - b)) / kAlphaRadBias);
        p[1] -= int((int64_t(a) * (p[1] - g)) / kAlphaRadBias);
        p[2] -= int((int64_t(a) * (p[2] - r)) / kAlphaRadBias);
      }
      if (k > lo) {
        auto& p = FNet[size_t(k--)];
        p[0] -= int((int64_t(a) * (p[0] - b)) / kAlphaRadBias);
        p[1] -= int((int64_t(a) * (p[1] - g)) / kAlphaRadBias);
        p[2] -= int((int64_t(a) * (p[2] - r)) / kAlphaRadBias);
      }
    }
  }

  // A reference, not a copy: Learn reads the caller's pixels, so they must be unchanged until it
  // returns.
  const TRgbRows& FImg;
  int FSize;
  std::vector<std::array<int, 4>> FNet;  // blue, green, red, original index
  std::vector<int> FBias, FFreq, FRadPower;
  std::array<int, 256> FIndex{};
};

}  // namespace

// Changes the picture in place by one of four routes, tried in order: even steps for grey
// pictures, no change when there are already few enough colours, the network from 128 colours up,
// and box splitting below that. A count outside 3..1024 or an empty picture is left untouched.
void QuantizeRows(const TRgbRows& img, int n, const TProgressFn& progress) {
  if (img.Width <= 0 || img.Height <= 0 || n < 3 || n > 1024) return;
  if (AllGrey(img)) {
    std::array<uint8_t, 256> map{};
    for (int r = 0; r < 256; ++r) {
      // Divides 0..255 into n equal bands and maps each to its lower end. With n = 4, level 200
      // falls into band 3 and becomes 64 * 3 = 192.
      const int entry = r * n / 256;
      map[size_t(r)] = TruncClampByte(256.0 / double(n) * double(entry));
    }
    for (int y = 0; y < img.Height; ++y) {
      uint8_t* p = img.Row(y);
      // The level is read from p[2] before the chained assignment overwrites it.
      for (int x = 0; x < img.Width; ++x, p += 3) p[0] = p[1] = p[2] = map[p[2]];
      if (progress) progress(ProgressRowPlusOne(y, img.Height));
    }
    return;
  }
  if (AtMostColours(img, n)) {
    // Every pixel keeps its own colour.
    if (progress)
      for (int y = 0; y < img.Height; ++y) progress(ProgressRowPlusOne(y, img.Height));
    return;
  }
  if (n >= 128) {
    TNeuQuant nq(img, n);
    // Training must finish before the first row is rewritten, because it samples the same pixels.
    nq.Learn();
    for (int y = 0; y < img.Height; ++y) {
      uint8_t* p = img.Row(y);
      for (int x = 0; x < img.Width; ++x, p += 3) {
        const uint32_t c = nq.Map(p[0], p[1], p[2]);
        p[2] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[0] = uint8_t(c);
      }
      if (progress) progress(ProgressRowPlusOne(y, img.Height));
    }
    return;
  }
  // One cell for each combination of 32 red, green and blue levels.
  std::vector<TCell> cells(32768);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* p = img.Row(y);
    for (int x = 0; x < img.Width; ++x, p += 3) {
      TCell& c = cells[size_t(CellIndex(p[2] >> 3, p[1] >> 3, p[0] >> 3))];
      ++c.Count;
      c.SumR += p[2];
      c.SumG += p[1];
      c.SumB += p[0];
    }
  }
  const std::vector<TBox> boxes = SplitBoxes(cells, n);
  // Colour of each cell: the mean of its box.
  std::vector<uint32_t> cellColour(32768, 0);
  for (const TBox& box : boxes) {
    uint64_t sr = 0, sg = 0, sb = 0, cnt = 0;
    for (int r = box.Lo[0]; r <= box.Hi[0]; ++r)
      for (int g = box.Lo[1]; g <= box.Hi[1]; ++g)
        for (int b = box.Lo[2]; b <= box.Hi[2]; ++b) {
          const TCell& c = cells[size_t(CellIndex(r, g, b))];
          sr += c.SumR;
          sg += c.SumG;
          sb += c.SumB;
          cnt += c.Count;
        }
    // Avoids dividing by zero for a box without pixels.
    if (!cnt) continue;
    const uint32_t colour = uint32_t(RoundClampByte(double(sr) / double(cnt))) << 16 |
                            uint32_t(RoundClampByte(double(sg) / double(cnt))) << 8 |
                            RoundClampByte(double(sb) / double(cnt));
    // Every cell of the box gets the colour, so the pixel loop below needs one lookup instead of a
    // search through the boxes.
    for (int r = box.Lo[0]; r <= box.Hi[0]; ++r)
      for (int g = box.Lo[1]; g <= box.Hi[1]; ++g)
        for (int b = box.Lo[2]; b <= box.Hi[2]; ++b) cellColour[size_t(CellIndex(r, g, b))] = colour;
  }
  for (int y = 0; y < img.Height; ++y) {
    uint8_t* p = img.Row(y);
    for (int x = 0; x < img.Width; ++x, p += 3) {
      // Uses the same 5-bit reduction as the counting loop, so each pixel finds the cell it was
      // counted in.
      const uint32_t c = cellColour[size_t(CellIndex(p[2] >> 3, p[1] >> 3, p[0] >> 3))];
      p[2] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[0] = uint8_t(c);
    }
    if (progress) progress(ProgressRowPlusOne(y, img.Height));
  }
}

namespace {

constexpr uint8_t kDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// All bits start at 0, so the functions that fill the picture only have to set the white pixels.
TBitRows NewBits(int w, int h) {
  TBitRows b;
  b.Width = w;
  b.Height = h;
  b.Bits.assign(size_t(b.Stride()) * size_t(h), 0);
  return b;
}

}  // namespace

TBitRows OrderedDitherToBits(const TRgbRows& img, const TProgressFn& progress) {
  TBitRows out = NewBits(img.Width, img.Height);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* p = img.Row(y);
    uint8_t* o = out.Bits.data() + size_t(y) * size_t(out.Stride());
    for (int x = 0; x < img.Width; ++x, p += 3) {
      // Brings the grey level to 0..63 to match the thresholds in the matrix. As these are 0 to 63
      // once each, a flat area of level 16 sets 16 pixels in each 8 x 8 block.
      int level = GreyLevel(p[2], p[1], p[0]) / 4;
      // White would reach only 63 and leave the position with threshold 63 dark in every block.
      // Level 64 passes all thresholds, so near-white areas come out solid.
      if (p[0] >= 251 && p[1] >= 251 && p[2] >= 251) level = 64;
      // The leftmost pixel of each group of eight is the highest bit, the order BitsToRgb expects.
      if (kDither[x & 7][y & 7] < level) o[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    if (progress) progress(ProgressRowPlusOne(y, img.Height));
  }
  return out;
}

// Tries every split into levels below k and levels from k up, and keeps the one where the
// entropies of the two groups add up to the most. Returns -2 when there are no pixels or no split
// scores above 0, as with a picture of a single level.
int MaxEntropyThreshold(const std::array<uint32_t, 256>& hist) {
  double total = 0;
  for (uint32_t h : hist) total += h;
  if (total <= 0) return -2;
  std::array<double, 256> p{};
  double htotal = 0;
  for (int i = 0; i < 256; ++i) {
    p[size_t(i)] = double(hist[size_t(i)]) / total;
    // Empty levels are skipped because the logarithm of 0 is not finite; they contribute nothing
    // to the entropy.
    if (p[size_t(i)] > 0) htotal -= p[size_t(i)] * portable_math::Log(p[size_t(i)]);
  }
  int best = -2;
  double bestValue = 0;
  double P = 0, Hk = 0;
  for (int k = 1; k <= 255; ++k) {
    const double pk = p[size_t(k - 1)];
    P += pk;
    if (pk > 0) Hk -= pk * portable_math::Log(pk);
    // Both groups must hold pixels, otherwise the formula below would divide by zero or take the
    // logarithm of 0.
    if (!(P > 0 && P < 1)) continue;
    // Sum of the two group entropies, obtained from the running sum Hk and the total instead of
    // being added up again for each k. That keeps the search to one pass over the levels.
    const double crit = portable_math::Log(P * (1 - P)) + Hk / P + (htotal - Hk) / (1 - P);
    if (crit > bestValue) {
      bestValue = crit;
      best = k;
    }
  }
  return best;
}

// Turns the two special requests into a level: -1 is the grey level of the channel means, -2 the
// maximum-entropy split. Any other value passes through unchecked.
int BWThresholdFor(const TRgbRows& img, int t) {
  if (t == -1) {
    const TChannelMeans m = ChannelMeans(img);
    return GreyLevel(m.R, m.G, m.B);
  }
  if (t == -2) {
    std::array<uint32_t, 256> hist{};
    for (int y = 0; y < img.Height; ++y) {
      const uint8_t* p = img.Row(y);
      for (int x = 0; x < img.Width; ++x, p += 3) ++hist[size_t(GreyLevel(p[2], p[1], p[0]))];
    }
    return MaxEntropyThreshold(hist);
  }
  return t;
}

// A pixel equal to the threshold becomes white. Threshold 0 therefore sets every pixel, and 256
// sets none.
TBitRows ThresholdToBits(const TRgbRows& img, int threshold, const TProgressFn& progress) {
  TBitRows out = NewBits(img.Width, img.Height);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* p = img.Row(y);
    uint8_t* o = out.Bits.data() + size_t(y) * size_t(out.Stride());
    for (int x = 0; x < img.Width; ++x, p += 3)
      if (GreyLevel(p[2], p[1], p[0]) >= threshold) o[x >> 3] |= uint8_t(0x80 >> (x & 7));
    if (progress) progress(ProgressRowPlusOne(y, img.Height));
  }
  return out;
}

namespace {

// Each byte of a one-bit row expanded to eight 3-byte pixels.
struct TBitExpandTable {
  uint8_t Px[256][24];
  // Fills 24 bytes for each of the 256 possible bytes, highest bit first, so BitsToRgb can copy
  // eight pixels at a time instead of testing bits.
  TBitExpandTable() {
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 8; ++k) {
        const uint8_t c = (v >> (7 - k)) & 1 ? 255 : 0;
        Px[v][k * 3] = Px[v][k * 3 + 1] = Px[v][k * 3 + 2] = c;
      }
  }
};
const TBitExpandTable kBitExpand;

}  // namespace

void BitsToRgb(const uint8_t* bits, std::ptrdiff_t bitStride, int width, int height,
               const TRgbRows& out, const TProgressFn& progress) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bits + std::ptrdiff_t(y) * bitStride;
    uint8_t* d = out.Row(y);
    const int full = width / 8;
    for (int k = 0; k < full; ++k, d += 24) std::copy_n(kBitExpand.Px[s[k]], 24, d);
    // The last partial byte is copied only as far as the width goes. A width of 19 takes two whole
    // bytes and then 9 bytes for the remaining 3 pixels; a full 24 would run past the pixels of
    // the row.
    if (const int rest = width % 8) std::copy_n(kBitExpand.Px[s[full]], rest * 3, d);
    if (progress) progress(ProgressRowPlusOne(y, height));
  }
}

// ---------------------------------------------------------------------------------------
// TImageEnProc: colour operations

namespace {

// Passes the frame's bounds on as they are; the row kernels in this file clip them to the bitmap.
TRegion RegionOf(const TProcWork& w) { return TRegion{w.X1, w.Y1, w.X2, w.Y2}; }

// Replaces a bitmap's pixels by a one-bit picture of the same size; the alpha plane stays.
void ReplaceWithBits(TIEBitmap& bmp, const TBitRows& bits) {
  // The alpha plane is copied out before the bitmap is allocated anew and put back afterwards. The
  // bits must live in their own buffer, as they do here, because the old pixels are gone after
  // Allocate.
  std::unique_ptr<TIEBitmap> alpha;
  if (const TIEBitmap* a = bmp.AlphaChannelIfAny()) alpha = std::make_unique<TIEBitmap>(*a);
  bmp.Allocate(bits.Width, bits.Height, ie1g);
  // The two row lengths can differ in padding, so only the shorter one is copied.
  const size_t len = std::min(bmp.RowLen(), size_t(bits.Stride()));
  for (int y = 0; y < bits.Height; ++y)
    std::copy_n(bits.Bits.data() + size_t(y) * size_t(bits.Stride()), len, bmp.ScanLine(y));
  if (alpha) {
    // The flag is read from the copy and set again after the assignment, so it holds the old value
    // whatever the assignment does to it.
    const bool full = alpha->Full();
    bmp.AlphaChannel() = *alpha;
    bmp.AlphaChannel().SetFull(full);
  }
}

}  // namespace

void TImageEnProc::Contrast(int v) {
  TProcWork w;
  // The pattern shared by the region operations here: begin the frame and give up if it refuses,
  // run the kernel on the frame's work bitmap, then EndOperation and FinishWork in that order.
  // Neither closing call is made after a refusal.
  if (!BeginOperation({ie24RGB}, "Contrast " + std::to_string(v), w)) return;
  // The means come from the whole picture even when a selection limits the change.
  const TChannelMeans means = ChannelMeans(RgbRowsOf(*FBitmap));
  // The means had to be taken before this call, since the work bitmap may be the picture itself.
  ContrastRows(RgbRowsOf(*w.Bitmap), RegionOf(w), means, v, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::AdjustBrightnessContrastSaturation(int brightness, int contrast, int saturation) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "AdjustBrightnessContrastSaturation", w)) return;
  BrightnessContrastSaturationRows(RgbRowsOf(*w.Bitmap), RegionOf(w), brightness, contrast,
                                   saturation, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::AdjustSaturation(int v) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "AdjustSaturation", w)) return;
  SaturationRows(RgbRowsOf(*w.Bitmap), RegionOf(w), v, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::AdjustTint(int degrees) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "AdjustTint", w)) return;
  TintRows(RgbRowsOf(*w.Bitmap), RegionOf(w), degrees, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::IntensityRGBall(int r, int g, int b) {
  TProcWork w;
  const std::string caption = "IntensityRGBall " + std::to_string(r) + "," + std::to_string(g) +
                              "," + std::to_string(b);
  if (!BeginOperation({ie24RGB}, caption, w)) return;
  IntensityRows(RgbRowsOf(*w.Bitmap), RegionOf(w), r, g, b, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::Colorize(int hue, int saturation, double luminosityFactor) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "Colorize", w)) return;
  ColorizeRows(RgbRowsOf(*w.Bitmap), RegionOf(w), hue, saturation, luminosityFactor, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::Negative() {
  TProcWork w;
  // With no required format listed, the bitmap can arrive in any pixel format, and the switch
  // below handles each in its own representation.
  if (!BeginOperation({}, "Negative", w)) return;
  TIEBitmap& b = *w.Bitmap;
  const TRegion r = RegionOf(w);
  const auto progress = ProgressFn();
  auto rowDone = [&](int y) {
    if (progress) progress(ProgressRegionRow(y, r.Y1, r.Y2));
  };
  switch (b.PixelFormat()) {
    case ie24RGB:
      NegativeRows(RgbRowsOf(b), r, progress);
      break;
    case ie8g:
      for (int y = r.Y1; y < r.Y2; ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int x = r.X1; x < r.X2; ++x) p[x] = uint8_t(255 - p[x]);
        rowDone(y);
      }
      break;
    case ie32RGB:
      for (int y = r.Y1; y < r.Y2; ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int x = r.X1; x < r.X2; ++x)
          for (int c = 0; c < 3; ++c) p[x * 4 + c] = uint8_t(255 - p[x * 4 + c]);
        rowDone(y);
      }
      break;
    case ie16g:
    case ieRGB48: {
      // Both formats are runs of 16-bit samples, so they share one loop over samples, with the
      // column bounds multiplied by the channel count.
      const int channels = b.PixelFormat() == ie16g ? 1 : 3;
      for (int y = r.Y1; y < r.Y2; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int k = r.X1 * channels; k < r.X2 * channels; ++k) {
          uint16_t v;
          // The row is a byte pointer, so samples go through memcpy, which avoids alignment and
          // aliasing trouble.
          std::memcpy(&v, row + size_t(k) * 2, 2);
          v = uint16_t(65535 - v);
          std::memcpy(row + size_t(k) * 2, &v, 2);
        }
        rowDone(y);
      }
      break;
    }
    case ie32f:
      for (int y = r.Y1; y < r.Y2; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = r.X1; x < r.X2; ++x) {
          float v;
          std::memcpy(&v, row + size_t(x) * 4, 4);
          // Mirrors around 0.5 without clamping: 0.25 becomes 0.75, and a value above 1 becomes
          // negative.
          v = 1.0f - v;
          std::memcpy(row + size_t(x) * 4, &v, 4);
        }
        rowDone(y);
      }
      break;
    case ie1g:
      for (int y = r.Y1; y < r.Y2; ++y) {
        uint8_t* row = b.ScanLine(y);
        // Flips single bits, so pixels outside the region that share a byte with its edge keep
        // their values.
        for (int x = r.X1; x < r.X2; ++x) row[x >> 3] ^= uint8_t(0x80 >> (x & 7));
        rowDone(y);
      }
      break;
    case ie8p: {
      std::vector<TRGB> pal = b.Palette();
      // The colours are inverted in the palette and the pixel indexes stay as they are; the loop
      // over the rows only reports progress.
      for (TRGB& c : pal) c = TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)};
      b.SetPalette(std::move(pal));
      for (int y = r.Y1; y < r.Y2; ++y) rowDone(y);
      break;
    }
    case ieCMYK:
    case ieCIELab:
      for (int y = r.Y1; y < r.Y2; ++y) {
        for (int x = r.X1; x < r.X2; ++x) {
          // These formats are inverted by way of RGB, so each pixel is converted to RGB and back.
          const TRGB c = b.PixelRGB(x, y);
          b.SetPixelRGB(x, y, TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)});
        }
        rowDone(y);
      }
      break;
    default:
      break;
  }
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::ConvertToGray() {
  TProcWork w;
  if (!BeginOperation({}, "ConvertToGray", w)) return;
  // Only 24-bit pixels are rewritten; a bitmap in another format passes through the frame with its
  // pixels unchanged.
  if (w.Bitmap->PixelFormat() == ie24RGB) GrayRows(RgbRowsOf(*w.Bitmap), RegionOf(w), ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::WhiteBalance_coef(double red, double green, double blue) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "WhiteBalance_coef", w)) return;
  WhiteBalanceCoefRows(RgbRowsOf(*w.Bitmap), RegionOf(w), red, green, blue, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::ConvertTo(int colours, bool automaticBW) {
  // Works on the whole picture through FBitmap, without a region or a separate work bitmap, and so
  // closes with EndWholeOperation alone.
  if (!BeginWholeOperation({ie24RGB}, "ConvertTo " + std::to_string(colours))) return;
  TIEBitmap& b = *FBitmap;
  // 3 to 1024 colours keep the 24-bit format with fewer distinct colours. Anything below 3,
  // including 0 and negative counts, gives a one-bit picture, and more than 1024 leaves the pixels
  // as they are.
  if (colours >= 3 && colours <= 1024) {
    QuantizeRows(RgbRowsOf(b), colours, ProgressFn());
  } else if (colours < 3) {
    // This view points into the bitmap that is about to be reallocated. It is used only to build
    // the bits, which are complete before ReplaceWithBits starts; it must not be used afterwards.
    const TRgbRows rows = RgbRowsOf(b);
    if (automaticBW)
      ReplaceWithBits(b, ThresholdToBits(rows, BWThresholdFor(rows, -1), ProgressFn()));
    else
      ReplaceWithBits(b, OrderedDitherToBits(rows, ProgressFn()));
  }
  EndWholeOperation();
}

void TImageEnProc::ConvertToBWThreshold(int threshold) {
  if (!BeginWholeOperation({ie24RGB}, "ConvertToBWThreshold " + std::to_string(threshold))) return;
  const TRgbRows rows = RgbRowsOf(*FBitmap);
  // The threshold is worked out on the unchanged 24-bit pixels, and the one-bit result is finished
  // before the bitmap is replaced.
  ReplaceWithBits(*FBitmap, ThresholdToBits(rows, BWThresholdFor(rows, threshold), ProgressFn()));
  EndWholeOperation();
}

void TImageEnProc::ConvertTo24Bit() {
  // Any format other than one-bit returns before the operation begins.
  if (!FBitmap || FBitmap->PixelFormat() != ie1g) return;
  if (!BeginWholeOperation({ie1g}, "ConvertTo24Bit")) return;
  TIEBitmap& b = *FBitmap;
  // A full copy, because allocating the 24-bit picture replaces the very bits that are to be
  // expanded.
  const TIEBitmap bits(b);
  std::unique_ptr<TIEBitmap> alpha;
  if (const TIEBitmap* a = b.AlphaChannelIfAny()) alpha = std::make_unique<TIEBitmap>(*a);
  b.Allocate(bits.Width(), bits.Height(), ie24RGB);
  // An empty picture has no first row to take a pointer to.
  if (!bits.IsEmpty())
    BitsToRgb(bits.ScanLine(0), std::ptrdiff_t(bits.RowLen()), bits.Width(), bits.Height(),
              RgbRowsOf(b), ProgressFn());
  if (alpha) {
    const bool full = alpha->Full();
    b.AlphaChannel() = *alpha;
    b.AlphaChannel().SetFull(full);
  }
  EndWholeOperation();
}
