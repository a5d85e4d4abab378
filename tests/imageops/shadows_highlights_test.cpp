// The shadows/highlights call: the reduced copy's size, which photos are blurred at full
// size, and the whole correction through the library (sizes, alpha, the record's fields).
#include <gtest/gtest.h>

#include <random>

#include "imageops/gaussian_blur.h"
#include "imageops/shadows_highlights.h"

namespace {

TBitmap32 RandomBitmap(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, rng());
  return bmp;
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(BlurredCopy, ReducedSize) {
  const struct { int w, h; TSize size; } cases[] = {
      {3000, 2000, {250, 167}}, {2000, 3000, {167, 250}}, {375, 375, {250, 250}},
      {2000, 500, {250, 62}},   // 62.5 rounds to even
      {500, 2000, {62, 250}},
      {400000, 400, {250, 1}},  // a panorama keeps one row instead of none
      {400, 400000, {1, 250}},
  };
  for (const auto& c : cases) EXPECT_EQ(BlurredCopyReducedSize(c.w, c.h), c.size) << c.w << " x " << c.h;
}

// Below 375 on either side the copy is the photo blurred at full size with radius r * 10 +
// 0.01; from 375 on it goes through the small copy and so differs.
TEST(BlurredCopy, SmallPhotosAreBlurredAtFullSize) {
  for (const auto& s : {std::pair{374, 420}, std::pair{420, 374}, std::pair{375, 375}}) {
    const TBitmap32 photo = RandomBitmap(s.first, s.second, 9);
    TBitmap32 full = photo;
    GaussianBlur32Single(full, 1 * 10 + 0.01);
    TBitmap32 target(3, 3);
    MakeBlurredCopy(photo, target, true, 1);
    EXPECT_EQ(target.Width(), photo.Width());
    EXPECT_EQ(target.Height(), photo.Height());
    const bool small = s.first < 375 || s.second < 375;
    EXPECT_EQ(SamePixels(target, full), small) << s.first << " x " << s.second;
  }
}

// A uniform photo's neighbourhood is the photo itself on both paths, so the result is the
// kernel's golden value everywhere; a non-square size catches swapped sides, and each
// pixel's alpha comes from the photo.
TEST(AdjustShadowsHighlights, UniformPhotoGetsTheKernelValue) {
  const TShadowHighlightParams rec{0, 150, 50, 50, 50, 50, 100};
  for (const auto& s : {std::pair{120, 37}, std::pair{500, 390}}) {
    TBitmap32 photo(s.first, s.second);
    photo.Clear(Color32(60, 40, 20, 0x7F));
    photo.SetPixel(1, 1, Color32(60, 40, 20, 0x11));
    TBitmap32 target(7, 900);
    target.Clear(0);
    AdjustShadowsHighlights(photo, target, rec, true);
    ASSERT_EQ(target.Width(), s.first);
    ASSERT_EQ(target.Height(), s.second);
    for (int y = 0; y < s.second; ++y)
      for (int x = 0; x < s.first; ++x) {
        const TColor32 alpha = x == 1 && y == 1 ? 0x11 : 0x7F;
        ASSERT_EQ(target.Pixel(x, y), Color32(117, 85, 54, alpha)) << x << "," << y;
      }
    EXPECT_EQ(target.UpdateCount(), 0);
  }
}

// With every field 0 the kernel hands back the photo, whatever the blurred copy holds.
TEST(AdjustShadowsHighlights, ZeroRecordGivesThePhotoBack) {
  const TShadowHighlightParams zero{};
  for (const auto& s : {std::pair{1, 300}, std::pair{300, 1}, std::pair{400, 380}}) {
    const TBitmap32 photo = RandomBitmap(s.first, s.second, 21);
    for (bool useSingle : {true, false}) {
      TBitmap32 target;
      AdjustShadowsHighlights(photo, target, zero, useSingle);
      EXPECT_TRUE(SamePixels(target, photo)) << s.first << " x " << s.second;
    }
  }
}

}  // namespace
