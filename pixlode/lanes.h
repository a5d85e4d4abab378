// Double vectors of two, four and eight lanes for the library's kernels.
//
// Each lane runs exactly the scalar sequence of operations (the same multiplications,
// additions and divisions in the same order, no fused multiply-add), so a vectorised loop
// gives the bytes of the scalar one. The kernels are templates over the lane type: `double`
// for one pixel, `Lanes2`, `Lanes4` and `Lanes8` for two, four and eight neighbouring pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Every helper that takes or returns lanes is forced inline. The kernels are compiled three
// times (baseline, AVX2, AVX-512) and the copies pass wide vectors differently, so a lane
// value must never cross an out-of-line call. With that rule the ABI notes do not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#define PIXLODE_INLINE inline __attribute__((always_inline))
#define PIXLODE_LAMBDA_INLINE __attribute__((always_inline))

// The copies of a kernel for the two wider levels: AVX2 alone (no FMA, which would fuse a
// multiplication and an addition), and AVX-512 foundation with its byte/word,
// vector-length and doubleword/quadword parts. The same sets as the program's own kernels
// (platform/rtl/simd.h).
#define PIXLODE_TARGET_AVX2 __attribute__((target("avx2")))
#define PIXLODE_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))

namespace pixlode_detail {

// The instruction-set level a call runs at: the best the processor has, lowered by the
// environment variable LUMEREL_ISA=baseline|avx2|avx512 when it names a level the processor
// has (another value is ignored). The program's kernels follow the same variable
// (platform/rtl/simd.h); the library links against nothing of the program, so it reads the
// variable itself, at every call (a test may change it between calls).
enum class Level { Baseline = 0, Avx2 = 1, Avx512 = 2 };

inline Level MachineLevel() {
  static const Level best = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2"))
      return Level::Avx512;
    if (__builtin_cpu_supports("avx2")) return Level::Avx2;
#endif
    return Level::Baseline;
  }();
  return best;
}

inline Level CallLevel() {
  const Level best = MachineLevel();
  const char* asked = std::getenv("LUMEREL_ISA");
  Level want = best;
  if (asked == nullptr) return best;
  if (std::strcmp(asked, "baseline") == 0) want = Level::Baseline;
  else if (std::strcmp(asked, "avx2") == 0) want = Level::Avx2;
  return int(want) < int(best) ? want : best;
}

