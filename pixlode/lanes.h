// Four-lane double vectors for the library's kernels.
//
// Each lane runs exactly the scalar sequence of operations (the same multiplications,
// additions and divisions in the same order, no fused multiply-add), so a vectorised loop
// gives the bytes of the scalar one. The kernels are templates over the lane type: `double`
// for one pixel, `Lanes4` for four neighbouring pixels.
#pragma once

#include <cstdint>
#include <cstring>

// Every helper that takes or returns lanes is forced inline. The kernels are compiled twice
// (for AVX2 and for the baseline) and the two pass 32-byte vectors differently, so a lane
// value must never cross an out-of-line call. With that rule the ABI notes do not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#define PIXLODE_INLINE inline __attribute__((always_inline))
#define PIXLODE_LAMBDA_INLINE __attribute__((always_inline))

namespace pixlode_detail {

typedef double Lanes4 __attribute__((vector_size(32)));
typedef int64_t Mask4 __attribute__((vector_size(32)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef uint32_t Words4 __attribute__((vector_size(16)));
// Eight lanes, for code compiled for AVX-512 only: elsewhere the compiler splits these
// vectors badly, so AVX2 and baseline code keep to four lanes.
typedef double Lanes8 __attribute__((vector_size(64)));
typedef int64_t Mask8 __attribute__((vector_size(64)));
typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef uint32_t Words8 __attribute__((vector_size(32)));

template <class T> PIXLODE_INLINE T Splat(double x);
template <> PIXLODE_INLINE double Splat<double>(double x) { return x; }
template <> PIXLODE_INLINE Lanes4 Splat<Lanes4>(double x) { return Lanes4{x, x, x, x}; }
template <> PIXLODE_INLINE Lanes8 Splat<Lanes8>(double x) { return Lanes8{x, x, x, x, x, x, x, x}; }

PIXLODE_INLINE double Select(bool m, double a, double b) { return m ? a : b; }
PIXLODE_INLINE Lanes4 Select(Mask4 m, Lanes4 a, Lanes4 b) { return m ? a : b; }
PIXLODE_INLINE Lanes8 Select(Mask8 m, Lanes8 a, Lanes8 b) { return m ? a : b; }

template <class T> PIXLODE_INLINE T LoadLanes(const double* p);
template <> PIXLODE_INLINE double LoadLanes<double>(const double* p) { return *p; }
template <> PIXLODE_INLINE Lanes4 LoadLanes<Lanes4>(const double* p) {
  Lanes4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PIXLODE_INLINE void StoreLanes(double* p, double v) { *p = v; }
PIXLODE_INLINE void StoreLanes(double* p, Lanes4 v) { std::memcpy(p, &v, sizeof v); }

template <class T> constexpr int kLaneCount = 1;
template <> constexpr int kLaneCount<Lanes4> = 4;
template <> constexpr int kLaneCount<Lanes8> = 8;

// Whether this processor runs the AVX-512 code paths.
inline bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

}  // namespace pixlode_detail

namespace pixlode_detail {

// The value a truncating byte conversion keeps: above 255 gives 255 (also +inf), below 0 or
// not a number gives 0, anything else passes (its fraction is dropped by TruncLanes).
template <class T> PIXLODE_INLINE T ClampForTrunc(T o) {
  const T zero = Splat<T>(0.0), top = Splat<T>(255.0);
  return Select(o > top, top, Select(o >= zero, o, zero));
}

// Integer part of values already inside the int32 range.
PIXLODE_INLINE double TruncLanes(double v) { return double(int32_t(v)); }
PIXLODE_INLINE Lanes4 TruncLanes(Lanes4 v) {
  return __builtin_convertvector(__builtin_convertvector(v, Ints4), Lanes4);
}
// Four pixels from byte values 0..255 of blue, green and red and their alpha bits.
PIXLODE_INLINE void StorePixels4(uint32_t* dst, Lanes4 b, Lanes4 g, Lanes4 r, Words4 alpha) {
  const Words4 px = alpha | (Words4(__builtin_convertvector(r, Ints4)) << 16) |
                    (Words4(__builtin_convertvector(g, Ints4)) << 8) |
                    Words4(__builtin_convertvector(b, Ints4));
  std::memcpy(dst, &px, sizeof px);
}
PIXLODE_INLINE Words4 LoadWords4(const uint32_t* p) {
  Words4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A row of pixels as three planes of doubles (blue, green, red), each with `pad` copies of
// the edge pixel on either side: plane[i] holds pixel i - pad, clamped to the row.
PIXLODE_INLINE void SplitChannels(const uint32_t* row, size_t w, size_t pad, double* b, double* g,
                                  double* r) {
  auto put = [&](size_t i, uint32_t p) PIXLODE_LAMBDA_INLINE {
    b[i] = p & 0xFF;
    g[i] = (p >> 8) & 0xFF;
    r[i] = (p >> 16) & 0xFF;
  };
  for (size_t i = 0; i < pad; ++i) put(i, row[0]);
  for (size_t x = 0; x < w; ++x) put(pad + x, row[x]);
  for (size_t i = 0; i < pad; ++i) put(pad + w + i, row[w - 1]);
}

// The blurs run four 4-lane chains side by side (sixteen pixels): one chain alone would wait
// on the latency of each addition.
constexpr int kChains = 4;
constexpr int kBlockPixels = 4 * kChains;

}  // namespace pixlode_detail
