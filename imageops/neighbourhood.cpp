/*
 * Computes each output pixel from its surroundings: blur, sharpening, a median-guided filter, edge
 * strength, 3 x 3 convolution and a wave distortion. Free functions do the arithmetic on pixel
 * views, and the TImageEnProc methods at the end open an operation, pass the selected region to
 * them and close the operation again. The blur works in place because it saves the originals it
 * still needs; the others read a separate source, since a row already written would spoil its
 * neighbours. Except for the wave, rows or strips run in parallel bands that write only their own
 * pixels. Vector paths must give the same bytes as the plain loops.
 */
#include "imageops/neighbourhood.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"
#include "platform/rtl/simd.h"

// ---------------------------------------------------------------------------------------
// Blur

TBlurKernel MakeBlurKernel(double sigma) {
  // Weights are 16.16 fixed point, so 65536 stands for 1. The caller must pass a sigma above 0:
  // with 0 the centre tap would be 0 / 0, a NaN that spreads into the sum and from there into each
  // weight.
  TBlurKernel k;
  constexpr int M = TBlurKernel::kMaxHalf;
  double g[2 * M + 1];
  double sum = 0.0;
  for (int i = -M; i <= M; ++i) {
    const double q = double(i) / sigma;  // sigma = inf gives 0: a flat kernel
    g[i + M] = portable_math::Exp(-(q * q) / 2.0);
    sum += g[i + M];
  }
  // Each weight is rounded on its own, so the total may miss 65536 slightly. Sigma 0.5 gives 51549
  // in the centre, 6976 at distance 1 and 17 at distance 2, together 65535; the next tap rounds to
  // 0.
  for (int i = 0; i <= 2 * M; ++i) k.W[size_t(i)] = int32_t(std::nearbyint(g[i] * 65536.0 / sum));
  k.Half = 1;
  // Half becomes the largest distance that still has a weight, which spares the convolution
  // useless taps. It never drops below 1, even when the centre holds all the weight.
  for (int n = M; n >= 1; --n)
    if (k.At(n) != 0 || k.At(-n) != 0) {
      k.Half = n;
      break;
    }
  return k;
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
#define LUMEREL_BLUR_AVX2 1
// The 32-byte form of SymConv's vector loop; returns how many bytes it did (a multiple of 32).
__attribute__((target("avx2"))) int SymConvAvx2(const uint8_t* ctr, const uint8_t* const* up,
                                                const uint8_t* const* dn, int len, const TBlurKernel& k,
                                                uint8_t* out) {
  const int n = k.Half;
  const int32_t w0 = k.At(0);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i round = _mm256_set1_epi32(32768);
  // 65536 does not fit in 16 bits and its low half is 0, so a centre weight of exactly 1 is done
  // by a shift instead of a multiplication.
  const bool full = w0 == 65536;
  const __m256i w0v = _mm256_set1_epi16(int16_t(uint16_t(w0 & 0xFFFF)));
  int x = 0;
  for (; x + 32 <= len; x += 32) {
    // lanes are interleaved per 128-bit half by unpack; the final packs undo it
    __m256i a0 = round, a1 = round, a2 = round, a3 = round;
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ctr + x));
    const __m256i cl = _mm256_unpacklo_epi8(c, zero), ch = _mm256_unpackhi_epi8(c, zero);
    if (full) {
      a0 = _mm256_add_epi32(a0, _mm256_slli_epi32(_mm256_unpacklo_epi16(cl, zero), 16));
      a1 = _mm256_add_epi32(a1, _mm256_slli_epi32(_mm256_unpackhi_epi16(cl, zero), 16));
      a2 = _mm256_add_epi32(a2, _mm256_slli_epi32(_mm256_unpacklo_epi16(ch, zero), 16));
      a3 = _mm256_add_epi32(a3, _mm256_slli_epi32(_mm256_unpackhi_epi16(ch, zero), 16));
    } else {
      // The low and high halves of the 16 x 16 bit product are computed apart and interleaved into
      // 32-bit values. The multiplication is unsigned because the centre weight may exceed 32767.
      const __m256i ll = _mm256_mullo_epi16(cl, w0v), lh = _mm256_mulhi_epu16(cl, w0v);
      const __m256i hl = _mm256_mullo_epi16(ch, w0v), hh = _mm256_mulhi_epu16(ch, w0v);
      a0 = _mm256_add_epi32(a0, _mm256_unpacklo_epi16(ll, lh));
      a1 = _mm256_add_epi32(a1, _mm256_unpackhi_epi16(ll, lh));
      a2 = _mm256_add_epi32(a2, _mm256_unpacklo_epi16(hl, hh));
      a3 = _mm256_add_epi32(a3, _mm256_unpackhi_epi16(hl, hh));
    }
    // Two distances are handled per pass, because madd multiplies two 16-bit pairs and adds the
    // products. With n = 3 the passes cover 1 and 2, then 3 beside a zero weight.
    for (int i = 1; i <= n; i += 2) {
      const __m256i u0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up[i] + x));
      const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dn[i] + x));
      // Two bytes add up to at most 510, so the 16-bit sum cannot overflow.
      const __m256i s0l = _mm256_add_epi16(_mm256_unpacklo_epi8(u0, zero), _mm256_unpacklo_epi8(d0, zero));
      const __m256i s0h = _mm256_add_epi16(_mm256_unpackhi_epi8(u0, zero), _mm256_unpackhi_epi8(d0, zero));
      __m256i s1l = zero, s1h = zero;
      int32_t w1 = 0;
      if (i + 1 <= n) {
        const __m256i u1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up[i + 1] + x));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dn[i + 1] + x));
        s1l = _mm256_add_epi16(_mm256_unpacklo_epi8(u1, zero), _mm256_unpacklo_epi8(d1, zero));
        s1h = _mm256_add_epi16(_mm256_unpackhi_epi8(u1, zero), _mm256_unpackhi_epi8(d1, zero));
        w1 = k.At(i + 1);
      }
      // The weight of distance i sits in the low half and that of i + 1 in the high half, matching
      // the order in which unpack interleaves s0 and s1 below.
      const __m256i ww = _mm256_set1_epi32(int32_t((uint32_t(w1) << 16) | uint32_t(k.At(i))));
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi16(s0l, s1l), ww));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi16(s0l, s1l), ww));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi16(s0h, s1h), ww));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi16(s0h, s1h), ww));
    }
    a0 = _mm256_srai_epi32(a0, 16);
    a1 = _mm256_srai_epi32(a1, 16);
    a2 = _mm256_srai_epi32(a2, 16);
    a3 = _mm256_srai_epi32(a3, 16);
    // Both packs saturate, so a weight total slightly above 65536 cannot wrap a bright byte round
    // to a dark one.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_packus_epi16(_mm256_packs_epi32(a0, a1), _mm256_packs_epi32(a2, a3)));
  }
  return x;
}
#endif

