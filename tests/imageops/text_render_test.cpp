/*
 * Checks the text renderer that draws a blurred shadow, an outline and the text itself into a
 * bitmap, together with its helpers for metrics, coverage and blur. Two plain re-implementations,
 * PlainBlur and PlainRender, serve as references, and the faster routines must match them in every
 * pixel. PlainRender still relies on the tested metrics, font setup, downsampling and blur, so
 * those have tests of their own. The remaining tests draw black text with a red outline and a
 * green shadow on white, or look at fonts and edges, to tell which layers appeared and where.
 */
#include "imageops/text_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(TextRender, MetricsRoundHalvesToEven) {
  struct Case {
    int size, blur, dx, dy, contour;
    TTextRenderMetrics out;
  };
  const Case cases[] = {
      {10, 0, 3, 3, 3, {0, 0, 0, 0}},     // 0.3: no outline
      {10, 0, 7, 7, 7, {1, 1, 1, 1}},     // 0.7: a 3 x 3 stamp
      {40, 5, 3, 3, 3, {1, 1, 1, 6}},     // 1.2
      {40, 5, 7, -7, 7, {3, -3, 3, 8}},   // 2.8
      {50, 2, 1, 3, 5, {0, 2, 2, 4}},     // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " pt, " << c.contour);
    // Offsets and contour are hundredths of the font size: 40 points with contour 7 give 2.8,
    // rounded to an outline radius of 3. The margin is that radius plus the blur, here 3 + 5 = 8.
    const TTextRenderMetrics m = TextRenderMetrics(c.size, c.blur, c.dx, c.dy, c.contour);
    EXPECT_EQ(m.Dx, c.out.Dx);
    EXPECT_EQ(m.Dy, c.out.Dy);
    EXPECT_EQ(m.Cw, c.out.Cw);
    EXPECT_EQ(m.Margin, c.out.Margin);
  }
}

// Only the blue bytes count; the colour's RGB is kept and its alpha replaced.
TEST(TextRender, DownsampleCoverageAveragesBlueBlocks) {
  TBitmap32 src(9, 5);  // a partial block on the right and bottom is left out
  src.Clear(0xFFFF0000u);  // red, opaque, blue 0
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, 0x00AB00FFu);  // blue 255
  // The second block has blue only on its diagonal: 10, 26, 42 and 58. Their sum of 136 shifted
  // right by 4 gives alpha 8, so the average is truncated, not rounded.
  for (int y = 0; y < 4; ++y) src.SetPixel(4 + y, y, 0xFF000000u | TColor32(16 * y + 10));
  // This white pixel lies in the ninth column, outside the last full block, and must neither widen
  // the result nor raise a value.
  src.SetPixel(8, 0, 0xFFFFFFFFu);
  TBitmap32 dst;
  DownsampleCoverage(dst, src, 2, 0x12345678u);
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 1);
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF345678u);
  EXPECT_EQ(dst.Pixel(1, 0), (TColor32((10 + 26 + 42 + 58) >> 4) << 24) | 0x345678u);
}

TEST(TextRender, BlurRadiusIsTrimmedByTailMass) {
  // The radius is not a fixed multiple of sigma. At 40 the kernel is sampled only out to 100, so
  // the weights there are still large and just three steps are trimmed, leaving 97.
  const std::pair<double, int> cases[] = {{1, 2}, {2, 5}, {3, 8}, {5, 14}, {20, 61}, {40, 97}};
  for (auto [sigma, radius] : cases) EXPECT_EQ(TextBlurRadius(sigma), radius) << sigma;
}

