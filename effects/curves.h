// Tone curves: the per-channel curves record (smooth curves through up to 17 control points,
// or free-hand curves) and the curves tool that maps a photo through them and draws the
// graph and the range bars of the curves dialog. No windows.
//
// Channels: 0 value, 1 red, 2 green, 3 blue, 4 alpha.
#pragma once

#include "effects/tone.h"

#include <array>
#include <cstdint>
#include <utility>

struct TCurvePoint {
  int x = -1;  // -1: the slot is empty
  int y = 0;
};

class TCurves {
public:
  static constexpr int kChannels = 5;
  static constexpr int kSlots = 17;
  enum TCurveType { ctSmooth = 0, ctFree = 1 };

  TCurves() { ResetAll(); }

  std::array<int, kChannels> Type{};
  std::array<std::array<TCurvePoint, kSlots>, kChannels> Points{};
  std::array<std::array<uint8_t, 256>, kChannels> Curve{};

  // Identity curve, every slot empty but slot 0 = (0, 0) and slot 16 = (255, 255).
  void ResetChannel(int channel);
  // Every channel smooth and reset.
  void ResetAll();
  // Rebuilds a smooth channel's curve from its used slots (a free curve is left alone).
  void CalculateCurve(int channel);
  // Catmull-Rom segment from p2 to p3 drawn by forward differences in 1000 steps.
  void PlotSegment(int channel, TCurvePoint p1, TCurvePoint p2, TCurvePoint p3, TCurvePoint p4);
  // The curves function of channel k of an n-channel image for v in 0..1: a colour channel
  // passes its own curve and then the value curve.
  double LutValue(int nChannels, int channel, double value) const;
};

class TGimpCurvesTool32 {
public:
  enum TUpdate : int { uXRange = 1, uYRange = 2, uGraph = 4, uAll = 7 };

  explicit TGimpCurvesTool32(const TBitmap32& source);
  // Takes the source's pixels without a copy; TakeSource hands them back.
  explicit TGimpCurvesTool32(TBitmap32&& source);
  TBitmap32 TakeSource() { return std::move(FSource); }

  TCurves& Curves() { return FCurves; }
  const TCurves& Curves() const { return FCurves; }
  int Channel() const { return FChannel; }
  int CurveType() const { return FCurveType; }
  TGimpHistogram32& Histogram() { return FHistogram; }

  void SetChannel(int channel);
  void SetCurveType(int type);
  void ResetChannel();
  void ResetAll();
  // Redraws what the flags name into the given bitmaps (any may be null).
  void Update(int flags, TBitmap32* graph, TBitmap32* yRange, TBitmap32* xRange);
  // Builds the three-channel table (halves up) and writes the source copy through it.
  void Map(TBitmap32& dest);
  TGimpLut& Lut() { return FLut; }

  // The graph's pointer rules, for a bitmap of width W and height H.
  struct TGraphPos {
    int x, y;  // y counts from the top: the curve value is 255 - y
  };
  static TGraphPos GraphPosition(int X, int Y, int W, int H);
  // The slot nearest to x among the used ones (the first on ties); beyond 8, (x + 8) div 16.
  int NearestSlot(int x) const;

  void MouseDown(int X, int Y, int W, int H);
  void MouseMove(int X, int Y, int W, int H);
  void MouseUp();
  // The slot or x being dragged, -1 for none.
  int Grabbed() const { return FGrabbed; }
  // True where a smooth curve's pointer lies over an empty slot (the four-way cursor).
  bool WantsMoveCursor(int X, int Y, int W, int H) const;

private:
  void Init();  // the histogram of the source
  TGimpLut FLut;
  TGimpHistogram32 FHistogram;
  TGimpColorBar32 FColorBar;
  TBitmap32 FXRange, FYRange;
  TBitmap32 FSource;
  TCurves FCurves;
  int FChannel = 0;
  int FCurveType = TCurves::ctSmooth;
  int FGrabbed = -1;
  int FLastY = 0;
  int FLeftmost = -1, FRightmost = 256;
};