// Two lanes: one SSE2 register, for the baseline's code (a four-lane vector there is split
// into two halves, and the kernels' chains of them no longer fit in the sixteen registers).
typedef double Lanes2 __attribute__((vector_size(16)));
typedef int64_t Mask2 __attribute__((vector_size(16)));
typedef int32_t Ints2 __attribute__((vector_size(8)));
typedef uint32_t Words2 __attribute__((vector_size(8)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef int64_t Mask4 __attribute__((vector_size(32)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef uint32_t Words4 __attribute__((vector_size(16)));
// Eight lanes, for code compiled for AVX-512 only: elsewhere the compiler splits these
// vectors badly, so AVX2 code keeps to four lanes (and the baseline's to two).
typedef double Lanes8 __attribute__((vector_size(64)));
typedef int64_t Mask8 __attribute__((vector_size(64)));
typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef uint32_t Words8 __attribute__((vector_size(32)));

template <class T> PIXLODE_INLINE T Splat(double x);
template <> PIXLODE_INLINE double Splat<double>(double x) { return x; }
template <> PIXLODE_INLINE Lanes2 Splat<Lanes2>(double x) { return Lanes2{x, x}; }
template <> PIXLODE_INLINE Lanes4 Splat<Lanes4>(double x) { return Lanes4{x, x, x, x}; }
// Eight lanes as a broadcast of lane 0 rather than a list of equal elements: GCC can build
// that list element by element, one masked insertion after another (a serial chain of eight
// instructions in the middle of a kernel's inner loop).
template <> PIXLODE_INLINE Lanes8 Splat<Lanes8>(double x) { return __builtin_shuffle(Lanes8{x}, Mask8{}); }

PIXLODE_INLINE double Select(bool m, double a, double b) { return m ? a : b; }
PIXLODE_INLINE Lanes2 Select(Mask2 m, Lanes2 a, Lanes2 b) { return m ? a : b; }
PIXLODE_INLINE Lanes4 Select(Mask4 m, Lanes4 a, Lanes4 b) { return m ? a : b; }
PIXLODE_INLINE Lanes8 Select(Mask8 m, Lanes8 a, Lanes8 b) { return m ? a : b; }

template <class T> PIXLODE_INLINE T LoadLanes(const double* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T> PIXLODE_INLINE void StoreLanes(double* p, T v) { std::memcpy(p, &v, sizeof v); }

template <class T> constexpr int kLaneCount = 1;
template <> constexpr int kLaneCount<Lanes2> = 2;
template <> constexpr int kLaneCount<Lanes4> = 4;
template <> constexpr int kLaneCount<Lanes8> = 8;

// The integer vectors that go with a lane type: int32 lanes and 32-bit pixel words.
template <class T> struct LaneInts;
template <> struct LaneInts<Lanes2> {
  typedef Ints2 Ints;
  typedef Words2 Words;
};
template <> struct LaneInts<Lanes4> {
  typedef Ints4 Ints;
  typedef Words4 Words;
};
template <> struct LaneInts<Lanes8> {
  typedef Ints8 Ints;
  typedef Words8 Words;
};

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
template <class T> PIXLODE_INLINE T TruncLanes(T v) {
  return __builtin_convertvector(__builtin_convertvector(v, typename LaneInts<T>::Ints), T);
}
// Pixels (as many as lanes) from byte values 0..255 of blue, green and red and their alpha
// bits.
template <class T>
PIXLODE_INLINE void StorePixels(uint32_t* dst, T b, T g, T r, typename LaneInts<T>::Words alpha) {
  typedef typename LaneInts<T>::Ints I;
  typedef typename LaneInts<T>::Words W;
  const W px = alpha | (W(__builtin_convertvector(r, I)) << 16) | (W(__builtin_convertvector(g, I)) << 8) |
               W(__builtin_convertvector(b, I));
  std::memcpy(dst, &px, sizeof px);
}
template <class W> PIXLODE_INLINE W LoadWords(const uint32_t* p) {
  W v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// One channel (the byte at `shift`) of pixel words as lanes.
template <class T> PIXLODE_INLINE T ChannelLanes(typename LaneInts<T>::Words w, int shift) {
  return __builtin_convertvector(typename LaneInts<T>::Ints((w >> shift) & 0xFF), T);
}

// A row of pixels as three planes of doubles (blue, green, red), as many pixels at a time as
// T has lanes (then one by one).
template <class T>
PIXLODE_INLINE void SplitRowLanes(const uint32_t* row, size_t w, double* b, double* g, double* rd) {
  typedef typename LaneInts<T>::Words W;
  constexpr size_t n = kLaneCount<T>;
  size_t x = 0;
  for (; x + n <= w; x += n) {
    const W p = LoadWords<W>(row + x);
    StoreLanes(b + x, ChannelLanes<T>(p, 0));
    StoreLanes(g + x, ChannelLanes<T>(p, 8));
    StoreLanes(rd + x, ChannelLanes<T>(p, 16));
  }
  for (; x < w; ++x) {
    b[x] = row[x] & 0xFF;
    g[x] = (row[x] >> 8) & 0xFF;
    rd[x] = (row[x] >> 16) & 0xFF;
  }
}

// The splitting at each instruction-set level, for the column passes of both double-precision
// blurs: two lanes for the baseline, four for AVX2, eight for AVX-512.
typedef void SplitRowFn(const uint32_t*, size_t, double*, double*, double*);
inline void SplitRowBaseline(const uint32_t* row, size_t w, double* b, double* g, double* rd) {
  SplitRowLanes<Lanes2>(row, w, b, g, rd);
}
PIXLODE_TARGET_AVX2 inline void SplitRowAvx2(const uint32_t* row, size_t w, double* b, double* g, double* rd) {
  SplitRowLanes<Lanes4>(row, w, b, g, rd);
}
PIXLODE_TARGET_AVX512 inline void SplitRowAvx512(const uint32_t* row, size_t w, double* b, double* g, double* rd) {
  SplitRowLanes<Lanes8>(row, w, b, g, rd);
}

// The blurs run chains of lanes side by side: one chain alone would wait on the latency of
// each addition. Four chains of four or eight lanes (sixteen or 32 pixels); eight of two
// lanes (sixteen pixels), as SSE2 holds only two doubles per register.
template <class T> constexpr int kChainsOf = kLaneCount<T> == 2 ? 8 : 4;
template <class T> constexpr int kBlockOf = kLaneCount<T> * kChainsOf<T>;

}  // namespace pixlode_detail
