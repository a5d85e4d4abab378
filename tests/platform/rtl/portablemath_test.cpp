// exp, sin, cos, tan, log, log10 and pow that do not depend on the processor: known results
// where the C library's versions for processors with and without fused multiply-add disagree,
// correctly rounded values worked out to 100 digits, the emulated fused multiply-add against
// the C library's (always correctly rounded) fma, agreement with the C library on random
// arguments, and the edges of the ranges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/rtl/portablemath.h"

namespace {

uint64_t Bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

#define EXPECT_SAME_DOUBLE(expected, actual, what) \
  EXPECT_EQ(Bits(expected), Bits(actual)) << what << ": " << std::hexfloat << (actual) << " against " << (expected)

// Blur weights exp(-(i / sigma)^2 / 2) of the radii 0.3 .. 40 whose value the C library's two
// versions give one unit apart; the expected value is the fused version's, on which the blurs'
// results were fixed.
TEST(PortableMath, ExpGivesTheFusedVersionsBits) {
  const struct {
    double x, e;
  } cases[] = {
      {-0x1.097eda56f8c2p-7, 0x1.fbde4efe2e2b5p-1},   {-0x1.206bb1e1e06bbp+7, 0x1.ee07bbef6d7f5p-209},
      {-0x1.2324499ace013p+4, 0x1.ae00c122a8611p-27}, {-0x1.3ff514d3414d5p+1, 0x1.50550b66b06e5p-4},
      {-0x1.49c153977d6d9p+6, 0x1.0bf9cac09beb9p-119}, {-0x1.60717eb0008a8p+1, 0x1.04f172757e03bp-4},
      {-0x1.aa3901dd5e917p+1, 0x1.2541bca2180adp-5},  {-0x1.b46f70a62ba14p+1, 0x1.0ec49d7387bafp-5},
      // Not correctly rounded in that version either (the exact value is 0.5003 units from it).
      {-0x1.d97edab817f45p-1, 0x1.96218ba2a05fp-2},
      // Ranges: tiny, near the overflow, below the normal range, past both ends.
      {0.0, 1.0},
      {-0.0, 1.0},
      {0x1.70ef54646d497p-57, 1.0},
      {-0x1.b7cdfd9d7bdbbp-34, 0x1.ffffffff2419p-1},
      {600.0, 0x1.88a122d234b39p+865},
      {-600.0, 0x1.4dd4d0d12c071p-866},
      {0x1.62d999999999ap+9, 0x1.d75ae7a50ee14p+1023},
      {-708.5, 0x0.e6cf6d08897acp-1022},
      {-740.0, 0x0.0000000000055p-1022},
      {-745.0, 0x0.0000000000001p-1022},
      {-746.0, 0.0},
      {710.0, std::numeric_limits<double>::infinity()},
      {-std::numeric_limits<double>::infinity(), 0.0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) EXPECT_SAME_DOUBLE(c.e, portable_math::Exp(c.x), std::hexfloat << c.x);
  EXPECT_TRUE(std::isnan(portable_math::Exp(std::numeric_limits<double>::quiet_NaN())));
}

// The emulation is exact: the same bits as one rounding of a * b + c, also where a plain
// multiply and add would round twice, with cancellation, and at ties.
TEST(PortableMath, EmulatedFusedMultiplyAddRoundsOnce) {
  using portable_math::detail::Fma;
  std::mt19937_64 rng(46);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 200000; ++i) {
    const double a = std::ldexp(unit(rng), exponent(rng)), b = std::ldexp(unit(rng), exponent(rng));
    // c near -a * b half the time, so that most of the product cancels.
    const double c = i % 2 ? std::ldexp(unit(rng), exponent(rng)) : -(a * b) * (1 + std::ldexp(unit(rng), -40));
    ASSERT_EQ(Bits(std::fma(a, b, c)), Bits(Fma(a, b, c))) << std::hexfloat << a << " " << b << " " << c;
  }
  // (1 + 2^-30)^2 - 1 needs the 2^-60 that a rounded product loses. (1 + 2^-52)^2 less
  // 1.5 * 2^-52 lies 2^-104 above the tie 1 + 2^-53, which a rounded product turns into the
  // tie itself (rounded to even: 1); 2^-103 less lies below it.
  const double e = 1 + 0x1p-30, f = 1 + 0x1p-52;
  EXPECT_SAME_DOUBLE(0x1p-29 + 0x1p-60, Fma(e, e, -1.0), "cancellation");
  EXPECT_SAME_DOUBLE(1 + 0x1p-52, Fma(f, f, -0x1.8p-52), "above a tie");
  EXPECT_SAME_DOUBLE(1.0, Fma(f, f, -(0x1.8p-52 + 0x1p-103)), "below a tie");
}

// Correctly rounded values (worked out to 90 digits) where the C library's two versions
// disagree or are not correctly rounded: angles of a rotation sweep in radians.
TEST(PortableMath, SinCosTanAreCorrectlyRounded) {
  const struct {
    double x, s, c;
  } cases[] = {
      {-0x1.7e0485cda5e0ap+2, 0x1.3c6ef372fe953p-2, 0x1.e6f0e134454ffp-1},
      {-0x1.4bc08f251d867p+2, 0x1.c83201d3d2c6dp-1, 0x1.d0e2e2b44ddfep-2},
      {-0x1.1e66cbe938b11p+2, 0x1.f1a4df4cf1d06p-1, -0x1.e192302d80f0dp-3},
      {-0x1.0848e48058db5p+2, 0x1.ab712ddbb4207p-1, -0x1.19d89c8f7c61cp-1},
      {-0x1.307f436d92bd2p+1, -0x1.61bb56e1e9d91p-1, -0x1.7228bfef87327p-1},
      {0.5, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
      {3.0, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
      {100.0, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
      {0x1.41a0b81ac2c6dp+21, 0x1.a2462e08cde9dp-3, -0x1.f5353d04bd9c5p-1},
      // pi / 2 and pi as doubles: what is left of the reduction is all that counts.
      {0x1.921fb54442d18p+0, 1.0, 0x1.1a62633145c07p-54},
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -1.0},
      {1e-300, 1e-300, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_SAME_DOUBLE(c.s, portable_math::Sin(c.x), "sin " << std::hexfloat << c.x);
    EXPECT_SAME_DOUBLE(c.c, portable_math::Cos(c.x), "cos " << std::hexfloat << c.x);
    EXPECT_SAME_DOUBLE(-c.s, portable_math::Sin(-c.x), "sin " << std::hexfloat << -c.x);
    EXPECT_SAME_DOUBLE(c.c, portable_math::Cos(-c.x), "cos " << std::hexfloat << -c.x);
  }
  const struct {
    double x, t;
  } tans[] = {
      {0x1.921fb54442d18p-1, 0x1.fffffffffffffp-1},
      {0x1.921fb54442d18p+0, 0x1.d02967c31cdb5p+53},
      {1e-200, 1e-200},
  };
  for (const auto& c : tans) {
    EXPECT_SAME_DOUBLE(c.t, portable_math::Tan(c.x), "tan " << std::hexfloat << c.x);
    EXPECT_SAME_DOUBLE(-c.t, portable_math::Tan(-c.x), "tan " << std::hexfloat << -c.x);
  }
  EXPECT_SAME_DOUBLE(-0.0, portable_math::Sin(-0.0), "sin -0");
  EXPECT_TRUE(std::isnan(portable_math::Sin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(portable_math::Cos(std::numeric_limits<double>::quiet_NaN())));
}

// Correctly rounded ln x and log10 x (worked out to 100 decimal digits): the ends of the
// reduction's range [sqrt(1/2), sqrt(2)) on both sides, around 1, below the normal range, the
// largest double, and arguments where the C library's log10 is a unit off.
TEST(PortableMath, LogAndLog10AreCorrectlyRounded) {
  const struct {
    double x, ln, lg;
  } cases[] = {
      {0x1.0000000000000p-1, -0x1.62e42fefa39efp-1, -0x1.34413509f79ffp-2},
      {0x1.0000000000000p+1, 0x1.62e42fefa39efp-1, 0x1.34413509f79ffp-2},
      {0x1.4000000000000p+3, 0x1.26bb1bbb55516p+1, 0x1.0000000000000p+0},
      {0x1.56e1fc2f8f359p-997, -0x1.5963447f87fb5p+9, -0x1.2c00000000000p+8},
      {0x0.0000000000001p-1022, -0x1.74385446d71c3p+9, -0x1.434e6420f4374p+8},
      {0x1.fffffffffffffp+1023, 0x1.62e42fefa39efp+9, 0x1.34413509f79ffp+8},
      {0x1.0000000000001p+0, 0x1.fffffffffffffp-53, 0x1.bcb7b1526e50dp-54},
      {0x1.fffffffffffffp-1, -0x1.0000000000000p-53, -0x1.bcb7b1526e50fp-55},
      {0x1.6a09e667f3bccp+0, 0x1.62e42fefa39eep-2, 0x1.34413509f79fep-3},
      {0x1.6a09e667f3bcdp+0, 0x1.62e42fefa39f0p-2, 0x1.34413509f7a00p-3},
      {0x1.6a09e667f3bcdp-1, -0x1.62e42fefa39eep-2, -0x1.34413509f79fep-3},
      {0x1.6a09e667f3bccp-1, -0x1.62e42fefa39f1p-2, -0x1.34413509f7a00p-3},
      {0x1.1878f2f8d0c7ep+0, 0x1.75f4fb0512007p-4, 0x1.44d09c4183827p-5},
      {0x1.072ec51476b49p-41, -0x1.c6430644ad5c0p+4, -0x1.8a9119b79a28bp+3},
      {0x1.5b0dd5ca3b94bp-2, -0x1.14fd61a225400p+0, -0x1.e12e3652648a7p-2},
      {0x1.3b1ddaa1ec072p-3, -0x1.df262bece4c00p+0, -0x1.a02f022df8139p-1},
      {0x1.9bf49e5c0debdp+47, 0x1.086de2ec18310p+5, 0x1.cb5c5347cfc50p+3},
      {0x1.0101010101010p-8, -0x1.62a40fda3e3ccp+2, -0x1.34098235bca4bp+1},
      {0x1.fdfdfdfdfdfe0p-1, -0x1.0182591b9319dp-8, -0x1.bf56d917902aep-10},
  };
  for (const auto& c : cases) {
    EXPECT_SAME_DOUBLE(c.ln, portable_math::Log(c.x), "log " << std::hexfloat << c.x);
    EXPECT_SAME_DOUBLE(c.lg, portable_math::Log10(c.x), "log10 " << std::hexfloat << c.x);
  }
  EXPECT_SAME_DOUBLE(0.0, portable_math::Log(1.0), "log 1");
  EXPECT_SAME_DOUBLE(-HUGE_VAL, portable_math::Log(0.0), "log 0");
  EXPECT_SAME_DOUBLE(HUGE_VAL, portable_math::Log(HUGE_VAL), "log inf");
  EXPECT_TRUE(std::isnan(portable_math::Log(-1.0)));
  EXPECT_TRUE(std::isnan(portable_math::Log10(-HUGE_VAL)));
  EXPECT_TRUE(std::isnan(portable_math::Log(std::numeric_limits<double>::quiet_NaN())));
}

// Correctly rounded x^y: the first three are powers that the C library's two versions give a
// unit apart, the next two ones where its fused version is a unit off; then the saturation
// factor and a gamma of 2.2, square root, a reciprocal, near both ends of the range.
TEST(PortableMath, PowIsCorrectlyRounded) {
  const struct {
    double x, y, p;
  } cases[] = {
      {0x1.c245cd5026de8p+1, -0x1.3ba71b3bafaf8p+2, 0x1.090678d778e9bp-9},
      {0x1.5a82b1966c1f6p+0, -0x1.dc1e2682aa256p+2, 0x1.aec9468f98e6fp-4},
      {0x1.927886659a2e1p+0, -0x1.1183764c19c40p-4, 0x1.f0c33a25e1e75p-1},
      {0x1.83c9883a18f26p-2, 0x1.e2c06d6f813d8p+1, 0x1.a4aee59c9d638p-6},
      {0x1.7b21c01185717p+0, 0x1.0f19e34104e9cp+0, 0x1.84045d30c5590p+0},
      {0x1.b333333333333p+0, 0x1.9191919191919p-2, 0x1.3b380252aa074p+0},
      {0x1.0101010101010p-1, 0x1.d1745d1745d17p-2, 0x1.764acd79b2abap-1},
      {0x1.0000000000000p+1, 0x1.0000000000000p-1, 0x1.6a09e667f3bcdp+0},
      {0x1.4000000000000p+3, -0x1.8000000000000p+1, 0x1.0624dd2f1a9fcp-10},
      {0x1.4000000000000p+3, 0x1.3400000000000p+8, 0x1.1ccf385ebc8a0p+1023},
      {0x1.0000000000000p+1, -0x1.0c80000000000p+10, 0x0.0000000000001p-1022},
      {0x1.0000000000000p+1, 0x1.ffc0000000000p+9, 0x1.6a09e667f3bcdp+1023},
      {0x1.ff7ced916872bp-1, 0x1.55cc000000000p+19, 0x1.863b98bac5e73p-1011},
      {0x1.4f8b588e368f1p-17, 0x1.8000000000000p+0, 0x1.0fa3389d6eb41p-25},
  };
  for (const auto& c : cases)
    EXPECT_SAME_DOUBLE(c.p, portable_math::Pow(c.x, c.y), "pow " << std::hexfloat << c.x << " " << c.y);
  // Exact powers, signs of negative bases, overflow, underflow and the special values.
  const struct {
    double x, y, p;
  } exact[] = {
      {3.0, 4.0, 81.0},      {-2.0, 3.0, -8.0},         {-1.5, 2.0, 2.25},          {0.25, 0.5, 0.5},
      {1.0, 1e300, 1.0},     {7.0, 0.0, 1.0},           {10.0, 309.0, HUGE_VAL},    {10.0, -400.0, 0.0},
      {-10.0, 309.0, -HUGE_VAL}, {0.0, -1.0, HUGE_VAL}, {-0.0, 3.0, -0.0},          {2.0, -HUGE_VAL, 0.0},
      {HUGE_VAL, -2.0, 0.0}, {-HUGE_VAL, 3.0, -HUGE_VAL}, {0x1p-1074, 0.5, 0x1p-537}, {0.3, 1.0, 0.3},
  };
  for (const auto& c : exact)
    EXPECT_SAME_DOUBLE(c.p, portable_math::Pow(c.x, c.y), "pow " << c.x << " " << c.y);
  EXPECT_TRUE(std::isnan(portable_math::Pow(-8.0, 1.0 / 3.0)));
  EXPECT_TRUE(std::isnan(portable_math::Pow(std::numeric_limits<double>::quiet_NaN(), 2.0)));
}

// On random arguments the C library (correctly rounded in most cases) and these agree but for
// rare arguments, and then by one unit in the last place. Measured here: log never differs,
// pow about once in 1000 (the C library's versions differ from each other about as often),
// log10 about once in 450.
TEST(PortableMath, LogAndPowAgreeWithTheLibraryOnRandomArguments) {
  std::mt19937_64 rng(46);
  std::uniform_real_distribution<double> unit(0.0, 1.0), exponent(-700.0, 700.0);
  const auto oneApart = [](double a, double b) { return Bits(a) + 1 == Bits(b) || Bits(b) + 1 == Bits(a); };
  const int n = 50000;
  int logs = 0, log10s = 0, pows = 0, gammas = 0;
  for (int i = 0; i < n; ++i) {
    const double x = std::exp(exponent(rng));
    const double l = portable_math::Log(x), lg = portable_math::Log10(x);
    if (l != std::log(x)) {
      ++logs;
      EXPECT_TRUE(oneApart(l, std::log(x))) << std::hexfloat << x;
    }
    if (lg != std::log10(x)) {
      ++log10s;
      EXPECT_TRUE(oneApart(lg, std::log10(x))) << std::hexfloat << x;
    }
    const double b = unit(rng) * 4, y = (unit(rng) - 0.5) * 18;
    const double p = portable_math::Pow(b, y);
    if (p != std::pow(b, y)) {
      ++pows;
      EXPECT_TRUE(oneApart(p, std::pow(b, y))) << std::hexfloat << b << " " << y;
    }
    // Tables of gamma: a level in [0, 1] to a power in [0.1, 10].
    const double v = (i % 256) / 255.0, g = 0.1 + 9.9 * unit(rng);
    const double q = portable_math::Pow(v, g);
    if (q != std::pow(v, g)) {
      ++gammas;
      EXPECT_TRUE(oneApart(q, std::pow(v, g))) << std::hexfloat << v << " " << g;
    }
  }
  EXPECT_LE(logs, n / 10000);
  EXPECT_LE(log10s, n / 100);
  EXPECT_LE(pows, n / 200);
  EXPECT_LE(gammas, n / 200);
  std::printf("of %d arguments, these differ from the library: log %d, log10 %d, pow %d, gamma pow %d\n", n, logs, log10s, pows, gammas);
}

}  // namespace
