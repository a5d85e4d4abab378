#include "effects/mosaic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/rtl/random.h"

namespace {

// The mask as text rows: '#' wall, '.' open.
std::vector<std::string> Rows(const TBinaryMask& m) {
  std::vector<std::string> out;
  for (int y = 0; y < m.Height; ++y) {
    std::string r;
    for (int x = 0; x < m.Width; ++x) r += m.GetValue(x, y) ? '.' : '#';
    out.push_back(r);
  }
  return out;
}

TBinaryMask MaskFrom(const std::vector<std::string>& rows) {
  TBinaryMask m;
  m.SetSize(int(rows[0].size()), int(rows.size()), -1);
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) m.SetValue(x, y, rows[size_t(y)][size_t(x)] == '#' ? 0 : -1);
  return m;
}

TIEBitmap Picture(int w, int h, uint32_t seed) {
  TIEBitmap b(w, h, ie24RGB);
  TRandomGen r(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) b.ScanLine(y)[x] = uint8_t(r.Random(256));
  return b;
}

TIEBitmap Solid(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

bool Same(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.PixelRGB(x, y) == b.PixelRGB(x, y))) return false;
  return true;
}

}  // namespace

TEST(MosaicLines, DrawLineWidths) {
  struct Case {
    int w, h, x1, y1, x2, y2, width;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // Shallow line, one pixel wide: rows round(0.5 x), halves to even.
      {6, 3, 0, 0, 4, 2, 0, {"##....", "..#...", "...##."}},
      {6, 3, 0, 0, 4, 2, 1, {"##....", "..#...", "...##."}},
      // Three pixels wide: the brush covers -1..+1 around each point.
      {9, 5, 1, 2, 6, 2, 3, {".........", "########.", "########.", "########.", "........."}},
      {5, 7, 2, 1, 2, 4, 3, {".###.", ".###.", ".###.", ".###.", ".###.", ".###.", "....."}},
      // A diagonal given from its lower end: one column per row.
      {4, 4, 3, 3, 0, 0, 0, {"#...", ".#..", "..#.", "...#"}},
      // Partly outside: only the inside pixels change.
      {3, 3, -5, 1, 1, 1, 0, {"...", "##.", "..."}},
  };
  for (const Case& c : cases) {
    TBinaryMask m;
    m.SetSize(c.w, c.h, -1);
    m.DrawLine(c.x1, c.y1, 0, c.width, c.y2, c.x2);
    EXPECT_EQ(Rows(m), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " w" << c.width;
  }
}

TEST(MosaicRegions, NeverUpFillSplitsAUInTwo) {
  TBinaryMask m = MaskFrom({"..#..", "..#..", "....."});
  TIndexMask index;
  const int k = LabelRegions(m, index);
  // The first seed (1, 0) fills the left arm and the bottom; the right arm would need a step
  // upwards and is a cell of its own.
  EXPECT_EQ(k, 3);
  const std::vector<int32_t> expected = {1, 1, 0, 2, 2,  //
                                         1, 1, 0, 2, 2,  //
                                         1, 1, 1, 1, 1};
  EXPECT_EQ(index.Labels, expected);
  for (uint8_t v : m.Open) EXPECT_EQ(v, 0);

  FillContours(index);
  EXPECT_EQ(index.At(2, 0), 1);  // a wall takes the label before it
  EXPECT_EQ(index.At(2, 1), 1);
}

TEST(MosaicRegions, WalledOffCornerAndLeadingWallsGetCells) {
  TBinaryMask m = MaskFrom({".#.", "##.", "..."});
  TIndexMask index;
  const int k = LabelRegions(m, index);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(index.At(0, 0), 2);  // the corner no scan tests is a cell of its own
  EXPECT_EQ(index.At(2, 0), 1);

  TIndexMask walls;
  walls.SetSize(3, 1, 0);
  walls.Labels = {0, 4, 0};
  FillContours(walls);
  EXPECT_EQ(walls.Labels, (std::vector<int32_t>{4, 4, 4}));
}

TEST(MosaicPoints, RotateAroundAndEdgePoints) {
  EXPECT_EQ(RotateAround({10, 0}, {0, 0}, 90), (TPoint{0, 10}));
  EXPECT_EQ(RotateAround({5, 5}, {5, 5}, 33), (TPoint{5, 5}));
  EXPECT_EQ(RotateAround({10, 0}, {0, 0}, 45), (TPoint{7, 7}));
  TRandomGen r(7);
  for (int i = 0; i < 50; ++i) {
    const TPoint top = RandomEdgePoint(10, 6, 1, r), right = RandomEdgePoint(10, 6, 2, r);
    const TPoint bottom = RandomEdgePoint(10, 6, 3, r), left = RandomEdgePoint(10, 6, 4, r);
    EXPECT_EQ(top.Y, 0);
    EXPECT_TRUE(top.X >= 0 && top.X <= 8);
    EXPECT_EQ(right.X, 9);
    EXPECT_TRUE(right.Y >= 0 && right.Y <= 4);
    EXPECT_EQ(bottom.Y, 5);
    EXPECT_EQ(left.X, 0);
  }
}

TEST(MosaicEffect, ContourWidthsZeroAndThree) {
  const TRGB colour = MakeRGB(200, 100, 50);
  TIEBitmap none = Solid(40, 40, colour);
  Mosaic(none, 16, 0, false, 0, 0);  // cells of 10 x 10
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(none.PixelRGB(x, y), colour) << x << "," << y;

  TIEBitmap lines = Solid(40, 40, colour);
  Mosaic(lines, 16, 0, false, 3, 0);
  const TRGB black{};
  for (int x : {9, 10, 11, 19, 20, 21}) EXPECT_EQ(lines.PixelRGB(x, 5), black) << x;
  for (int x : {8, 12, 18, 22}) EXPECT_EQ(lines.PixelRGB(x, 5), colour) << x;
  for (int y : {9, 10, 11}) EXPECT_EQ(lines.PixelRGB(5, y), black) << y;
  EXPECT_EQ(lines.PixelRGB(5, 5), colour);
}

TEST(MosaicEffect, CellsTakeTheAverageOfTheirVisiblePart) {
  // Left half 0, right half 100: with cells of 10 x 10 along a cut at x = 15, the cell
  // 10..19 (without its wall column 10, with contour 1) averages its visible pixels.
  TIEBitmap b = Solid(30, 20, MakeRGB(0, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 15; x < 30; ++x) b.RGBLine(y)[x] = MakeRGB(100, 100, 100);
  Mosaic(b, 6, 0, false, 1, 0);
  // Cell columns 11..19 (9 columns): 5 at 100, 4 at 0 -> 55 (div).
  EXPECT_EQ(b.PixelRGB(13, 5).r, 55);
  EXPECT_EQ(b.PixelRGB(25, 5).r, 100);  // the last cell is cut by the border: all 100
  EXPECT_EQ(b.PixelRGB(5, 5).r, 0);
}

TEST(MosaicEffect, HexagonAndDiamondCellsAreUniform) {
  for (auto [angle, shape] : {std::pair{45.0, 0}, std::pair{0.0, 1}}) {
    TIEBitmap b = Picture(60, 50, 3);
    Mosaic(b, 12, angle, false, 0, shape);
    // Fewer distinct colours than cells plus a few border parts, far fewer than pixels.
    std::set<uint32_t> colours;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) {
        const TRGB c = b.PixelRGB(x, y);
        colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
      }
    EXPECT_GT(colours.size(), 6u) << shape;
    EXPECT_LT(colours.size(), 60u) << shape;
  }
  // A diamond lattice is the square one turned: its walls are diagonal, not axis lines.
  TIEBitmap square = Solid(40, 40, MakeRGB(50, 50, 50)), diamond = square;
  Mosaic(square, 16, 0, false, 1, 0);
  Mosaic(diamond, 16, 45, false, 1, 0);
  int squareRow = 0, diamondRow = 0;
  for (int x = 0; x < 40; ++x) {
    squareRow += square.PixelRGB(x, 10).r == 0;
    diamondRow += diamond.PixelRGB(x, 10).r == 0;
  }
  EXPECT_EQ(squareRow, 40);
  EXPECT_LT(diamondRow, 10);
}

TEST(MosaicEffect, SmoothingEqualsThePaintedDoubleSizeDownsampled) {
  TIEBitmap painted = Picture(23, 17, 11), smoothed = painted;
  Mosaic(painted, 9, 30, false, 0, 0);
  Mosaic(smoothed, 9, 30, true, 0, 0);
  TPixels twice;
  twice.SetSize(23, 17, 2, 255);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      const TRGB c = painted.PixelRGB(x, y);
      twice.SetPixel(x, y, c.b, c.g, c.r);
    }
  TIEBitmap expected;
  twice.SaveToBitmap(expected);
  EXPECT_TRUE(Same(smoothed, expected));
  // The two right columns repeat the third from the right; the bottom row the one above.
  for (int y = 0; y < 17; ++y) {
    EXPECT_EQ(smoothed.PixelRGB(22, y), smoothed.PixelRGB(20, y));
    EXPECT_EQ(smoothed.PixelRGB(21, y), smoothed.PixelRGB(20, y));
  }
  for (int x = 0; x < 23; ++x) EXPECT_EQ(smoothed.PixelRGB(x, 16), smoothed.PixelRGB(x, 15));
}

