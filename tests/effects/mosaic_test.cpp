#include "effects/mosaic.h"

#include <gtest/gtest.h>

#include <cmath>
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


// The lattice as first written: every cell of the square of row and column indices -m .. m
// around the picture, whether or not it reaches the picture.
TBinaryMask WholeSquareLattice(int w, int h, int cells, double angle, int contour, int shape) {
  TBinaryMask walls;
  walls.SetSize(w, h, -1);
  const double area = double(w) * double(h) / double(std::max(cells, 1));
  auto add = [](TPoint a, TPoint b) { return TPoint{a.X + b.X, a.Y + b.Y}; };
  auto mul = [](int k, TPoint a) { return TPoint{k * a.X, k * a.Y}; };
  if (shape == 1) {
    const int a = std::max(int(std::nearbyint(std::sqrt(2.0 * area / 5.196152422706632))), 1);
    const int q = a / 2, hh = int(std::nearbyint(a * 1.7320508075688772 / 2.0));
    const TPoint centre{q / 2 + a, hh};
    TPoint v[6] = {{q, 0}, {q + a, 0}, {2 * a, hh}, {q + a, 2 * hh}, {q, 2 * hh}, {0, hh}};
    for (TPoint& p : v) p = RotateAround(p, centre, angle);
    const TPoint f1 = PointDiff(v[5], v[1]), f2 = PointDiff(v[0], v[4]);
    const int m = int(std::nearbyint(std::max(w, h) * 1.4142135623730951 / a));
    for (int j = -m - 1; j <= m - 1; ++j)
      for (int i = -m - 1; i <= m - 1; ++i) {
        const TPoint o = add(add(mul(i, f1), mul(j, f2)), TPoint{-q, -hh});
        for (int e = 0; e < 3; ++e) {
          const TPoint p1 = add(v[e], o), p2 = add(v[e + 1], o);
          walls.DrawLine(p1.X, p1.Y, 0, contour, p2.Y, p2.X);
        }
      }
  } else {
    const int s = std::max(int(std::nearbyint(std::sqrt(area))), 1);
    const TPoint centre{s / 2, s / 2};
    TPoint c[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
    for (TPoint& p : c) p = RotateAround(p, centre, angle);
    const TPoint e1 = PointDiff(c[0], c[1]), e2 = PointDiff(c[0], c[3]);
    const int m = int(std::nearbyint(2.0 * std::max(w, h) / s));
    for (int j = -m; j <= m; ++j)
      for (int i = -m; i <= m; ++i) {
        const TPoint o = add(mul(i, e1), mul(j, e2));
        for (int e = 0; e < 2; ++e) {
          const TPoint p1 = add(c[e], o), p2 = add(c[e + 1], o);
          walls.DrawLine(p1.X, p1.Y, 0, contour, p2.Y, p2.X);
        }
      }
  }
  return walls;
}

TEST(MosaicLattice, WalkingOnlyTheCellsThatReachThePictureDrawsTheSameWalls) {
  struct Case {
    int w, h, cells;
    double angle;
    int contour, shape;
  };
  const Case cases[] = {
      {40, 30, 12, 0, 1, 0},   {40, 30, 12, 45, 1, 0},   {40, 30, 12, 0, 3, 1},    {40, 30, 12, 30, 0, 1},
      {5, 400, 200, 0, 1, 0},  {400, 5, 200, 0, 1, 0},   {3, 300, 100, 45, 2, 0},  {300, 3, 100, -20, 0, 1},
      {7, 250, 60, 17, 5, 1},  {250, 7, 60, 72, 4, 0},   {1, 90, 90, 0, 1, 0},     {90, 1, 9, 45, 7, 1},
      {31, 29, 900, 10, 0, 0}, {31, 29, 900, 10, 0, 1},  {12, 80, 3, 0, 20, -1},   {50, 50, 1, 60, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", " + std::to_string(c.cells) + " cells, angle " +
                 std::to_string(c.angle) + ", contour " + std::to_string(c.contour) + ", shape " + std::to_string(c.shape));
    TBinaryMask walls;
    walls.SetSize(c.w, c.h, -1);
    DrawMosaicLattice(walls, c.cells, c.angle, c.contour, c.shape);
    const TBinaryMask whole = WholeSquareLattice(c.w, c.h, c.cells, c.angle, c.contour, c.shape);
    EXPECT_EQ(Rows(walls), Rows(whole));
  }
}

TEST(MosaicEffect, ResultsStayAsTheyWere) {
  // Checksums (FNV-1a over the rows) of the pictures the mosaic made before its lattice walk
  // was narrowed to the cells that reach the picture.
  struct Case {
    int w, h, cells;
    double angle;
    bool smooth;
    int contour, shape;
    uint32_t seed, checksum;
  };
  const Case cases[] = {
      {97, 61, 40, 0, false, 0, 0, 1u, 0xB1F79DBDu},   {97, 61, 40, 45, true, 1, 0, 2u, 0xA793A4A9u},
      {64, 80, 25, 0, false, 3, 1, 3u, 0x88FA1DE3u},   {120, 45, 60, 30, true, 2, 1, 4u, 0x88BCDD6Bu},
      {7, 300, 90, 0, false, 1, 0, 5u, 0xC2237FD5u},   {300, 7, 90, 45, false, 0, 0, 6u, 0x49420B67u},
      {9, 260, 70, 0, true, 1, 1, 7u, 0xD6ADE388u},    {33, 33, 2000, 10, false, 0, 0, 8u, 0xC04D3CA8u},
  };
  for (const Case& c : cases) {
    TIEBitmap b = Picture(c.w, c.h, c.seed);
    Mosaic(b, c.cells, c.angle, c.smooth, c.contour, c.shape);
    uint32_t sum = 2166136261u;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width() * 3; ++x) sum = (sum ^ b.ScanLine(y)[x]) * 16777619u;
    EXPECT_EQ(sum, c.checksum) << c.w << " x " << c.h << " seed " << c.seed;
  }
}

TEST(MosaicEffect, TallNarrowPicturesGetTheirCells) {
  // 5 x 30000 in cells of 3 x 3 (lattice indices -20000 .. 20000), contour 1: the walls are
  // the columns and rows at multiples of 3, every cell its visible pixels' average.
  const int w = 5, h = 30000;
  const TIEBitmap source = Picture(w, h, 21);
  TIEBitmap b = source;
  Mosaic(b, 16667, 0, false, 1, 0);
  ASSERT_EQ(b.Width(), w);
  ASSERT_EQ(b.Height(), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x % 3 == 0 || y % 3 == 0) {
        ASSERT_EQ(b.PixelRGB(x, y), TRGB{}) << x << ", " << y;
        continue;
      }
      int sum = 0, n = 0;
      for (int cy = y - y % 3 + 1; cy < y - y % 3 + 3 && cy < h; ++cy)
        for (int cx = x - x % 3 + 1; cx < x - x % 3 + 3 && cx < w; ++cx, ++n) sum += source.PixelRGB(cx, cy).r;
      ASSERT_EQ(b.PixelRGB(x, y).r, sum / n) << x << ", " << y;
    }
}
