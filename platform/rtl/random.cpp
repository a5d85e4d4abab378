/*
 * Seeds generators from the clock and holds the shared one, initially seed 0.
 */
#include "platform/rtl/random.h"

#include <chrono>

void TRandomGen::Randomize() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Milliseconds wrap modulo 2^32, about 49.7 days.
  seed_ = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TRandomGen& DefaultRandom() {
  static TRandomGen gen;
  return gen;
}
