// exp, sin, cos and tan that do not depend on the processor: known results where the C
// library's versions for processors with and without fused multiply-add disagree, the
// emulated fused multiply-add against the C library's (always correctly rounded) fma, and
// the edges of the ranges.
#include <gtest/gtest.h>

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

}  // namespace
