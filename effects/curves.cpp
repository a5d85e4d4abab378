/*
 * Keeps a 256-entry table for each channel and edits, draws and applies those tables. Pointer
 * positions become curve coordinates, which move a control point of a smooth curve or write table
 * entries of a free one; CalculateCurve turns the points into the table. Map and Update read the
 * tables, so a change to the points has no effect until CalculateCurve has run. MouseDown,
 * MouseMove and MouseUp share the grabbed slot or x, and edits go to the channel in FChannel.
 */
#include "effects/curves.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds halves to the even neighbour in the default rounding mode (2.5 gives 2, 3.5 gives 4). The
// result is a valid table index and byte; NaN and infinities give 0, since converting them to int
// is undefined.
int RoundClamp(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::nearbyint(v);
  return r < 0 ? 0 : r > 255 ? 255 : int(r);
}

// Halves up: the integer part of x + 0.5.
int RoundUpClamp(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::floor(v + 0.5);
  return r < 0 ? 0 : r > 255 ? 255 : int(r);
}

}  // namespace

// Leaves Type alone, so a free channel stays free and gets the identity table.
void TCurves::ResetChannel(int c) {
  if (c < 0 || c >= kChannels) return;
  for (int i = 0; i < 256; ++i) Curve[size_t(c)][size_t(i)] = uint8_t(i);
  for (TCurvePoint& p : Points[size_t(c)]) p = TCurvePoint{};
  Points[size_t(c)][0] = {0, 0};
  Points[size_t(c)][kSlots - 1] = {255, 255};
}

void TCurves::ResetAll() {
  for (int c = 0; c < kChannels; ++c) {
    Type[size_t(c)] = ctSmooth;
    ResetChannel(c);
  }
}

// Works on the used slots in slot order and expects their x to rise. The table is flat before the
// first point and after the last, with a plotted segment between neighbours. With no used slot the
// table stays as it was.
void TCurves::CalculateCurve(int c) {
  if (c < 0 || c >= kChannels || Type[size_t(c)] == ctFree) return;
  std::array<TCurvePoint, kSlots> used;
  int n = 0;
  for (const TCurvePoint& p : Points[size_t(c)])
    if (p.x != -1) used[size_t(n++)] = p;
  auto& curve = Curve[size_t(c)];
  if (n > 0) {
    for (int x = 0; x < used[0].x; ++x) curve[size_t(x)] = uint8_t(used[0].y);
    for (int x = used[size_t(n - 1)].x; x < 256; ++x) curve[size_t(x)] = uint8_t(used[size_t(n - 1)].y);
  }
  for (int i = 0; i + 1 < n; ++i) {
    // The end points stand in for missing outer neighbours. With three points, segment 0 uses
    // points 0, 0, 1, 2 and segment 1 uses 0, 1, 2, 2.
    const TCurvePoint p1 = used[size_t(i == 0 ? 0 : i - 1)];
    const TCurvePoint p4 = used[size_t(i == n - 2 ? n - 1 : i + 2)];
    PlotSegment(c, p1, used[size_t(i)], used[size_t(i + 1)], p4);
  }
  // Done last, because the plotted steps may leave a rounded neighbour's value at a point's x;
  // this makes the curve pass exactly through its points.
  for (int i = 0; i < n; ++i) curve[size_t(used[size_t(i)].x)] = uint8_t(used[size_t(i)].y);
}

