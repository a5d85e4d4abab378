/*
 * Draws a brush as a dark mark on a white square, from an ellipse or a custom picture, and limits
 * the size of brush pictures. Softer brushes get a smaller mark and a stronger blur.
 */
#include "shell/tools/brushshape.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "imageops/gaussian_blur.h"
#include "platform/gr32/resamplers.h"
#include "shell/core/docrules.h"

void BuildBrushShape(TBitmap32& Shape, int Size, int Hardness, const TBitmap32* Custom) {
  if (Size < 1) {
    Shape.SetSize(0, 0);
    return;
  }
  Hardness = std::clamp(Hardness, 0, 100);
  Shape.SetSize(Size, Size);
  Shape.Clear(0xFFFFFFFFu);
  const int soft = 100 - Hardness;
  // Size 100 at hardness 50 gives c = 0.45, a mark 77.5 wide and a blur of about 5.13. At hardness
  // 100 the mark fills the square and stays unblurred.
  const double c = soft / 100.0 * 0.9;
  const double w = Shape.Width(), h = Shape.Height();
  const double ew = w - c * (w / 2), eh = h - c * (h / 2);
  if (Custom == nullptr || Custom->Empty()) {
    FillEllipseMask(Shape, 0xFF000000u, w / 2, h / 2, ew / 2, eh / 2);
  } else {
    // A copy, because the conversion and the new resampler would alter the caller's picture.
    TBitmap32 picture = *Custom;
    ConvertMaskToGray(picture);
    picture.NewResampler<TDraftResampler>();
    const TRect rect{int(std::nearbyint(w / 2 - ew / 2)), int(std::nearbyint(h / 2 - eh / 2)),
                     int(std::nearbyint(w / 2 + ew / 2)), int(std::nearbyint(h / 2 + eh / 2))};
    picture.DrawTo(Shape, rect);
  }
  if (soft > 0) GaussianBlur32(Shape, double(soft) * Size / 975);
}

void ReduceBrushPicture(TBitmap32& picture, int maxSize) {
  // Each side is capped separately: 4000 x 1000 with a limit of 2000 becomes 2000 x 1000.
  const int w = std::min(picture.Width(), maxSize), h = std::min(picture.Height(), maxSize);
  if (maxSize < 1 || (w == picture.Width() && h == picture.Height())) return;
  TBitmap32 reduced(w, h);
  picture.NewResampler<TDraftResampler>();
  picture.SetDrawMode(dmOpaque);
  picture.DrawTo(reduced, reduced.BoundsRect());
  picture = std::move(reduced);
}
