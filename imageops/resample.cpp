/*
 * Scales pictures stored as byte rows or packed bits, by nearest pixel, by kernel filters in two
 * passes, by a fast linear or box mean, or by area coverage. ResampleIEBitmap drives a whole
 * bitmap: it settles the size, converts the pixel format where the method needs it, scales the
 * colour and alpha planes separately and moves the result over the source. The methods mostly work
 * from per-axis tables, built first, that map a destination index to source indices and weights.
 * The row loops then only read those tables and write their own destination rows, which lets the
 * work be split into bands. One-bit pictures that need grey levels are expanded to 0/255 bytes,
 * scaled as one channel and copied into three.
 */
#include "imageops/resample.h"

#include "platform/rtl/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/gr32/pixelmem.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Exact replacement for the per-output division clamp(trunc(s / d)) of the filtered passes,
// d being the weight sum of one destination index (d = 0 divides by 256 instead). For
// 0 <= s < 256 d with 0 < d < 65536, q = (s * M) >> 40 with M = floor(2^40 / d) + 1 is the
// exact quotient (the error s (M - 2^40 / d) / 2^40 stays below 1 / d); a row variant uses
// the 32-bit M = floor(2^32 / d) + 1, exact the same way for 2 <= d < 4096.
class TDivisor {
public:
  TDivisor() = default;
  // Both upper limits come from the exactness condition: the error is at most s / 2^k, which stays
  // below 1 / d while 256 * d * d <= 2^k. That gives d < 65536 for k = 40 and d < 4096 for k = 32.
  // Raising either limit would let some quotients come out one too high. FLimit stays within 32
  // bits, as 256 * 65535 is 16776960.
  explicit TDivisor(int32_t d) : FD(d) {
    if (d > 0 && d < 65536) {
      FFast = true;
      FM = (uint64_t(1) << 40) / uint64_t(d) + 1;
      FLimit = 256 * d;
    }
    // d = 1 is left out because 2^32 + 1 does not fit 32 bits; d = 2 gives 2^31 + 1, which does.
    // FM32 staying 0 is what keeps DivClampRow on its scalar loop.
    if (d >= 2 && d < 4096) FM32 = uint32_t((uint64_t(1) << 32) / uint64_t(d) + 1);
  }
  // The two early returns are part of the arithmetic: the multiplication is only exact for 0 < s <
  // FLimit, and a negative s would turn into a huge unsigned value. For d = 256 and s = 1000 the
  // product shifted by 40 gives 3, the same as 1000 / 256 truncated.
  uint8_t DivClamp(int32_t s) const {
    if (FFast) {
      if (s <= 0) return 0;
      if (s >= FLimit) return 255;
      return uint8_t((uint64_t(uint32_t(s)) * FM) >> 40);
    }
    // Reached for a weight sum that is zero, negative or at least 65536. Integer division
    // truncates toward zero here, and the clamp then limits the result to a byte.
    const int32_t q = FD == 0 ? s / 256 : s / FD;
    return uint8_t(std::clamp(q, 0, 255));
  }
  // Divides n sums by the same divisor and must agree with DivClamp value for value, because the
  // caller's row may be finished by either one. Blocks of 16 go through the 32-bit multiplier, and
  // the remainder, or the whole row when FM32 is 0, goes through DivClamp.
  void DivClampRow(const int32_t* a, uint8_t* dst, int n) const {
    int x = 0;
#if defined(__SSE2__)
    if (FM32 != 0) {
      const __m128i zero = _mm_setzero_si128();
      // Limiting to FLimit - 1 instead of testing for overflow yields 255 as well: for d = 256 the
      // limit is 65535, and 65535 / 256 truncates to 255.
      const __m128i lim = _mm_set1_epi32(FLimit - 1);
      const __m128i m = _mm_set1_epi32(int32_t(FM32));
      auto div4 = [&](const int32_t* p) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        s = _mm_andnot_si128(_mm_srai_epi32(s, 31), s);  // max(s, 0)
        const __m128i over = _mm_cmpgt_epi32(s, lim);
        s = _mm_or_si128(_mm_and_si128(over, lim), _mm_andnot_si128(over, s));  // min(s, 256 d - 1)
        // The 32 x 32 bit multiply only takes lanes 0 and 2, so the odd lanes are shifted down and
        // multiplied separately. The quotient is the high half of each 64-bit product: for the
        // even lanes it is shifted into place, while for the odd ones it already sits in the right
        // lane and only the low half has to be masked off.
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(s, m), 32);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(s, 32), m);
        return _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
      };
      for (; x + 16 <= n; x += 16) {
        const __m128i q0 = div4(a + x), q1 = div4(a + x + 4), q2 = div4(a + x + 8), q3 = div4(a + x + 12);
        // The saturating packs change nothing, since each quotient is already within 0..255; they
        // only narrow 32-bit lanes to bytes in the original order.
        const __m128i w0 = _mm_packs_epi32(q0, q1), w1 = _mm_packs_epi32(q2, q3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(w0, w1));
      }
      (void)zero;
    }
#endif
    for (; x < n; ++x) dst[x] = DivClamp(a[x]);
  }

private:
  int32_t FD = 0;
  bool FFast = false;
  uint64_t FM = 0;
  // Zero means the divisor is outside 2..4095. Any nonzero value implies FFast, so FLimit is set
  // whenever the vector path reads it.
  uint32_t FM32 = 0;
  // 256 * d, the first sum whose quotient would be 256 and so no longer fit a byte.
  int32_t FLimit = 0;
};

}  // namespace

// The buffer comes from PixelMemAlloc, so the owning pointer has to release it with the matching
// PixelMemFree and not with delete.
void TPixBuf::TFree::operator()(uint8_t* p) const { PixelMemFree(p); }

// Replaces the buffer without keeping the old pixels. The old memory is released before the new
// block is requested, so the two do not exist together, and the size is set to 0 x 0 in between:
// when the allocation throws, the object does not claim pixels it has lost. A size with a zero
// side keeps a null pointer but still records the dimensions.
void TPixBuf::SetSize(int width, int height, int channels) {
  if (width < 0 || height < 0 || channels <= 0) throw std::invalid_argument("TPixBuf::SetSize");
  const size_t bytes = size_t(width) * size_t(height) * size_t(channels);
  FData.reset();
  FWidth = FHeight = 0;
  if (bytes > 0) {
    uint8_t* p = static_cast<uint8_t*>(PixelMemAlloc(bytes, true));  // big ones in huge pages
    if (!p) throw std::bad_alloc();
    FData.reset(p);
  }
  FWidth = width;
  FHeight = height;
  FChannels = channels;
}

// Rows are packed without padding, so the stride is width times channels. The view only borrows
// the pointer: SetSize or the end of the buffer leaves it dangling.
TPixView TPixBuf::View() {
  return TPixView{FData.get(), FWidth, FHeight, ptrdiff_t(FWidth) * FChannels, FChannels};
}

TPixView TPixBuf::View() const {
  return TPixView{FData.get(), FWidth, FHeight, ptrdiff_t(FWidth) * FChannels, FChannels};
}

// Turns a requested size into a real one. For either side, -1 means follow the other side in
// proportion, 0 means keep the source side, and other negative values count by their magnitude;
// two negative values are refused. From 800 x 600, a request of 400 x -1 gives 400 * 600 / 800 =
// 300 rows. newW and newH are written only when the result is true.
bool ResampleNewSize(int srcW, int srcH, int w, int h, int& newW, int& newH) {
  if (srcW <= 0 || srcH <= 0) return false;
  if (w < 0 && h < 0) return false;
  // 64-bit because a side multiplied by a source side can pass 2^31 before the division brings it
  // down again.
  int64_t nw;
  if (w == -1)
    nw = int64_t(h) * srcW / srcH;
  else if (w != 0)
    nw = std::abs(int64_t(w));
  else
    nw = srcW;
  nw = std::max<int64_t>(nw, 1);
  int64_t nh;
  if (h == -1)
    nh = nw * srcH / srcW;
  else if (h != 0)
    nh = std::abs(int64_t(h));
  else
    nh = srcH;
  // The proportional division can truncate to nothing: a 1000 x 2 picture asked for width 100
  // gives 100 * 2 / 1000 = 0 rows, which becomes 1.
  nh = std::max<int64_t>(nh, 1);
  if (nw > INT32_MAX || nh > INT32_MAX) return false;
  newW = int(nw);
  newH = int(nh);
  return true;
}