void TCurves::PlotSegment(int c, TCurvePoint p1, TCurvePoint p2, TCurvePoint p3, TCurvePoint p4) {
  const double G[4][2] = {{double(p1.x), double(p1.y)}, {double(p2.x), double(p2.y)},
                          {double(p3.x), double(p3.y)}, {double(p4.x), double(p4.y)}};
  static const double B[4][4] = {{-0.5, 1.5, -1.5, 0.5}, {1, -2.5, 2, -0.5}, {-0.5, 0, 0.5, 0}, {0, 1, 0, 0}};
  const double d = 0.001, d2 = d * d, d3 = d * d * d;
  // Turns the cubic's coefficients into its value at t = 0 and its first, second and third
  // differences for a step of 0.001, so the loop needs additions only.
  const double T[4][4] = {{0, 0, 0, 1}, {d3, d2, d, 0}, {6 * d3, 2 * d2, 0, 0}, {6 * d3, 0, 0, 0}};
  double BG[4][2], D[4][2];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += B[i][k] * G[k][j];
      BG[i][j] = s;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += T[i][k] * BG[k][j];
      D[i][j] = s;
    }
  double x = D[0][0], dx = D[1][0], dx2 = D[2][0], dx3 = D[3][0];
  double y = D[0][1], dy = D[1][1], dy2 = D[2][1], dy3 = D[3][1];
  auto& curve = Curve[size_t(c)];
  int lastx = RoundClamp(x), lasty = RoundClamp(y);
  curve[size_t(lastx)] = uint8_t(lasty);
  for (int i = 0; i < 1000; ++i) {
    // The order matters: each value takes the old difference before that difference is advanced.
    // After 1000 steps t is 1 and the point has reached p3.
    x += dx;
    dx += dx2;
    dx2 += dx3;
    y += dy;
    dy += dy2;
    dy2 += dy3;
    // The spline can overshoot its control points, so clamping keeps the index and the value
    // within 0..255.
    const int newx = RoundClamp(x), newy = RoundClamp(y);
    if (newx != lastx || newy != lasty) curve[size_t(newx)] = uint8_t(newy);
    lastx = newx;
    lasty = newy;
  }
}

double TCurves::LutValue(int n, int k, double v) const {
  // For three channels k = 0 starts at curve 1, and subtracting k + 1 leads to curve 0 and then
  // below zero, ending the loop. For k = 3 of four, the walk goes from curve 4 to 0, where the
  // test below returns before the value curve is applied.
  int index = n > 2 ? k + 1 : k;
  while (index >= 0) {
    if (index == 0 && (n == 2 || n == 4) && k == n - 1) return v;
    if (index >= kChannels) return v;
    const auto& curve = Curve[size_t(index)];
    if (v < 0) {
      v = curve[0] / 255.0;
    } else if (v >= 1) {
      v = curve[255] / 255.0;
    } else {
      // Interpolates between entries: v * 255 = 100.5 gives the mean of entries 100 and 101.
      const int i = int(std::floor(v * 255));
      const double f = v * 255 - i;
      v = ((1 - f) * curve[size_t(i)] + f * curve[size_t(std::min(i + 1, 255))]) / 255;
    }
    index -= k + 1;
  }
  return v;
}

TGimpCurvesTool32::TGimpCurvesTool32(const TBitmap32& source) : FXRange(256, 12), FYRange(12, 256) {
  FSource.Assign(source);
  Init();
}

TGimpCurvesTool32::TGimpCurvesTool32(TBitmap32&& source)
    : FXRange(256, 12), FYRange(12, 256), FSource(std::move(source)) {
  Init();
}

// The counts are taken once from the source, which must already be filled; SetChannel later only
// draws another channel from them.
void TGimpCurvesTool32::Init() {
  FHistogram.Color = 0xFFBFBFBFu;
  FHistogram.BackgroundColor = 0xFFFFFFFFu;
  FHistogram.Calculate(FSource);
  FHistogram.Draw(0);
}

void TGimpCurvesTool32::SetChannel(int c) {
  if (c == FChannel || c < 0 || c >= TCurves::kChannels) return;
  FChannel = c;
  // The type belongs to the tool: a newly chosen channel takes the current one.
  if (FCurves.Type[size_t(c)] != FCurveType) FCurves.Type[size_t(c)] = FCurveType;
  FHistogram.Draw(c);
}

void TGimpCurvesTool32::SetCurveType(int t) {
  if (t == FCurveType) return;
  FCurveType = t;
  auto& type = FCurves.Type[size_t(FChannel)];
  if (type == t) return;
  type = t;
  if (t == TCurves::ctSmooth) {
    auto& points = FCurves.Points[size_t(FChannel)];
    const auto& curve = FCurves.Curve[size_t(FChannel)];
    for (int i = 0; i <= 8; ++i) {
      // Samples the drawn curve at 0, 32, ... 224 and 255 into the even slots 0 to 16; the last x
      // would be 256 without the limit.
      const int x = std::min(i * 32, 255);
      points[size_t(i * 2)] = {x, curve[size_t(x)]};
    }
  }
  FCurves.CalculateCurve(FChannel);
}

void TGimpCurvesTool32::ResetChannel() {
  // Ends a drag in progress, so a following MouseMove cannot write to the slot it held before the
  // reset.
  FGrabbed = -1;
  FCurves.ResetChannel(FChannel);
}

