#include "imageops/edit_adjust.h"

#include <gtest/gtest.h>

namespace {

// c + (c * amount) div 255, truncated toward zero, clamped; alpha untouched.
TEST(EditAdjust, BrightnessFormula) {
  struct Case {
    int amount;
    TColor32 in, out;
  };
  const Case cases[] = {
      {0, 0x80102030u, 0x80102030u},
      {-130, 0xFF804020u, 0xFF3F2010u},  // 128 - 65, 64 - 32, 32 - 16
      {200, 0x40FF8001u, 0x40FFE401u},
      {-300, 0xFFFFFFFFu, 0xFF000000u},
      {255, 0x00000102u, 0x00000204u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    TBitmap32 b(2, 1);
    b.Bits()[0] = c.in;
    b.Bits()[1] = c.in;
    ApplyBrightness(b, c.amount);
    EXPECT_EQ(b.Bits()[0], c.out) << std::hex << b.Bits()[0];
    EXPECT_EQ(b.Bits()[1], c.out);
  }
}

}  // namespace