TEST(CubismEffect, NoLinesIsTheAverageColourAndSeedsRepeat) {
  TIEBitmap b(4, 2, ie24RGB);
  const uint8_t values[4] = {0, 10, 20, 31};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b.RGBLine(y)[x] = MakeRGB(values[x], 0, 0);
  TRandomGen r(1);
  Cubism(b, 0, 0, true, r);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.PixelRGB(x, y).r, 15);  // 122 div 8

  TIEBitmap p1 = Picture(50, 40, 5), p2 = p1, p3 = p1;
  TRandomGen a(99), c(99), d(100);
  Cubism(p1, 12, 0, true, a);
  Cubism(p2, 12, 0, true, c);
  Cubism(p3, 12, 0, true, d);
  EXPECT_TRUE(Same(p1, p2));
  EXPECT_FALSE(Same(p1, p3));
}

TEST(CellEffects, TinyPictures) {
  const TRGB c = MakeRGB(9, 8, 7);
  TIEBitmap one = Solid(1, 1, c);
  Mosaic(one, 1, 0, true, 0, 0);
  EXPECT_EQ(one.PixelRGB(0, 0), c);
  Mosaic(one, 0, 45, true, 0, 1);
  EXPECT_EQ(one.PixelRGB(0, 0), c);
  TRandomGen r(3);
  Cubism(one, 0, 0, true, r);
  EXPECT_EQ(one.PixelRGB(0, 0), c);
  Cubism(one, 5, 0, true, r);
  ASSERT_EQ(one.Width(), 1);

  TIEBitmap two(2, 1, ie24RGB);
  two.RGBLine(0)[0] = MakeRGB(10, 20, 30);
  two.RGBLine(0)[1] = MakeRGB(20, 41, 50);
  Cubism(two, 0, 0, true, r);  // too narrow to smooth: the plain average
  EXPECT_EQ(two.PixelRGB(0, 0), MakeRGB(15, 30, 40));
  EXPECT_EQ(two.PixelRGB(1, 0), MakeRGB(15, 30, 40));
  Mosaic(two, 1, 0, true, 2, 1);
  EXPECT_EQ(two.Width(), 2);
}