// out[x] = (w0 ctr[x] + sum over k of w[k] (up[k][x] + dn[k][x]) + 32768) >> 16, k = 1 .. n;
// the taps of a Gaussian are symmetric, so each pair of offsets shares one weight. avx2: the
// processor runs (and the level allows) the 32-byte form.
void SymConv(const uint8_t* ctr, const uint8_t* const* up, const uint8_t* const* dn, int len, const TBlurKernel& k,
             uint8_t* out, [[maybe_unused]] bool avx2) {
  const int n = k.Half;
  const int32_t w0 = k.At(0);
  int x = 0;
#if defined(__SSE2__)
  // madd treats the weights as signed 16-bit numbers, so a side weight above 32767 or below 0
  // rules out the vector loops. The centre may go up to 65536, since it is multiplied separately.
  bool fit = w0 <= 65536;
  for (int i = 1; i <= n; ++i) fit = fit && k.At(i) <= 32767 && k.At(i) >= 0;
#if defined(LUMEREL_BLUR_AVX2)
  // x carries the position on: the 16-byte loop continues where the 32-byte one stopped, and the
  // scalar loop finishes the rest.
  if (fit && avx2) x = SymConvAvx2(ctr, up, dn, len, k, out);
#endif
  if (fit) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(32768);
    const bool full = w0 == 65536;
    const __m128i w0v = _mm_set1_epi16(int16_t(uint16_t(w0 & 0xFFFF)));
    // Same steps as SymConvAvx2 at half the width; a change to the arithmetic in one must be made
    // in the other and in the scalar loop, or pixels would depend on their position in the row.
    for (; x + 16 <= len; x += 16) {
      __m128i a0 = round, a1 = round, a2 = round, a3 = round;
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ctr + x));
      const __m128i cl = _mm_unpacklo_epi8(c, zero), ch = _mm_unpackhi_epi8(c, zero);
      if (full) {
        a0 = _mm_add_epi32(a0, _mm_slli_epi32(_mm_unpacklo_epi16(cl, zero), 16));
        a1 = _mm_add_epi32(a1, _mm_slli_epi32(_mm_unpackhi_epi16(cl, zero), 16));
        a2 = _mm_add_epi32(a2, _mm_slli_epi32(_mm_unpacklo_epi16(ch, zero), 16));
        a3 = _mm_add_epi32(a3, _mm_slli_epi32(_mm_unpackhi_epi16(ch, zero), 16));
      } else {
        const __m128i ll = _mm_mullo_epi16(cl, w0v), lh = _mm_mulhi_epu16(cl, w0v);
        const __m128i hl = _mm_mullo_epi16(ch, w0v), hh = _mm_mulhi_epu16(ch, w0v);
        a0 = _mm_add_epi32(a0, _mm_unpacklo_epi16(ll, lh));
        a1 = _mm_add_epi32(a1, _mm_unpackhi_epi16(ll, lh));
        a2 = _mm_add_epi32(a2, _mm_unpacklo_epi16(hl, hh));
        a3 = _mm_add_epi32(a3, _mm_unpackhi_epi16(hl, hh));
      }
      for (int i = 1; i <= n; i += 2) {
        const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up[i] + x));
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dn[i] + x));
        const __m128i s0l = _mm_add_epi16(_mm_unpacklo_epi8(u0, zero), _mm_unpacklo_epi8(d0, zero));
        const __m128i s0h = _mm_add_epi16(_mm_unpackhi_epi8(u0, zero), _mm_unpackhi_epi8(d0, zero));
        __m128i s1l = zero, s1h = zero;
        int32_t w1 = 0;
        if (i + 1 <= n) {
          const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up[i + 1] + x));
          const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dn[i + 1] + x));
          s1l = _mm_add_epi16(_mm_unpacklo_epi8(u1, zero), _mm_unpacklo_epi8(d1, zero));
          s1h = _mm_add_epi16(_mm_unpackhi_epi8(u1, zero), _mm_unpackhi_epi8(d1, zero));
          w1 = k.At(i + 1);
        }
        const __m128i ww = _mm_set1_epi32(int32_t((uint32_t(w1) << 16) | uint32_t(k.At(i))));
        a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(s0l, s1l), ww));
        a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(s0l, s1l), ww));
        a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(s0h, s1h), ww));
        a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(s0h, s1h), ww));
      }
      a0 = _mm_srai_epi32(a0, 16);
      a1 = _mm_srai_epi32(a1, 16);
      a2 = _mm_srai_epi32(a2, 16);
      a3 = _mm_srai_epi32(a3, 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3)));
    }
  }
#endif
  // Takes the last bytes of a row, or the whole row when no vector loop ran. The added 32768
  // rounds to nearest: a flat area of 100 under weights totalling 65535 gives 6586268 >> 16 = 100,
  // where plain truncation would give 99.
  for (; x < len; ++x) {
    int64_t s = int64_t(w0) * ctr[x] + 32768;
    for (int i = 1; i <= n; ++i) s += int64_t(k.At(i)) * up[i][x] + int64_t(k.At(-i)) * dn[i][x];
    out[x] = uint8_t(std::clamp<int64_t>(s >> 16, 0, 255));
  }
}

}  // namespace

