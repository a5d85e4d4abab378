/*
 * Picks the vector level for the pixel kernels: the processor is probed once, and each later query
 * lets LUMEREL_ISA lower that result but not raise it. SimdLevelName serves both directions, since
 * parsing compares against its names and the scoped override writes them into the variable
 * SimdLevel() reads.
 */
#include "platform/rtl/simd.h"

#include <cstdlib>
#include <cstring>

namespace {

TSimdLevel DetectLevel() {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's feature test also asks the operating system whether it saves the wide
  // registers (XGETBV), so a level it reports can run.
  __builtin_cpu_init();
  // The AVX-512 copies are compiled with all five features, so a processor lacking one of them
  // falls through to the AVX2 test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2"))
    return TSimdLevel::Avx512;
  if (__builtin_cpu_supports("avx2")) return TSimdLevel::Avx2;
#endif
  return TSimdLevel::Baseline;
}

}  // namespace

TSimdLevel MachineSimdLevel() {
  static const TSimdLevel level = DetectLevel();
  return level;
}

TSimdLevel SimdLevel() {
  const TSimdLevel best = MachineSimdLevel();
  TSimdLevel asked;
  if (ParseSimdLevel(std::getenv("LUMEREL_ISA"), asked) && int(asked) < int(best)) return asked;
  return best;
}

const char* SimdLevelName(TSimdLevel level) {
  switch (level) {
    case TSimdLevel::Avx512: return "avx512";
    case TSimdLevel::Avx2: return "avx2";
    default: return "baseline";
  }
}

bool ParseSimdLevel(const char* text, TSimdLevel& level) {
  if (text == nullptr) return false;
  for (int i = 0; i < kSimdLevelCount; ++i)
    if (std::strcmp(text, SimdLevelName(TSimdLevel(i))) == 0) {
      level = TSimdLevel(i);
      return true;
    }
  return false;
}

TScopedSimdLevel::TScopedSimdLevel(TSimdLevel level) {
  if (const char* old = std::getenv("LUMEREL_ISA")) {
    had_ = true;
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    saved_ = old;
  }
  setenv("LUMEREL_ISA", SimdLevelName(level), 1);
}

TScopedSimdLevel::~TScopedSimdLevel() {
  if (had_) setenv("LUMEREL_ISA", saved_.c_str(), 1);
  else unsetenv("LUMEREL_ISA");
}
