#include "platform/gr32/bitmap32.h"

#include <gtest/gtest.h>

TEST(Bitmap32, SizeAndClippedAccess) {
  TBitmap32 b(3, 2);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  b.Clear(Color32(10, 20, 30));
  EXPECT_EQ(b.Pixel(2, 1), 0xFF0A141Eu);
  b.SetPixelS(5, 5, 0x12345678u);  // dropped
  EXPECT_EQ(b.PixelS(-1, 0), 0u);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 3);  // rows contiguous, no padding
  b.SetSize(0, 7);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Height(), 0);
}

TEST(Bitmap32, AllocationFailureRaisesTheUserText) {
  TBitmap32 b;
  EXPECT_THROW(b.SetSize(2000000000, 2000000000), EBitmapAllocError);
  EXPECT_TRUE(b.Empty());
}