// ---------------------------------------------------------------------------------------
// Kernels

static double Sinc(double x) {
  // Avoids 0 / 0 at the centre, where the limit of sin(x) / x is 1.
  if (x == 0.0) return 1.0;
  x *= M_PI;
  return portable_math::Sin(x) / x;
}

// Weight of a source pixel at signed distance x from the sampling centre, in source pixels when
// enlarging and in destination pixels when reducing. The values need not add up to 1 over the
// taps, since BuildContribs divides by the actual sum. Some kernels go negative, which is why the
// filtered sums have to be clamped.
double ResampleKernel(TResampleFilter filter, double x) {
  const double ax = std::fabs(x);
  switch (filter) {
    case rfTriangle:
      return ax < 1.0 ? 1.0 - ax : 0.0;
    case rfHermite:
      return ax < 1.0 ? (2.0 * ax - 3.0) * ax * ax + 1.0 : 0.0;
    case rfBell:
      // The two pieces meet at 0.5: 0.75 - 0.25 and 0.5 * 1 * 1 both give 0.5, so weights do not
      // jump there.
      if (ax < 0.5) return 0.75 - x * x;
      if (ax < 1.5) return 0.5 * (ax - 1.5) * (ax - 1.5);
      return 0.0;
    case rfBSpline:
      if (ax < 1.0) return 0.5 * ax * ax * ax - x * x + 2.0 / 3.0;
      if (ax < 2.0) {
        const double t = 2.0 - ax;
        return t * t * t / 6.0;
      }
      return 0.0;
    case rfLanczos3:
      return ax < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
    case rfMitchell: {
      // With b = c = 1/3 the centre weight is 8/9, and both branches give 1/18 at distance 1, so
      // the curve is continuous there.
      const double b = 1.0 / 3.0, c = 1.0 / 3.0;
      const double x2 = x * x, x3 = x2 * ax;
      if (ax < 1.0)
        return ((12.0 - 9.0 * b - 6.0 * c) * x3 + (-18.0 + 12.0 * b + 6.0 * c) * x2 + (6.0 - 2.0 * b)) / 6.0;
      if (ax < 2.0)
        return ((-b - 6.0 * c) * x3 + (6.0 * b + 30.0 * c) * x2 + (-12.0 * b - 48.0 * c) * ax + (8.0 * b + 24.0 * c)) /
               6.0;
      return 0.0;
    }
    case rfNearest:
      // Half open so that a centre midway between two pixels selects exactly one. For centre 2.5,
      // pixel 2 has x = 0.5 and counts, while pixel 3 has x = -0.5 and does not.
      return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
    case rfLinear:
      if (x >= -1.0 && x < 0.0) return x + 1.0;
      if (x >= 0.0 && x < 1.0) return 1.0 - x;
      return 0.0;
    default:
      return 0.0;
  }
}

// Distance from which ResampleKernel is zero. BuildContribs takes its loop bounds from it, so a
// value too small would cut off real weights, while one too large (rfNearest needs just 0.5) only
// adds zero weights that are skipped.
double ResampleSupport(TResampleFilter filter) {
  switch (filter) {
    case rfBell:
      return 1.5;
    case rfBSpline:
    case rfMitchell:
      return 2.0;
    case rfLanczos3:
      return 3.0;
    case rfTriangle:
    case rfHermite:
    case rfNearest:
    case rfLinear:
      return 1.0;
    default:
      return 0.0;
  }
}

// ---------------------------------------------------------------------------------------
// Nearest pixel

static std::vector<int> NearestIndex(int srcN, int dstN) {
  // Source index for each destination index, taken at the left edge of the destination pixel: 2
  // pixels stretched to 4 give 0, 0, 1, 1, and 5 reduced to 2 give 0, 2. The limit to srcN - 1
  // guards against the product rounding up to srcN. dstN must be positive, which the callers check
  // first.
  std::vector<int> idx(static_cast<size_t>(dstN));
  const double ratio = double(srcN) / double(dstN);
  for (int i = 0; i < dstN; ++i) idx[size_t(i)] = std::min(int(double(i) * ratio), srcN - 1);
  return idx;
}

// Copies whole pixels of bpp bytes and never mixes them, so it also suits data that cannot be
// averaged, such as palette indices. Both views must hold pixels of that size.
void ResampleNearest(const TPixView& src, const TPixView& dst, int bpp, TProgress* progress) {
  if (src.Empty() || dst.Empty()) return;
  const std::vector<int> cols = NearestIndex(src.Width, dst.Width);
  const std::vector<int> rows = NearestIndex(src.Height, dst.Height);
  for (int j = 0; j < dst.Height; ++j) {
    const uint8_t* s = src.Row(rows[size_t(j)]);
    uint8_t* d = dst.Row(j);
    // When enlarging, neighbouring destination rows often come from the same source row; copying
    // the finished row above avoids the column lookup. This relies on rows being made in order.
    if (j > 0 && rows[size_t(j)] == rows[size_t(j) - 1]) {
      std::memcpy(d, dst.Row(j - 1), size_t(dst.Width) * size_t(bpp));
    } else if (bpp == 3) {
      for (int i = 0; i < dst.Width; ++i) {
        const uint8_t* p = s + size_t(cols[size_t(i)]) * 3;
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
        d += 3;
      }
    } else if (bpp == 1) {
      for (int i = 0; i < dst.Width; ++i) d[i] = s[cols[size_t(i)]];
    } else {
      for (int i = 0; i < dst.Width; ++i) std::memcpy(d + size_t(i) * bpp, s + size_t(cols[size_t(i)]) * bpp, size_t(bpp));
    }
    // j counts from 0, so the last report stays below 100: for 100 rows it is 99 * 100 / 100.5,
    // truncated to 98.
    if (progress) (*progress)(int(double(j) * 100.0 / (dst.Height + 0.5)));
  }
}