void BlurPlane(const TPixView& img, const TBlurKernel& k, TProgress* progress) {
  if (img.Empty()) return;
  const int W = img.Width, H = img.Height, ch = img.Channels, n = k.Half;
  // Progress counts H rows for the first pass and W columns for the second, so a picture 300 wide
  // and 100 high reaches 25 percent after the rows.
  const double total = double(H) + double(W);
  const int len = W * ch;
  // The 32-byte form of the sums from AVX2 on; AVX-512 runs it too (no wider form was
  // written: the integer blur already takes a fraction of the time of its peers).
  const bool avx2 = SimdLevel() != TSimdLevel::Baseline;

  // rows: a padded copy of each row, edges repeated n times
  std::function<void(int)> reportRow;
  if (progress) reportRow = [&](int y) { (*progress)(int(y * 100.0 / total)); };
  ParallelRows(H, W, [&](int first, int last) {
    std::vector<const uint8_t*> up(size_t(n) + 1), dn(size_t(n) + 1);
    std::vector<uint8_t> pad(size_t(W + 2 * n) * size_t(ch));
    for (int y = first; y < last; ++y) {
      uint8_t* r = img.Row(y);
      // ctr points behind the left padding, so offsets from -n to W - 1 + n pixels stay inside the
      // buffer. The row must be copied because SymConv writes its result straight over r.
      uint8_t* ctr = pad.data() + size_t(n) * ch;
      std::memcpy(ctr, r, size_t(len));
      for (int i = 1; i <= n; ++i) {
        // Whole pixels are repeated, not single bytes, so each channel is extended with its own
        // edge value.
        std::memcpy(ctr - size_t(i) * ch, r, size_t(ch));
        std::memcpy(ctr + size_t(len) + size_t(i - 1) * ch, r + size_t(len - ch), size_t(ch));
      }
      for (int i = 1; i <= n; ++i) {
        // Horizontal neighbours are the same row shifted by i pixels, which lets SymConv serve
        // both directions.
        up[size_t(i)] = ctr + size_t(i) * ch;
        dn[size_t(i)] = ctr - size_t(i) * ch;
      }
      SymConv(ctr, up.data(), dn.data(), len, k, r, avx2);
    }
  }, reportRow);

  // columns: in strips narrow enough for the 2n + 1 rows of a strip to stay in cache; the
  // original of each overwritten row is kept in a ring of n + 1 rows; strips are independent
  constexpr int kStrip = 1024;
  // The count is rounded up: 1000 pixels of 3 channels are 3000 bytes, hence 3 strips, the last
  // 952 bytes wide. A strip may cut a pixel in two, which is harmless because the vertical sums go
  // byte by byte.
  const int strips = (len + kStrip - 1) / kStrip;
  std::function<void(int)> reportStrip;
  if (progress)
    reportStrip = [&](int s) {
      const int x0 = s * kStrip, sw = std::min(kStrip, len - x0);
      (*progress)(int((H + double(x0 + sw) / ch) * 100.0 / total));
    };
  ParallelRows(strips, int64_t(kStrip / ch) * H, [&](int first, int last) {
    std::vector<const uint8_t*> up(size_t(n) + 1), dn(size_t(n) + 1);
    std::vector<uint8_t> ring(size_t(n + 1) * kStrip);
    for (int s = first; s < last; ++s) {
      const int x0 = s * kStrip, sw = std::min(kStrip, len - x0);
      for (int y = 0; y < H; ++y) {
        uint8_t* r = img.Row(y) + x0;
        // Slots are reused after n + 1 rows. With n = 2, row 5 goes into slot 2 while rows 3 and 4
        // are still in slots 0 and 1.
        uint8_t* slot = ring.data() + size_t(y % (n + 1)) * kStrip;
        // The original must be saved before SymConv overwrites the row, since this row and the n
        // rows below it still read it.
        std::memcpy(slot, r, size_t(sw));
        for (int i = 1; i <= n; ++i) {
          const int yu = std::min(y + i, H - 1);
          // Rows below are still unchanged in the image. Only on the last row does the clamped
          // index meet y itself, and then the saved slot is read, because the image row is the one
          // being written.
          up[size_t(i)] = yu == y ? slot : img.Row(yu) + x0;
          const int yd = std::max(y - i, 0);
          // Rows above have already been blurred in the image, so their originals come from the
          // ring. Row 0, repeated above the top, is needed only while y < n and is still held
          // then.
          dn[size_t(i)] = ring.data() + size_t(yd % (n + 1)) * kStrip;
        }
        SymConv(slot, up.data(), dn.data(), sw, k, r, avx2);
      }
    }
  }, reportStrip);
}

// ---------------------------------------------------------------------------------------
// Sharpen

void SharpenInto(const TPixView& src, const TPixView& dst, int intensity, int neighbourhood, TProgress* progress) {
  if (src.Empty()) return;
  const int W = src.Width, H = src.Height;
  // An intensity of 10 adds the full difference between pixel and mean once; 0 leaves the picture
  // as it is.
  const double k = intensity / 10.0;
  // The integer division makes sizes 2 and 3 both reach one pixel, 4 and 5 two pixels; a negative
  // size acts like its positive value.
  const int r = std::abs(neighbourhood / 2);
  std::function<void(int)> report;
  if (progress) report = [&](int y) { (*progress)(int((y + 1) * 100.0 / (H - 1 + 0.5))); };
  ParallelRows(H, int64_t(W) * (2 * r + 1), [&](int first, int last) {
    // column sums over the row window of the current row, per channel
    std::vector<int64_t> col(size_t(W) * 3);
    for (int y = first; y < last; ++y) {
      const int ya = std::max(0, y - r), yb = std::min(H - 1, y + r);
      // The column sums are rebuilt for each row, so a band needs nothing from the row before its
      // first one.
      std::fill(col.begin(), col.end(), 0);
      for (int yy = ya; yy <= yb; ++yy) {
        const uint8_t* s = src.Row(yy);
        for (int i = 0; i < W * 3; ++i) col[size_t(i)] += s[i];
      }
      const int nrows = yb - ya + 1;
      const uint8_t* s = src.Row(y);
      uint8_t* d = dst.Row(y);
      // window sums over columns xa .. xb of the column sums and of row y
      int64_t win[3] = {0, 0, 0}, rowWin[3] = {0, 0, 0};
      // xb = -1 marks an empty window. Both edges only move right, so each column enters and
      // leaves the sums once per row.
      int xa = 0, xb = -1;
      for (int x = 0; x < W; ++x) {
        const int na = std::max(0, x - r), nb = std::min(W - 1, x + r);
        while (xb < nb) {
          ++xb;
          for (int c = 0; c < 3; ++c) {
            win[c] += col[size_t(xb) * 3 + c];
            rowWin[c] += s[xb * 3 + c];
          }
        }
        while (xa < na) {
          for (int c = 0; c < 3; ++c) {
            win[c] -= col[size_t(xa) * 3 + c];
            rowWin[c] -= s[xa * 3 + c];
          }
          ++xa;
        }
        // Counts the window without the centre's row and column, matching the sum below. With r =
        // 1 away from the borders that is 2 * 2 = 4, the diagonal neighbours. It is 0 when the
        // window has a single row or column, and the division is skipped.
        const int64_t count = int64_t(nb - na) * int64_t(nrows - 1);
        for (int c = 0; c < 3; ++c) {
          const int v = s[x * 3 + c];
          // Row and column of the centre are taken out; v was subtracted with both, so it is added
          // back once.
          const int64_t sum = win[c] - rowWin[c] - col[size_t(x) * 3 + c] + v;
          const int64_t mean = count > 0 ? sum / count : 0;
          // Moves the pixel away from the mean: v = 120, a diagonal mean of 100 and intensity 5
          // give 120 + 20 * 0.5 = 130.
          const double nv = v + double(v - mean) * k;
          d[x * 3 + c] = uint8_t(nv <= 0.0 ? 0 : (nv >= 255.0 ? 255 : int(nv)));
        }
      }
    }
  }, report);
}