TEST(TextRender, BlurKeepsUniformWhiteAndSpreadsSymmetrically) {
  for (int sigma : {1, 3, 20}) {
    SCOPED_TRACE(sigma);
    TBitmap32 white(30, 7);
    // The alpha starts at 0 but must end at 0xFF, as the blur makes every pixel opaque. At sigma
    // 20 the radius of 61 exceeds both sides of the picture, so the edge handling is tested too.
    white.Clear(0x00FFFFFFu);
    TextGaussianBlur(white, sigma);
    for (int i = 0; i < 30 * 7; ++i) ASSERT_EQ(white.Bits()[i], 0xFFFFFFFFu) << i;
  }
  // One white pixel spreads the same way to both sides and stays brightest in the middle.
  TBitmap32 dot(21, 21);
  dot.Clear(0xFF000000u);
  dot.SetPixel(10, 10, 0xFFFFFFFFu);
  TextGaussianBlur(dot, 2);
  EXPECT_EQ(dot.Pixel(7, 10), dot.Pixel(13, 10));
  EXPECT_EQ(dot.Pixel(10, 7), dot.Pixel(10, 13));
  EXPECT_EQ(dot.Pixel(7, 10), dot.Pixel(10, 7));
  EXPECT_GT(BlueComponent(dot.Pixel(10, 10)), BlueComponent(dot.Pixel(11, 10)));
  EXPECT_GT(BlueComponent(dot.Pixel(11, 10)), 0);
  EXPECT_EQ(dot.Pixel(0, 0), 0xFF000000u);  // beyond the radius of 5
}

// The blur written out plainly from its rule: the sampled kernel, trimmed by tail mass,
// rows then columns, every channel from the unmodified line.
void PlainBlur(TBitmap32& b, double sigma) {
  std::vector<double> g(201);
  double sum = 0;
  // Entry t + 100 holds the weight for distance t. The inner assignment stores it and the outer
  // one adds it to the sum.
  for (int t = -100; t <= 100; ++t) sum += g[size_t(t + 100)] = std::exp(-(t / sigma) * (t / sigma) / 2);
  for (double& v : g) v /= sum;
  // Weights are dropped in pairs from the outside until their total reaches 1/510. For sigma 1,
  // distance 4 adds about 0.0003 and distance 3 about 0.009, which passes the limit and leaves
  // radius 2.
  int r = 100;
  double tail = 0;
  while (tail < 1.0 / 510 && r > 1) tail += 2 * g[size_t(100 + r--)];
  std::vector<double> k(g.begin() + (100 - r), g.begin() + (101 + r));
  // The trimmed weights no longer add up to 1; without this second scaling a uniform area would
  // darken.
  double kept = 0;
  for (double v : k) kept += v;
  for (double& v : k) v /= kept;
  // `at(l, i)` returns a reference to pixel i of line l, so the same code serves rows and columns.
  auto pass = [&](int n, int lines, auto at) {
    for (int l = 0; l < lines; ++l) {
      // The line is copied first because results are written back in place; otherwise later pixels
      // would read values already blurred.
      std::vector<TColor32> in(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) in[size_t(i)] = at(l, i);
      for (int i = 0; i < n; ++i) {
        TColor32 out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
          double v = 0;
          for (int t = -r; t <= r; ++t) v += k[size_t(t + r)] * double((in[size_t(std::clamp(i - t, 0, n - 1))] >> shift) & 0xFF);
          // The conversion below truncates, so this small addition keeps a sum such as
          // 254.99999999 from becoming 254.
          v += 1e-7;
          out |= (v <= 0 ? 0u : v >= 255 ? 255u : TColor32(v)) << shift;
        }
        at(l, i) = out;
      }
    }
  };
  pass(b.Width(), b.Height(), [&](int y, int x) -> TColor32& { return b.ScanLine(y)[x]; });
  // The columns must run second, on the output of the row pass, to follow the stated rule:
  // rounding to bytes in between makes the order matter.
  pass(b.Height(), b.Width(), [&](int x, int y) -> TColor32& { return b.ScanLine(y)[x]; });
}

