#include "imageops/pixel_filters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"
#include "platform/rtl/simd.h"

namespace {

constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
constexpr int64_t ClampByte64(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The 24-bit filters work on blue, green, red rows.
void Ensure24(TIEBitmap& bitmap) {
  if (!bitmap.IsEmpty() && bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// HLSCorrect

int HLSSaturationFactor(int saturation) {
  if (saturation <= 0) return saturation;
  return SafeRound(portable_math::Pow(1.7, saturation / 25.5) * 14.5);
}

std::array<uint8_t, 256> HLSLightnessTable(int lightness) {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const int v = lightness >= 0 ? i + (((255 - i) * lightness) >> 8) : i - ((i * -lightness) >> 8);
    t[i] = uint8_t(ClampByte(v));
  }
  return t;
}

namespace {

// floor(2^40 / d) + 1: for n < 2^17 and d <= 512 the error of n * M >> 40 stays below
// 1 / 512 of a unit, so the quotient is exact.
struct TReciprocals {
  uint64_t m[513];
  TReciprocals() {
    m[0] = 0;
    for (uint64_t d = 1; d <= 512; ++d) m[d] = (uint64_t(1) << 40) / d + 1;
  }
};
const TReciprocals kReciprocals;

inline int DivSmall(int n, int d) { return int((uint64_t(uint32_t(n)) * kReciprocals.m[d]) >> 40); }
// Truncating toward zero for a numerator of either sign.
inline int DivSmallSigned(int n, int d) { return n >= 0 ? DivSmall(n, d) : -DivSmall(-n, d); }

}  // namespace

uint32_t SmallDivide(uint32_t n, uint32_t d) { return uint32_t(DivSmall(int(n), int(d))); }

void HLSCorrect(const TBitmap32& source, TBitmap32& target, int hue, int saturation,
                int lightness) {
  hue = std::clamp(hue, -180, 180);
  saturation = std::clamp(saturation, -255, 255);
  lightness = std::clamp(lightness, -255, 255);
  const int sf = HLSSaturationFactor(saturation);
  const std::array<uint8_t, 256> T = HLSLightnessTable(lightness);
  // The saturation after the factor, clamped, for every saturation 0..255.
  std::array<uint8_t, 256> S{};
  for (int s = 0; s < 256; ++s) S[size_t(s)] = uint8_t(ClampByte(s + (s * sf) / 255));

  if (&target != &source) target.SetSizeFrom(source);
  const size_t n = size_t(source.Width()) * size_t(source.Height());
  const TColor32* src = source.Bits();
  TColor32* dst = target.Bits();
  constexpr int K = 15300;

  // Pixels are independent: bands of rows on several threads.
  const int W = source.Width();
  ParallelRows(source.Height(), W, [&](int first, int last) {
    const size_t end = std::min(n, size_t(last) * size_t(W));
    for (size_t i = size_t(first) * size_t(W); i < end; ++i) {
      const TColor32 c = src[i];
      const int r = RedComponent(c), g = GreenComponent(c), b = BlueComponent(c);
      int mx, base, num;
      if (g >= r) {
        mx = g;
        base = 120;
        num = 60 * (b - r);
      } else {
        mx = r;
        base = 0;
        num = 60 * (g - b);
      }
      if (b > mx) {
        mx = b;
        base = 240;
        num = 60 * (r - g);
      }
      const int mn = std::min(r, std::min(g, b));
      const int sum = mx + mn;
      const int l = sum >> 1;  // 0..255
      const int delta = mx - mn;
      int s = 0, h = 0;
      if (delta != 0) {
        s = S[size_t(DivSmall(255 * delta, l < 128 ? sum : 512 - sum))];
        h = DivSmallSigned(num, delta) + hue + base;
      }
      if (h > 359) h -= 360;
      if (h < 0) h += 360;

      int nr, ng, nb;
      if (s == 0) {
        nr = ng = nb = T[size_t(l)];
      } else {
        const int t1 = l < 128 ? l * (s + 255) : (s + l) * 255 - l * s;
        const int t2 = 511 * l - t1;
        const int d = t1 - t2;
        auto u = [&](int x) { return (60 * t2 + x * d) / K; };
        const int hi = t1 / 255, lo = t2 / 255;
        if (h < 60) {
          nr = hi; ng = u(h); nb = lo;
        } else if (h < 120) {
          nr = u(120 - h); ng = hi; nb = lo;
        } else if (h < 180) {
          nr = lo; ng = hi; nb = u(h - 120);
        } else if (h < 240) {
          nr = lo; ng = u(240 - h); nb = hi;
        } else if (h < 300) {
          nr = u(h - 240); ng = lo; nb = hi;
        } else {
          nr = hi; ng = lo; nb = u(360 - h);
        }
        nr = T[size_t(ClampByte(nr))];
        ng = T[size_t(ClampByte(ng))];
        nb = T[size_t(ClampByte(nb))];
      }
      dst[i] = (c & 0xFF000000u) | (TColor32(nr) << 16) | (TColor32(ng) << 8) | TColor32(nb);
    }
  });
}

// ---------------------------------------------------------------------------------------
// Scatter and noise

void ScatterPixels(TBitmap32& bitmap, int radius, TRandomGen& random) {
  const int W = bitmap.Width(), H = bitmap.Height();
  const int span = 2 * radius + 1;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int dx = random.Random(span);
      const int dy = random.Random(span);
      const int tx = x + dx - radius, ty = y + dy - radius;
      if (tx >= 0 && tx < W && ty >= 0 && ty < H) std::swap(*bitmap.PixelPtr(x, y), *bitmap.PixelPtr(tx, ty));
    }
  }
  bitmap.Changed();
}

void AddColorNoise(TIEBitmap& bitmap, unsigned amount, TRandomGen& random) {
  Ensure24(bitmap);
  const int a = int(std::min<unsigned>(amount, unsigned(std::numeric_limits<int>::max())));
  const int64_t half = int64_t(amount / 2);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      for (int k = 0; k < 3; ++k)  // blue, green, red
        p[k] = uint8_t(ClampByte64(int64_t(random.Random(a)) + p[k] - half));
    }
  }
}

