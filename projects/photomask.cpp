#include "projects/photomask.h"

#include "platform/gr32/resamplers.h"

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
  out.Assign(photo);
  if (photo.Empty() || mask.Empty()) return out;
  const int W = photo.Width(), H = photo.Height();

  TBitmap32 source;
  source.Assign(mask);
  MakeOpaque(source);
  source.NewResampler<TDraftResampler>();
  source.SetDrawMode(dmOpaque);
  TBitmap32 stretched(W, H);
  source.DrawTo(stretched, stretched.BoundsRect());

  out.SetDrawMode(dmOpaque);
  out.SetMasterAlpha(255);
  out.Clear(colour | 0xFF000000u);
  TBitmap32 faded;
  switch (background) {
    case TMaskBackground::Solid:
      break;
    case TMaskBackground::Pale:
    case TMaskBackground::Tinted:
      if (background == TMaskBackground::Pale) out.Clear(0xFFFFFFFFu);
      faded.Assign(photo);
      MakeOpaque(faded);
      faded.SetDrawMode(dmBlend);
      faded.SetCombineMode(cmBlend);
      faded.SetMasterAlpha(background == TMaskBackground::Pale ? kPaleAlpha : kTintAlpha);
      faded.DrawTo(out, 0, 0);
      break;
  }

  TBitmap32 shaped;
  shaped.Assign(photo);
  IntensityToAlpha(shaped, stretched);
  shaped.SetDrawMode(dmBlend);
  shaped.SetCombineMode(cmBlend);
  shaped.SetMasterAlpha(255);
  shaped.DrawTo(out, 0, 0);
  MakeOpaque(out);
  return out;
}