void ResampleNearestBits(const TBitView& src, const TBitView& dst) {
  if (src.Width <= 0 || src.Height <= 0 || dst.Width <= 0 || dst.Height <= 0) return;
  const std::vector<int> cols = NearestIndex(src.Width, dst.Width);
  const std::vector<int> rows = NearestIndex(src.Height, dst.Height);
  const size_t rowBytes = size_t(dst.Width + 7) / 8;
  for (int j = 0; j < dst.Height; ++j) {
    uint8_t* d = dst.Row(j);
    // The loop below only sets bits and never clears them, so the row has to start as zeros; this
    // also gives the unused bits of the last byte a fixed value.
    std::memset(d, 0, rowBytes);
    const uint8_t* s = src.Row(rows[size_t(j)]);
    for (int i = 0; i < dst.Width; ++i) {
      const int x = cols[size_t(i)];
      // The highest bit is the leftmost pixel: x = 10 lies in byte 1 and is brought to bit 0 by a
      // shift of 7 - 2 = 5.
      if ((s[x >> 3] >> (7 - (x & 7))) & 1) d[i >> 3] |= uint8_t(0x80 >> (i & 7));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Two-pass filtered rescaling

namespace {

// Contributors of one destination index: Count (source index, weight) pairs from First
// in the flat arrays. Contiguous means the indices run Index[First], +1, +2 ...
struct TContrib {
  int First = 0;
  int Count = 0;
  int Start = 0;  // first source index when contiguous
  // False when mirroring at an edge turns the indices round or when a zero weight leaves a gap;
  // the filters then have to look up each index.
  bool Contiguous = false;
  // Divides by the sum of this entry's own rounded weights, so rounding them does not shift the
  // level of a flat area.
  TDivisor Div;
};

struct TContribList {
  std::vector<TContrib> Items;
  std::vector<int> Index;
  std::vector<int32_t> Weight;
  // Largest Count over the items; FilterPasses uses it to estimate the cost of a row.
  int MaxCount = 0;
};

}  // namespace

// Folds an index outside 0..n-1 back inside. The two ends differ: the left mirrors about pixel 0
// itself, the right about the outer edge, repeating the last pixel. For n = 5, -1 gives 1, 5 gives
// 4 and 6 gives 3. The clamp catches indices further out than one reflection covers, as with n =
// 1.
int ResampleMirrorIndex(int k, int n) {
  const int m = k < 0 ? -k : (k >= n ? 2 * n - 1 - k : k);
  return std::clamp(m, 0, n - 1);
}

namespace {

// Builds the tap list of one axis. Unless a side is 1, first and last pixels of both sizes are
// lined up: 9 pixels reduced to 5 use scale 4 / 8 = 0.5, so index 4 is centred on source pixel 8.
// With a side of 1 that formula would give 0 or divide by 0, hence the plain ratio.
TContribList BuildContribs(int srcN, int dstN, TResampleFilter filter) {
  TContribList list;
  list.Items.resize(size_t(dstN));
  const double r = ResampleSupport(filter);
  const double scale =
      (srcN == 1 || dstN == 1) ? double(dstN) / double(srcN) : double(dstN - 1) / double(srcN - 1);
  // Reducing stretches the kernel over more source pixels so that none between two centres is
  // passed over: at scale 0.5 a triangle of support 1 reaches 2 pixels each way.
  const double width = scale >= 1.0 ? r : r / scale;
  for (int i = 0; i < dstN; ++i) {
    TContrib& c = list.Items[size_t(i)];
    c.First = int(list.Index.size());
    const double centre = double(i) / scale;
    const double lo = std::floor(centre - width), hi = std::ceil(centre + width);
    int32_t sum = 0;
    // Weights are rounded to 1/256 units, and the factor scale keeps their total near 256 when the
    // kernel is stretched. At scale 0.5 and centre 4 the triangle gives 64, 128, 64 for pixels 3,
    // 4, 5 and zero for pixels 2 and 6.
    for (double kk = lo; kk <= hi; kk += 1.0) {
      const int k = int(kk);
      double w;
      if (scale >= 1.0)
        w = std::nearbyint(ResampleKernel(filter, centre - kk) * 256.0);
      else
        w = std::nearbyint(ResampleKernel(filter, (centre - kk) * scale) * 256.0 * scale);
      if (w == 0.0) continue;
      // Mirroring can name the same source pixel twice in one entry. That is harmless, because the
      // filters simply add both weighted values.
      list.Index.push_back(ResampleMirrorIndex(k, srcN));
      list.Weight.push_back(int32_t(w));
      sum += int32_t(w);
    }
    c.Count = int(list.Index.size()) - c.First;
    c.Div = TDivisor(sum);
    c.Contiguous = c.Count > 0;
    c.Start = c.Count > 0 ? list.Index[size_t(c.First)] : 0;
    for (int t = 1; t < c.Count; ++t)
      if (list.Index[size_t(c.First + t)] != c.Start + t) c.Contiguous = false;
    list.MaxCount = std::max(list.MaxCount, c.Count);
  }
  return list;
}

// Horizontal pass of one row: ch channels.
template <int CH>
void FilterRow(const uint8_t* src, uint8_t* dst, const TContribList& cl) {
  // Makes one output row from one source row. With contiguous taps a single pointer walks through
  // the pixels; otherwise each tap goes through the index list. Both give the same sums, which
  // keep their full precision until the final division.
  const int n = int(cl.Items.size());
  for (int i = 0; i < n; ++i) {
    const TContrib& c = cl.Items[size_t(i)];
    const int* idx = cl.Index.data() + c.First;
    const int32_t* w = cl.Weight.data() + c.First;
    int32_t acc[CH] = {};
    if (c.Contiguous) {
      const uint8_t* p = src + size_t(c.Start) * CH;
      for (int t = 0; t < c.Count; ++t, p += CH)
        for (int ch = 0; ch < CH; ++ch) acc[ch] += w[t] * p[ch];
    } else {
      for (int t = 0; t < c.Count; ++t) {
        const uint8_t* p = src + size_t(idx[t]) * CH;
        for (int ch = 0; ch < CH; ++ch) acc[ch] += w[t] * p[ch];
      }
    }
    for (int ch = 0; ch < CH; ++ch) dst[size_t(i) * CH + ch] = c.Div.DivClamp(acc[ch]);
  }
}

#if defined(__SSE2__)
// Horizontal pass for 3 channels: taps are taken in pairs, each pair of neighbouring pixels
// interleaved as 16-bit lanes (b0 b1 g0 g1 r0 r1 ..) and multiplied with (w0 w1) by pmaddwd.
void FilterRow3Sse(const uint8_t* src, int srcW, uint8_t* dst, const TContribList& cl) {
  const int n = int(cl.Items.size());
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < n; ++i) {
    const TContrib& c = cl.Items[size_t(i)];
    // 4-byte loads read one byte past the pixel: keep them inside the row
    if (!c.Contiguous || c.Start + c.Count + 1 > srcW) {
      // Also taken when the run ends on the last pixel of the row. With srcW = 10, Start = 7 and
      // Count = 3 the test sees 11 > 10, as the fourth byte loaded for pixel 9 would lie outside.
      // The sums equal those of the vector path.
      const int* idx = cl.Index.data() + c.First;
      const int32_t* w = cl.Weight.data() + c.First;
      int32_t a0 = 0, a1 = 0, a2 = 0;
      for (int t = 0; t < c.Count; ++t) {
        const uint8_t* p = src + size_t(idx[t]) * 3;
        a0 += w[t] * p[0];
        a1 += w[t] * p[1];
        a2 += w[t] * p[2];
      }
      dst[size_t(i) * 3] = c.Div.DivClamp(a0);
      dst[size_t(i) * 3 + 1] = c.Div.DivClamp(a1);
      dst[size_t(i) * 3 + 2] = c.Div.DivClamp(a2);
      continue;
    }
    const int32_t* w = cl.Weight.data() + c.First;
    const uint8_t* p = src + size_t(c.Start) * 3;
    __m128i acc = zero;
    int t = 0;
    for (; t + 1 < c.Count; t += 2, p += 6) {
      int32_t pa, pb;
      // Each load brings in the three channel bytes and one byte of the next pixel. That extra
      // byte ends up in lane 3, which is never written to the destination.
      std::memcpy(&pa, p, 4);
      std::memcpy(&pb, p + 3, 4);
      const __m128i va = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pa), zero);
      const __m128i vb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pb), zero);
      const __m128i inter = _mm_unpacklo_epi16(va, vb);  // b0 b1 g0 g1 r0 r1 x x
      // Both weights share one 32-bit lane, the first in the low half. The casts through uint16_t
      // keep a negative first weight from spreading its sign bits over the second; pmaddwd reads
      // each half as signed again.
      const __m128i ww = _mm_set1_epi32(int32_t((uint32_t(uint16_t(w[t + 1])) << 16) | uint16_t(w[t])));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(inter, ww));
    }
    // An odd tap is left over: its channels are widened to 32 bits, so pmaddwd multiplies the low
    // half by the weight and adds zero for the high half.
    if (t < c.Count) {
      int32_t pa;
      std::memcpy(&pa, p, 4);
      const __m128i va = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(pa), zero), zero);
      const __m128i ww = _mm_set1_epi32(int32_t(uint16_t(w[t])));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(va, ww));
    }
    alignas(16) int32_t a[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), acc);
    dst[size_t(i) * 3] = c.Div.DivClamp(a[0]);
    dst[size_t(i) * 3 + 1] = c.Div.DivClamp(a[1]);
    dst[size_t(i) * 3 + 2] = c.Div.DivClamp(a[2]);
  }
}
#endif