// The blur's short cuts (black windows, grey lines summed once) give the plain rule's bytes.
TEST(TextRender, BlurMatchesThePlainRule) {
  uint32_t seed = 7;
  // A fixed seed and unsigned wrap-around repeat the same number sequence in each run. Callers
  // take the upper bits, since the low bits of such a generator repeat after short periods.
  auto next = [&seed] { return seed = seed * 134775813u + 1; };
  for (bool grey : {true, false})
    for (double sigma : {1.0, 4.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << (grey ? "grey " : "colour ") << sigma);
      TBitmap32 b(70, 50);
      b.Clear(0);
      // Scattered dots in a black field, as a shadow mask is.
      for (int i = 0; i < 60; ++i) {
        const uint32_t v = next() >> 24;
        const TColor32 c = grey ? (v | (v << 8) | (v << 16)) : (next() & 0xFFFFFFu);
        // Dots fall in columns 15 to 54 and rows 15 to 34. At sigma 1 the radius is 2, so the
        // outer windows are wholly black, while sigma 20 reaches across the picture.
        b.SetPixel(int((next() >> 16) % 40) + 15, int((next() >> 16) % 20) + 15, c);
      }
      // The copy has to be taken before the blur, which overwrites its argument.
      TBitmap32 plain(b);
      TextGaussianBlur(b, sigma);
      PlainBlur(plain, sigma);
      for (int i = 0; i < 70 * 50; ++i) ASSERT_EQ(b.Bits()[i], plain.Bits()[i]) << i;
    }
}

// The whole pass written out plainly, the shadow mask built by stamping the white coverage
// image at every offset of the outline's square.
void PlainRender(TBitmap32& dest, int x, int y, const QString& text, TColor32 color, int blur, TColor32 shadowColor,
                 int shadowPos, int contour, TColor32 contourColor) {
  const TTextRenderMetrics m = TextRenderMetrics(dest.Font().Size(), blur, shadowPos, shadowPos, contour);
  const uint8_t alpha = AlphaComponent(color);
  TBitmap32 big;
  big.Font() = dest.Font();
  CreateTextFont(big.Font(), fqAntialiased, 0);
  // Text is drawn at four times the size, so that each 4 x 4 block becomes one smoothed pixel of
  // coverage.
  big.Font().SetSize(dest.Font().Size() * 4);
  big.Font().Color = 0xFFFFFFFFu;
  big.SetCombineMode(cmBlend);
  const TSize ext = big.TextExtent(text + " ");
  // Both sides become the next multiple of 4 above the needed size (101 gives 104, and so does
  // 100), so downsampling drops no partial block.
  big.SetSize(((ext.cx + 2 * m.Margin) / 4 + 1) * 4, ((ext.cy + 2 * m.Margin) / 4 + 1) * 4);
  big.Clear(0);
  // The margin is in final pixels, but the origin is in enlarged ones. Margin 8 gives 12, which is
  // 3 pixels after downsampling.
  const int origin = ((m.Margin >> 2) + 1) << 2;
  big.Textout(origin, origin, text + "  ");
  // Each layer is the same glyph coverage in another colour; the text colour's alpha acts as
  // master alpha for all of them.
  auto coverage = [&](TColor32 c, TCombineMode combine) {
    TBitmap32 out;
    DownsampleCoverage(out, big, 2, c);
    out.SetDrawMode(dmBlend);
    out.SetMasterAlpha(alpha);
    out.SetCombineMode(combine);
    return out;
  };
  if (blur >= 1) {
    const TBitmap32 white = coverage(0xFFFFFFFFu, cmMerge);
    // Stamping builds the mask from empty, one copy for each offset: radius 3 takes 7 x 7 = 49
    // draws. The outline is thus part of the shape that casts the shadow.
    TBitmap32 mask(white.Width(), white.Height());
    mask.Clear(0);
    for (int i = -m.Cw; i <= m.Cw; ++i)
      for (int j = -m.Cw; j <= m.Cw; ++j) white.DrawTo(mask, i, j);
    TextGaussianBlur(mask, blur);
    TBitmap32 shadow(mask.Width(), mask.Height());
    // The shadow colour is laid down with alpha 0; its opacity then comes from the blurred mask.
    shadow.Clear(shadowColor & 0xFFFFFFu);
    IntensityToAlpha(shadow, mask);
    shadow.SetDrawMode(dmBlend);
    shadow.SetCombineMode(cmMerge);
    shadow.DrawTo(dest, x + m.Dx, y + m.Dy);
  }
  // The layers go on from back to front: shadow, outline, text. In another order the outline would
  // cover the glyphs.
  if (m.Cw > 0) {
    const TBitmap32 k = coverage(contourColor, cmMerge);
    for (int i = -m.Cw; i <= m.Cw; ++i)
      for (int j = -m.Cw; j <= m.Cw; ++j) k.DrawTo(dest, x + i, y + j);
  }
  // Only the text itself follows the destination's combine mode; shadow and outline are merged
  // whatever it is.
  coverage(color, dest.CombineMode()).DrawTo(dest, x, y);
}

