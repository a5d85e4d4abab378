#include "projects/photomask.h"

#include "platform/gr32/resamplers.h"
#include "platform/rtl/parallel.h"

namespace {

void MakeOpaque(TBitmap32& b) {
  TColor32* p = b.Bits();
  const size_t n = size_t(b.Width()) * size_t(b.Height());
  for (size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}

constexpr int kPaleAlpha = 50;
constexpr int kTintAlpha = 80;

}  // namespace

TBitmap32 ComposePhotoMask(const TBitmap32& photo, const TBitmap32& mask, TMaskBackground background,
                           TColor32 colour) {
  TBitmap32 out;
  if (photo.Empty() || mask.Empty()) {
    out.Assign(photo);
    return out;
  }
  const int W = photo.Width(), H = photo.Height();

  // The mask, opaque, stretched over the result; each pixel is then replaced by the photo
  // over its background with the mask's intensity as the photo's alpha.
  TBitmap32 source;
  source.Assign(mask);
  MakeOpaque(source);
  source.NewResampler<TDraftResampler>();
  source.SetDrawMode(dmOpaque);
  out.SetSize(W, H);
  source.DrawTo(out, out.BoundsRect());

  const TColor32 solid = colour | 0xFF000000u;
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const TColor32* p = photo.ScanLine(y);
      TColor32* o = out.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        const TColor32 opaque = p[x] | 0xFF000000u;
        TColor32 under = solid;
        if (background == TMaskBackground::Pale) under = BlendRegEx(opaque, 0xFFFFFFFFu, kPaleAlpha);
        else if (background == TMaskBackground::Tinted) under = BlendRegEx(opaque, solid, kTintAlpha);
        o[x] = BlendReg(SetAlpha(p[x], Intensity(o[x])), under) | 0xFF000000u;
      }
    }
  });
  return out;
}
