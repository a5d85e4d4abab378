// A full-size working copy of the photo (the photo as opened, the photo before a preview
// panel) that costs no memory of its own while it equals a history snapshot: it then refers
// to that snapshot and builds its 32-bit pixels only when something reads them. Reading
// always gives exactly the bitmap that was stored, drawing properties included.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"

#include <memory>

class TSharedPhoto {
public:
  TSharedPhoto() = default;
  TSharedPhoto(const TSharedPhoto&) = delete;
  TSharedPhoto& operator=(const TSharedPhoto&) = delete;

  // Holds a copy of `bitmap` (pixels and drawing properties) in memory of its own. Throws
  // EBitmapAllocError when the memory cannot be had; what was held is then kept.
  void Assign(const TBitmap32& bitmap);
  // Takes `bitmap`'s pixels without a copy.
  TSharedPhoto& operator=(TBitmap32&& bitmap);
  // Holds `bitmap` by referring to `snapshot` when the snapshot's colours are the bitmap's
  // and every pixel of the bitmap is opaque (a snapshot keeps no alpha); otherwise, or
  // without a snapshot, holds a copy as Assign does.
  void Share(const TBitmap32& bitmap, std::shared_ptr<const TIEBitmap> snapshot);
  // Empty, with the memory (or the reference) given back.
  void Clear();

  int Width() const { return FSnapshot ? FSnapshot->Width() : FBitmap.Width(); }
  int Height() const { return FSnapshot ? FSnapshot->Height() : FBitmap.Height(); }
  bool Empty() const { return Width() == 0 || Height() == 0; }
  // True while the pixels are a history snapshot's rather than a copy of their own.
  bool Shared() const { return FSnapshot != nullptr; }

  // The stored bitmap. A shared one is built from its snapshot on the first read and is a
  // copy of its own from then on (the reference goes). Throws EBitmapAllocError when the
  // memory for it cannot be had; it then stays shared.
  const TBitmap32& Bitmap() const;
  operator const TBitmap32&() const { return Bitmap(); }
  TColor32 Pixel(int x, int y) const { return Bitmap().Pixel(x, y); }
  const TColor32* Bits() const { return Bitmap().Bits(); }

private:
  // Drawing properties always; pixels only while not shared.
  mutable TBitmap32 FBitmap;
  mutable std::shared_ptr<const TIEBitmap> FSnapshot;
};

// True when every pixel of `bitmap` is opaque and has the colour of the same pixel of the
// 24-bit `snapshot` (same size), so that restoring the snapshot gives `bitmap` back.
bool SnapshotHolds(const TIEBitmap& snapshot, const TBitmap32& bitmap);
