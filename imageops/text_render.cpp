#include "imageops/text_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/rtl/portablemath.h"

namespace {

constexpr int kShift = 2;  // supersampling 4 x 4
constexpr int kKernelHalf = 100;

// Restores the font's default quality however the pass ends.
struct TFontQualityReset {
  TFont32& font;
  ~TFontQualityReset() { CreateTextFont(font, fqDefault, 0); }
};

int RoundHalfEven(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

// The normalised Gaussian g(-r..r) kept for a sigma (index t + r).
std::vector<double> TrimmedKernel(double sigma) {
  std::array<double, 2 * kKernelHalf + 1> g{};
  double sum = 0;
  for (int t = -kKernelHalf; t <= kKernelHalf; ++t) {
    const double q = t / sigma;
    g[size_t(t + kKernelHalf)] = portable_math::Exp(-q * q / 2);
    sum += g[size_t(t + kKernelHalf)];
  }
  for (double& v : g) v /= sum;
  int r = kKernelHalf;
  double tail = 0;
  while (tail < 1.0 / 510 && r > 1) {
    tail += 2 * g[size_t(r + kKernelHalf)];
    --r;
  }
  std::vector<double> k(g.begin() + (kKernelHalf - r), g.begin() + (kKernelHalf + r + 1));
  double kept = 0;
  for (double v : k) kept += v;
  for (double& v : k) v /= kept;
  return k;
}

// One blurred line: n pixels `stride` apart, read from the copy `line`. A window of black
// pixels gives black without summing, and a grey line (blue = green = red everywhere, as the
// shadow mask is) is summed once for the three channels: the same sums, so the same bytes.
void BlurLine(TColor32* p, ptrdiff_t stride, int n, const std::vector<double>& k, std::vector<TColor32>& line,
              std::vector<int>& lit) {
  const int r = int(k.size() / 2);
  const size_t len = size_t(n) + 2 * size_t(r);
  line.resize(len);
  lit.resize(len + 1);
  bool grey = true;
  lit[0] = 0;
  for (size_t i = 0; i < len; ++i) {
    const int src = std::clamp(int(i) - r, 0, n - 1);
    const TColor32 c = p[ptrdiff_t(src) * stride];
    line[i] = c;
    const TColor32 b = c & 0xFF, g = (c >> 8) & 0xFF, rd = (c >> 16) & 0xFF;
    grey = grey && b == g && g == rd;
    lit[i + 1] = lit[i] + ((c & 0xFFFFFFu) != 0);
  }
  // The weights add up to 1 only to rounding: a uniform 255 must not truncate to 254.
  auto byte = [](double v) -> TColor32 {
    v += 1e-7;
    return v <= 0 ? 0 : v >= 255 ? 255 : TColor32(v);
  };
  for (int i = 0; i < n; ++i) {
    if (lit[size_t(i) + k.size()] == lit[size_t(i)]) {
      p[ptrdiff_t(i) * stride] = 0xFF000000u;
      continue;
    }
    // v(i) = sum g(t) in(i - t): line[i + r - t] for t = -r..r.
    const TColor32* in = line.data() + i + 2 * r;
    if (grey) {
      double v = 0;
      for (size_t j = 0; j < k.size(); ++j) v += k[j] * double(in[-ptrdiff_t(j)] & 0xFF);
      const TColor32 b = byte(v);
      p[ptrdiff_t(i) * stride] = 0xFF000000u | (b << 16) | (b << 8) | b;
      continue;
    }
    double b = 0, g = 0, rd = 0;
    for (size_t j = 0; j < k.size(); ++j) {
      const TColor32 c = in[-ptrdiff_t(j)];
      b += k[j] * double(c & 0xFF);
      g += k[j] * double((c >> 8) & 0xFF);
      rd += k[j] * double((c >> 16) & 0xFF);
    }
    p[ptrdiff_t(i) * stride] = 0xFF000000u | (byte(rd) << 16) | (byte(g) << 8) | byte(b);
  }
}

// A final-size coverage image drawn in blend mode with master alpha `alpha`.
TBitmap32 CoverageImage(const TBitmap32& big, TColor32 color, uint8_t alpha, TCombineMode combine) {
  TBitmap32 c;
  DownsampleCoverage(c, big, kShift, color);
  c.SetDrawMode(dmBlend);
  c.SetMasterAlpha(alpha);
  c.SetCombineMode(combine);
  return c;
}

// The shadow mask that stamping the white coverage image at every offset of the square
// -r..r x -r..r (merge mode, master alpha) gives, as far as the blur reads it: the colour
// channels are white wherever some stamp laid opacity (white merged over white or over
// transparent black stays exactly white) and black elsewhere. Worked out as a square dilation
// in two passes instead of (2r + 1)^2 stamps.
void DilatedShadowMask(TBitmap32& mask, const TBitmap32& coverage, uint8_t masterAlpha, int r) {
  const int w = coverage.Width(), h = coverage.Height();
  mask.SetSize(w, h);
  std::vector<uint8_t> across(size_t(w) * size_t(h));
  std::vector<int> count(size_t(std::max(w, h)) + 1);
  for (int y = 0; y < h; ++y) {
    const TColor32* c = coverage.ScanLine(y);
    count[0] = 0;
    for (int x = 0; x < w; ++x) count[size_t(x) + 1] = count[size_t(x)] + (ScaleAlpha(AlphaComponent(c[x]), masterAlpha) > 0);
    for (int x = 0; x < w; ++x)
      across[size_t(y) * size_t(w) + size_t(x)] =
          count[size_t(std::min(w, x + r + 1))] > count[size_t(std::max(0, x - r))];
  }
  for (int x = 0; x < w; ++x) {
    count[0] = 0;
    for (int y = 0; y < h; ++y) count[size_t(y) + 1] = count[size_t(y)] + across[size_t(y) * size_t(w) + size_t(x)];
    for (int y = 0; y < h; ++y)
      mask.ScanLine(y)[x] = count[size_t(std::min(h, y + r + 1))] > count[size_t(std::max(0, y - r))] ? 0xFFFFFFFFu : 0u;
  }
}

}  // namespace

TTextFontDesc CreateTextFont(TFont32& font, TFontQuality quality, double angle) {
  font.Quality = quality;
  TTextFontDesc d;
  d.Height = font.Height;
  d.Width = 0;
  d.Escapement = d.Orientation = RoundHalfEven(angle);
  d.Weight = (font.Style & fsBold) ? 700 : 400;
  d.Italic = font.Style & fsItalic;
  d.Underline = font.Style & fsUnderline;
  d.StrikeOut = font.Style & fsStrikeOut;
  d.Charset = font.Charset;
  d.FaceName = font.Name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ? FontFaceFor(font.Name) : font.Name;
  d.Quality = quality;
  d.OutPrecision = d.Orientation != 0 ? 7 : 0;
  d.ClipPrecision = 0;
  d.Pitch = 0;
  return d;
}

void DownsampleCoverage(TBitmap32& target, const TBitmap32& source, int shift, TColor32 color) {
  shift = std::clamp(shift, 0, 8);
  const int block = 1 << shift;
  const int w = source.Width() >> shift, h = source.Height() >> shift;
  target.SetSize(w, h);
  const TColor32 rgb = color & 0x00FFFFFFu;
  for (int y = 0; y < h; ++y) {
    TColor32* d = target.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      uint32_t s = 0;
      for (int j = 0; j < block; ++j) {
        const TColor32* row = source.ScanLine((y << shift) + j) + (x << shift);
        for (int i = 0; i < block; ++i) s += row[i] & 0xFF;
      }
      d[x] = rgb | (TColor32(s >> (2 * shift)) << 24);
    }
  }
  target.Changed();
}