// ---------------------------------------------------------------------------------------
// Median filter

TMedianRanks MedianRanks(int w, int h, int threshold, int mode) {
  TMedianRanks r;
  // Ranks are positions counted from 0 in the sorted window. A 3 x 3 window with threshold 50 has
  // Lower 2, Median 4 and Upper 6. Both sides must be positive, as MedianFilterInto checks before
  // it calls.
  r.N = w * h;
  r.Median = r.N / 2;
  r.Lower = r.N / 4;
  r.Upper = 3 * (r.N / 4);
  if (mode == 0) {
    const double s = (threshold - 50) * 0.02;
    // A threshold above 50 lowers the lower rank, one below 50 raises it. Upper is then worked out
    // from the Lower already moved, so these two lines cannot change places.
    r.Lower = r.N / 4 - int(s * (r.N / 4));
    r.Upper = 3 * (r.N / 4) + int(s * r.Lower);
  }
  // Settle relies on each rank lying below the number of values; a larger one would make it search
  // past the last level.
  r.Lower = std::clamp(r.Lower, 0, r.N - 1);
  r.Upper = std::clamp(r.Upper, 0, r.N - 1);
  return r;
}

namespace {

// A level at a fixed rank of a 256-bin histogram, kept up to date as values come and go:
// Below counts the values under Level.
struct TRankTracker {
  // The starting state, level 0 with nothing below it, is valid for any histogram, so the first
  // Settle climbs from there.
  int Rank = 0;
  int Level = 0;
  int Below = 0;
  void Add(int g) {
    if (g < Level) ++Below;
  }
  void Remove(int g) {
    if (g < Level) --Below;
  }
  // Restores Below <= Rank < Below + hist[Level], which makes Level the value at that rank. For
  // 10, 10, 20 rank 1 settles at 10 and rank 2 at 20. Call it only after Add and Remove have
  // matched the histogram's changes and the full number of values is back, or the second loop may
  // find no end.
  void Settle(const int* hist) {
    while (Below > Rank) {
      --Level;
      Below -= hist[Level];
    }
    while (Below + hist[Level] <= Rank) {
      Below += hist[Level];
      ++Level;
    }
  }
};

#if defined(__x86_64__) || defined(__i386__)
#define LUMEREL_MEDIAN_SSE41 1
// The window pixel nearest to the mean colour for windows up to 5 pixels wide: per window
// row, the sums of absolute differences of 5 pixels at once (bytes gathered into 16-bit
// lanes by pshufb), and the first smallest of them by phminposuw. Rows are taken in order
// and a later row wins only with a smaller sum, so the first minimum in reading order wins,
// as in the plain search. Each row pointer must allow a 16-byte read.
__attribute__((target("sse4.1"))) void NearestInWindowSse41(const uint8_t* const* rows, int h, int w, int centreRow,
                                                           int centreCol, const int* mean, uint8_t* out) {
  // The mean colour is repeated five times in pixel order, so one subtraction compares 15 bytes,
  // five whole pixels. That is why the window may not be wider than 5.
  const __m128i m = _mm_setr_epi8(char(mean[0]), char(mean[1]), char(mean[2]), char(mean[0]), char(mean[1]),
                                  char(mean[2]), char(mean[0]), char(mean[1]), char(mean[2]), char(mean[0]),
                                  char(mean[1]), char(mean[2]), char(mean[0]), char(mean[1]), char(mean[2]), 0);
  // Each mask moves one channel of the five pixels into 16-bit lanes; an index of -1 yields a zero
  // byte. Three such bytes add up to at most 765, so the lanes cannot overflow.
  const __m128i g0 = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g2 = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
  alignas(16) uint16_t unused[8], centre[8];
  // Lanes beyond the window's width are forced to 0xFFFF, far above a real sum, so they cannot
  // win. On the centre row the centre pixel is ruled out the same way.
  for (int i = 0; i < 8; ++i) unused[i] = centre[i] = i < w ? 0 : 0xFFFF;
  centre[centreCol] = 0xFFFF;
  const __m128i pad = _mm_load_si128(reinterpret_cast<const __m128i*>(unused));
  const __m128i padCentre = _mm_load_si128(reinterpret_cast<const __m128i*>(centre));
  // The start value lies above what a 16-bit lane can hold, so the first row is always taken.
  int best = 0x10000, bestRow = 0, bestCol = 0;
  for (int r = 0; r < h; ++r) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r]));
    // Saturating subtraction turns the negative direction into 0, so combining both directions
    // gives the absolute difference.
    const __m128i ad = _mm_or_si128(_mm_subs_epu8(v, m), _mm_subs_epu8(m, v));
    __m128i sad = _mm_add_epi16(_mm_add_epi16(_mm_shuffle_epi8(ad, g0), _mm_shuffle_epi8(ad, g1)),
                                _mm_shuffle_epi8(ad, g2));
    sad = _mm_or_si128(sad, r == centreRow ? padCentre : pad);
    const int mp = _mm_cvtsi128_si32(_mm_minpos_epu16(sad));
    // minpos returns the minimum in the low 16 bits and its lane number above them, the lowest
    // lane on a tie.
    const int val = mp & 0xFFFF, col = (mp >> 16) & 7;
    if (val < best) {
      best = val;
      bestRow = r;
      bestCol = col;
      if (val == 0) break;
    }
  }
  std::memcpy(out, rows[bestRow] + bestCol * 3, 3);
}
#endif

