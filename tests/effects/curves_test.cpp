// Tone curves: the smooth spline through control points, free-hand strokes, the pointer
// rules of the graph and the mapping of a photo.
#include "effects/curves.h"

#include <gtest/gtest.h>

namespace {

// Pointer coordinates on a 262 x 262 graph (W - 6 = 256) for a curve point.
int GX(int x) { return int(std::nearbyint(x / 255.0 * 256)) + 3; }
int GY(int yFromTop) { return int(std::nearbyint(yFromTop / 255.0 * 256)) + 3; }
constexpr int kW = 262, kH = 262;

TBitmap32 Photo() {
  TBitmap32 b(16, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) b.SetPixel(x, y, Color32(x * 16, 255 - x * 16, y * 60, 10 + x));
  return b;
}

}  // namespace

TEST(Curves, TwoEndPointsGiveTheIdentityAndControlPointsAreHitExactly) {
  TCurves curves;
  curves.CalculateCurve(0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(curves.Curve[0][size_t(i)], i) << i;
  curves.Points[0][8] = {128, 200};
  curves.Points[0][4] = {64, 30};
  curves.CalculateCurve(0);
  EXPECT_EQ(curves.Curve[0][128], 200);
  EXPECT_EQ(curves.Curve[0][64], 30);
  EXPECT_EQ(curves.Curve[0][0], 0);
  EXPECT_EQ(curves.Curve[0][255], 255);
  // Between the points the curve rises smoothly.
  for (int i = 64; i < 128; ++i) EXPECT_LE(curves.Curve[0][size_t(i)], curves.Curve[0][size_t(i + 1)]) << i;
  // Points inside the ends: flat outside them.
  curves.Points[0][0] = {20, 40};
  curves.CalculateCurve(0);
  EXPECT_EQ(curves.Curve[0][5], 40);
}

TEST(Curves, ColourChannelsPassTheirOwnCurveThenTheValueCurve) {
  TCurves curves;
  for (int i = 0; i < 256; ++i) curves.Curve[1][size_t(i)] = uint8_t(255 - i);  // red inverted
  for (int i = 0; i < 256; ++i) curves.Curve[0][size_t(i)] = uint8_t(i / 2);    // value halved
  EXPECT_NEAR(curves.LutValue(3, 0, 0.0) * 255, 127.0, 1e-9);  // red 0: inverted 255, halved
  EXPECT_NEAR(curves.LutValue(3, 0, 1.0) * 255, 0.0, 1e-9);
  EXPECT_NEAR(curves.LutValue(3, 1, 1.0) * 255, 127.0, 1e-9);  // green: identity, then halved
  EXPECT_NEAR(curves.LutValue(3, 1, 200 / 255.0) * 255, 100.0, 1e-9);
}

TEST(CurvesTool, ClicksDragsAndStrokesFollowTheGraphRules) {
  TGimpCurvesTool32 tool(Photo());
  // x = 100 is farther than 8 from (0, 0) and (255, 255): slot (100 + 8) div 16 = 6.
  EXPECT_EQ(tool.NearestSlot(100), 6);
  EXPECT_EQ(tool.NearestSlot(250), 16);
  tool.MouseDown(GX(100), GY(255 - 150), kW, kH);
  EXPECT_EQ(tool.Grabbed(), 6);
  EXPECT_EQ(tool.Curves().Points[0][6].x, 100);
  EXPECT_EQ(tool.Curves().Curve[0][100], 150);
  // Dragged onto the right neighbour's x it leaves the curve; back between, it returns.
  tool.MouseMove(GX(255), GY(0), kW, kH);
  int used = 0;
  for (const TCurvePoint& p : tool.Curves().Points[0]) used += p.x != -1;
  EXPECT_EQ(used, 2);
  EXPECT_EQ(tool.Curves().Curve[0][128], 128);
  tool.MouseMove(GX(120), GY(255 - 60), kW, kH);
  EXPECT_EQ(tool.Curves().Curve[0][120], 60);
  tool.MouseUp();
  EXPECT_EQ(tool.Grabbed(), -1);

  // Free hand: (10, 245 from the top) to (20, 235) writes 10..20.
  tool.ResetChannel();
  tool.SetCurveType(TCurves::ctFree);
  tool.MouseDown(GX(10), GY(245), kW, kH);
  tool.MouseMove(GX(20), GY(235), kW, kH);
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(tool.Curves().Curve[0][size_t(x)], x) << x;
  // Back to smooth: the even slots sample the free curve at 0, 32, ..., 255.
  tool.Curves().Curve[0][32] = 90;
  tool.SetCurveType(TCurves::ctSmooth);
  EXPECT_EQ(tool.Curves().Points[0][2].x, 32);
  EXPECT_EQ(tool.Curves().Points[0][2].y, 90);
  EXPECT_EQ(tool.Curves().Points[0][16].x, 255);
  EXPECT_EQ(tool.Curves().Curve[0][32], 90);
}

TEST(CurvesTool, FreshCurvesMapThePhotoUnchangedAndKeepAlpha) {
  const TBitmap32 photo = Photo();
  TGimpCurvesTool32 tool(photo);
  TBitmap32 out;
  tool.Map(out);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(out.Pixel(x, y), photo.Pixel(x, y));
  tool.SetChannel(1);
  for (int i = 0; i < 256; ++i) tool.Curves().Curve[1][size_t(i)] = 0;
  tool.Map(out);
  EXPECT_EQ(RedComponent(out.Pixel(15, 0)), 0);
  EXPECT_EQ(GreenComponent(out.Pixel(0, 0)), 255);
  EXPECT_EQ(AlphaComponent(out.Pixel(15, 0)), 25);
  // The graph draws with its grid, frame and curve.
  TBitmap32 graph(kW, kH), y(12, 256), xr(256, 12);
  tool.Update(TGimpCurvesTool32::uAll, &graph, &y, &xr);
  EXPECT_EQ(graph.Pixel(3, 3), 0xFF7F7F7Fu);
  EXPECT_EQ(xr.Pixel(200, 0) & 0x00FF0000u, 0u);  // the red curve is 0 everywhere
}