int TextBlurRadius(double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma)) return 0;
  return int(TrimmedKernel(sigma).size() / 2);
}

void TextGaussianBlur(TBitmap32& bitmap, double sigma) {
  if (bitmap.Empty() || !(sigma > 0) || !std::isfinite(sigma)) return;
  const std::vector<double> k = TrimmedKernel(sigma);
  std::vector<TColor32> line;
  std::vector<int> lit;
  const int w = bitmap.Width(), h = bitmap.Height();
  for (int y = 0; y < h; ++y) BlurLine(bitmap.ScanLine(y), 1, w, k, line, lit);
  for (int x = 0; x < w; ++x) BlurLine(bitmap.Bits() + x, w, h, k, line, lit);
  bitmap.Changed();
}

TTextRenderMetrics TextRenderMetrics(int sizePoints, int shadowBlur, int shadowDX, int shadowDY, int contourWidth) {
  TTextRenderMetrics m;
  m.Dx = RoundHalfEven(double(sizePoints) * shadowDX / 100.0);
  m.Dy = RoundHalfEven(double(sizePoints) * shadowDY / 100.0);
  m.Cw = RoundHalfEven(double(sizePoints) * contourWidth / 100.0);
  m.Margin = std::max(0, shadowBlur) + std::max(0, m.Cw);
  return m;
}