// Whether every weight fits a signed 16-bit lane (needed by the pmaddwd paths).
bool WeightsFit16(const TContribList& cl) {
  // A weight outside this range would lose bits in the cast to uint16_t. When this returns false,
  // the scalar loops are used for that axis.
  for (int32_t w : cl.Weight)
    if (w < -32768 || w > 32767) return false;
  return true;
}

// Vertical pass of one destination row: the weighted sum of source rows, len bytes.
void FilterColumnRow(const TPixView& src, uint8_t* dst, int len, const TContrib& c, const int* idx,
                     const int32_t* w, std::vector<int32_t>& acc, bool fit16) {
  // idx holds row numbers within src, which for FilterPasses is the ring and not the picture. acc
  // is scratch space owned by the caller and must hold at least len values; the vector part clears
  // what it uses, so nothing carries over between rows.
  int x0 = 0;
#if defined(__SSE2__)
  if (fit16) {
    // 16 bytes at a time, rows in pairs interleaved for pmaddwd
    const __m128i zero = _mm_setzero_si128();
    int32_t* a = acc.data();
    const int len16 = len & ~15;
    for (int x = 0; x < len16; x += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x + 4), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x + 8), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x + 12), zero);
    }
    int t = 0;
    for (; t + 1 < c.Count; t += 2) {
      const uint8_t* r0 = src.Row(idx[t]);
      const uint8_t* r1 = src.Row(idx[t + 1]);
      const __m128i ww = _mm_set1_epi32(int32_t((uint32_t(uint16_t(w[t + 1])) << 16) | uint16_t(w[t])));
      for (int x = 0; x < len16; x += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
        // The bytes of both rows are interleaved first and widened second, so that each 32-bit
        // lane holds r0[x] and r1[x] as two 16-bit values matching the two weights. The four
        // products then cover x .. x + 15 in order.
        const __m128i lo = _mm_unpacklo_epi8(v0, v1);  // r0[0] r1[0] r0[1] r1[1] ... as bytes
        const __m128i hi = _mm_unpackhi_epi8(v0, v1);
        const __m128i l0 = _mm_unpacklo_epi8(lo, zero), l1 = _mm_unpackhi_epi8(lo, zero);
        const __m128i h0 = _mm_unpacklo_epi8(hi, zero), h1 = _mm_unpackhi_epi8(hi, zero);
        __m128i* pa = reinterpret_cast<__m128i*>(a + x);
        _mm_storeu_si128(pa, _mm_add_epi32(_mm_loadu_si128(pa), _mm_madd_epi16(l0, ww)));
        _mm_storeu_si128(pa + 1, _mm_add_epi32(_mm_loadu_si128(pa + 1), _mm_madd_epi16(l1, ww)));
        _mm_storeu_si128(pa + 2, _mm_add_epi32(_mm_loadu_si128(pa + 2), _mm_madd_epi16(h0, ww)));
        _mm_storeu_si128(pa + 3, _mm_add_epi32(_mm_loadu_si128(pa + 3), _mm_madd_epi16(h1, ww)));
      }
    }
    // With an odd number of taps the last source row has no partner and is added with a zero
    // second weight.
    if (t < c.Count) {
      const uint8_t* r0 = src.Row(idx[t]);
      const __m128i ww = _mm_set1_epi32(int32_t(uint16_t(w[t])));
      for (int x = 0; x < len16; x += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
        const __m128i lo = _mm_unpacklo_epi8(v0, zero), hi = _mm_unpackhi_epi8(v0, zero);
        __m128i* pa = reinterpret_cast<__m128i*>(a + x);
        _mm_storeu_si128(pa, _mm_add_epi32(_mm_loadu_si128(pa), _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), ww)));
        _mm_storeu_si128(pa + 1, _mm_add_epi32(_mm_loadu_si128(pa + 1), _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), ww)));
        _mm_storeu_si128(pa + 2, _mm_add_epi32(_mm_loadu_si128(pa + 2), _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), ww)));
        _mm_storeu_si128(pa + 3, _mm_add_epi32(_mm_loadu_si128(pa + 3), _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), ww)));
      }
    }
    c.Div.DivClampRow(a, dst, len16);
    x0 = len16;
  }
#else
  (void)fit16;
#endif
  // Handles the last len % 16 bytes after the vector part, or the whole row when the weights did
  // not fit or SSE2 is absent.
  for (int x = x0; x < len; ++x) {
    int32_t s = 0;
    for (int t = 0; t < c.Count; ++t) s += w[t] * src.Row(idx[t])[x];
    dst[x] = c.Div.DivClamp(s);
  }
  (void)acc;
}

void FilterPasses(const TPixView& src, const TPixView& dst, TResampleFilter filter, TProgress* progress) {
  // Runs the horizontal pass into a small ring of rows and the vertical pass from that ring into
  // dst. Pictures must have 1 or 3 channels, since anything but 3 is filtered as one channel. Both
  // tap lists are complete before the bands start and are only read afterwards.
  const int W = src.Width, H = src.Height, W2 = dst.Width, H2 = dst.Height, CH = src.Channels;
  const TContribList cx = BuildContribs(W, W2, filter);
  const TContribList cy = BuildContribs(H, H2, filter);
  const bool fitX = WeightsFit16(cx);
  const bool fitY = WeightsFit16(cy);
  // The first pass is computed row by row as the second pass asks for the rows, into a ring
  // wide enough for the source rows of any one destination row (their indices lie within
  // one span), so the W' x H work picture never has to exist as a whole.
  int span = 1;
  for (const TContrib& c : cy.Items) {
    if (c.Count == 0) continue;
    // Mirrored indices are not in ascending order near the edges, so the span needs the true
    // minimum and maximum and not the first and last tap.
    const auto [lo, hi] = std::minmax_element(cy.Index.begin() + c.First, cy.Index.begin() + c.First + c.Count);
    span = std::max(span, *hi - *lo + 1);
  }
  // Bands of destination rows are independent, each with a ring of its own (a band
  // recomputes the few first-pass rows it shares with the band above).
  const int R = std::min(span, H);
  const int len = W2 * CH;
  std::function<void(int)> report;
  if (progress) report = [&](int j) { (*progress)(int(double(j + 1) * 100.0 / (H2 + 0.5))); };
  ParallelRows(H2, int64_t(W2) * std::max(1, cy.MaxCount), [&](int first, int last) {
    TPixBuf ring(W2, R, CH);
    // Source row currently held by each slot, -1 for none. It lets neighbouring destination rows
    // reuse filtered rows, and it must change together with the slot's contents.
    std::vector<int> held(size_t(R), -1);
    const TPixView rv = ring.View();
    auto workRow = [&](int k) -> const uint8_t* {
      const int slot = k % R;
      uint8_t* d = ring.Row(slot);
      if (held[size_t(slot)] != k) {
#if defined(__SSE2__)
        if (CH == 3 && fitX)
          FilterRow3Sse(src.Row(k), W, d, cx);
        else
#endif
            if (CH == 3)
          FilterRow<3>(src.Row(k), d, cx);
        else
          FilterRow<1>(src.Row(k), d, cx);
        held[size_t(slot)] = k;
      }
      return d;
    };
    std::vector<int32_t> acc(size_t(len) + 16);
    std::vector<int> idx;
    for (int j = first; j < last; ++j) {
      const TContrib& c = cy.Items[size_t(j)];
      // All rows of this entry have to be in the ring before any is summed. None can push out
      // another, as they lie within one span of at most R rows.
      for (int t = 0; t < c.Count; ++t) workRow(cy.Index[size_t(c.First + t)]);
      // ring rows as a view: the index list becomes ring slots
      idx.assign(cy.Index.begin() + c.First, cy.Index.begin() + c.First + c.Count);
      for (int& k : idx) k %= R;
      FilterColumnRow(rv, dst.Row(j), len, c, idx.data(), cy.Weight.data() + c.First, acc, fitY);
    }
  }, report);
}

