// Big and small pixel stores: zeroed on creation, copied and moved whole, freed cleanly, and a
// failed resize keeps the old pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/pixelmem.h"
#include "platform/gr32/transforms.h"

namespace {

constexpr size_t kBigPixels = (size_t(6) << 20) / 4;  // 6 MB of 32-bit pixels: mapped

TEST(PixelMem, BlocksOfBothKindsAreZeroedAlignedAndWritable) {
  struct Case { size_t bytes; bool mapped; };
  // The sizes sit on both sides of the threshold, which itself counts as big. The last one is 5
  // bytes past 6 MB, so it doesn't fill a whole number of pages.
  for (const Case c : {Case{1, false}, Case{kPixelMemBigBlock - 1, false}, Case{kPixelMemBigBlock, true},
                       Case{(size_t(2) << 20) * 3 + 5, true}}) {
    SCOPED_TRACE(c.bytes);
    auto* p = static_cast<uint8_t*>(PixelMemAlloc(c.bytes, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixelMemIsMapped(p), c.mapped);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    // Counting first gives one failure for the block instead of one for each bad byte.
    size_t nonZero = 0;
    for (size_t i = 0; i < c.bytes; ++i) nonZero += p[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    p[0] = 1;
    p[c.bytes - 1] = 2;  // the last byte belongs to the block (ASan checks the small ones)
    PixelMemFree(p);
  }
  // A request for nothing gives null and PixelMemFree accepts null, so callers need no special
  // case for empty blocks.
  EXPECT_EQ(PixelMemAlloc(0, true), nullptr);
  PixelMemFree(nullptr);
}

TEST(PixelMem, AbsurdSizesFailWithoutRaising) {
  EXPECT_EQ(PixelMemAlloc(std::numeric_limits<size_t>::max(), true), nullptr);
  EXPECT_EQ(PixelMemAlloc(std::numeric_limits<size_t>::max() / 2, false), nullptr);
  // The argument counts elements, so the size in bytes is four times as large and no longer fits
  // in size_t. The store throws where PixelMemAlloc returns null.
  EXPECT_THROW(TPixelStore<uint32_t>(std::numeric_limits<size_t>::max() / 2), std::bad_alloc);
}

TEST(PixelMem, BudgetRefusesBlocksThatWouldGoOverItUntilLifted) {
  // Other blocks may already be live in this process, so the counts below are relative to this
  // one.
  const size_t before = PixelMemLiveBytes();
  void* small = PixelMemAlloc(1000, false);
  EXPECT_EQ(PixelMemLiveBytes(), before + 1000);
  // This leaves 8 MB. The 6 MB block fits, then 3 MB and the 4 MB bitmap are both refused, and
  // once the big block is freed the same bitmap fits.
  PixelMemSetBudget(before + 1000 + (size_t(8) << 20));
  void* big = PixelMemAlloc(size_t(6) << 20, true);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(PixelMemAlloc(size_t(3) << 20, true), nullptr);
  EXPECT_THROW(TBitmap32(1024, 1024), EBitmapAllocError);  // 4 MB more
  EXPECT_EQ(PixelMemLiveBytes(), before + 1000 + (size_t(6) << 20));  // refusals leave no count
  PixelMemFree(big);
  EXPECT_NO_THROW(TBitmap32(1024, 1024));
  // Zero means no limit, so 12 MB now succeeds. The budget would otherwise stay in force for the
  // tests that run later.
  PixelMemSetBudget(0);
  void* lifted = PixelMemAlloc(size_t(12) << 20, false);
  EXPECT_NE(lifted, nullptr);
  PixelMemFree(lifted);
  PixelMemFree(small);
  EXPECT_EQ(PixelMemLiveBytes(), before);
}

TEST(PixelStore, FillCopyMoveAndSwapKeepContents) {
  for (size_t n : {size_t(7), kBigPixels}) {
    SCOPED_TRACE(n);
    TPixelStore<uint32_t> a(n, 0xA1B2C3D4u);
    ASSERT_EQ(a.size(), n);
    EXPECT_EQ(a[0], 0xA1B2C3D4u);
    EXPECT_EQ(a[n - 1], 0xA1B2C3D4u);
    a[n / 2] = 5;

    TPixelStore<uint32_t> b(a);
    ASSERT_EQ(b.size(), n);
    EXPECT_NE(b.data(), a.data());
    EXPECT_EQ(b[n / 2], 5u);
    EXPECT_EQ(b[n - 1], 0xA1B2C3D4u);
    b[0] = 9;
    EXPECT_EQ(a[0], 0xA1B2C3D4u) << "a copy has its own pixels";

    TPixelStore<uint32_t> c(3, 1u);
    c = b;  // assignment over an existing store
    EXPECT_EQ(c.size(), n);
    EXPECT_EQ(c[0], 9u);

    // Comparing addresses shows that a move hands over the block itself and leaves the source
    // empty, with no pixels copied.
    const uint32_t* where = a.data();
    TPixelStore<uint32_t> d(std::move(a));
    EXPECT_EQ(d.data(), where);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    c = std::move(d);
    EXPECT_EQ(c.data(), where);
    EXPECT_TRUE(d.empty());

    c.swap(b);
    EXPECT_EQ(b.data(), where);
    EXPECT_EQ(c[0], 9u);
    c.clear();
    EXPECT_TRUE(c.empty());
  }
}

TEST(PixelStore, BigBitmapsComeBackZeroedAfterBeingUsed) {
  // A new size is zero-filled even when the previous pixels of the same bitmap were not.
  TBitmap32 bmp(3000, 2000);
  ASSERT_TRUE(PixelMemIsMapped(bmp.Bits()));
  bmp.Clear(0xFFFFFFFFu);
  bmp.SetSize(3000, 2001);
  size_t nonZero = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) nonZero += bmp.Pixel(x, y) != 0;
  EXPECT_EQ(nonZero, 0u);

  TVectorMap map;
  map.SetSize(1200, 1000);  // 8-byte vectors: mapped
  map.FixedVector(1199, 999) = {3, 4};
  // Both sizes hold 1,200,000 vectors, and the last cell has index 1,199,999 in each. A store that
  // was reused without clearing would therefore still show {3, 4} there.
  map.SetSize(1000, 1200);
  EXPECT_EQ(map.FixedVector(999, 1199).X, 0);
  EXPECT_EQ(map.FixedVector(999, 1199).Y, 0);
}

TEST(PixelStore, BitmapCopiesAndMovesKeepBigContents) {
  TBitmap32 a(2000, 1000);
  a.Clear(0xFF102030u);
  a.SetPixel(1999, 999, 0xFF0000FFu);
  TBitmap32 b(a);
  EXPECT_NE(b.Bits(), a.Bits());
  EXPECT_EQ(b.Pixel(1999, 999), 0xFF0000FFu);
  EXPECT_EQ(b.Pixel(0, 0), 0xFF102030u);
  TBitmap32 c(std::move(a));
  EXPECT_EQ(c.Pixel(1999, 999), 0xFF0000FFu);
  EXPECT_TRUE(a.Empty());
  // A clockwise turn sends (x, y) to (height - 1 - y, x), so the marked pixel (1999, 999) lands at
  // (0, 1999).
  c.Rotate90();
  EXPECT_EQ(c.Width(), 1000);
  EXPECT_EQ(c.Pixel(0, 1999), 0xFF0000FFu);
}

TEST(PixelStore, FailedResizeKeepsTheOldPixels) {
  // The widths give 8,000 bytes and 8 MB of pixels, so the rule is checked for a small and a large
  // store.
  for (int w : {2, 2000}) {
    SCOPED_TRACE(w);
    TBitmap32 bmp(w, 1000);
    bmp.Clear(0xFF445566u);
    const TColor32* bits = bmp.Bits();
    // Each side fits in an int, but the product is 4e18 pixels or 1.6e19 bytes, beyond even signed
    // 64-bit range. The size must be rejected before the old store is given up.
    EXPECT_THROW(bmp.SetSize(2000000000, 2000000000), EBitmapAllocError);
    EXPECT_EQ(bmp.Width(), w);
    EXPECT_EQ(bmp.Height(), 1000);
    EXPECT_EQ(bmp.Bits(), bits);
    EXPECT_EQ(bmp.Pixel(w - 1, 999), 0xFF445566u);
  }
}

}  // namespace
