// The instruction-set level the pixel kernels run at, chosen at run time.
//
// The program is built for baseline x86-64, so it runs on any such processor. The hot pixel
// kernels are built a second and a third time for AVX2 and for AVX-512 (functions marked
// LUMEREL_TARGET_AVX2 / LUMEREL_TARGET_AVX512, each holding the same template body) and
// a kernel asks SimdLevel() which copy to run once per call. Every level gives exactly the
// bytes of the baseline: the lanes do the scalar sequence of operations, in the same order,
// and no multiply and add are ever fused (-ffp-contract=off for every target).
//
// The environment variable LUMEREL_ISA=baseline|avx2|avx512 lowers the level: a level the
// machine has runs, a level it lacks is ignored (the machine's best runs). It is read at
// every SimdLevel() call, so a test can change it in-process (TScopedSimdLevel), and the
// pixel library, which links against nothing of ours, reads the same variable itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/parallel.h"

// Kernel bodies that take or return wide vectors are forced inline into the function of each
// level, so no such value crosses an out-of-line call between code built for different
// levels, and the notes on how those calls pass vectors do not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// The processor features each level needs: AVX2 alone (no FMA, which would fuse), and for
// AVX-512 the foundation with the byte/word, vector-length and doubleword/quadword parts.
#define LUMEREL_TARGET_AVX2 __attribute__((target("avx2")))
#define LUMEREL_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))

enum class TSimdLevel { Baseline = 0, Avx2 = 1, Avx512 = 2 };

constexpr int kSimdLevelCount = 3;

// The best level this processor (and its operating system) runs; worked out once.
TSimdLevel MachineSimdLevel();

// The level the kernels run at now: the machine's best, lowered by LUMEREL_ISA.
TSimdLevel SimdLevel();

// "baseline", "avx2", "avx512": the names LUMEREL_ISA takes.
const char* SimdLevelName(TSimdLevel level);

// Reads a level's name; false (and `level` untouched) for any other text or null.
bool ParseSimdLevel(const char* text, TSimdLevel& level);

// Picks the one of three things (functions, usually) that belongs to `level`.
template <class T>
inline T ForSimdLevel(TSimdLevel level, T baseline, T avx2, T avx512) {
  switch (level) {
    case TSimdLevel::Avx512: return avx512;
    case TSimdLevel::Avx2: return avx2;
    default: return baseline;
  }
}

// Forces a lambda, or (after `inline`) a helper function it calls in its hot loop, inline into
// the copy of each level.
#define LUMEREL_KERNEL_INLINE __attribute__((always_inline))

template <class Body> void RunBandAtBaseline(const Body& body, int first, int last) { body(first, last); }
template <class Body> LUMEREL_TARGET_AVX2 void RunBandAtAvx2(const Body& body, int first, int last) {
  body(first, last);
}
template <class Body> LUMEREL_TARGET_AVX512 void RunBandAtAvx512(const Body& body, int first, int last) {
  body(first, last);
}

// The copy of a row-band body for the level that runs.
template <class Body>
void (*BandAtLevel())(const Body&, int, int) {
  return ForSimdLevel(SimdLevel(), &RunBandAtBaseline<Body>, &RunBandAtAvx2<Body>, &RunBandAtAvx512<Body>);
}

// ParallelRows (platform/rtl/parallel.h) with a body built for each level, run at the level
// SimdLevel() gives when the call starts. The body is a lambda marked LUMEREL_KERNEL_INLINE,
// and so is every lambda or small helper its loops call: what is not inlined into the copy
// of a level runs as baseline code (the same bytes, only slower). Plain loops over whole
// numbers vectorise with each level's registers this way; floating-point loops give the
// same bytes as long as each lane does the scalar sequence (no fused multiply-add is ever
// formed).
template <class Body>
void ParallelRowsAtLevel(int count, int64_t workPerRow, const Body& body) {
  void (*const run)(const Body&, int, int) = BandAtLevel<Body>();
  ParallelRows(count, workPerRow, [&](int first, int last) { run(body, first, last); });
}

// Sets LUMEREL_ISA for one scope (the kernels of the program and of the pixel library then
// run at that level, when the machine has it) and puts the previous value back at the end.
// For tests; not to be used while other threads run kernels.
class TScopedSimdLevel {
public:
  explicit TScopedSimdLevel(TSimdLevel level);
  ~TScopedSimdLevel();
  TScopedSimdLevel(const TScopedSimdLevel&) = delete;
  TScopedSimdLevel& operator=(const TScopedSimdLevel&) = delete;

private:
  bool had_ = false;
  std::string saved_;
};
