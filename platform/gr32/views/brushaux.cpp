/*
 * Computes the weight of a round brush from the distance to its centre, and draws the dashed
 * outline that shows the brush on a view. The two classes share no state.
 */
#include "platform/gr32/views/brushaux.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/portablemath.h"

void TGenericBrush::SetPressure(float v) { FPressure = std::clamp(v, 0.0f, 1.0f); }
void TGenericBrush::SetPinch(float v) { FPinch = std::clamp(v, -1.0f, 1.0f); }
void TGenericBrush::SetFeather(float v) { FFeather = std::clamp(v, 0.0f, 1.0f); }

// Pinch bends the linear fall-off through the exponent e. At d = 0.5, pinch 0 gives 0.5, while
// pinch 0.5 gives e = 2 and sqrt(1 - 0.25), about 0.87.
float TGenericBrush::GetWeight(float x, float y) const {
  const float d = std::hypot(x, y);
  float p = 0.0f;
  if (d > -1.0f && d < 1.0f) {
    // The two extremes are handled apart because e would divide by zero at 1 and 1/e would at -1.
    if (FPinch == 1.0f) {
      p = 1.0f;
    } else if (FPinch == -1.0f) {
      p = std::nearbyint(double(d) * 65536.0) == 0.0 ? 1.0f : 0.0f;
    } else {
      const float e = FPinch > 0.0f ? 1.0f / (1.0f - FPinch) : FPinch + 1.0f;
      p = std::pow(std::fabs(1.0f - std::fabs(std::pow(d, e))), 1.0f / e);
    }
  }
  // Feather 0.25 ramps over the outer quarter: d = 0.9 gives 0.4.
  const float f = FFeather > 0.0f ? std::clamp((1.0f - d) * (1.0f / FFeather), 0.0f, 1.0f) : 1.0f;
  return std::clamp(f * p * FPressure, 0.0f, 1.0f);
}

TBrushLayer::TBrushLayer(TLayerCollection* owner) : TPositionedLayer(owner) {}

void TBrushLayer::InvalidateCircle() {
  if (ILayerHost* h = Host())
    h->HostInvalidate(TRect{CenterX - Radius - 1, CenterY - Radius - 1, CenterX + Radius + 2, CenterY + Radius + 2});
}

void TBrushLayer::SetCenter(TPoint p) {
  if (p.X == CenterX && p.Y == CenterY) return;
  InvalidateCircle();
  CenterX = p.X;
  CenterY = p.Y;
  InvalidateCircle();
}

void TBrushLayer::SetRadius(int r) {
  // The old circle must be invalidated before Radius changes, or its dashes would stay on screen.
  InvalidateCircle();
  Radius = r;
  InvalidateCircle();
}

void TBrushLayer::Paint(TBitmap32& buffer) {
  const TPoint o = PaintOrigin();
  const double cx = CenterX - o.X, cy = CenterY - o.Y, r = Radius;
  // The count is even, so black and white still alternate where the circle closes: radius 7 gives
  // 12 segments.
  const int n = Radius + (Radius % 2) + 4;
  const float step = float(2.0 * M_PI / n);
  double x0 = cx + r, y0 = cy;
  bool black = true;
  for (int i = 1; i <= n; ++i) {
    const double a = double(float(i) * step);
    const double x1 = cx + r * portable_math::Cos(a), y1 = cy + r * portable_math::Sin(a);
    buffer.LineFS(x0, y0, x1, y1, black ? 0xA0000000u : 0xA0FFFFFFu);
    black = !black;
    x0 = x1;
    y0 = y1;
  }
}