void TGimpCurvesTool32::ResetAll() {
  FGrabbed = -1;
  FCurves.ResetAll();
}

void TGimpCurvesTool32::Map(TBitmap32& dest) {
  FLut.Luts.assign(3, {});
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 256; ++j) FLut.Luts[size_t(k)][size_t(j)] = uint8_t(RoundUpClamp(FCurves.LutValue(3, k, j / 255.0) * 255));
  GimpLutApply(FLut, FSource, dest);
}

void TGimpCurvesTool32::Update(int flags, TBitmap32* graph, TBitmap32* yRange, TBitmap32* xRange) {
  const int c = FChannel;
  const auto& curve = FCurves.Curve[size_t(c)];
  if ((flags & uGraph) && graph && !graph->Empty()) {
    // The histogram goes first as the background; grid, curve and points are drawn over it.
    FHistogram.Bitmap().DrawTo(*graph, 0, 0);
    const int width = graph->Width(), height = graph->Height();
    const int w = width - 6, h = height - 6;
    const TColor32 grey = 0xFF7F7F7Fu;
    for (int i = 1; i <= 3; ++i) {
      graph->LineS(3, i * (h / 4) + 3, width - 4, i * (h / 4) + 3, grey);
      graph->LineS(i * (w / 4) + 3, 3, i * (w / 4) + 3, h + 2, grey);
    }
    graph->FrameRectS(3, 3, width - 3, h + 3, grey);
    // The plot keeps a 3-pixel margin: in a 256-pixel bitmap w is 250, so entry 0 lands at 3 and
    // entry 255 at 252.
    auto px = [&](int i) { return int(std::nearbyint(w * i / 256.0)) + 3; };
    auto py = [&](int v) { return int(std::nearbyint(h * (255 - v) / 256.0)) + 3; };
    for (int i = 0; i < 255; ++i) graph->LineS(px(i), py(curve[size_t(i)]), px(i + 1), py(curve[size_t(i + 1)]), 0xFF000000u);
    if (FCurves.Type[size_t(c)] == TCurves::ctSmooth) {
      for (const TCurvePoint& p : FCurves.Points[size_t(c)]) {
        if (p.x == -1) continue;
        // No margin is added here, so the 6-pixel box starts 3 pixels before the point and
        // surrounds it.
        const int left = int(std::nearbyint(w * p.x / 256.0)), top = int(std::nearbyint(h * (255 - p.y) / 256.0));
        // A filled circle in the 6 x 6 box.
        for (int yy = 0; yy < 6; ++yy)
          for (int xx = 0; xx < 6; ++xx) {
            const double dx = xx - 2.5, dy = yy - 2.5;
            if (dx * dx + dy * dy <= 9.0) graph->SetPixelTS(left + xx, top + yy, 0xFF000000u);
          }
      }
    }
    graph->Changed();
  }
  if ((flags & uXRange) && xRange) {
    std::array<uint8_t, 256> r{}, g{}, b{};
    // Value and alpha show their own curve as grey; a colour channel shows the red, green and blue
    // curves together.
    if (c == 0 || c == 4) {
      r = g = b = curve;
    } else {
      r = FCurves.Curve[1];
      g = FCurves.Curve[2];
      b = FCurves.Curve[3];
    }
    FColorBar.SetBuffers(r.data(), g.data(), b.data());
    FColorBar.Orientation = 0;
    FColorBar.Draw(FXRange);
    xRange->Assign(FXRange);
  }
  if ((flags & uYRange) && yRange) {
    TGimpColorBar32 ramp;
    // This ramp depends on the channel alone, so curve edits need not redraw it.
    ramp.SetChannel(c);
    ramp.Orientation = 1;
    ramp.Draw(FYRange);
    yRange->Assign(FYRange);
  }
}

// Undoes the graph's margin and scale: with W = 256, X = 3 gives 0 and X = 253 gives 255.
// Positions outside the plot are clamped to its edge.
TGimpCurvesTool32::TGraphPos TGimpCurvesTool32::GraphPosition(int X, int Y, int W, int H) {
  const double sx = W > 6 ? double(X - 3) / (W - 6) * 255 : 0;
  const double sy = H > 6 ? double(Y - 3) / (H - 6) * 255 : 0;
  return {RoundClamp(sx), RoundClamp(sy)};
}

