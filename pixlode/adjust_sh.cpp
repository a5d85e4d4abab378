// adjust_sh: the per-pixel shadows/highlights kernel.
//
// Every pixel is corrected from its own colour and the brightness of its neighbourhood,
// which the caller supplies as a blurred copy in `target`. All arithmetic is in double
// precision in a fixed order; the SIMD loop runs four pixels side by side, each lane doing
// the scalar sequence, so its bytes are those of the scalar loop.
#include "pixlode/pixlode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixlode/band_pool.h"
#include "pixlode/lanes.h"

namespace {

using namespace pixlode_detail;

// 0.24 as the correction has always used it: three units in the last place below the
// double nearest 0.24.
double ShadowOffset() {
  const uint64_t bits = 0x3FCEB851EB851EB5ull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

constexpr double kThird = 1.0 / 3.0;

// The per-call constants.
struct ShConstants {
  double H, S, D, HC, SC, Cap, W, Offset;
};

ShConstants MakeConstants(const TShadowHighlightParams& p) {
  ShConstants k;
  k.H = p.Highlights * 0.01;
  k.S = p.Shadows * 0.01;
  k.D = p.Detail * 0.01;
  k.HC = p.HighlightColor * 0.01;
  k.SC = p.ShadowColor * 0.01;
  k.Cap = (p.Limit * 0.1 + 1) * kThird;
  k.W = p.Shadows > 0 ? 1.0 : 0.0;
  k.Offset = ShadowOffset();
  return k;
}

// One pixel (or four in lanes): channels B, G, R of the photo and Bn, Gn, Rn of the blurred
// copy in, the three result values (already clamped to 0..255, not yet truncated) out.
template <class T>
PIXLODE_INLINE void Correct(T B, T G, T R, T Bn, T Gn, T Rn, const ShConstants& k, T& oB, T& oG, T& oR) {
  const T tiny = Splat<T>(0.00001), low = Splat<T>(0.3), zero = Splat<T>(0.0);
  const T one = Splat<T>(1.0), two = Splat<T>(2.0), c10 = Splat<T>(10.0), c50 = Splat<T>(50.0);
  const T c255 = Splat<T>(255.0), third = Splat<T>(kThird);
  const T w = Splat<T>(k.W), S = Splat<T>(k.S), D = Splat<T>(k.D), H = Splat<T>(k.H);
  const T HC = Splat<T>(k.HC), SC = Splat<T>(k.SC), cap = Splat<T>(k.Cap);

  // Keep every later division away from zero.
  B = Select(B < low, tiny, B);
  G = Select(G < low, tiny, G);
  R = Select(R < low, tiny, R);

  const T u = (B + G + R) * third;
  const T m = (Bn + Rn + Gn) * third;
  const T v = u + (m - u) * D;

  T a = c50 / (v + c10) - Splat<T>(k.Offset);
  a = Select(a < zero, zero, a);
  const T ws = Select(a < cap, a, cap);
  const T g = w * (ws * S + one) + (one - w) * two;
  const T gm1 = g - one;

  auto shadowRatio = [&](T c) PIXLODE_LAMBDA_INLINE {
    const T base = c + gm1 * u;
    const T X = base + (g * c - base) * SC;
    const T Y = c + (c - u) * gm1 * ws * SC;
    return (w * X + (one - w) * Y) / c;
  };
  const T kB = shadowRatio(B), kG = shadowRatio(G), kR = shadowRatio(R);

  T a2 = c50 / ((c255 - v) + c10) - low;
  a2 = Select(a2 < zero, zero, a2);
  const T wh = Select(a2 < cap, a2, cap);

  const T t = c255 - u;
  const T u2 = u + ((H * wh + one) * t - t);

  auto result = [&](T c, T kc) PIXLODE_LAMBDA_INLINE {
    const T h = u - (u - kc * c) * wh * HC;
    return ClampForTrunc(((one - (u2 - h) / h) * kc) * c);
  };
  oB = result(B, kB);
  oG = result(G, kG);
  oR = result(R, kR);
}

PIXLODE_INLINE uint32_t CorrectPixel(uint32_t s, uint32_t n, const ShConstants& k) {
  double oB, oG, oR;
  Correct<double>(s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF, n & 0xFF, (n >> 8) & 0xFF,
                  (n >> 16) & 0xFF, k, oB, oG, oR);
  return (s & 0xFF000000u) | (uint32_t(int32_t(oR)) << 16) | (uint32_t(int32_t(oG)) << 8) |
         uint32_t(int32_t(oB));
}

PIXLODE_INLINE Words2 LaneBytes(Lanes2 v) { return Words2(__builtin_convertvector(v, Ints2)); }
PIXLODE_INLINE Words4 LaneBytes(Lanes4 v) { return Words4(__builtin_convertvector(v, Ints4)); }
PIXLODE_INLINE Words8 LaneBytes(Lanes8 v) { return Words8(__builtin_convertvector(v, Ints8)); }

// Lane type L over pixel words W; the pixels that do not fill a vector go one by one.
template <class L, class W>
PIXLODE_INLINE void CorrectLoop(const uint32_t* src, uint32_t* dst, size_t count, const ShConstants& k) {
  constexpr size_t n = kLaneCount<L>;
  size_t i = 0;
  for (; i + n <= count; i += n) {
    W s, nb;
    std::memcpy(&s, src + i, sizeof s);
    std::memcpy(&nb, dst + i, sizeof nb);
    L oB, oG, oR;
    Correct<L>(ChannelLanes<L>(s, 0), ChannelLanes<L>(s, 8), ChannelLanes<L>(s, 16), ChannelLanes<L>(nb, 0),
               ChannelLanes<L>(nb, 8), ChannelLanes<L>(nb, 16), k, oB, oG, oR);
    const W out = (s & 0xFF000000u) | (LaneBytes(oR) << 16) | (LaneBytes(oG) << 8) | LaneBytes(oB);
    std::memcpy(dst + i, &out, sizeof out);
  }
  for (; i < count; ++i) dst[i] = CorrectPixel(src[i], dst[i], k);
}

// The loop at each instruction-set level: two lanes for the baseline (one SSE2 register),
// four for AVX2, eight for AVX-512.
typedef void CorrectRunFn(const uint32_t*, uint32_t*, size_t, const ShConstants&);

void CorrectRunBaseline(const uint32_t* src, uint32_t* dst, size_t count, const ShConstants& k) {
  CorrectLoop<Lanes2, Words2>(src, dst, count, k);
}
PIXLODE_TARGET_AVX2 void CorrectRunAvx2(const uint32_t* src, uint32_t* dst, size_t count, const ShConstants& k) {
  CorrectLoop<Lanes4, Words4>(src, dst, count, k);
}
PIXLODE_TARGET_AVX512 void CorrectRunAvx512(const uint32_t* src, uint32_t* dst, size_t count,
                                            const ShConstants& k) {
  CorrectLoop<Lanes8, Words8>(src, dst, count, k);
}

}  // namespace

extern "C" PIXLODE_API int32_t PIXLODE_CALL adjust_sh(const uint32_t* source, uint32_t* target,
                                                      int32_t width, int32_t height,
                                                      const TShadowHighlightParams* params) {
  // A negative side would make a positive product of two negative numbers: treat every
  // size that is not positive as empty.
  if (width <= 0 || height <= 0) return 0;
  const ShConstants k = MakeConstants(*params);
  const size_t count = size_t(width) * size_t(height);
  // Pixels are independent (and every path gives the same bytes): runs of 64 K pixels go to
  // several threads when the picture is big enough.
  const Level level = CallLevel();
  CorrectRunFn* const run = level == Level::Avx512 ? CorrectRunAvx512
                            : level == Level::Avx2 ? CorrectRunAvx2
                                                   : CorrectRunBaseline;
  constexpr size_t kRun = size_t(64) << 10;
  const size_t runs = (count + kRun - 1) / kRun;
  const bool spread = count >= size_t(256) * 1024;
  auto oneRun = [&](size_t r, int) {
    const size_t first = r * kRun, n = count - first < kRun ? count - first : kRun;
    run(source + first, target + first, n, k);
  };
  ParallelItems(runs, 1, spread ? LoopThreads() : 1, oneRun);
  return 0;
}