void AddMonoNoise(TIEBitmap& bitmap, unsigned amount, bool up, TRandomGen& random) {
  Ensure24(bitmap);
  const int a = int(std::min<unsigned>(amount, unsigned(std::numeric_limits<int>::max())));
  const int64_t half = int64_t(amount / 2);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      const int64_t v = up ? random.Random(a) + half : random.Random(a) - half;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(ClampByte64(p[k] + v));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Emboss

TEmbossFilter::TLight TEmbossFilter::EmbossInit() const {
  constexpr double kPi = 3.14159265358979323846;
  const double az = Azimuth * kPi / 180.0, el = Elevation * kPi / 180.0;
  TLight l{};
  l.Lx = portable_math::Cos(az) * portable_math::Cos(el) * 255.9;
  l.Ly = portable_math::Sin(az) * portable_math::Cos(el) * 255.9;
  l.Lz = portable_math::Sin(el) * 255.9;
  l.Nz = Depth != 0 ? 1530.0 / Depth : std::numeric_limits<double>::infinity();
  l.Nz2 = l.Nz * l.Nz;
  l.NzLz = l.Nz * l.Lz;
  l.Background = l.Lz;
  return l;
}

namespace {

// Shades one output row from three rows of the height source. texture is the row whose
// colours the bump map shades (null in emboss mode).
void EmbossRow(const TEmbossFilter::TLight& L, int channel, int W, const TColor32* above,
               const TColor32* centre, const TColor32* below, TColor32* out,
               const TColor32* texture) {
  auto v = [channel](TColor32 p) -> int {
    switch (channel) {
      case 0: return RedComponent(p);
      case 1: return GreenComponent(p);
      case 2: return BlueComponent(p);
      default: return Intensity(p);
    }
  };
  if (!texture) {
    for (int x : {0, W - 1}) {
      const TColor32 g = TColor32(Intensity(out[x]));
      out[x] = (out[x] & 0xFF000000u) | (g << 16) | (g << 8) | g;
    }
  }
  const int flat = ClampByte(SafeRound(L.Background));
  for (int x = 1; x <= W - 2; ++x) {
    const int nx = v(above[x - 1]) + v(centre[x - 1]) + v(below[x - 1]) - v(above[x + 1]) -
                   v(centre[x + 1]) - v(below[x + 1]);
    const int ny = v(below[x - 1]) + v(below[x]) + v(below[x + 1]) - v(above[x - 1]) -
                   v(above[x]) - v(above[x + 1]);
    int shade;
    if (nx == 0 && ny == 0) {
      shade = flat;
    } else {
      const int e = SafeRound(nx * L.Lx + ny * L.Ly + L.NzLz);
      shade = e < 0 ? 0 : SafeRound(e / std::sqrt(double(nx * nx + ny * ny) + L.Nz2));
      shade = ClampByte(shade);
    }
    if (!texture) {
      const TColor32 s = TColor32(shade);
      out[x] = (out[x] & 0xFF000000u) | (s << 16) | (s << 8) | s;
    } else {
      const TColor32 t = texture[x];
      const TColor32 r = (TColor32(RedComponent(t)) * TColor32(shade)) >> 8;
      const TColor32 g = (TColor32(GreenComponent(t)) * TColor32(shade)) >> 8;
      const TColor32 b = (TColor32(BlueComponent(t)) * TColor32(shade)) >> 8;
      out[x] = (out[x] & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
}

}  // namespace

void TEmbossFilter::Execute(TBitmap32& bitmap) const {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (W < 3 || H < 3) return;
  TBitmap32 copy(bitmap);
  const TLight L = EmbossInit();
  const bool bump = EmbossMode == 0;
  auto row = [&](int y) { return copy.ScanLine(y); };
  auto shade = [&](int y, int a) {
    EmbossRow(L, Channel, W, row(a), row(a + 1), row(a + 2), bitmap.ScanLine(y),
              bump ? row(a) : nullptr);
  };

  std::copy(row(1), row(1) + W, row(0));
  shade(0, 0);
  std::copy(row(H - 2), row(H - 2) + W, row(H - 1));
  shade(H - 1, H - 3);
  for (int y = 1; y <= H - 2; ++y) shade(y, y - 1);
}

// ---------------------------------------------------------------------------------------
// Split blur, wet glass, tiling

void SplitBlur(TIEBitmap& bitmap, int distance) {
  if (distance <= 0 || bitmap.IsEmpty()) return;
  Ensure24(bitmap);
  const int W = bitmap.Width(), H = bitmap.Height(), d = distance;
  for (int y = 0; y < H; ++y) {
    const uint8_t* above = bitmap.ScanLine(y - d < 0 ? y : y - d);
    const uint8_t* below = bitmap.ScanLine(y + d >= H ? y : y + d);
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const int l = 3 * (x - d < 0 ? x : x - d);
      const int r = 3 * (x + d >= W ? x : x + d);
      for (int k = 0; k < 3; ++k)
        out[3 * x + k] = uint8_t((above[l + k] + below[l + k] + above[r + k] + below[r + k]) >> 2);
    }
  }
}

void SplitBlurRepeated(TIEBitmap& bitmap, int count) {
  for (int i = 0; i <= count; ++i) SplitBlur(bitmap, 3);
}

void WetGlass(const TIEBitmap& source, const TIEBitmap& map, TIEBitmap& target,
              double amplitude, double period) {
  if (!(amplitude >= 5.0)) amplitude = 5.0;
  if (!(period >= 10.0)) period = 10.0;
  int dx[256], dy[256];
  for (int i = 0; i < 256; ++i) {
    dx[i] = SafeRound(amplitude * portable_math::Cos(i / period));
    dy[i] = SafeRound(-amplitude * portable_math::Sin(i / period));
  }
  if (source.PixelFormat() != ie24RGB || map.PixelFormat() != ie24RGB) return;
  if (target.PixelFormat() != ie24RGB) return;
  const int SW = source.Width(), SH = source.Height();
  const int W = std::min({SW, map.Width(), target.Width()});
  const int H = std::min({SH, map.Height(), target.Height()});
  for (int y = 0; y < H; ++y) {
    const uint8_t* m = map.ScanLine(y);
    uint8_t* out = target.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const int k = m[3 * x];  // the blue byte
      const int sx = x + dx[k], sy = y + dy[k];
      if (sx >= 0 && sx < SW && sy >= 0 && sy < SH) {
        const uint8_t* s = source.ScanLine(sy) + 3 * sx;
        out[3 * x] = s[0];
        out[3 * x + 1] = s[1];
        out[3 * x + 2] = s[2];
      }
    }
  }
}

void TileImage(TIEBitmap& bitmap, int size) {
  const int W = bitmap.Width(), H = bitmap.Height();
  const int c = std::min({W / 2, size, H / 2});
  if (c < 1) return;
  Ensure24(bitmap);

  // The whole picture reduced into c x c: each tile pixel is the mean of the block of
  // source pixels that falls on it (every block holds at least 2 x 2 pixels).
  std::vector<uint8_t> tile(size_t(c) * size_t(c) * 3);
  std::vector<uint64_t> acc(size_t(c) * 3);
  for (int ty = 0; ty < c; ++ty) {
    const int y0 = int(int64_t(ty) * H / c), y1 = int(int64_t(ty + 1) * H / c);
    std::fill(acc.begin(), acc.end(), 0);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = bitmap.ScanLine(y);
      for (int tx = 0; tx < c; ++tx) {
        const int x0 = int(int64_t(tx) * W / c), x1 = int(int64_t(tx + 1) * W / c);
        uint64_t b = 0, g = 0, r = 0;
        for (int x = x0; x < x1; ++x) {
          b += s[3 * x];
          g += s[3 * x + 1];
          r += s[3 * x + 2];
        }
        acc[3 * tx] += b;
        acc[3 * tx + 1] += g;
        acc[3 * tx + 2] += r;
      }
    }
    uint8_t* t = tile.data() + size_t(ty) * c * 3;
    for (int tx = 0; tx < c; ++tx) {
      const uint64_t count = uint64_t(y1 - y0) * uint64_t(int(int64_t(tx + 1) * W / c) - int(int64_t(tx) * W / c));
      for (int k = 0; k < 3; ++k) t[3 * tx + k] = uint8_t((acc[3 * tx + k] + count / 2) / count);
    }
  }

  // Tiles from the top-left corner; the last column and row are cut at the edges.
  for (int y = 0; y < H; ++y) {
    const uint8_t* t = tile.data() + size_t(y % c) * c * 3;
    uint8_t* out = bitmap.ScanLine(y);
    for (int x0 = 0; x0 < W; x0 += c) {
      const int w = std::min(c, W - x0);
      std::copy(t, t + size_t(w) * 3, out + size_t(x0) * 3);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Convolution and unsharp mask

namespace {

// One convolved line from the input lines above (a), at (c) and below (d); the end values
// are the input's. Everything arrives by value, so nothing the line writes can alias it and
// the loop vectorises.
template <class Acc>
inline LUMEREL_KERNEL_INLINE void ConvolveLine(const Acc* a, const Acc* c, const Acc* d, Acc* o, size_t w, Acc k0,
                                               Acc k1, Acc k2, Acc k3, Acc k4, Acc k5, Acc k6, Acc k7, Acc k8,
                                               int shift, Acc roundUp, int divisor, int bias) {
  constexpr int kSignShift = int(sizeof(Acc) * 8 - 1);
  o[0] = c[0];
  o[w - 1] = c[w - 1];
  if (shift > 0) {
    for (size_t x = 1; x + 1 < w; ++x) {
      Acc sum = k0 * a[x - 1] + k1 * a[x] + k2 * a[x + 1] + k3 * c[x - 1] + k4 * c[x] + k5 * c[x + 1] +
                k6 * d[x - 1] + k7 * d[x] + k8 * d[x + 1];
      sum = (sum + ((sum >> kSignShift) & roundUp)) >> shift;
      const int64_t v = int64_t(bias) + int64_t(sum);
      o[x] = Acc(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  } else {
    for (size_t x = 1; x + 1 < w; ++x) {
      const Acc sum = k0 * a[x - 1] + k1 * a[x] + k2 * a[x + 1] + k3 * c[x - 1] + k4 * c[x] + k5 * c[x + 1] +
                      k6 * d[x - 1] + k7 * d[x] + k8 * d[x + 1];
      const int64_t v = int64_t(bias) + int64_t(divisor == 1 ? sum : sum / divisor);
      o[x] = Acc(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// The line functor of Convolve3x3Rows for kernel k: division truncating toward zero; a power
// of two takes a shift with the sign fix-up. A caller with a fixed kernel passes its own
// functor with the numbers written out, so the compiler can fold them.
template <class Acc>
auto MakeConvolveLine(const TKernel3x3& k, int divisor, int bias) {
  int shift = 0;
  if (divisor > 1 && (divisor & (divisor - 1)) == 0)
    while ((1 << shift) != divisor) ++shift;
  const Acc roundUp = shift > 0 ? Acc(divisor - 1) : Acc(0);
  return [=](const Acc* a, const Acc* c, const Acc* d, Acc* o, size_t w) LUMEREL_KERNEL_INLINE {
    ConvolveLine<Acc>(a, c, d, o, w, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], shift, roundUp, divisor,
                      bias);
  };
}

// Runs a 3 x 3 convolution row by row. The three input rows it needs are kept unpacked
// into channel planes, so an output row may be written over its own input: row y is handed
// out only after rows y - 1, y and y + 1 have been read. The rows go in a fixed number of
// chunks on several threads; the input rows just above and below each chunk are copied
// aside before any chunk runs, so a chunk never reads a row another one wrote.
// sink(y, src, out) receives the input row y and the convolved row y as red, green and blue
// planes (sinks of different rows run at the same time); the outermost rows and columns of
// the result are the input's. Acc is int32_t when no sum can leave its range, else int64_t.
template <class Acc, class RowFn, class Sink, class Line>
void Convolve3x3Rows(int W, int H, RowFn row, Sink sink, Line line) {
  if (W <= 0 || H <= 0) return;
  const size_t w = size_t(W);
  struct TPlanes {
    std::vector<Acc> planes;  // 3 rows x (red, green, blue)
    std::vector<Acc> out;
    size_t w;
    explicit TPlanes(size_t width) : planes(9 * width), out(3 * width), w(width) {}
    LUMEREL_KERNEL_INLINE Acc* plane(int y, int ch) { return planes.data() + (size_t(y % 3) * 3 + size_t(ch)) * w; }
    LUMEREL_KERNEL_INLINE void unpack(int y, const TColor32* p) {
      Acc* r = plane(y, 0);
      Acc* g = plane(y, 1);
      Acc* b = plane(y, 2);
      for (size_t x = 0; x < w; ++x) {
        r[x] = Acc(RedComponent(p[x]));
        g[x] = Acc(GreenComponent(p[x]));
        b[x] = Acc(BlueComponent(p[x]));
      }
    }
  };
  auto unchanged = [&](TPlanes& t, int y) {
    t.unpack(y, row(y));
    const Acc* src[3] = {t.plane(y, 0), t.plane(y, 1), t.plane(y, 2)};
    sink(y, src, src);
  };
  if (W < 3 || H < 3) {
    TPlanes t(w);
    for (int y = 0; y < H; ++y) unchanged(t, y);
    return;
  }
  // Inner rows 1 .. H - 2 in chunks; each keeps copies of the rows around it.
  const int inner = H - 2;
  const int chunks = std::min(inner, 64);
  auto chunkFirst = [&](int c) { return 1 + int(int64_t(inner) * c / chunks); };
  std::vector<TColor32> around(size_t(chunks) * 2 * w);
  for (int c = 0; c < chunks; ++c) {
    std::copy_n(row(chunkFirst(c) - 1), w, around.data() + size_t(2 * c) * w);
    std::copy_n(row(chunkFirst(c + 1)), w, around.data() + size_t(2 * c + 1) * w);
  }
  {
    TPlanes t(w);
    unchanged(t, 0);
  }
  // The chunks' loops are built for each instruction-set level (whole-number sums: the same
  // bytes at every one).
  const int64_t work = int64_t(W) * (inner / chunks + 1);
  ParallelRowsAtLevel(chunks, work, [&](int firstChunk, int lastChunk) LUMEREL_KERNEL_INLINE {
    TPlanes t(w);
    for (int chunk = firstChunk; chunk < lastChunk; ++chunk) {
      const int first = chunkFirst(chunk), last = chunkFirst(chunk + 1);
      t.unpack(first - 1, around.data() + size_t(2 * chunk) * w);
      t.unpack(first, row(first));
      for (int y = first; y < last; ++y) {
        t.unpack(y + 1, y + 1 == last ? around.data() + size_t(2 * chunk + 1) * w : row(y + 1));
        const Acc* src[3] = {t.plane(y, 0), t.plane(y, 1), t.plane(y, 2)};
        const Acc* res[3];
        for (int ch = 0; ch < 3; ++ch) {
          const Acc* a = t.plane(y - 1, ch);
          const Acc* c = t.plane(y, ch);
          const Acc* d = t.plane(y + 1, ch);
          Acc* o = t.out.data() + size_t(ch) * w;
          line(a, c, d, o, w);
          res[ch] = o;
        }
        sink(y, src, res);
      }
    }
  });
  // The last row, from the copy of the row below the last chunk (row H - 1 may have been
  // read, never written).
  TPlanes t(w);
  t.unpack(H - 1, around.data() + size_t(2 * chunks - 1) * w);
  const Acc* lastRow[3] = {t.plane(H - 1, 0), t.plane(H - 1, 1), t.plane(H - 1, 2)};
  sink(H - 1, lastRow, lastRow);
}

bool FitsInt32(const TKernel3x3& k) {
  int64_t weightSum = 0;
  for (int w : k) weightSum += w < 0 ? -int64_t(w) : int64_t(w);
  return weightSum * 255 < (int64_t(1) << 30);
}

template <class Acc>
void ConvolveInPlace(const TKernel3x3& k, int divisor, int bias, TBitmap32& bitmap) {
  Convolve3x3Rows<Acc>(
      bitmap.Width(), bitmap.Height(), [&](int y) { return bitmap.ScanLine(y); },
      [&](int y, const Acc* const* src, const Acc* const* out) LUMEREL_KERNEL_INLINE {
        if (src == out) return;  // an outer row: unchanged
        TColor32* p = bitmap.ScanLine(y);
        for (int x = 1; x + 1 < bitmap.Width(); ++x)
          p[x] = (p[x] & 0xFF000000u) | (TColor32(out[0][x]) << 16) | (TColor32(out[1][x]) << 8) |
                 TColor32(out[2][x]);
      },
      MakeConvolveLine<Acc>(k, divisor, bias));
}

}  // namespace

void ConvolveBitmap3x3(const TKernel3x3& k, int divisor, int bias, TBitmap32& bitmap) {
  if (bitmap.Width() < 3 || bitmap.Height() < 3) return;
  if (divisor == 0) divisor = 1;
  if (FitsInt32(k))
    ConvolveInPlace<int32_t>(k, divisor, bias, bitmap);
  else
    ConvolveInPlace<int64_t>(k, divisor, bias, bitmap);
}

namespace {

// The unsharp pass with the soft blur (Soften) or the edge kernel, the kernel's numbers
// written out so the compiler folds them.
template <bool Soften>
void UnsharpPass(TBitmap32& target, const TBitmap32& source, const int* addAt) {
  auto line = [](const int32_t* a, const int32_t* c, const int32_t* d, int32_t* o, size_t w) LUMEREL_KERNEL_INLINE {
    if constexpr (Soften) ConvolveLine<int32_t>(a, c, d, o, w, 1, 2, 1, 2, 4, 2, 1, 2, 1, 4, 15, 16, 0);
    else ConvolveLine<int32_t>(a, c, d, o, w, 0, -1, 0, -1, 4, -1, 0, -1, 0, 0, 0, 1, 0);
  };
  Convolve3x3Rows<int32_t>(
      source.Width(), source.Height(), [&](int y) { return source.ScanLine(y); },
      [&](int y, const int32_t* const* src, const int32_t* const* work) LUMEREL_KERNEL_INLINE {
        const int W = source.Width();
        const int* add = addAt;
        const TColor32* s = source.ScanLine(y);
        TColor32* t = target.ScanLine(y);
        for (int x = 0; x < W; ++x) {
          const int sr = src[0][x], sg = src[1][x], sb = src[2][x];
          int r, g, b;
          if constexpr (Soften) {
            r = add[sr - work[0][x]] + sr;
            g = add[sg - work[1][x]] + sg;
            b = add[sb - work[2][x]] + sb;
          } else {
            r = add[work[0][x]] + sr;
            g = add[work[1][x]] + sg;
            b = add[work[2][x]] + sb;
          }
          t[x] = (s[x] & 0xFF000000u) | (TColor32(ClampByte(r)) << 16) |
                 (TColor32(ClampByte(g)) << 8) | TColor32(ClampByte(b));
        }
      },
      line);
}

}  // namespace

void UnsharpMask32(TBitmap32& target, const TBitmap32& source, int mode, float amount) {
  if (&target != &source) target.SetSizeFrom(source);
  // round(amount * value) for every value the pass can meet: source minus blur (-255..255)
  // in mode 0, the edge value (0..255) in mode 1. The product of a single and a small
  // integer is exact in double, so the table gives the same result as the direct formula.
  int add[511];
  for (int v = -255; v <= 255; ++v) add[v + 255] = SafeRound(double(amount) * v);
  // The blurred (or edge) copy is made a row at a time, beside the pass that uses it:
  // soft blur 1 2 1 / 2 4 2 / 1 2 1 over 16 in mode 0, edges 0 -1 0 / -1 4 -1 / 0 -1 0 else.
  if (mode == 0) UnsharpPass<true>(target, source, add + 255);
  else UnsharpPass<false>(target, source, add + 255);
  target.Changed();
}

void CopyBitmap32(TBitmap32* target, const TBitmap32* source, bool withProperties) {
  if (!target || !source || target == source) return;
  if (target->Width() != source->Width() || target->Height() != source->Height())
    target->SetSizeFrom(*source);
  if (withProperties) {
    target->SetDrawMode(source->DrawMode());
    target->SetMasterAlpha(source->MasterAlpha());
    target->SetOuterColor(source->OuterColor());
  }
  if (!source->Empty())
    std::copy(source->Bits(), source->Bits() + size_t(source->Width()) * source->Height(),
              target->Bits());
}
