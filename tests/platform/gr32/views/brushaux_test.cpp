/*
 * Checks the brush's weight function as plain numbers, then the brush outline as a layer inside a
 * collection. The weight test changes pressure, feather and pinch in turn on one brush, so each
 * expectation depends on the settings made before it. The layer test gives the collection a host
 * that records repaint requests, then paints the same layer into a bitmap and examines the pixels.
 */
#include "platform/gr32/views/brushaux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Records the rectangles a layer asks to repaint.
struct RecordingHost : ILayerHost {
  std::vector<TRect> invalidated;
  TFloatPoint HostBitmapToControl(const TFloatPoint& p) const override { return p; }
  TFloatPoint HostControlToBitmap(const TFloatPoint& p) const override { return p; }
  TRect HostBitmapRect() const override { return {0, 0, 100, 100}; }
  double HostScale() const override { return 1; }
  void HostInvalidate(const TRect& r) override { invalidated.push_back(r); }
  void HostLayersChanged() override {}
  void HostSetLayerCursor(Qt::CursorShape, bool) override {}
};

}  // namespace

TEST(GenericBrush, WeightsByPinchFeatherAndPressure) {
  TGenericBrush b;
  EXPECT_FLOAT_EQ(b.GetWeight(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(b.GetWeight(0.5f, 0), 0.5f);  // pinch 0: linear fall-off
  EXPECT_FLOAT_EQ(b.GetWeight(0.6f, 0.8f), 0.0f);
  EXPECT_FLOAT_EQ(b.GetWeight(1.5f, 0), 0.0f);
  b.SetPressure(0.5f);
  b.SetFeather(0.12f);
  EXPECT_FLOAT_EQ(b.GetWeight(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(b.GetWeight(0.5f, 0), 0.25f);
  // The distance to the rim is 0.06, half the feather width of 0.12, so the weight is 0.06 * 0.5 *
  // 0.5 = 0.015.
  EXPECT_NEAR(b.GetWeight(0.94f, 0), 0.06f * (0.06f / 0.12f) * 0.5f, 1e-6);  // feathered edge
  b.SetPinch(0.5f);  // e = 2: sqrt(1 - d^2)
  b.SetFeather(0);
  b.SetPressure(1);
  EXPECT_NEAR(b.GetWeight(0.6f, 0), 0.8f, 1e-6);
  b.SetPinch(-0.5f);  // e = 0.5: (1 - sqrt(d))^2
  EXPECT_NEAR(b.GetWeight(0.25f, 0), 0.25f, 1e-6);
  b.SetPinch(-3);  // clamped to -1: only the centre
  EXPECT_FLOAT_EQ(b.Pinch(), -1.0f);
  EXPECT_FLOAT_EQ(b.GetWeight(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(b.GetWeight(0.01f, 0), 0.0f);
  b.SetPinch(1);
  EXPECT_FLOAT_EQ(b.GetWeight(0.99f, 0), 1.0f);
  b.SetPressure(7);
  EXPECT_FLOAT_EQ(b.Pressure(), 1.0f);
}

TEST(BrushLayer, DashedCircleAndRepaintRectangles) {
  RecordingHost host;
  TLayerCollection layers(&host);
  auto* layer = layers.Add<TBrushLayer>();
  layer->SetRadius(10);
  host.invalidated.clear();
  layer->SetCenter({20, 30});
  ASSERT_EQ(host.invalidated.size(), 2u);
  // The second rectangle is the new place: radius 10 plus a pixel of margin gives 9 and 19, and
  // one more for the exclusive right and bottom edges gives 32 and 42.
  EXPECT_EQ(host.invalidated[1], (TRect{9, 19, 32, 42}));
  host.invalidated.clear();
  layer->SetCenter({20, 30});
  EXPECT_TRUE(host.invalidated.empty());

  TBitmap32 buffer(50, 50);
  buffer.Clear(0xFF808080u);
  buffer.SetCombineMode(cmMerge);
  layer->Paint(buffer);
  int dark = 0, light = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const TColor32 c = buffer.Pixel(x, y);
      // The background's 0x80 falls in neither range, so both counts see the dashes alone.
      dark += (c & 0xFF) < 0x60;
      light += (c & 0xFF) > 0xA0;
      const double d = std::hypot(x - 20, y - 30);
      if (c != 0xFF808080u) {
        EXPECT_NEAR(d, 10, 2.0) << x << "," << y;
      }
    }
  EXPECT_GT(dark, 10);
  EXPECT_GT(light, 10);
}