void RenderText32(TBitmap32& dest, int x, int y, const QString& text, TColor32 color, int shadowBlur,
                  TColor32 shadowColor, int shadowDX, int shadowDY, int contourWidth, TColor32 contourColor) {
  if (dest.Empty()) return;
  const uint8_t alpha = AlphaComponent(color);
  const TTextRenderMetrics m =
      TextRenderMetrics(dest.Font().Size(), shadowBlur, shadowDX, shadowDY, contourWidth);
  const int cw = m.Cw, margin = m.Margin;

  TFontQualityReset reset{dest.Font()};
  CreateTextFont(dest.Font(), fqAntialiased, 0);

  // The supersampled text, white on transparent black: the blue byte is the coverage.
  TBitmap32 big;
  big.Font() = dest.Font();
  big.Font().SetSize(dest.Font().Size() << kShift);
  big.Font().Color = 0xFFFFFFFFu;
  big.SetCombineMode(cmBlend);
  const TSize ext = big.TextExtent(text + QLatin1Char(' '));
  const int64_t ws = ((int64_t(ext.cx) + 2 * int64_t(margin)) / 4 + 1) * 4;
  const int64_t hs = ((int64_t(ext.cy) + 2 * int64_t(margin)) / 4 + 1) * 4;
  if (ws > INT32_MAX || hs > INT32_MAX) throw EBitmapAllocError();
  big.SetSize(int(ws), int(hs));
  big.Clear(0);
  const int origin = ((margin >> kShift) + 1) << kShift;
  big.Textout(origin, origin, text + QLatin1String("  "));

  const bool shadow = shadowBlur >= 1;
  TBitmap32 body = CoverageImage(big, color, alpha, dest.CombineMode());
  TBitmap32 outline, shadowImage;
  if (cw > 0) outline = CoverageImage(big, contourColor, alpha, cmMerge);
  if (shadow) {
    const TBitmap32 white = CoverageImage(big, 0xFFFFFFFFu, alpha, cmMerge);
    TBitmap32 mask;
    DilatedShadowMask(mask, white, alpha, std::max(cw, 0));
    TextGaussianBlur(mask, shadowBlur);
    shadowImage.SetSize(mask.Width(), mask.Height());
    shadowImage.Clear(shadowColor & 0x00FFFFFFu);
    IntensityToAlpha(shadowImage, mask);
    shadowImage.SetDrawMode(dmBlend);
    shadowImage.SetCombineMode(cmMerge);
  }
  big.SetSize(0, 0);

  // Shadow first, then the outline, then the text.
  if (shadow) shadowImage.DrawTo(dest, x + m.Dx, y + m.Dy);
  if (cw > 0)
    for (int i = -cw; i <= cw; ++i)
      for (int j = -cw; j <= cw; ++j) outline.DrawTo(dest, x + i, y + j);
  body.DrawTo(dest, x, y);
}