TEST(TextRender, ShadowMaskMatchesStampingIt) {
  struct Case {
    int points, blur, pos, contour;
    TColor32 color;
  };
  // The contours give outline radii of 3, 1 and 0, so the mask is built from many stamps, nine and
  // a single one. The second colour is half transparent to bring in the master alpha.
  for (const Case& c : {Case{40, 5, 3, 7, 0xFF000000u}, Case{30, 12, 7, 3, 0x80202020u}, Case{24, 2, 5, 0, 0xFF0000FFu}}) {
    SCOPED_TRACE(testing::Message() << c.points << " pt, blur " << c.blur << ", contour " << c.contour);
    TBitmap32 a(220, 110), b(220, 110);
    for (TBitmap32* d : {&a, &b}) {
      d->Clear(0x000000FFu);
      d->Font().SetSize(c.points);
      d->Font().Style = fsBold;
    }
    RenderText32(a, 6, 8, QStringLiteral("Wg"), c.color, c.blur, 0xFF00FF00u, c.pos, c.pos, c.contour, 0xFFFF0000u);
    PlainRender(b, 6, 8, QStringLiteral("Wg"), c.color, c.blur, 0xFF00FF00u, c.pos, c.contour, 0xFFFF0000u);
    for (int i = 0; i < 220 * 110; ++i) ASSERT_EQ(a.Bits()[i], b.Bits()[i]) << i;
  }
}

TEST(TextRender, CreateTextFontDescribesTheFont) {
  TFont32 f;
  f.Name = QStringLiteral("Default");
  f.Height = -40;
  f.Style = fsBold | fsItalic;
  // The call does two things: it stores the quality in the font passed in and returns the
  // description. The angle 899.6 is rounded to 900.
  const TTextFontDesc d = CreateTextFont(f, fqAntialiased, 899.6);
  EXPECT_EQ(f.Quality, fqAntialiased);
  EXPECT_EQ(d.Height, -40);
  EXPECT_EQ(d.Weight, 700);
  EXPECT_TRUE(d.Italic);
  EXPECT_FALSE(d.Underline);
  EXPECT_EQ(d.Escapement, 900);
  EXPECT_EQ(d.OutPrecision, 7);
  EXPECT_EQ(d.FaceName, FontFaceFor(QStringLiteral("Default")));
  // Together with the line above, this shows that the name "Default" is replaced by a real face,
  // whereas "Arial" below passes through unchanged.
  EXPECT_NE(d.FaceName, QStringLiteral("Default"));
  f.Name = QStringLiteral("Arial");
  f.Style = 0;
  const TTextFontDesc plain = CreateTextFont(f, fqDefault, 0);
  EXPECT_EQ(plain.Weight, 400);
  EXPECT_EQ(plain.OutPrecision, 0);
  EXPECT_EQ(plain.FaceName, QStringLiteral("Arial"));
}

// A white canvas with a black caption; returns how many pixels are reddish and greenish.
struct Counts {
  int red = 0, green = 0, black = 0, grey = 0;
};
Counts Count(const TBitmap32& b) {
  Counts c;
  for (int i = 0; i < b.Width() * b.Height(); ++i) {
    const TColor32 p = b.Bits()[i];
    const int r = RedComponent(p), g = GreenComponent(p), bl = BlueComponent(p);
    // The lead of 30 over both other channels keeps greys and faint tints out of the colour
    // counts.
    if (r > g + 30 && r > bl + 30) ++c.red;
    if (g > r + 30 && g > bl + 30) ++c.green;
    if (p == 0xFF000000u) ++c.black;
    if (r == g && g == bl && r > 0 && r < 255) ++c.grey;
  }
  return c;
}