int TGimpCurvesTool32::NearestSlot(int x) const {
  int best = -1, distance = 0;
  const auto& points = FCurves.Points[size_t(FChannel)];
  for (int i = 0; i < TCurves::kSlots; ++i) {
    if (points[size_t(i)].x == -1) continue;
    const int dd = std::abs(x - points[size_t(i)].x);
    if (best < 0 || dd < distance) {
      best = i;
      distance = dd;
    }
  }
  // With only the two end points used, x = 100 is too far from both and gets slot 108 / 16 = 6.
  // For x up to 255 the result stays within slot 16.
  if (best < 0 || distance > 8) return (x + 8) / 16;
  return best;
}

void TGimpCurvesTool32::MouseDown(int X, int Y, int W, int H) {
  const TGraphPos p = GraphPosition(X, Y, W, H);
  auto& points = FCurves.Points[size_t(FChannel)];
  if (FCurves.Type[size_t(FChannel)] == TCurves::ctSmooth) {
    const int slot = NearestSlot(p.x);
    // The used neighbours limit the coming drag. The defaults -1 and 256 lie just outside the
    // range, so the strict comparisons in MouseMove then admit 0 to 255.
    FLeftmost = -1;
    for (int i = slot - 1; i >= 0; --i)
      if (points[size_t(i)].x != -1) {
        FLeftmost = points[size_t(i)].x;
        break;
      }
    FRightmost = 256;
    for (int i = slot + 1; i < TCurves::kSlots; ++i)
      if (points[size_t(i)].x != -1) {
        FRightmost = points[size_t(i)].x;
        break;
      }
    FGrabbed = slot;
    points[size_t(slot)] = {p.x, 255 - p.y};
  } else {
    FCurves.Curve[size_t(FChannel)][size_t(p.x)] = uint8_t(255 - p.y);
    FGrabbed = p.x;
    FLastY = p.y;
  }
  FCurves.CalculateCurve(FChannel);
}

void TGimpCurvesTool32::MouseMove(int X, int Y, int W, int H) {
  if (FGrabbed < 0) return;
  const TGraphPos p = GraphPosition(X, Y, W, H);
  if (FCurves.Type[size_t(FChannel)] == TCurves::ctSmooth) {
    auto& points = FCurves.Points[size_t(FChannel)];
    // Emptied first so the point can move to another slot or back to this one. Outside the
    // neighbours it stays empty and the point vanishes, but FGrabbed is kept, so returning
    // restores it.
    points[size_t(FGrabbed)].x = -1;
    if (FLeftmost < p.x && p.x < FRightmost) {
      // A point dragged from slot 6 to x = 120 moves to slot 128 / 16 = 8 if that is empty;
      // otherwise it keeps its slot.
      const int s = (p.x + 8) / 16;
      if (points[size_t(s)].x == -1) FGrabbed = s;
      points[size_t(FGrabbed)] = {p.x, 255 - p.y};
    }
    FCurves.CalculateCurve(FChannel);
  } else {
    int x1 = FGrabbed, y1 = FLastY, x2 = p.x, y2 = p.y;
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    auto& curve = FCurves.Curve[size_t(FChannel)];
    if (x1 == x2) {
      curve[size_t(p.x)] = uint8_t(255 - p.y);
    } else {
      // Fills the entries the pointer skipped with a straight line: from (10, 55) to (14, 63),
      // entry 12 becomes 255 - 59 = 196.
      for (int i = x1; i <= x2; ++i)
        curve[size_t(i)] = uint8_t(RoundClamp(255 - (double(y2 - y1) * (i - x1) / (x2 - x1) + y1)));
    }
    FGrabbed = p.x;
    FLastY = p.y;
  }
}

void TGimpCurvesTool32::MouseUp() { FGrabbed = -1; }

// Uses the same slot search as MouseDown, so it is true where a press would add a point instead of
// moving one.
bool TGimpCurvesTool32::WantsMoveCursor(int X, int Y, int W, int H) const {
  if (FCurves.Type[size_t(FChannel)] != TCurves::ctSmooth || FGrabbed >= 0) return false;
  const int slot = NearestSlot(GraphPosition(X, Y, W, H).x);
  return FCurves.Points[size_t(FChannel)][size_t(slot)].x == -1;
}