// Fills dst with one pixel; a one-channel source value is repeated over all channels.
void FillWithPixel(const uint8_t* px, const TPixView& dst, int srcCh) {
  for (int y = 0; y < dst.Height; ++y) {
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < dst.Width; ++x)
      for (int ch = 0; ch < dst.Channels; ++ch) d[size_t(x) * dst.Channels + ch] = px[srcCh == 1 ? 0 : ch];
  }
}

}  // namespace

// Checks its arguments before any row is written: an empty view is silently ignored, while a
// filter outside rfTriangle .. rfLinear or differing channel counts throw. The range test depends
// on the order of the enumerators.
void ResampleFiltered(const TPixView& src, const TPixView& dst, TResampleFilter filter, TProgress* progress) {
  if (src.Empty() || dst.Empty()) return;
  if (filter < rfTriangle || filter > rfLinear) throw std::invalid_argument("ResampleFiltered: filter");
  if (src.Channels != dst.Channels) throw std::invalid_argument("ResampleFiltered: channels");
  if (src.Width == 1 && src.Height == 1) {
    // the two passes have no span to work over: the single pixel fills the picture
    FillWithPixel(src.Bits, dst, src.Channels);
    return;
  }
  FilterPasses(src, dst, filter, progress);
}

// Expands bits to 0 or 255 so that averaging them gives grey levels over the full byte range.
static TPixBuf BitsToBytes(const TBitView& src) {
  TPixBuf b(src.Width, src.Height, 1);
  for (int y = 0; y < src.Height; ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = b.Row(y);
    for (int x = 0; x < src.Width; ++x) d[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
  }
  return b;
}

static void GreyToRgb(const TPixBuf& g, const TPixView& dst) {
  for (int y = 0; y < dst.Height; ++y) {
    const uint8_t* s = g.Row(y);
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < dst.Width; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
  }
}

// Goes through two one-channel pictures, so the filter runs once per pixel and not once per
// colour. dst must have three channels, because GreyToRgb writes three bytes per pixel.
void ResampleFilteredBits(const TBitView& src, const TPixView& dst, TResampleFilter filter) {
  if (src.Width <= 0 || src.Height <= 0 || dst.Empty()) return;
  const TPixBuf bytes = BitsToBytes(src);
  TPixBuf grey(dst.Width, dst.Height, 1);
  ResampleFiltered(bytes.View(), grey.View(), filter, nullptr);
  GreyToRgb(grey, dst);
}

// ---------------------------------------------------------------------------------------
// Fast linear / box mean

namespace {

struct TLinearAxis {
  // Q is the source pixel a destination index starts in and E the last pixel, inclusive, of its
  // mean. Enlarging uses Q with the fraction F, reducing uses Q with E.
  std::vector<int> Q, E;
  std::vector<int32_t> F;
};

// Column table of the fast linear method: q = trunc(i / r), 17-bit fraction, end index.
TLinearAxis LinearAxis(int srcN, int dstN, double ratio, double endBias) {
  TLinearAxis a;
  a.Q.resize(size_t(dstN));
  a.E.resize(size_t(dstN));
  a.F.resize(size_t(dstN));
  for (int i = 0; i < dstN; ++i) {
    const double p = double(i) / ratio;
    const int q = int(p);
    // The fraction is scaled by 2^17: position 2.5 gives q = 2 and F = 65536.
    a.F[size_t(i)] = int32_t((p - q) * 131072.0);
    a.Q[size_t(i)] = std::min(q, srcN - 1);
    // endBias can lift a quotient that rounding left just under a whole number, which truncation
    // would otherwise turn into the pixel before.
    const int e = int(double(std::min(i + 1, dstN - 1)) / ratio + endBias);
    // The lower bound keeps E from falling below Q, so the divisor e - q + 1 of the mean is at
    // least 1.
    a.E[size_t(i)] = std::clamp(e, a.Q[size_t(i)], srcN - 1);
  }
  return a;
}

// Interpolates in integers: a = 100, b = 200 and f = 65536 give 100 + (6553600 >> 17) = 150. The
// largest product, 255 * 131071, fits 32 bits. For b < a the shift rounds the step down, toward b.
inline uint8_t Lerp17(int a, int b, int32_t f) { return uint8_t(a + (((b - a) * f) >> 17)); }

}  // namespace

// Scales the columns into a W2 x H work picture, then the rows from there into dst. Each axis
// chooses by its own ratio: above 1 it interpolates between two neighbours, otherwise it takes the
// mean of a run of pixels. An unchanged size is copied outright.
void ResampleFastLinear(const TPixView& src, const TPixView& dst, TProgress* progress) {
  if (src.Empty() || dst.Empty()) return;
  const int W = src.Width, H = src.Height, W2 = dst.Width, H2 = dst.Height, CH = src.Channels;
  const double rx = double(W2) / W, ry = double(H2) / H;
  if (rx == 1.0 && ry == 1.0) {
    for (int y = 0; y < H; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(W) * CH);
    return;
  }
  const TLinearAxis ax = LinearAxis(W, W2, rx, 0.0000000001);
  const TLinearAxis ay = LinearAxis(H, H2, ry, 0.0);
  TPixBuf work(W2, H, CH);
  // Counts the rows of both passes, so that progress runs on through the second pass and does not
  // start again from 0.
  const double total = H + H2 + 0.5;
  std::function<void(int)> reportRow, reportColumn;
  if (progress) {
    reportRow = [&](int y) { (*progress)(int(double(y) * 100.0 / total)); };
    reportColumn = [&](int j) { (*progress)(int(double(H + j) * 100.0 / total)); };
  }
  ParallelRows(H, W2, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* s = src.Row(y);
      uint8_t* d = work.Row(y);
      for (int i = 0; i < W2; ++i) {
        const int q = ax.Q[size_t(i)];
        if (rx > 1.0) {
          const int q1 = std::min(q + 1, W - 1);
          for (int ch = 0; ch < CH; ++ch) d[i * CH + ch] = Lerp17(s[q * CH + ch], s[q1 * CH + ch], ax.F[size_t(i)]);
        } else {
          const int e = ax.E[size_t(i)];
          for (int ch = 0; ch < CH; ++ch) {
            int sum = 0;
            for (int k = q; k <= e; ++k) sum += s[k * CH + ch];
            d[i * CH + ch] = uint8_t(sum / (e - q + 1));
          }
        }
      }
    }
  }, reportRow);
  const int len = W2 * CH;
  // Needs the first pass finished for the whole picture, since a band here may read any work row
  // around its position, including rows made by another band.
  ParallelRows(H2, W2, [&](int first, int last) {
    std::vector<int32_t> acc(static_cast<size_t>(len));
    for (int j = first; j < last; ++j) {
      uint8_t* d = dst.Row(j);
      const int q = ay.Q[size_t(j)];
      if (ry > 1.0) {
        const uint8_t* a = work.Row(q);
        const uint8_t* b = work.Row(std::min(q + 1, H - 1));
        const int32_t f = ay.F[size_t(j)];
        for (int x = 0; x < len; ++x) d[x] = Lerp17(a[x], b[x], f);
      } else {
        const int e = ay.E[size_t(j)];
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = q; k <= e; ++k) {
          const uint8_t* r = work.Row(k);
          for (int x = 0; x < len; ++x) acc[size_t(x)] += r[x];
        }
        const int n = e - q + 1;
        for (int x = 0; x < len; ++x) d[x] = uint8_t(acc[size_t(x)] / n);
      }
    }
  }, reportColumn);
}