// Black text, green shadow and red outline on white give each layer a colour that Count can tell
// apart.
TBitmap32 Render(int points, int blur, int dx, int dy, int contour) {
  TBitmap32 b(160, 90);
  b.Clear(0xFFFFFFFFu);
  b.Font().SetSize(points);
  RenderText32(b, 10, 10, QStringLiteral("Hal"), 0xFF000000u, blur, 0xFF00FF00u, dx, dy, contour,
               0xFFFF0000u);
  return b;
}

TEST(TextRender, OutlineOnlyWhenTheRoundedRadiusIsPositive) {
  // At 10 points contour 3 rounds to radius 0 and 7 rounds to 1, so only the second draws red.
  const Counts none = Count(Render(10, 0, 0, 0, 3));
  EXPECT_EQ(none.red, 0);
  EXPECT_GT(none.grey, 0);  // smoothed edges
  const Counts thin = Count(Render(10, 0, 0, 0, 7));
  EXPECT_GT(thin.red, 0);
  // A solid glyph interior is the text colour itself.
  const Counts big = Count(Render(40, 0, 0, 0, 0));
  EXPECT_GT(big.black, 20);
  EXPECT_GT(big.grey, 0);
}

TEST(TextRender, ShadowOnlyWithABlur) {
  const TBitmap32 plain = Render(20, 0, 0, 0, 7);
  const TBitmap32 offset = Render(20, 0, 40, 40, 7);
  ASSERT_EQ(plain.Width(), offset.Width());
  EXPECT_TRUE(std::equal(plain.Bits(), plain.Bits() + 160 * 90, offset.Bits()));
  EXPECT_EQ(Count(offset).green, 0);
  // An offset of 40 at 20 points moves the shadow 8 pixels, so its box starts at row 18, well
  // below the row checked here.
  const TBitmap32 shadowed = Render(20, 2, 40, 40, 7);
  EXPECT_GT(Count(shadowed).green, 0);
  // The shadow lies below and right of the text: nothing green above the glyphs' top row.
  for (int x = 0; x < 160; ++x) EXPECT_EQ(shadowed.Pixel(x, 5), 0xFFFFFFFFu) << x;
}

TEST(TextRender, EmptyDestIsUntouched) {
  TBitmap32 b;
  // An unusual quality serves as a marker: drawing on a real bitmap resets it to the default, so
  // its survival shows that the call returned before touching the font.
  b.Font().Quality = fqNonAntialiased;
  RenderText32(b, 0, 0, QStringLiteral("x"), 0xFF000000u, 5, 0xFF000000u, 10, 10, 10, 0xFFFF0000u);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Font().Quality, fqNonAntialiased);
}

TEST(TextRender, TextStartsInsideTheMarginAndLeavesTheDefaultQuality) {
  TBitmap32 b(200, 100);
  b.Clear(0xFFFFFFFFu);
  b.Font().SetSize(30);
  b.Font().Quality = fqNonAntialiased;
  RenderText32(b, 50, 20, QStringLiteral("I"), 0xFF000000u, 20, 0xFF000000u, 0, 0, 0, 0);
  EXPECT_EQ(b.Font().Quality, fqDefault);
  // Margin 20: the glyph begins 6 pixels into the box, so the column left of the box stays
  // white (the blurred shadow spreads left of the glyph but not past the box).
  for (int y = 0; y < 100; ++y) EXPECT_EQ(b.Pixel(49, y), 0xFFFFFFFFu) << y;
  // Stays -1 if no fully black pixel is found, which fails the final check as well. It also ends
  // the outer loop, since the break leaves only the inner one.
  int firstDark = -1;
  for (int x = 0; x < 200 && firstDark < 0; ++x)
    for (int y = 0; y < 100; ++y)
      if (b.Pixel(x, y) == 0xFF000000u) {
        firstDark = x;
        break;
      }
  // With margin 20 the origin is 24 enlarged pixels, or 6 final ones, and 50 + 6 = 56.
  EXPECT_GE(firstDark, 56);
}

}  // namespace
