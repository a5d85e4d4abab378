// The shadows/highlights correction around the library kernel adjust_sh.
#include "imageops/shadows_highlights.h"

#include <cmath>
#include <memory>

#include "imageops/gaussian_blur.h"

namespace {

void BlurInPlace(TBitmap32& bmp, bool useSingle, double radius) {
  if (useSingle) GaussianBlur32Single(bmp, radius);
  else GaussianBlur32(bmp, radius);
}

int AtLeastOne(double side) {
  const double r = std::nearbyint(side);
  return r >= 1 ? int(r) : 1;
}

}  // namespace

// For 4000 x 3000, a is about 1.33 and 250 / a is 187.5, which gives 250 x 188.
TSize BlurredCopyReducedSize(int Width, int Height) {
  const double a = double(Width) / double(Height);
  // A very long panorama would round its short side to 0; it keeps one pixel.
  if (a >= 1) return {kReducedLongSide, AtLeastOne(kReducedLongSide / a)};
  return {AtLeastOne(kReducedLongSide * a), kReducedLongSide};
}

void MakeBlurredCopy(const TBitmap32& Source, TBitmap32& Target, bool UseSingle, double Radius) {
  // The added 0.01 keeps the radius above 0 when Radius is 0. It counts pixels of the bitmap being
  // blurred: on a 4000-pixel-wide photo reduced 16 times, 3.01 spans about 48 photo pixels.
  const double r = Radius * 10 + 0.01;
  if (Source.Width() < kReductionThreshold || Source.Height() < kReductionThreshold) {
    Target.Assign(Source);
    BlurInPlace(Target, UseSingle, r);
    return;
  }
  const TSize size = BlurredCopyReducedSize(Source.Width(), Source.Height());
  TBitmap32 reduced;
  // This resampler belongs to the reduced bitmap, so it serves the stretch back at the end, not
  // the shrinking.
  reduced.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
  reduced.SetSize(size.cx, size.cy);
  Source.DrawTo(reduced, reduced.BoundsRect());
  BlurInPlace(reduced, UseSingle, r);
  Target.SetSizeFrom(Source);
  reduced.DrawTo(Target, Target.BoundsRect());
}

// Target holds first the blurred copy and then the result, so Source must be a different bitmap;
// otherwise its sharp pixels would be gone before adjust_sh runs.
void AdjustShadowsHighlights(const TBitmap32& Source, TBitmap32& Target,
                             const TShadowHighlightParams& Params, bool UseSingle) {
  struct UpdateScope {
    TBitmap32& bmp;
    explicit UpdateScope(TBitmap32& b) : bmp(b) { bmp.BeginUpdate(); }
    ~UpdateScope() { bmp.EndUpdate(); }
  } scope(Target);
  MakeBlurredCopy(Source, Target, UseSingle, Params.Radius / 100.0);
  adjust_sh(Source.Bits(), Target.Bits(), Source.Width(), Source.Height(), &Params);
}
