/*
 * Adjusts the tones of 32-bit pictures: it counts channel histograms, turns input range, gamma and
 * output range into 256-entry byte tables and runs pixels through them. Auto derives the settings
 * from a histogram that Calculate has already filled, while the tool's accessors edit them for one
 * selected channel; Map then builds fresh tables and applies them. In histogram and settings,
 * channel 0 is the master and 1 to 3 are red, green and blue, so the three colour tables sit one
 * index below their settings. The remaining code paints histogram bars, slider triangles with
 * their stored positions, and a colour ramp.
 */
#include "effects/tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/portablemath.h"

namespace {

// The integer part of x + 0.5 within 0..255 (NaN gives 0).
uint8_t HalfUpByte(double x) {
  const double v = std::floor(x + 0.5);
  // Written as a negated test because comparisons with NaN are false; v <= 0 would let NaN through
  // to the cast, which is undefined for it.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(v);
}

// Round (halves to even) within 0..255.
uint8_t RoundByte(double x) {
  // Ties differ from HalfUpByte: 2.5 gives 2 here and 3 there, so the two helpers are not
  // interchangeable.
  if (!(x > 0)) return 0;
  if (x >= 255) return 255;
  return uint8_t(std::nearbyint(x));
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---- Lookup table ------------------------------------------------------------------------

void TGimpLut::SetIdentity(int channels) {
  Luts.assign(size_t(std::max(0, channels)), {});
  for (auto& t : Luts)
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
}

// Channels the table lacks pass through the identity ramp, and alpha is always kept. dest may be
// the source itself: each pixel is read before it is written, and resizing is skipped.
void GimpLutApply(const TGimpLut& lut, const TBitmap32& source, TBitmap32& dest) {
  if (&dest != &source) dest.SetSize(source.Width(), source.Height());
  std::array<uint8_t, 256> ident;
  for (int i = 0; i < 256; ++i) ident[size_t(i)] = uint8_t(i);
  const uint8_t* lr = lut.NChannels() > 0 ? lut.Luts[0].data() : ident.data();
  const uint8_t* lg = lut.NChannels() > 1 ? lut.Luts[1].data() : ident.data();
  const uint8_t* lb = lut.NChannels() > 2 ? lut.Luts[2].data() : ident.data();
  // Tables of whole words so each pixel is three loads and two ors.
  std::array<uint32_t, 256> tr, tg, tb;
  for (int i = 0; i < 256; ++i) {
    tr[size_t(i)] = uint32_t(lr[i]) << 16;
    tg[size_t(i)] = uint32_t(lg[i]) << 8;
    tb[size_t(i)] = lb[i];
  }
  const size_t n = size_t(source.Width()) * size_t(source.Height());
  const TColor32* s = source.Bits();
  TColor32* d = dest.Bits();
  for (size_t i = 0; i < n; ++i) {
    const TColor32 c = s[i];
    d[i] = (c & 0xFF000000u) | tr[(c >> 16) & 0xFF] | tg[(c >> 8) & 0xFF] | tb[c & 0xFF];
  }
}

// ---- Histogram ---------------------------------------------------------------------------

TGimpHistogram32::TGimpHistogram32() : FBitmap(256, 256) { FBitmap.Clear(BackgroundColor); }

// Channel 0 counts the largest of red, green and blue, so pixel (10, 200, 30) lands in its bin
// 200. Alpha is ignored, and earlier counts are replaced rather than added to.
void TGimpHistogram32::Calculate(const TBitmap32& bitmap) {
  FCounts.assign(4, {});
  // Counted in integers in four interleaved copies (neighbouring pixels of one colour do not
  // wait on each other's store), then summed into the double counts. Rows are counted in
  // blocks small enough for 32-bit counters.
  std::vector<uint32_t> part(4 * 4 * 256);
  const size_t n = size_t(bitmap.Width()) * size_t(bitmap.Height());
  const TColor32* p = bitmap.Bits();
  size_t i = 0;
  while (i < n) {
    std::fill(part.begin(), part.end(), 0u);
    // A block holds at most 2^30 pixels, so even one flat colour cannot overflow a 32-bit counter.
    const size_t end = std::min(n, i + (size_t(1) << 30));
    uint32_t* h[4] = {part.data(), part.data() + 1024, part.data() + 2048, part.data() + 3072};
    size_t j = i;
    for (; j + 4 <= end; j += 4) {
      for (int k = 0; k < 4; ++k) {
        const TColor32 c = p[j + size_t(k)];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        uint32_t* t = h[k];
        ++t[256 + r];
        ++t[512 + g];
        ++t[768 + b];
        ++t[std::max(r, std::max(g, b))];
      }
    }
    for (; j < end; ++j) {
      const TColor32 c = p[j];
      const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      ++h[0][256 + r];
      ++h[0][512 + g];
      ++h[0][768 + b];
      ++h[0][std::max(r, std::max(g, b))];
    }
    for (int ch = 0; ch < 4; ++ch)
      for (int v = 0; v < 256; ++v) {
        const size_t at = size_t(ch * 256 + v);
        // The first cast widens the whole sum to 64 bits before it becomes a double; += carries
        // the totals across blocks.
        FCounts[size_t(ch)][size_t(v)] +=
            double(uint64_t(h[0][at]) + h[1][at] + h[2][at] + h[3][at]);
      }
    i = end;
  }
}

// Both ends are inclusive and are clamped first, so a range wholly above 255 still counts bin 255.
double TGimpHistogram32::Count(int channel, int from, int to) const {
  if (channel < 0 || channel >= NChannels()) return 0;
  from = ClampInt(from, 0, 255);
  to = ClampInt(to, 0, 255);
  if (to < from) return 0;
  double s = 0;
  for (int i = from; i <= to; ++i) s += FCounts[size_t(channel)][size_t(i)];
  return s;
}

double TGimpHistogram32::Value(int channel, int bin) const {
  if (channel < 0 || channel >= NChannels() || bin < 0 || bin > 255) return 0;
  return FCounts[size_t(channel)][size_t(bin)];
}

// Bars scale linearly to the tallest bin of this channel alone, so heights cannot be compared
// between channels. At height 256 the tallest bar fills 255 rows and leaves row 0 as background; a
// bin that rounds to 0 draws nothing.
void TGimpHistogram32::Draw(int channel) {
  FBitmap.Clear(BackgroundColor);
  if (channel < 0 || channel >= NChannels()) return;
  const auto& counts = FCounts[size_t(channel)];
  const double maxAll = *std::max_element(counts.begin(), counts.end());
  if (!(maxAll > 0)) return;
  const int w = FBitmap.Width(), hgt = FBitmap.Height();
  for (int x = 0; x < w; ++x) {
    const int from = x * 256 / w, to = (x * 256 + 256) / w;
    double m = 0;
    for (int b = from; b < to && b < 256; ++b) m = std::max(m, counts[size_t(b)]);
    if (m > 0) {
      const int h = Round(m * double(hgt - 1) / maxAll);
      // The canvas line from the bottom row up to row H - h - 1 leaves out its end point.
      for (int y = hgt - 1; y > hgt - h - 1; --y) FBitmap.SetPixel(x, y, Color);
    }
  }
  FBitmap.Changed();
}

// ---- Levels ------------------------------------------------------------------------------

TLevels::TLevels() {
  ResetAll();
  CalculateTransfers();
}

void TLevels::ResetChannel(int channel) {
  if (channel < 0 || channel >= kChannels) return;
  const size_t c = size_t(channel);
  Gamma[c] = 1.0;
  LowInput[c] = 0;
  HighInput[c] = 255;
  LowOutput[c] = 0;
  HighOutput[c] = 255;
}

void TLevels::ResetAll() {
  for (int c = 0; c < kChannels; ++c) ResetChannel(c);
}

void TLevels::Auto(const TGimpHistogram32& histogram, bool colour) {
  // The master is neutralised in colour mode because LutValue applies it after the colour channel,
  // and an old stretch would act a second time. The other mode stretches only the master and
  // leaves colour settings as they were.
  if (colour) {
    ResetChannel(0);
    for (int c = 1; c <= 3; ++c) Stretch(histogram, c);
  } else {
    Stretch(histogram, 0);
  }
}

void TLevels::Stretch(const TGimpHistogram32& histogram, int channel) {
  if (channel < 0 || channel >= kChannels) return;
  const size_t c = size_t(channel);
  Gamma[c] = 1.0;
  LowOutput[c] = 0;
  HighOutput[c] = 255;
  const double n = histogram.Count(channel, 0, 255);
  // An empty channel would divide by zero below.
  if (n == 0) {
    LowInput[c] = 0;
    HighInput[c] = 0;
    return;
  }
  double s = 0;
  for (int i = 0; i <= 254; ++i) {
    s += histogram.Value(channel, i);
    const double p = s / n;
    const double q = (s + histogram.Value(channel, i + 1)) / n;
    // Stops where the share of pixels passed is nearer 0.6 percent than it would be one bin
    // further. With 1000 pixels and bins 2, 3, 5, bin 0 compares 0.002 with 0.005 and goes on; bin
    // 1 compares 0.005 with 0.010 and sets LowInput to 2. Empty bins tie and are passed over.
    if (std::fabs(p - 0.006) < std::fabs(q - 0.006)) {
      LowInput[c] = i + 1;
      break;
    }
  }
  s = 0;
  for (int i = 255; i >= 1; --i) {
    s += histogram.Value(channel, i);
    const double p = s / n;
    const double q = (s + histogram.Value(channel, i - 1)) / n;
    if (std::fabs(p - 0.006) < std::fabs(q - 0.006)) {
      HighInput[c] = i - 1;
      break;
    }
  }
}

// Input covers only input range and gamma, not the output range. Resets, Auto and the tool's
// setters do not refresh it, so call this after changing settings. Equal input ends give a step: 0
// up to LowInput, 255 above it.
void TLevels::CalculateTransfers() {
  for (size_t c = 0; c < size_t(kChannels); ++c) {
    for (int j = 0; j < 256; ++j) {
      double x = HighInput[c] != LowInput[c]
                     ? double(j - LowInput[c]) / double(HighInput[c] - LowInput[c])
                     : double(j - LowInput[c]);
      x = std::clamp(x, 0.0, 1.0);
      if (x > 0 && Gamma[c] != 0) x = portable_math::Pow(x, 1.0 / Gamma[c]);
      Input[c][size_t(j)] = HalfUpByte(x * 255.0);
    }
  }
}

// Takes and returns values on a 0..1 scale but does not clamp: with inputs 50..200, level 20
// becomes -0.2 and enters the master stage as such. BuildLut clamps only the final result.
double TLevels::LutValue(int nChannels, int channel, double value) const {
  double v = value;
  int index = nChannels > 2 ? channel + 1 : channel;
  if (channel < 0 || index >= kChannels) return v;
  while (index >= 0) {
    // The last of four channels has its own settings but must skip the master stage.
    if (index == 0 && (nChannels == 2 || nChannels == 4) && channel == nChannels - 1) return v;
    const size_t i = size_t(index);
    if (HighInput[i] != LowInput[i])
      v = (255.0 * v - LowInput[i]) / double(HighInput[i] - LowInput[i]);
    else
      v = 255.0 * v - LowInput[i];
    if (Gamma[i] != 0) {
      // A negative base with a fractional exponent has no real power, so the curve is mirrored
      // around zero.
      if (v > 0)
        v = portable_math::Pow(v, 1.0 / Gamma[i]);
      else if (v < 0)
        v = -portable_math::Pow(-v, 1.0 / Gamma[i]);
    }
    // HighOutput below LowOutput inverts the channel: with 255 and 0, 0.25 becomes 191.25.
    if (HighOutput[i] >= LowOutput[i])
      v = v * double(HighOutput[i] - LowOutput[i]) + LowOutput[i];
    else
      v = LowOutput[i] - v * double(LowOutput[i] - HighOutput[i]);
    v = v / 255.0;
    // Moves from a colour channel to the master and then ends the loop: channel 1 of 3 visits
    // index 2, then 0, then stops at -2.
    index -= channel + 1;
  }
  return v;
}

// ---- Levels tool -------------------------------------------------------------------------

TGimpLevelsTool32::TGimpLevelsTool32(const TBitmap32& source)
    : FSource(source), FLevels(std::make_unique<TLevels>()) {}

void TGimpLevelsTool32::BuildLut(int nChannels) {
  Lut.Luts.assign(size_t(std::max(0, nChannels)), {});
  for (int k = 0; k < nChannels; ++k)
    for (int j = 0; j < 256; ++j)
      Lut.Luts[size_t(k)][size_t(j)] = HalfUpByte(FLevels->LutValue(nChannels, k, j / 255.0) * 255.0);
}

void TGimpLevelsTool32::Map(TBitmap32& dest) {
  // Rebuilt on every call, so setter changes take effect without CalculateTransfers. Three tables
  // leave alpha untouched.
  BuildLut(3);
  GimpLutApply(Lut, FSource, dest);
}

// Keeps every accessor and slider inside the settings arrays even when Channel is out of range.
int TGimpLevelsTool32::Ch() const { return ClampInt(Channel, 0, TLevels::kChannels - 1); }

double TGimpLevelsTool32::GetGamma() const { return FLevels->Gamma[size_t(Ch())]; }
void TGimpLevelsTool32::SetGamma(double v) { FLevels->Gamma[size_t(Ch())] = v; }
int TGimpLevelsTool32::GetLowInput() const { return FLevels->LowInput[size_t(Ch())]; }
void TGimpLevelsTool32::SetLowInput(int v) { FLevels->LowInput[size_t(Ch())] = v; }
int TGimpLevelsTool32::GetHighInput() const { return FLevels->HighInput[size_t(Ch())]; }
void TGimpLevelsTool32::SetHighInput(int v) { FLevels->HighInput[size_t(Ch())] = v; }
int TGimpLevelsTool32::GetLowOutput() const { return FLevels->LowOutput[size_t(Ch())]; }
void TGimpLevelsTool32::SetLowOutput(int v) { FLevels->LowOutput[size_t(Ch())] = v; }
int TGimpLevelsTool32::GetHighOutput() const { return FLevels->HighOutput[size_t(Ch())]; }
void TGimpLevelsTool32::SetHighOutput(int v) { FLevels->HighOutput[size_t(Ch())] = v; }

// The tip is at row 12 and the base at row 19. Fill rows stop one pixel short on the right, where
// the outline covers them, and the base runs to x + 4 so that x + 3 is painted.
void DrawSliderTriangle(TBitmap32& canvas, int x, TColor32 fill) {
  // Canvas lines leave out their end point.
  for (int i = 0; i < 8; ++i) canvas.LineS(x - i / 2, 12 + i, x + i / 2, 12 + i, fill);
  const TColor32 black = 0xFF000000u;
  canvas.LineS(x, 12, x - 3, 19, black);
  canvas.LineS(x, 12, x + 3, 19, black);
  canvas.LineS(x - 3, 19, x + 4, 19, black);
}

void TGimpLevelsTool32::DrawInputSliders(TBitmap32& canvas, int border) {
  const TRect clip = canvas.BoundsRect();
  const double w = clip.Right - (clip.Left + 2 * border);
  const size_t c = size_t(Ch());
  const int x0 = border + Round(w * FLevels->LowInput[c] / 256.0);
  const int x2 = border + Round(w * FLevels->HighInput[c] / 256.0);
  const double d = (x2 - x0) / 2.0;
  const double mid = x0 + d;
  const double g = FLevels->Gamma[c];
  // Gamma is placed logarithmically between the two ends: 1 sits midway, 0.1 on the high slider
  // and 10 on the low one. Gamma of 0 or less has no logarithm and goes to the high end.
  const double t = g > 0 ? portable_math::Log10(1.0 / g) : 1.0;
  const int x1 = Round(t * d + mid);
  SliderPos[sLowInput] = x0;
  SliderPos[sGamma] = x1;
  SliderPos[sHighInput] = x2;
  // Drawn low, gamma, high, so the later triangle covers the earlier where they overlap.
  DrawSliderTriangle(canvas, x0, 0xFF000000u);
  DrawSliderTriangle(canvas, x1, 0xFF808080u);
  DrawSliderTriangle(canvas, x2, 0xFFFFFFFFu);
}

void TGimpLevelsTool32::DrawOutputSliders(TBitmap32& canvas, int border) {
  const TRect clip = canvas.BoundsRect();
  const double w = clip.Right - (clip.Left + 2 * border);
  const size_t c = size_t(Ch());
  const int x3 = border + Round(w * FLevels->LowOutput[c] / 256.0);
  const int x4 = border + Round(w * FLevels->HighOutput[c] / 256.0);
  SliderPos[sLowOutput] = x3;
  SliderPos[sHighOutput] = x4;
  DrawSliderTriangle(canvas, x3, 0xFF000000u);
  DrawSliderTriangle(canvas, x4, 0xFFFFFFFFu);
}

// ---- Colour bar --------------------------------------------------------------------------

TGimpColorBar32::TGimpColorBar32() { SetChannel(0); }

void TGimpColorBar32::SetChannel(int channel) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = uint8_t(i);
    TTriple t;
    switch (channel) {
      case 1: t = {v, 0, 0}; break;
      case 2: t = {0, v, 0}; break;
      case 3: t = {0, 0, v}; break;
      default: t = {v, v, v}; break;
    }
    Buffer[size_t(i)] = t;
  }
}