inline uint8_t ClampTrunc(double v) {
  if (!(v > 0.0)) return 0;  // NaN and negatives
  if (v >= 255.0) return 255;
  return uint8_t(int(v));
}

}  // namespace

void MedianFilterInto(const TPixView& src, const TPixView& dst, int w, int h, int offset, int scale, int sharpness,
                      int threshold, int mode, TProgress* progress) {
  if (src.Empty()) return;
  const int W = src.Width, H = src.Height;
  // Copying first means that kept pixels, and borders outside mode 2, need no further writing.
  // With a window side of 0 or less this copy is the whole result.
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(W) * 3);
  });
  if (w <= 0 || h <= 0) return;
  const TMedianRanks rk = MedianRanks(w, h, threshold, mode);
  const int n = rk.N, qx = w / 2, qy = h / 2;
  const int tt = int(threshold * 2.56);
  // An offset of 50 is neutral; 0 and 100 shift by -255 and +255.
  const double off = (offset - 50) * 5.1;
  // For a 3 x 3 window and sharpness 50, M is 3.36 * 8 + 1 = 27.88. For a 1 x 1 window M equals n,
  // a case the sharpening step below has to avoid as a divisor.
  const double M = (5.36 - 0.04 * sharpness) * (n - 1) + 1.0;
  // Contrast for mode 2: a 3 x 3 window with scale 50 gives 9 * 25 / 8 = 28.125. A single-pixel
  // window would divide by 0 and uses 0 instead.
  const double q2 = n > 1 ? n * (scale * 0.5 / (n - 1)) : 0.0;

  // border (white in mode 2)
  auto border = [&](int y, int x0, int x1) {
    if (mode == 2)
      for (int x = std::max(0, x0); x < std::min(W, x1); ++x) std::memset(dst.Row(y) + x * 3, 255, 3);
  };
  // the mean without the centre divides by n - 1: by a reciprocal, exact while
  // (sum of the window) * (n - 1) < 2^32
  const bool meanFast = n > 1 && int64_t(n) * 255 * (n - 1) < (int64_t(1) << 32);
  // With n = 9 the multiplier is 2^29 + 1, so a sum of 800 becomes 100 after the shift by 32.
  const uint64_t meanM = n > 1 ? (uint64_t(1) << 32) / uint64_t(n - 1) + 1 : 0;
#if defined(LUMEREL_MEDIAN_SSE41)
  // The search with SSE4.1 belongs to the levels above the baseline (every processor with
  // AVX2 has SSE4.1). The rest of the filter has no copies per level: built for AVX2 its
  // rows ran no faster (the rank tracking goes value by value).
  const bool fastSearch = w <= 5 && SimdLevel() != TSimdLevel::Baseline;
