/*
 * Holds a photo either as 32-bit pixels in FBitmap or as a reference to a 24-bit snapshot. Share
 * picks the reference after SnapshotHolds has compared the pixels, and Bitmap turns it into pixels
 * on the first read. A non-null FSnapshot marks the shared form, so code that stores new pixels
 * must reset it.
 */
#include "shell/core/sharedphoto.h"

#include <utility>

bool SnapshotHolds(const TIEBitmap& snapshot, const TBitmap32& bitmap) {
  if (snapshot.PixelFormat() != ie24RGB || snapshot.Width() != bitmap.Width() || snapshot.Height() != bitmap.Height())
    return false;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const TColor32* s = bitmap.ScanLine(y);
    const uint8_t* p = snapshot.ScanLine(y);
    // Snapshot bytes run blue, green, red: 10, 20, 30 match Color32(30, 20, 10, 255), and any
    // other alpha fails.
    for (int x = 0; x < bitmap.Width(); ++x, p += 3)
      if (s[x] != Color32(p[2], p[1], p[0], 255)) return false;
  }
  return true;
}

void TSharedPhoto::Assign(const TBitmap32& bitmap) {
  FBitmap.Assign(bitmap);  // a failure leaves everything as it was
  FSnapshot.reset();
}

TSharedPhoto& TSharedPhoto::operator=(TBitmap32&& bitmap) {
  FSnapshot.reset();
  FBitmap = std::move(bitmap);
  return *this;
}

void TSharedPhoto::Share(const TBitmap32& bitmap, std::shared_ptr<const TIEBitmap> snapshot) {
  if (!snapshot || bitmap.Empty() || !SnapshotHolds(*snapshot, bitmap)) {
    Assign(bitmap);
    return;
  }
  FBitmap.SetSize(0, 0);
  // The drawing properties that Assign would copy.
  FBitmap.SetDrawMode(bitmap.DrawMode());
  FBitmap.SetCombineMode(bitmap.CombineMode());
  FBitmap.SetMasterAlpha(bitmap.MasterAlpha());
  FBitmap.SetOuterColor(bitmap.OuterColor());
  FBitmap.SetPenColor(bitmap.PenColor());
  FBitmap.SetResampler(bitmap.Resampler().Clone());
  FBitmap.Font() = bitmap.Font();
  FSnapshot = std::move(snapshot);
}

void TSharedPhoto::Clear() {
  FSnapshot.reset();
  FBitmap.SetSize(0, 0);
}

const TBitmap32& TSharedPhoto::Bitmap() const {
  if (FSnapshot) {
    // AssignTo sizes the bitmap first: a failed allocation leaves it empty and still shared.
    FSnapshot->AssignTo(FBitmap, false);
    // Released only once the pixels are built; from here FBitmap alone gives the size.
    FSnapshot.reset();
  }
  return FBitmap;
}
