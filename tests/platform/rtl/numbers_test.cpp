/*
 * Pins down the numeric and colour helpers of the runtime layer: rounding, MulDiv, text-to-integer
 * parsing, the random generator and colour text. Most tests walk a table of inputs and expected
 * results, with SCOPED_TRACE naming the failing row. The random test instead depends on call
 * order, since each checked draw moves the generator's seed on. It also reseeds the generator
 * shared through DefaultRandom, so that state outlives the test.
 */
#include "platform/rtl/colors.h"
#include "platform/rtl/random.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RtlRounding, HalvesToEvenTruncCeilFloor) {
  struct Case {
    double x;
    int round, trunc, ceil, floor;
  };
  // Ties go to the even neighbour, so 1.5 and 2.5 both round to 2. Negative rows separate Trunc,
  // which moves toward zero, from Floor: -2.5 gives -2 and -3.
  const Case cases[] = {
      {0.5, 0, 0, 1, 0},    {1.5, 2, 1, 2, 1},    {2.5, 2, 2, 3, 2},
      {-0.5, 0, 0, 0, -1},  {-1.5, -2, -1, -1, -2}, {-2.5, -2, -2, -2, -3},
      {2.4999, 2, 2, 3, 2}, {-2.6, -3, -2, -2, -3}, {7.0, 7, 7, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Round(c.x), c.round);
    EXPECT_EQ(Trunc(c.x), c.trunc);
    EXPECT_EQ(Ceil(c.x), c.ceil);
    EXPECT_EQ(Floor(c.x), c.floor);
  }
}

TEST(RtlRounding, NanAndOutOfRangeDoNotOverflow) {
  // NaN has no nearest integer and yields 0, while values beyond int saturate at the limit on
  // their own side.
  EXPECT_EQ(Round(std::nan("")), 0);
  EXPECT_EQ(Round(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
  EXPECT_EQ(Trunc(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(Round(2147483647.4), 2147483647);
  // The sum 5000000000.5 is exactly representable as a double, so this is a true tie above the
  // 32-bit range and goes to the even 5000000000.
  EXPECT_EQ(Round64(5e9 + 0.5), int64_t(5000000000));
}

TEST(RtlMulDiv, RoundsHalvesAwayFromZeroWithWideProduct) {
  struct Case {
    int a, b, c, expected;
  };
  // The value -1 doubles as the error result, so a caller cannot tell it from a genuine quotient
  // of -1.
  const Case cases[] = {
      {5, 1, 2, 3},     // 2.5 -> 3 (Round would give 2)
      {-5, 1, 2, -3},   // -2.5 -> -3
      {5, -1, 2, -3},   {-5, -1, -2, -3}, {7, 1, 2, 4},  {3, 1, 2, 2},
      {10, 1, 4, 3},    // 2.5
      {9, 1, 4, 2},     // 2.25
      {100000, 100000, 100000, 100000},  // product beyond 32 bits
      {1, 1, 0, -1},    // division by zero
      {0x40000000, 4, 1, -1},  // result does not fit
      {std::numeric_limits<int>::min(), 1, 1, std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
  }
}

TEST(RtlStrToIntDef, ParsesWholeNumbersOnly) {
  struct Case {
    const char* text;
    int expected;
  };
  // Leading blanks are accepted but trailing ones give the default. Hex may fill all 32 bits, so
  // $FFFFFFFF wraps to -1, whereas decimal 2147483648 is out of range and gives 99.
  const Case cases[] = {
      {"12", 12},      {"-7", -7},        {"+3", 3},        {"  42", 42},
      {"$FF", 255},    {"0x1a", 26},      {"$FFFFFFFF", -1}, {"abc", 99},
      {"", 99},        {"12abc", 99},     {"2010 ", 99},     {"-", 99},
      {"2147483647", 2147483647},         {"2147483648", 99},
      {"-2147483648", std::numeric_limits<int>::min()},     {"1.5", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), 99), c.expected);
  }
  EXPECT_THROW(StrToInt(QStringLiteral("x")), EConvertError);
}

TEST(RtlRandom, KnownSequenceFromSeed) {
  TRandomGen gen(0);
  // seed: 0 -> 1 -> 134775814 -> ...
  EXPECT_EQ(gen.Random(100), 0);  // (1 * 100) >> 32
  // The seed advances before it is scaled: 0 * 134775813 + 1 = 1.
  EXPECT_EQ(gen.Seed(), 1u);
  const uint32_t s2 = 1u * 134775813u + 1u;
  // The draw is the high half of a 64-bit product, here 134775814 * 1000 >> 32 = 31, which keeps
  // it below the range.
  EXPECT_EQ(gen.Random(1000), int((uint64_t(s2) * 1000u) >> 32));
  const uint32_t s3 = s2 * 134775813u + 1u;  // wraps modulo 2^32
  EXPECT_EQ(gen.Random(256), int((uint64_t(s3) * 256u) >> 32));
  EXPECT_EQ(gen.Seed(), s3);

  // The same seed gives the same sequence; values stay inside the range.
  TRandomGen a(12345), b(12345);
  for (int i = 0; i < 200; ++i) {
    const int v = a.Random(7);
    EXPECT_EQ(v, b.Random(7));
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
  }
  EXPECT_EQ(a.Random(0), 0);
  const double f = a.RandomFloat();
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 1.0);

  DefaultRandom().SetSeed(0);
  // The free function draws from the DefaultRandom generator, so seeding that one fixes this
  // result.
  EXPECT_EQ(Random(100), 0);
  EXPECT_EQ(DefaultRandom().Seed(), 1u);
}

TEST(RtlColorText, NamesAndHexBothWays) {
  struct Case {
    TColor color;
    const char* text;
  };
  // A value with a name is written as the name, even when given as 0x0000FF; others become $ and
  // eight hex digits.
  const Case cases[] = {
      {clBlack, "clBlack"},   {clRed, "clRed"},         {0x0000FF, "clRed"},
      {clBlue, "clBlue"},     {clSilver, "clSilver"},   {clBtnFace, "clBtnFace"},
      {clNone, "clNone"},     {0x00123456, "$00123456"}, {0x00ABCDEF, "$00ABCDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ColorToString(c.color), QString::fromUtf8(c.text));
    EXPECT_EQ(StringToColor(QString::fromUtf8(c.text)), c.color);
  }
  // Red is the low byte.
  EXPECT_EQ(GetRValue(StringToColor(QStringLiteral("$000000FF"))), 255);
  EXPECT_EQ(RGBColor(1, 2, 3), 0x030201);
  EXPECT_EQ(StringToColor(QStringLiteral("CLWHITE")), clWhite);
  // An alias parses to the same value as clSilver, but formatting that value gives clSilver back.
  EXPECT_EQ(StringToColor(QStringLiteral("clLtGray")), clSilver);
  EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
  EXPECT_THROW(StringToColor(QStringLiteral("clNotAColour")), EConvertError);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(0x00345678), 0x00345678);
}