#endif
  // Rows are independent: each band keeps its own grey ring and column sums. Progress is
  // reported on every border row and on every tenth inner row.
  auto inner = [&](int y) { return y >= qy && y < H - qy && H - qy > qy - 1 && W - qx > qx; };
  std::function<void(int)> report;
  if (progress)
    report = [&](int y) {
      if (!inner(y) || (y - qy) % 10 == 0) (*progress)(int(double(y) / H * 100.0) + 1);
    };
  ParallelRows(H, int64_t(W) * n, [&](int first, int last) {
    // grey levels of the window's rows, kept in a ring of h rows
    std::vector<uint8_t> greyRing(size_t(W) * size_t(h));
    // -1 marks an empty slot. The h rows of a window are consecutive, so they never share a slot,
    // and moving down one row converts a single new row.
    std::vector<int> greyHeld(size_t(h), -1);
    auto greyRow = [&](int yy) -> const uint8_t* {
      uint8_t* g = greyRing.data() + size_t(yy % h) * W;
      if (greyHeld[size_t(yy % h)] != yy) {
        const uint8_t* s = src.Row(yy);
        // The weights 54, 182 and 20 add up to 256, so white stays 255 after the shift. The byte
        // at index 2 is red and the one at index 0 blue.
        for (int x = 0; x < W; ++x) g[x] = uint8_t((54 * s[x * 3 + 2] + 182 * s[x * 3 + 1] + 20 * s[x * 3]) >> 8);
        greyHeld[size_t(yy % h)] = yy;
      }
      return g;
    };
    std::vector<const uint8_t*> gwin(static_cast<size_t>(h));
    std::vector<const uint8_t*> srows(static_cast<size_t>(h));
    std::vector<int> colSum(size_t(W) * 3);
    for (int y = first; y < last; ++y) {
      if (!inner(y)) {
        border(y, 0, W);
        continue;
      }
      border(y, 0, qx);
      border(y, W - qx, W);
      const int ytop = y - qy;
      // Histogram and trackers start anew on each row and then slide along it. hist must change
      // together with the trackers, which is why add and remove do both.
      int hist[257] = {};
      TRankTracker lo{rk.Lower}, md{rk.Median}, hi{rk.Upper};
      auto add = [&](int g) {
        ++hist[g];
        lo.Add(g);
        md.Add(g);
        hi.Add(g);
      };
      auto remove = [&](int g) {
        --hist[g];
        lo.Remove(g);
        md.Remove(g);
        hi.Remove(g);
      };
      // column sums of the colour channels over the window's rows, for the mean colour
      std::fill(colSum.begin(), colSum.end(), 0);
      for (int yy = ytop; yy < ytop + h; ++yy) {
        const uint8_t* s = src.Row(yy);
        for (int i = 0; i < W * 3; ++i) colSum[size_t(i)] += s[i];
      }
      for (int r = 0; r < h; ++r) gwin[size_t(r)] = greyRow(ytop + r);
      for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) add(gwin[size_t(r)][x]);
      lo.Settle(hist);
      md.Settle(hist);
      hi.Settle(hist);
      int64_t win[3] = {0, 0, 0};
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) win[c] += colSum[size_t(x) * 3 + c];
      const uint8_t* srow = src.Row(y);
      uint8_t* drow = dst.Row(y);
      for (int x = qx; x < W - qx; ++x) {
        const int xl = x - qx;  // window columns xl .. xl + w - 1
        const uint8_t* p = srow + x * 3;
        bool keep = false;
        if (mode == 0 && tt != 0) {
          // The spread between the two outer ranks is the tolerance. With levels 90, 100 and 120
          // it is 30, and a pixel stays when all its channels lie within 71 to 129. In a flat
          // window it is 0 and nothing is kept.
          const int spread = hi.Level - lo.Level;
          keep = std::abs(p[0] - md.Level) < spread && std::abs(p[1] - md.Level) < spread &&
                 std::abs(p[2] - md.Level) < spread;
        }
        if (mode == 2) {
          const int G = p[1];
          // Green is compared with the median level. With q2 = 28.125, neutral offset and
          // threshold 50 (tt = 128), a pixel 10 above the median saturates Q at 255 and turns
          // black, while one at the median has Q = 0 and turns white.
          const double qd = (G - md.Level) * q2 + off;
          const int Q = ClampTrunc(qd);
          std::memset(drow + x * 3, (255 - Q >= tt) ? 255 : 0, 3);
        } else if (!keep) {
          // nearest neighbour colour: the window pixel closest to the mean without the centre
          uint8_t nn[3] = {p[0], p[1], p[2]};
          if (n > 1) {
            int mean[3];
            for (int c = 0; c < 3; ++c) {
              const uint64_t v = uint64_t(win[c] - p[c]);
              mean[c] = std::min(255, int(meanFast ? (v * meanM) >> 32 : v / uint64_t(n - 1)));
            }
#if defined(LUMEREL_MEDIAN_SSE41)
            // The vector search reads 16 bytes per row although five pixels take 15, so windows
            // too near the row's end use the plain loop.
            if (fastSearch && xl * 3 + 16 <= W * 3) {
              for (int r = 0; r < h; ++r) srows[size_t(r)] = src.Row(ytop + r) + xl * 3;
              NearestInWindowSse41(srows.data(), h, w, qy, qx, mean, nn);
              goto found;
            }
#endif
            int best = INT32_MAX;
            for (int yy = ytop; yy < ytop + h && best != 0; ++yy) {
              const uint8_t* r = src.Row(yy) + xl * 3;
              for (int xx = 0; xx < w; ++xx, r += 3) {
                // The centre is left out, since the search looks for a neighbour to replace it or
                // to push it away from.
                if (yy == y && xx + xl == x) continue;
                const int d = std::abs(r[0] - mean[0]) + std::abs(r[1] - mean[1]) + std::abs(r[2] - mean[2]);
                if (d < best) {
                  best = d;
                  nn[0] = r[0];
                  nn[1] = r[1];
                  nn[2] = r[2];
                  if (d == 0) break;
                }
              }
            }
          }
#if defined(LUMEREL_MEDIAN_SSE41)
        found:
#endif
          if (mode == 0) {
            std::memcpy(drow + x * 3, nn, 3);
          } else {
            // Pushes the pixel away from its nearest neighbour colour. With n = 9, M = 27.88 and
            // neutral offset, 120 beside 100 gives (120 * 27.88 - 900) / 18.88 = 129.5, stored as
            // 129. A zero divisor leaves the channel as it was.
            for (int c = 0; c < 3; ++c) {
              const double den = M - n;
              double v = den != 0.0 ? (p[c] * M - nn[c] * double(n)) / den + off : double(p[c]);
              drow[x * 3 + c] = ClampTrunc(v);
            }
          }
        }
        // slide the window one column to the right
        if (x + 1 < W - qx) {
          const int xo = xl, xn = xl + w;
          for (int r = 0; r < h; ++r) {
            remove(gwin[size_t(r)][xo]);
            add(gwin[size_t(r)][xn]);
          }
          // Settling waits until the whole column has been exchanged and the histogram again holds
          // n values, as the ranks require.
          lo.Settle(hist);
          md.Settle(hist);
          hi.Settle(hist);
          for (int c = 0; c < 3; ++c) win[c] += colSum[size_t(xn) * 3 + c] - colSum[size_t(xo) * 3 + c];
        }
      }
    }
  }, report);
}

// ---------------------------------------------------------------------------------------
// Sobel

void SobelInto(const TPixView& p, const TPixView& dst, TProgress* progress) {
  const int W = p.Width, H = p.Height;
  // The outermost pixels have no full 3 x 3 neighbourhood and are never computed, so they keep
  // this 0.
  for (int y = 0; y < dst.Height; ++y) std::memset(dst.Row(y), 0, size_t(dst.Width));
  std::function<void(int)> report;
  if (progress) report = [&](int i) { (*progress)(int(double(i + 1) / H * 100.0)); };
  ParallelRows(H - 2, W, [&](int first, int last) {
    // Band numbers start at 0 for the first inner row, hence the shift by one.
    for (int y = first + 1; y < last + 1; ++y) {
      const uint8_t* a = p.Row(y - 1);
      const uint8_t* b = p.Row(y);
      const uint8_t* c = p.Row(y + 1);
      uint8_t* d = dst.Row(y);
      for (int x = 1; x < W - 1; ++x) {
        const int gx = a[x + 1] + 2 * b[x + 1] + c[x + 1] - a[x - 1] - 2 * b[x - 1] - c[x - 1];
        const int gy = c[x - 1] + 2 * c[x] + c[x + 1] - a[x - 1] - 2 * a[x] - a[x + 1];
        // Dividing by 4 undoes the weights 1, 2, 1: a vertical step from 0 to 255 has gx = 1020
        // and gives 255. Where both directions are strong the result may be larger and is capped.
        const double v = std::sqrt(double(gx * gx + gy * gy)) / 4.0;
        d[x] = uint8_t(std::min(255, int(v)));
      }
    }
  }, report);
}

