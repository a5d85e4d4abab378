#include "projects/photomask.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr TColor32 kPhoto = Color32(200, 100, 50);
constexpr TColor32 kColour = Color32(10, 20, 240);

// c + (p - c) x alpha / 255 per channel, within `slack` levels.
void ExpectMix(TColor32 got, TColor32 under, TColor32 over, int alpha, int slack = 1) {
  for (int shift : {0, 8, 16}) {
    const int c = int((under >> shift) & 0xFF), p = int((over >> shift) & 0xFF);
    const int want = c + (p - c) * alpha / 255;
    EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - want), slack) << "channel shift " << shift;
  }
  EXPECT_EQ(got >> 24, 0xFFu);
}

TEST(PhotoMask, BackgroundsUnderABlackMaskAndThePhotoUnderAWhiteOne) {
  TBitmap32 photo(40, 10);
  photo.Clear(kPhoto);
  TBitmap32 black(3, 3), white(3, 3);
  black.Clear(0x00000000u);  // the mask's own alpha does not count
  white.Clear(0xFFFFFFFFu);
  struct Case {
    TMaskBackground kind;
    TColor32 under;
    int alpha;
  } cases[] = {
      {TMaskBackground::Solid, kColour, 0},
      {TMaskBackground::Pale, 0xFFFFFFFFu, 50},
      {TMaskBackground::Tinted, kColour, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const TBitmap32 hidden = ComposePhotoMask(photo, black, c.kind, kColour);
    ASSERT_EQ(hidden.Width(), 40);
    ASSERT_EQ(hidden.Height(), 10);
    ExpectMix(hidden.Pixel(20, 5), c.under, kPhoto, c.alpha);
    EXPECT_EQ(hidden.Pixel(0, 0), hidden.Pixel(39, 9));
    const TBitmap32 shown = ComposePhotoMask(photo, white, c.kind, kColour);
    EXPECT_EQ(shown.Pixel(20, 5), kPhoto);
  }
}

// A two-pixel mask, white then black, stretched over the photo: the left half keeps the
// photo, the right half shows the background; grey lies between.
TEST(PhotoMask, MaskIsStretchedAndItsIntensityIsTheAlpha) {
  TBitmap32 photo(40, 10);
  photo.Clear(kPhoto);
  TBitmap32 mask(3, 1);
  mask.SetPixel(0, 0, 0xFFFFFFFFu);
  mask.SetPixel(1, 0, Color32(128, 128, 128));
  mask.SetPixel(2, 0, 0xFF000000u);
  const TBitmap32 out = ComposePhotoMask(photo, mask, TMaskBackground::Solid, kColour);
  EXPECT_EQ(out.Pixel(2, 3), kPhoto);
  EXPECT_EQ(out.Pixel(37, 3), kColour);
  // The middle lies between the grey and its neighbours as the resampler filters it.
  ExpectMix(out.Pixel(20, 3), kColour, kPhoto, 128, 6);
  // A mask larger than the photo is reduced: white left half, black right half.
  TBitmap32 big(160, 7);
  big.Clear(0xFF000000u);
  big.FillRect(0, 0, 80, 7, 0xFFFFFFFFu);
  const TBitmap32 reduced = ComposePhotoMask(photo, big, TMaskBackground::Solid, kColour);
  EXPECT_EQ(reduced.Pixel(19, 9), kPhoto);
  EXPECT_EQ(reduced.Pixel(20, 0), kColour);
  // No mask: the photo as it was.
  EXPECT_EQ(ComposePhotoMask(photo, TBitmap32(), TMaskBackground::Pale, kColour).Pixel(5, 5), kPhoto);
}

}  // namespace
