// The program's one pseudo-random generator: a 32-bit linear congruential sequence
// (seed := seed * 134775813 + 1), with Random(n) = (seed * n) >> 32 on a 64-bit product.
// Code that must be reproducible takes a TRandomGen&; the rest uses the default instance.
#pragma once

#include <cstdint>

class TRandomGen {
public:
  explicit TRandomGen(uint32_t seed = 0) : seed_(seed) {}

  uint32_t Seed() const { return seed_; }
  void SetSeed(uint32_t seed) { seed_ = seed; }
  // Seeds from the clock.
  void Randomize();

  // Advances the sequence and returns the new seed.
  uint32_t Next() {
    seed_ = seed_ * 134775813u + 1u;
    return seed_;
  }
  // An integer in 0..n-1; 0 when n <= 0 (the sequence still advances).
  int Random(int n) {
    const uint32_t s = Next();
    if (n <= 0) return 0;
    return int((uint64_t(s) * uint64_t(uint32_t(n))) >> 32);
  }
  // A number in [0, 1).
  double RandomFloat() { return double(Next()) * (1.0 / 4294967296.0); }
  // An integer in from..to-1 (from when the range is empty).
  int RandomRange(int from, int to) {
    return from < to ? from + Random(to - from) : to + Random(from - to);
  }

private:
  uint32_t seed_;
};

// The default generator shared by code that does not take one of its own. Tests seed it
// with DefaultRandom().SetSeed(...).
TRandomGen& DefaultRandom();

inline int Random(int n) { return DefaultRandom().Random(n); }
inline double RandomFloat() { return DefaultRandom().RandomFloat(); }
inline int RandomRange(int from, int to) { return DefaultRandom().RandomRange(from, to); }
inline void Randomize() { DefaultRandom().Randomize(); }