// ---------------------------------------------------------------------------------------
// 3 x 3 convolution

namespace {

struct TPresets {
  TGraphFilter Kernels[kFilterPresetCount];
  std::string Names[kFilterPresetCount];
  TPresets() {
    // Each entry lists nine weights row by row and then the divisor. Its position is the preset
    // number, so the names below must stay in the same order.
    const int32_t k[kFilterPresetCount][10] = {
        {0, 0, 0, 0, 1, 0, 0, 0, 0, 0},         {1, 1, 1, 1, 1, 1, 1, 1, 1, 9},
        {1, 1, 1, 1, -8, 1, 1, 1, 1, 1},        {-1, 0, 1, -1, 1, 1, -1, 0, 1, 1},
        {0, -1, 0, -1, 5, -1, 0, -1, 0, 1},     {-1, -1, -1, -1, 9, -1, -1, -1, -1, 1},
        {1, -2, 1, -2, 5, -2, 1, -2, 1, 1},     {1, 1, 1, 1, 1, 1, 1, 1, 1, 10},
        {1, 2, 1, 2, 4, 2, 1, 2, 1, 16}};
    const char* names[kFilterPresetCount] = {"None",        "Blur",        "Edges",      "Emboss",    "High Pass 1",
                                             "High Pass 2", "High Pass 3", "Low Pass 1", "Low Pass 2"};
    for (int i = 0; i < kFilterPresetCount; ++i) {
      for (int j = 0; j < 9; ++j) Kernels[i].Values[j / 3][j % 3] = k[i][j];
      Kernels[i].Divisor = k[i][9];
      Names[i] = names[i];
    }
  }
};

const TPresets& Presets() {
  // The tables are built on the first call, and C++ guarantees that happens once even with several
  // threads; the references handed out stay valid afterwards.
  static const TPresets p;
  return p;
}

}  // namespace

// Numbers out of range fall back to the first or last preset here, whereas ApplyFilterPreset
// ignores them.
const TGraphFilter& FilterPreset(int n) { return Presets().Kernels[std::clamp(n, 0, kFilterPresetCount - 1)]; }
const std::string& FilterPresetName(int n) { return Presets().Names[std::clamp(n, 0, kFilterPresetCount - 1)]; }

void ApplyFilterInto(const TPixView& src, const TPixView& dst, const TGraphFilter& f, TProgress* progress) {
  if (src.Empty()) return;
  const int W = src.Width, H = src.Height;
  const int64_t div = f.Divisor == 0 ? 1 : f.Divisor;
  std::function<void(int)> report;
  if (progress) report = [&](int y) { (*progress)(int((y + 1) * 100.0 / (H - 1 + 0.5))); };
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      // At the borders the nearest row is repeated, and xs does the same for columns, so all nine
      // weights take part everywhere.
      const uint8_t* rows[3] = {src.Row(std::max(0, y - 1)), src.Row(y), src.Row(std::min(H - 1, y + 1))};
      uint8_t* d = dst.Row(y);
      for (int x = 0; x < W; ++x) {
        const int xs[3] = {std::max(0, x - 1), x, std::min(W - 1, x + 1)};
        for (int c = 0; c < 3; ++c) {
          int64_t s = 0;
          for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) s += int64_t(f.Values[j][i]) * rows[j][xs[i] * 3 + c];
          // The size of a negative sum counts, not its sign: under the Edges preset a centre of
          // 100 among neighbours of 90 gives 720 - 800 = -80 and is stored as 80. A negative
          // divisor makes the quotient negative or 0, which is stored as 0.
          const int64_t q = (s < 0 ? -s : s) / div;
          d[x * 3 + c] = uint8_t(std::clamp<int64_t>(q, 0, 255));
        }
      }
    }
  }, report);
}

// ---------------------------------------------------------------------------------------
// Wave

void WaveInto(const TPixView& src, const TPixView& dst, int A, int lambda, int phase, bool reflective,
              TProgress* progress) {
  if (src.Empty()) return;
  const int W = src.Width, H = src.Height;
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
  double fx = 1.0, fy = 1.0;
  // The shorter axis is stretched so that the rings follow the picture's shape: at 200 x 100 fy is
  // 2, and the rings become ellipses twice as wide as high.
  if (W > H)
    fy = (W / 2.0) / (H / 2.0);
  else if (H > W)
    fx = (H / 2.0) / (W / 2.0);
  const double ph = phase * M_PI / 180.0;
  for (int y = 0; y < H; ++y) {
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < W; ++x) {
      const double dx = (x - cx) * fx, dy = (y - cy) * fy;
      const double dd = std::sqrt(dx * dx + dy * dy);
      // A full wave takes 2 * lambda units of distance, so lambda = 10 repeats every 20.
      const double w = std::sin(dd / (2.0 * lambda) * 2.0 * M_PI + ph);
      double sx, sy;
      if (!reflective) {
        sx = x + w * A / fx;
        sy = y + w * A / fy;
      } else {
        // The wave scales the distance from the centre here instead of shifting the position, and
        // its absolute value keeps a point on its own side when A is positive.
        const double a = std::fabs(w) * A;
        sx = cx + dx * a / fx;
        sy = cy + dy * a / fy;
      }
      // A position that is not a finite number falls back to the pixel's own place, since it could
      // not be converted to an index.
      if (!std::isfinite(sx)) sx = x;
      if (!std::isfinite(sy)) sy = y;
      // The limit comes before the conversion to int, which is undefined for values outside its
      // range.
      sx = std::clamp(sx, -1e9, 1e9);
      sy = std::clamp(sy, -1e9, 1e9);
      // one-pixel-wide pictures sample the same column twice
      const int i = std::clamp(int(sx), 0, std::max(0, W - 2)), i1 = std::min(i + 1, W - 1);
      const int j = std::clamp(int(sy), 0, std::max(0, H - 2)), j1 = std::min(j + 1, H - 1);
      double u = sx - std::trunc(sx), v = sy - std::trunc(sy);
      // Negative positions truncate towards zero, so -2.3 leaves -0.3; adding 1 brings the
      // fraction back to 0.7, within 0 to 1 as the blend needs.
      if (u < 0) u += 1.0;
      if (v < 0) v += 1.0;
      const uint8_t* p00 = src.Row(j) + i * 3;
      const uint8_t* p10 = src.Row(j) + i1 * 3;
      const uint8_t* p01 = src.Row(j1) + i * 3;
      const uint8_t* p11 = src.Row(j1) + i1 * 3;
      for (int c = 0; c < 3; ++c) {
        const double val = (1 - v) * ((1 - u) * p00[c] + u * p10[c]) + v * ((1 - u) * p01[c] + u * p11[c]);
        d[x * 3 + c] = uint8_t(std::clamp(int(val), 0, 255));
      }
    }
    if (progress) (*progress)(int(y * 100.0 / H));
  }
}

