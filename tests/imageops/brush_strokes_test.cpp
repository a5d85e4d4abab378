// StampLine: which positions of a pointer move receive a stamp.
#include <gtest/gtest.h>

#include <vector>

#include "imageops/brush_strokes.h"

namespace {

// Records where it is stamped instead of painting.
class TRecordingBrush : public TGTBrush {
public:
  std::vector<TPoint> Stamps;
  void Stamp(TBitmap32&, int SrcX, int SrcY, int DstX, int DstY) override {
    EXPECT_EQ(SrcX, DstX);
    EXPECT_EQ(SrcY, DstY);
    Stamps.push_back({DstX, DstY});
  }
};

TEST(StampLine, SpacingAlongTheLine) {
  struct Case {
    TPoint From, To;
    double Spacing;
    std::vector<TPoint> Want;
  } cases[] = {
      {{0, 0}, {9, 0}, 10, {}},                       // shorter than the spacing: nothing
      {{0, 0}, {5, 5}, 10, {}},
      {{0, 0}, {40, 0}, 10, {{10, 0}, {20, 0}, {30, 0}, {40, 0}}},
      {{50, 7}, {5, 7}, 11.25, {{38, 7}, {26, 7}, {14, 7}}},  // leftwards, size 45
      {{3, 40}, {3, 15}, 10, {{3, 30}, {3, 20}}},     // upwards; the rest is too short
      {{0, 0}, {30, 30}, 10, {{8, 8}, {16, 16}, {24, 24}}},
      {{0, 0}, {20, 10}, 10, {{9, 5}, {19, 10}}},  // shallow: diagonal steps first
      {{4, 4}, {4, 4}, 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From.X << "," << c.From.Y << " -> " << c.To.X << "," << c.To.Y);
    TRecordingBrush brush;
    TBitmap32 dest;
    TPoint last = c.From;
    StampLine(brush, last, dest, c.Spacing, c.To);
    ASSERT_EQ(brush.Stamps.size(), c.Want.size());
    for (size_t i = 0; i < c.Want.size(); ++i) {
      EXPECT_EQ(brush.Stamps[i].X, c.Want[i].X) << i;
      EXPECT_EQ(brush.Stamps[i].Y, c.Want[i].Y) << i;
    }
    const TPoint wantLast = c.Want.empty() ? c.From : c.Want.back();
    EXPECT_EQ(last.X, wantLast.X);
    EXPECT_EQ(last.Y, wantLast.Y);
  }
}

}  // namespace
