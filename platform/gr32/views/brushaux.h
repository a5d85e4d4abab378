// The two small helpers of the brush tools and the mesh warp: the weight of a brush at a
// point of its disc, and the dashed circle that shows a brush on a view.
#pragma once

#include "platform/gr32/views/layers32.h"

// Brush weight over the unit disc. Pressure 0..1 (default 1), Pinch -1..1 (default 0: a
// linear fall-off), Feather 0..1 (default 0: no feathering); the setters clamp.
class TGenericBrush {
public:
  float Pressure() const { return FPressure; }
  float Pinch() const { return FPinch; }
  float Feather() const { return FFeather; }
  void SetPressure(float v);
  void SetPinch(float v);
  void SetFeather(float v);
  // The weight 0..1 at (x, y), in units of the brush radius: 0 at distance 1 and beyond.
  float GetWeight(float x, float y) const;

private:
  float FPressure = 1.0f;
  float FPinch = 0.0f;
  float FFeather = 0.0f;
};

// A dashed black-and-white circle (alpha 160) of Radius view pixels around (CenterX, CenterY)
// in view coordinates.
class TBrushLayer : public TPositionedLayer {
public:
  explicit TBrushLayer(TLayerCollection* owner);
  int CenterX = 0, CenterY = 0, Radius = 0;

  // Nothing when unchanged; otherwise the old and new circles are repainted.
  void SetCenter(TPoint p);
  void SetRadius(int r);
  void Paint(TBitmap32& buffer) override;
  bool HitTest(int, int) const override { return false; }

private:
  void InvalidateCircle();
};