// Factors scale a 0..255 ramp; products above 255 saturate and negative ones give 0.
void TGimpColorBar32::SetColor(double r, double g, double b) {
  for (int i = 0; i < 256; ++i)
    Buffer[size_t(i)] = {RoundByte(i * r), RoundByte(i * g), RoundByte(i * b)};
}

// Each pointer must address at least 256 bytes, which are copied.
void TGimpColorBar32::SetBuffers(const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  for (size_t i = 0; i < 256; ++i) Buffer[i] = {red[i], green[i], blue[i]};
}

void TGimpColorBar32::Draw(TBitmap32& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return;
  auto put = [&](TColor32* p, const TTriple& t) {
    *p = (*p & 0xFF000000u) | (TColor32(t.R) << 16) | (TColor32(t.G) << 8) | t.B;
  };
  if (Orientation == 0) {
    // The first horizontal draw fills the full height and sets Half; later draws repaint only the
    // upper half, so the first ramp stays visible below for comparison. Clear Half to repaint
    // everything.
    const int rows = Half ? h / 2 : h;
    for (int y = 0; y < rows; ++y) {
      TColor32* row = bitmap.ScanLine(y);
      for (int x = 0; x < w; ++x) put(row + x, Buffer[size_t(x * 256 / w)]);
    }
    if (!Half) Half = true;
  } else {
    for (int y = 0; y < h; ++y) {
      // Vertical bars run from entry 255 at the top down to the dark end, and ignore Half.
      const TTriple& t = Buffer[size_t(255 - (y * 256 / h))];
      TColor32* row = bitmap.ScanLine(y);
      for (int x = 0; x < w; ++x) put(row + x, t);
    }
  }
  bitmap.Changed();
}