// Enlarging along at least one axis interpolates along both; only a reduction both ways takes the
// mean over a box.
void ResampleFastBits(const TBitView& src, const TPixView& dst) {
  if (src.Width <= 0 || src.Height <= 0 || dst.Empty()) return;
  const int W = src.Width, H = src.Height, W2 = dst.Width, H2 = dst.Height;
  const double rx = double(W2) / W, ry = double(H2) / H;
  const TPixBuf bytes = BitsToBytes(src);
  TPixBuf grey(W2, H2, 1);
  if (rx >= 1.0 || ry >= 1.0) {
    // interpolate in both directions, reducing or not
    const TLinearAxis ax = LinearAxis(W, W2, rx, 0.0);
    const TLinearAxis ay = LinearAxis(H, H2, ry, 0.0);
    TPixBuf work(W2, H, 1);
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = bytes.Row(y);
      uint8_t* d = work.Row(y);
      for (int i = 0; i < W2; ++i) {
        const int q = ax.Q[size_t(i)];
        d[i] = Lerp17(s[q], s[std::min(q + 1, W - 1)], ax.F[size_t(i)]);
      }
    }
    for (int j = 0; j < H2; ++j) {
      const int q = ay.Q[size_t(j)];
      const uint8_t* a = work.Row(q);
      const uint8_t* b = work.Row(std::min(q + 1, H - 1));
      uint8_t* d = grey.Row(j);
      for (int x = 0; x < W2; ++x) d[x] = Lerp17(a[x], b[x], ay.F[size_t(j)]);
    }
  } else {
    const double gx = double(W) / W2, gy = double(H) / H2;
    for (int j = 0; j < H2; ++j) {
      const int y0 = std::clamp(int(j * gy - gy / 2), 0, H - 1);
      const int y1 = std::clamp(int(std::trunc(gy) / 2 + j * gy), 0, H - 1);
      uint8_t* d = grey.Row(j);
      for (int i = 0; i < W2; ++i) {
        // The box is centred on the scaled position and cut off at the picture's edges. Reducing 8
        // columns to 2 gives gx = 4, so column 1 averages source columns 2 to 6 and column 0
        // averages 0 to 2.
        const int x0 = std::clamp(int(i * gx - gx / 2), 0, W - 1);
        const int x1 = std::clamp(int(gx / 2 + i * gx), 0, W - 1);
        int sum = 0, n = 0;
        for (int y = y0; y <= y1; ++y) {
          const uint8_t* s = bytes.Row(y);
          for (int x = x0; x <= x1; ++x) sum += s[x];
          n += x1 - x0 + 1;
        }
        d[i] = uint8_t(n > 0 ? sum / n : 0);
      }
    }
  }
  GreyToRgb(grey, dst);
}

// ---------------------------------------------------------------------------------------
// Area coverage

namespace {

// A stretch of source axis that lies within one destination pixel and is credited to one source
// pixel. Len is its length in source pixels and serves as its weight.
struct TPiece {
  int Src;
  double Len;
  double Frac;  // position of the piece's far end inside source pixel Src (1 at its edge)
};

struct TAreaAxis {
  std::vector<int> First;  // pieces of destination i: First[i] .. First[i + 1] - 1
  std::vector<TPiece> Pieces;
};

// Cuts the source axis at both source and destination pixel boundaries. For 3 pixels reduced to 2,
// g is 1.5: destination 0 gets pixel 0 with length 1 and pixel 1 with 0.5, destination 1 gets the
// other 0.5 of pixel 1 and all of pixel 2.
TAreaAxis AreaAxis(int srcN, int dstN) {
  TAreaAxis a;
  const double g = double(srcN) / dstN;
  a.First.reserve(size_t(dstN) + 1);
  for (int i = 0; i < dstN; ++i) {
    a.First.push_back(int(a.Pieces.size()));
    double pos = i * g;
    // The last destination pixel ends exactly at srcN, so rounding in the product neither loses a
    // sliver nor reaches past the source.
    const double end = (i + 1 == dstN) ? double(srcN) : (i + 1) * g;
    while (end - pos > 1e-12) {
      const int x = std::min(int(std::floor(pos)), srcN - 1);
      const double nb = x + 1.0;
      // a destination boundary within 0.0001 of the source boundary is taken first
      if (nb < end - 0.0001) {
        a.Pieces.push_back({x, nb - pos, 1.0});
        pos = nb;
      } else {
        // Closes the destination pixel. Its end may lie up to 0.0001 beyond this source pixel, so
        // the fraction is limited to 1.
        a.Pieces.push_back({x, end - pos, std::min(end - x, 1.0)});
        pos = end;
      }
    }
  }
  // One extra entry, so that First[i + 1] is valid for the last destination index too.
  a.First.push_back(int(a.Pieces.size()));
  return a;
}

// Cubic weight with value 1 at distance 0 and 0 at distances 1 and 2. The four taps at 1 + f, f, 1
// - f and 2 - f add up to 1: for f = 0.5 they are -0.125, 0.625, 0.625 and -0.125. The negative
// ones can push a result outside 0..255, hence Clamp255.
inline double Cubic(double t) {
  t = std::fabs(t);
  if (t < 1.0) return t * t * t - 2.0 * t * t + 1.0;
  if (t < 2.0) return -t * t * t + 5.0 * t * t - 8.0 * t + 4.0;
  return 0.0;
}

inline double Clamp255(double v) { return v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v); }

}  // namespace