// ---------------------------------------------------------------------------------------
// TImageEnProc operations

#include "imageops/geometry.h"
#include "imageops/imageenproc.h"

namespace {

// The region of the frame's work bitmap as a view (channels = bytes per pixel).
TPixView RegionView(TProcWork& w, int channels) {
  TIEBitmap& b = *w.Bitmap;
  // X2 and Y2 are exclusive. An empty view tells the callers to skip the filter but still close
  // the operation.
  if (b.IsEmpty() || w.X2 <= w.X1 || w.Y2 <= w.Y1) return TPixView{};
  return TPixView{b.ScanLine(w.Y1) + size_t(w.X1) * channels, w.X2 - w.X1, w.Y2 - w.Y1, ptrdiff_t(b.RowLen()),
                  channels};
}

TPixBuf CopyOf(const TPixView& v) {
  TPixBuf c(v.Width, v.Height, v.Channels);
  // Rows are copied one at a time because the region's rows lie a full bitmap row apart, while the
  // copy is only as wide as the region.
  for (int y = 0; y < v.Height; ++y) std::memcpy(c.Row(y), v.Row(y), size_t(v.Width) * v.Channels);
  return c;
}

}  // namespace

void TImageEnProc::Blur(double sigma) {
  TProcWork w;
  if (!BeginOperation({ie8g, ie24RGB}, "Blur " + GeneralNumber(sigma), w)) return;
  // With no usable sigma the pixels stay as they are, yet the operation opened above is still
  // ended below.
  if (sigma > 0.0) {  // false for NaN too
    const TPixView v = RegionView(w, w.Bitmap->PixelFormat() == ie8g ? 1 : 3);
    TProgress prog(ProgressFn());
    if (!v.Empty()) BlurPlane(v, MakeBlurKernel(sigma), &prog);
  }
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::Sharpen(int intensity, int neighbourhood) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "Sharpen", w)) return;
  const TPixView v = RegionView(w, 3);
  if (!v.Empty()) {
    // The filter writes into v, so it must read from this copy; otherwise later rows would sum up
    // values already sharpened.
    const TPixBuf src = CopyOf(v);
    TProgress prog(ProgressFn());
    SharpenInto(src.View(), v, intensity, neighbourhood, &prog);
  }
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::MedianFilter(int windowWidth, int windowHeight, int offset, int scale, int sharpness,
                                int threshold, int mode) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "MedianFilter", w)) return;
  const TPixView v = RegionView(w, 3);
  if (!v.Empty()) {
    const TPixBuf src = CopyOf(v);
    TProgress prog(ProgressFn());
    MedianFilterInto(src.View(), v, windowWidth, windowHeight, offset, scale, sharpness, threshold, mode, &prog);
  }
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::Sobel() {
  if (!FBitmap) return;
  // Works on the whole bitmap, not on a region, because the result changes the pixel format to
  // 8-bit grey.
  if (!BeginWholeOperation({}, "Sobel")) return;
  TIEBitmap& b = *FBitmap;
  if (!b.IsEmpty()) {
    const int W = b.Width(), H = b.Height();
    TIEBitmap grey;
    if (b.PixelFormat() == ie24RGB) {
      grey.Allocate(W, H, ie8g);
      for (int y = 0; y < H; ++y) {
        const TRGB* s = b.RGBLine(y);
        uint8_t* d = grey.ScanLine(y);
        for (int x = 0; x < W; ++x) d[x] = SobelGrey(s[x].b, s[x].g, s[x].r);
      }
    } else {
      // Other formats are converted on a copy, so the original and its alpha channel are still
      // there when the alpha is carried over below.
      grey = b;
      grey.RemoveAlphaChannel();
      grey.SetPixelFormat(ie8g);
    }
    TIEBitmap out(W, H, ie8g);
    TProgress prog(ProgressFn());
    SobelInto(PixViewOf(grey, 1), PixViewOf(out, 1), &prog);
    if (b.HasAlphaChannel()) {
      // The flag is read from the original and then set on the new channel explicitly. This has to
      // happen before b is replaced by out.
      const bool full = b.IsAlphaFullyOpaque();
      out.AlphaChannel() = b.AlphaChannel();
      out.AlphaChannel().SetFull(full);
    }
    b = std::move(out);
  }
  EndWholeOperation(false);
}

void TImageEnProc::ApplyFilter(const TGraphFilter& kernel) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "ApplyFilter", w)) return;
  const TPixView v = RegionView(w, 3);
  if (!v.Empty()) {
    const TPixBuf src = CopyOf(v);
    TProgress prog(ProgressFn());
    ApplyFilterInto(src.View(), v, kernel, &prog);
  }
  EndOperation(w);
}

void TImageEnProc::ApplyFilterPreset(int preset) {
  if (preset < 0 || preset >= kFilterPresetCount) return;
  ApplyFilter(FilterPreset(preset));
}

void TImageEnProc::Wave(int amplitude, int wavelength, int phase, bool reflective) {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "Wave", w)) return;
  const TPixView v = RegionView(w, 3);
  // A zero wavelength would divide by 0 in WaveInto; a zero amplitude also leaves the picture
  // unchanged.
  if (amplitude != 0 && wavelength != 0 && !v.Empty()) {
    const TPixBuf src = CopyOf(v);
    TProgress prog(ProgressFn());
    WaveInto(src.View(), v, amplitude, wavelength, phase, reflective, &prog);
  }
  EndOperation(w);
  FinishWork();
}