namespace {

// Bilinear area coverage enlarging both ways: the same sums in the same order as the plain
// path, with each piece's horizontal interpolation of a source row worked out once per row
// (every destination row whose pieces read that source row reuses it).
template <int CH>
void AreaBilinearEnlarge(const TPixView& src, const TPixView& dst, TProgress* progress) {
  const int W = src.Width, H = src.Height, W2 = dst.Width, H2 = dst.Height;
  // Source area under one destination pixel. The pieces' weights add up to it, so dividing by it
  // turns the weighted sum into a mean.
  const double area = (double(W) / W2) * (double(H) / H2);
  const TAreaAxis ax = AreaAxis(W, W2), ay = AreaAxis(H, H2);
  const size_t nx = ax.Pieces.size();
  std::vector<int> x0(nx), x1(nx);
  std::vector<double> fx(nx);
  for (size_t k = 0; k < nx; ++k) {
    const TPiece& p = ax.Pieces[k];
    x0[k] = std::clamp(p.Src, 0, W - 1);
    // The right neighbour of the last column is that column itself, so the edge pixel is repeated.
    x1[k] = std::clamp(p.Src + 1, 0, W - 1);
    fx[k] = p.Frac;
  }
  // Destination rows are independent: each band keeps its own cache of horizontally
  // interpolated source rows (a row's values do not depend on which band computes them).
  std::function<void(int)> report;
  if (progress) report = [&](int j) { (*progress)(int(double(j + 1) / H2 * 100.0)); };
  ParallelRows(H2, int64_t(W2) * 4, [&](int firstRow, int lastRow) {
    // Horizontal interpolations of a few source rows, by row.
    // Least recently used goes first: one destination row needs at most three source rows,
    // all touched after any row it does not need.
    struct TRowCache {
      int Row = -1;
      uint64_t Used = 0;
      std::vector<double> V;
    };
    TRowCache cache[4];
    uint64_t clock = 0;
    auto rowOf = [&](int y) -> const double* {
      ++clock;
      for (TRowCache& c : cache)
        if (c.Row == y) {
          c.Used = clock;
          return c.V.data();
        }
      // Slots not yet filled have Used = 0, while clock is at least 1 on the first request, so
      // empty slots are taken before any row is thrown out.
      TRowCache& c = *std::min_element(std::begin(cache), std::end(cache),
                                       [](const TRowCache& a, const TRowCache& b) { return a.Used < b.Used; });
      c.Row = y;
      c.Used = clock;
      c.V.resize(nx * size_t(CH));
      const uint8_t* s = src.Row(y);
      for (size_t k = 0; k < nx; ++k) {
        const double f = fx[k];
        const uint8_t* a = s + size_t(x0[k]) * CH;
        const uint8_t* b = s + size_t(x1[k]) * CH;
        for (int ch = 0; ch < CH; ++ch) c.V[k * size_t(CH) + size_t(ch)] = (1.0 - f) * a[ch] + f * b[ch];
      }
      return c.V.data();
    };
    std::vector<double> sums(size_t(W2) * size_t(CH));
    for (int j = firstRow; j < lastRow; ++j) {
      uint8_t* d = dst.Row(j);
      const int py0 = ay.First[size_t(j)], py1 = ay.First[size_t(j) + 1];
      // At most a few pieces per destination row when enlarging.
      const double* top[4];
      const double* bot[4];
      double fy[4], leny[4];
      const int npy = std::min(py1 - py0, 4);
      for (int q = 0; q < npy; ++q) {
        const TPiece& p = ay.Pieces[size_t(py0 + q)];
        const int y = std::clamp(p.Src, 0, H - 1), y1 = std::clamp(p.Src + 1, 0, H - 1);
        // These pointers lead into the cache and are read only after all rows of j have been
        // fetched, so a later fetch for the same j must not evict an earlier one. Pieces in source
        // rows 4 and 5 ask for rows 4, 5, 5 and 6: three different rows for four slots.
        top[q] = rowOf(y);
        bot[q] = rowOf(y1);
        fy[q] = p.Frac;
        leny[q] = p.Len;
      }
      for (int i = 0; i < W2; ++i) {
        double sum[3] = {0.0, 0.0, 0.0};
        const int px0 = ax.First[size_t(i)], px1 = ax.First[size_t(i) + 1];
        for (int q = 0; q < npy; ++q) {
          for (int k = px0; k < px1; ++k) {
            const double a = ax.Pieces[size_t(k)].Len * leny[q];
            const double* t = top[q] + size_t(k) * CH;
            const double* b = bot[q] + size_t(k) * CH;
            for (int ch = 0; ch < CH; ++ch) sum[ch] += a * ((1.0 - fy[q]) * t[ch] + fy[q] * b[ch]);
          }
        }
        for (int ch = 0; ch < CH; ++ch) sums[size_t(i) * CH + size_t(ch)] = sum[ch];
      }
      // The divisions of a whole row together (they vectorise; each lane divides exactly).
      for (size_t k = 0; k < sums.size(); ++k) {
        // Uses the same bias and truncation as ResampleAreaPlain; the two have to change together,
        // or the fast path would no longer match the plain one.
        const int v = int(sums[k] / area + 1e-7);
        d[k] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  }, report);
}

}  // namespace

// Sends bilinear enlargement along both axes to the cached version and everything else to
// ResampleAreaPlain. An axis of unchanged size does not count as enlarged.
void ResampleArea(const TPixView& src, const TPixView& dst, bool bicubic, TProgress* progress) {
  if (src.Empty() || dst.Empty()) return;
  if (!bicubic && src.Width < dst.Width && src.Height < dst.Height && (src.Channels == 1 || src.Channels == 3)) {
    if (src.Channels == 3)
      AreaBilinearEnlarge<3>(src, dst, progress);
    else
      AreaBilinearEnlarge<1>(src, dst, progress);
    return;
  }
  ResampleAreaPlain(src, dst, bicubic, progress);
}

// Takes the mean of the source over the area of each destination pixel, weighting each piece by
// its width times its height. Pieces are sampled directly along a reduced or unchanged axis and
// interpolated along an enlarged one. The sums are held in three slots, so there may be at most 3
// channels.
void ResampleAreaPlain(const TPixView& src, const TPixView& dst, bool bicubic, TProgress* progress) {
  if (src.Empty() || dst.Empty()) return;
  const int W = src.Width, H = src.Height, W2 = dst.Width, H2 = dst.Height, CH = src.Channels;
  const double gx = double(W) / W2, gy = double(H) / H2;
  const bool enlargeX = gx < 1.0, enlargeY = gy < 1.0;
  const TAreaAxis ax = AreaAxis(W, W2), ay = AreaAxis(H, H2);
  const double area = gx * gy;
  std::function<void(int)> report;
  if (progress) report = [&](int j) { (*progress)(int(double(j + 1) / H2 * 100.0)); };
  if (!enlargeX && !enlargeY) {
    // reduced both ways: every piece samples its own source pixel; the same sums as below,
    // without the interpolation machinery; destination rows are independent
    ParallelRows(H2, int64_t(W2) * int64_t(gx * gy + 1), [&](int first, int last) {
      for (int j = first; j < last; ++j) {
        uint8_t* d = dst.Row(j);
        for (int i = 0; i < W2; ++i) {
          double sum[3] = {0.0, 0.0, 0.0};
          for (int py = ay.First[size_t(j)]; py < ay.First[size_t(j) + 1]; ++py) {
            const TPiece& pyc = ay.Pieces[size_t(py)];
            const uint8_t* row = src.Row(pyc.Src);
            for (int pxi = ax.First[size_t(i)]; pxi < ax.First[size_t(i) + 1]; ++pxi) {
              const TPiece& pxc = ax.Pieces[size_t(pxi)];
              const double a = pxc.Len * pyc.Len;
              const uint8_t* p = row + size_t(pxc.Src) * CH;
              for (int ch = 0; ch < CH; ++ch) sum[ch] += a * p[ch];
            }
          }
          for (int ch = 0; ch < CH; ++ch)
            d[size_t(i) * CH + ch] = uint8_t(std::clamp(int(sum[ch] / area + 1e-7), 0, 255));
        }
      }
    }, report);
    return;
  }
  // Enlarged in at least one direction. Per piece: its four neighbour indices (edges
  // repeated) and, for the cubic, the four weights of its far-end fraction.
  struct TTaps {
    int Idx[4];
    double Cw[4];
  };
  auto taps = [&](const TAreaAxis& axis, int n) {
    std::vector<TTaps> t(axis.Pieces.size());
    for (size_t k = 0; k < t.size(); ++k) {
      const TPiece& p = axis.Pieces[k];
      // Taps are the pixel before, the pixel itself and the two after. For Src = 0 the limits give
      // 0, 0, 1, 2.
      for (int m = 0; m < 4; ++m) t[k].Idx[m] = std::clamp(p.Src - 1 + m, 0, n - 1);
      const double f = p.Frac;
      t[k].Cw[0] = Cubic(1.0 + f);
      t[k].Cw[1] = Cubic(f);
      t[k].Cw[2] = Cubic(1.0 - f);
      t[k].Cw[3] = Cubic(2.0 - f);
    }
    return t;
  };
  const std::vector<TTaps> tx = taps(ax, W), ty = taps(ay, H);
  auto at = [&](int x, int y, int ch) -> double { return src.Row(y)[size_t(x) * CH + ch]; };
  ParallelRows(H2, int64_t(W2) * 4, [&](int first, int last) {
    for (int j = first; j < last; ++j) {
      uint8_t* d = dst.Row(j);
      for (int i = 0; i < W2; ++i) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (int py = ay.First[size_t(j)]; py < ay.First[size_t(j) + 1]; ++py) {
          const TPiece& pyc = ay.Pieces[size_t(py)];
          const TTaps& vy = ty[size_t(py)];
          const double fy = pyc.Frac;
          for (int pxi = ax.First[size_t(i)]; pxi < ax.First[size_t(i) + 1]; ++pxi) {
            const TPiece& pxc = ax.Pieces[size_t(pxi)];
            const TTaps& vx = tx[size_t(pxi)];
            const double fx = pxc.Frac;
            const double a = pxc.Len * pyc.Len;
            // Entries 1 and 2 of the taps are the piece's own pixel and the next one, already
            // limited to the picture; the bilinear cases need no others.
            const int x = vx.Idx[1], x1 = vx.Idx[2], y = vy.Idx[1], y1 = vy.Idx[2];
            for (int ch = 0; ch < CH; ++ch) {
              double v;
              if (!bicubic) {
                if (enlargeX && enlargeY) {
                  const double top = (1.0 - fx) * at(x, y, ch) + fx * at(x1, y, ch);
                  const double bot = (1.0 - fx) * at(x, y1, ch) + fx * at(x1, y1, ch);
                  v = (1.0 - fy) * top + fy * bot;
                } else if (enlargeX) {
                  v = (1.0 - fx) * at(x, y, ch) + fx * at(x1, y, ch);
                } else {
                  v = (1.0 - fy) * at(x, y, ch) + fy * at(x, y1, ch);
                }
              } else if (enlargeX && enlargeY) {
                // Interpolates four rows horizontally, cuts each result to a whole level within
                // 0..255, and only then combines them vertically. Leaving out that intermediate
                // step would change the output.
                double r[4];
                for (int k = 0; k < 4; ++k) {
                  const int yy = vy.Idx[k];
                  // the tiny bias keeps float noise in the weights (which add up to 1) from
                  // costing a flat area one level
                  r[k] = std::trunc(Clamp255(at(vx.Idx[0], yy, ch) * vx.Cw[0] + at(vx.Idx[1], yy, ch) * vx.Cw[1] +
                                             at(vx.Idx[2], yy, ch) * vx.Cw[2] + at(vx.Idx[3], yy, ch) * vx.Cw[3]) +
                                    1e-7);
                }
                v = Clamp255(r[0] * vy.Cw[0] + r[1] * vy.Cw[1] + r[2] * vy.Cw[2] + r[3] * vy.Cw[3]);
              } else if (enlargeX) {
                v = Clamp255(at(vx.Idx[0], y, ch) * vx.Cw[0] + at(vx.Idx[1], y, ch) * vx.Cw[1] +
                             at(vx.Idx[2], y, ch) * vx.Cw[2] + at(vx.Idx[3], y, ch) * vx.Cw[3]);
              } else {
                v = Clamp255(at(x, vy.Idx[0], ch) * vy.Cw[0] + at(x, vy.Idx[1], ch) * vy.Cw[1] +
                             at(x, vy.Idx[2], ch) * vy.Cw[2] + at(x, vy.Idx[3], ch) * vy.Cw[3]);
              }
              sum[ch] += a * v;
            }
          }
        }
        // the pieces' areas add up to gx * gy only to within rounding: a tiny bias keeps
        // a uniform picture from losing a level to that noise
        for (int ch = 0; ch < CH; ++ch)
          d[size_t(i) * CH + ch] = uint8_t(std::clamp(int(sum[ch] / area + 1e-7), 0, 255));
      }
    }
  }, report);
}

// ---------------------------------------------------------------------------------------
// Whole bitmaps

namespace {

// Scales one plane of bytes (channels 1 or 3) by the method of the filter.
void ScalePlane(const TPixView& s, const TPixView& d, TResampleFilter filter, TProgress* progress) {
  // The range test relies on rfTriangle to rfLinear being consecutive enumerators. Any value not
  // matched above it falls through to the fast linear method.
  if (filter == rfNone)
    ResampleNearest(s, d, s.Channels, progress);
  else if (filter >= rfTriangle && filter <= rfLinear)
    ResampleFiltered(s, d, filter, progress);
  else if (filter == rfBilinear || filter == rfBicubic)
    ResampleArea(s, d, filter == rfBicubic, progress);
  else
    ResampleFastLinear(s, d, progress);
}

}  // namespace

// Scales bmp in place and returns false, with bmp untouched, when it is empty or the size cannot
// be resolved. The result is built in a separate bitmap and moved over at the end, so source and
// destination never overlap. The pixel format can change on the way: filtering turns other formats
// into 24-bit colour, and one-bit pictures too once grey levels arise.
bool ResampleIEBitmap(TIEBitmap& bmp, int w, int h, TResampleFilter filter, const std::function<void(int)>& progress) {
  if (bmp.IsEmpty()) return false;
  int W2 = 0, H2 = 0;
  if (!ResampleNewSize(bmp.Width(), bmp.Height(), w, h, W2, H2)) return false;
  // projections of black-and-white pictures are not used here: they take the nearest pixel
  if (filter == rfProjectBW || filter == rfProjectWB || filter < rfNone || filter > rfProjectWB) filter = rfNone;
  TProgress prog(progress);
  TIEPixelFormat fmt = bmp.PixelFormat();
  // formats without a filtered method of their own are filtered as 24-bit pictures
  if (filter != rfNone && fmt != ie24RGB && fmt != ie1g && fmt != ie8g) {
    bmp.SetPixelFormat(ie24RGB);
    fmt = ie24RGB;
  }
  // Both alpha facts are read from the source up front; the opaque flag is handed to the new alpha
  // channel once that has been scaled.
  const bool hadAlpha = bmp.HasAlphaChannel();
  const bool alphaFull = bmp.IsAlphaFullyOpaque();
  if (hadAlpha && fmt == ie24RGB) {
    // fully transparent pixels are grey, so that they do not bleed a colour into the edges
    TIEBitmap& a = bmp.AlphaChannel();
    // Has to come before the colour plane is scaled. Writing into the source is acceptable here
    // because it is replaced by the result below.
    for (int y = 0; y < bmp.Height(); ++y) {
      const uint8_t* ar = a.ScanLine(y);
      TRGB* r = bmp.RGBLine(y);
      for (int x = 0; x < bmp.Width(); ++x)
        if (ar[x] == 0) r[x] = TRGB{128, 128, 128};
    }
  }
  TIEBitmap out;
  if (fmt == ie1g) {
    TBitView src = BitViewOf(bmp);
    const bool same = W2 == bmp.Width() && H2 == bmp.Height();
    // Nearest pixel keeps one bit per pixel, since it creates no new values. The kernel filters
    // and the fast method produce greys and therefore write 24-bit rows; only an unchanged size
    // under the remaining methods is copied as bits.
    if (filter == rfNone) {
      out.Allocate(W2, H2, ie1g);
      ResampleNearestBits(src, BitViewOf(out));
    } else if (filter >= rfTriangle && filter <= rfLinear) {
      out.Allocate(W2, H2, ie24RGB);
      ResampleFilteredBits(src, PixViewOf(out, 3), filter);
    } else if (same) {
      out.Allocate(W2, H2, ie1g);
      for (int y = 0; y < H2; ++y) std::memcpy(out.ScanLine(y), bmp.ScanLine(y), bmp.RowLen());
    } else {
      out.Allocate(W2, H2, ie24RGB);
      ResampleFastBits(src, PixViewOf(out, 3));
    }
  } else {
    out.Allocate(W2, H2, fmt);
    // A palette picture only gets here with the nearest-pixel method, because filtering has
    // converted it to 24-bit by now. Its indices are copied as they are and need the same palette
    // to keep their colours.
    if (fmt == ie8p) out.SetPalette(bmp.Palette());
    const int bpp = bmp.BitCount() / 8;
    if (filter == rfNone)
      ResampleNearest(PixViewOf(bmp, bpp), PixViewOf(out, bpp), bpp, &prog);
    else
      ScalePlane(PixViewOf(bmp, bpp), PixViewOf(out, bpp), filter, &prog);
  }
  if (hadAlpha) {
    TIEBitmap& a = bmp.AlphaChannel();
    TIEBitmap& oa = out.AlphaChannel();
    // Alpha follows nearest and the kernel filters exactly, so its edges line up with the colours.
    // The remaining methods use the fast linear one for alpha.
    const TResampleFilter af = filter == rfNone ? rfNone : (filter <= rfLinear ? filter : rfFastLinear);
    // No progress here: the colour plane has already reported its rows, and a second run would
    // send the percentage back to the start.
    ScalePlane(PixViewOf(a, 1), PixViewOf(oa, 1), af, nullptr);
    oa.SetFull(alphaFull);
  }
  bmp = std::move(out);
  return true;
}

#include "imageops/imageenproc.h"

// The undo copy must be taken before the call, as the bitmap's contents are replaced by it. The
// caption shows the requested numbers, so -1 or 0 appears as given and not as the size worked out
// from it.
void TImageEnProc::Resample(int newWidth, int newHeight, TResampleFilter filter) {
  if (!FBitmap || FBitmap->IsEmpty()) return;
  if (AutoUndo)
    SaveUndoCaptioned("Resample " + std::to_string(newWidth) + "," + std::to_string(newHeight), ieuImage);
  ResampleIEBitmap(*FBitmap, newWidth, newHeight, filter, ProgressFn());
  EndWholeOperation();
}
