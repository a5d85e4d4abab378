/*
 * Exercises caption rendering, from the choice of a font size to finished pixels and the rescaling
 * of a resized caption. The picture tests render short texts into a TBitmap32 and then search its
 * alpha for ink or compare it byte for byte with a second rendering. Expected positions are
 * therefore relative to another caption or line, not to fixed glyph shapes. The rescale and style
 * tests draw nothing and check returned values against tables.
 */
#include "imageops/text_caption.h"

#include <gtest/gtest.h>

namespace {

// The first column (from the left) holding any pixel with some opacity, or -1.
int FirstInkColumn(const TBitmap32& b, int top, int bottom) {
  // Columns form the outer loop, so the first hit is the leftmost in the whole band; `bottom` is
  // exclusive. Only alpha counts, because the transparent background has a non-zero blue byte.
  for (int x = 0; x < b.Width(); ++x)
    for (int y = top; y < bottom; ++y)
      if (b.Pixel(x, y) >> 24) return x;
  return -1;
}
int LastInkColumn(const TBitmap32& b, int top, int bottom) {
  for (int x = b.Width() - 1; x >= 0; --x)
    for (int y = top; y < bottom; ++y)
      if (b.Pixel(x, y) >> 24) return x;
  return -1;
}

// Opaque black text with every other setting left at its default, the reference that the tests
// vary.
TCaptionStyle Plain(int size = 20) {
  TCaptionStyle s;
  s.Size = size;
  s.TextColor = 0xFF000000u;
  return s;
}

TEST(TextCaption, SizesAreKeptReadableAndBounded) {
  // The opening size is a twentieth of the argument: 200 gives 10 and 8000 gives 400. The bounds
  // of 15 and 400 come in a separate step, so 10 becomes 15 while 64 passes unchanged.
  EXPECT_EQ(CaptionOpeningSize(200), 10);
  EXPECT_EQ(CaptionOpeningSize(250), 12);  // 12.5 -> 12, halves to even
  EXPECT_EQ(CaptionOpeningSize(8000), 400);
  EXPECT_EQ(CaptionSizeBounds(CaptionOpeningSize(200)), 15);
  EXPECT_EQ(CaptionSizeBounds(CaptionOpeningSize(30000)), 400);  // 1500 points asked
  EXPECT_EQ(CaptionSizeBounds(64), 64);

  // A 10-point request draws exactly like a 15-point one.
  TBitmap32 small, fifteen;
  TCaptionStyle s = Plain(10);
  RenderCaption(small, {{"Ab"}}, s);
  s.Size = 15;
  RenderCaption(fifteen, {{"Ab"}}, s);
  // The size actually used stays on the bitmap's font, so the raised value can be read back.
  EXPECT_EQ(small.Font().Size(), 15);
  ASSERT_EQ(small.Width(), fifteen.Width());
  ASSERT_EQ(small.Height(), fifteen.Height());
  EXPECT_TRUE(std::equal(small.Bits(), small.Bits() + small.Width() * small.Height(), fifteen.Bits()));
}

TEST(TextCaption, LeadingTabsIndentByTenPixelsEachAndAreNotDrawn) {
  QString rest;
  // Counting stops at the first character that is no tab, so the tab between b and c stays in the
  // rest.
  EXPECT_EQ(LeadingTabs("\t\tab\tc", &rest), 2);
  EXPECT_EQ(rest, "ab\tc");
  EXPECT_EQ(LeadingTabs("x"), 0);

  TBitmap32 plain, tabbed;
  RenderCaption(plain, {{"Hello"}}, Plain());
  RenderCaption(tabbed, {{"\t\tHello"}}, Plain());
  EXPECT_EQ(tabbed.Width(), plain.Width() + 20) << "the indent widens the caption";
  const int h = plain.Height();
  EXPECT_EQ(FirstInkColumn(tabbed, 0, h), FirstInkColumn(plain, 0, h) + 20);
  // Without the tabs the glyphs are the same.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < plain.Width(); ++x) ASSERT_EQ(tabbed.Pixel(x + 20, y), plain.Pixel(x, y)) << x << "," << y;
}

TEST(TextCaption, EachLineTakesItsOwnAlignment) {
  const QString wide = "Wide first line", narrow = "ab";
  TBitmap32 b;
  RenderCaption(b, {{wide}, {narrow, TCaptionAlign::Right}, {narrow, TCaptionAlign::Centre}, {narrow}}, Plain());
  const int h = (b.Height() - 10) / 4;
  ASSERT_GT(h, 0);
  auto band = [&](int line) { return std::pair<int, int>{5 + line * h, 5 + (line + 1) * h}; };
  const auto [t0, b0] = band(0);
  const auto [t1, b1] = band(1);
  const auto [t2, b2] = band(2);
  const auto [t3, b3] = band(3);
  const int left = FirstInkColumn(b, t3, b3);
  const int right = LastInkColumn(b, t1, b1);
  EXPECT_NEAR(right, LastInkColumn(b, t0, b0), 3) << "right-aligned under the widest line's end";
  EXPECT_NEAR(left, FirstInkColumn(b, t0, b0), 3) << "left-aligned under the widest line's start";
  const int centreStart = FirstInkColumn(b, t2, b2);
  // Ten pixels of clearance on both sides rule out a line that is merely left- or right-aligned,
  // before the two gaps are compared.
  EXPECT_GT(centreStart, left + 10);
  EXPECT_LT(LastInkColumn(b, t2, b2), right - 10);
  EXPECT_NEAR(centreStart - left, right - LastInkColumn(b, t2, b2), 3) << "centred between the two";
}

TEST(TextCaption, BackgroundIsTransparentOrTheOpaqueColour) {
  TCaptionStyle s = Plain();
  TBitmap32 b;
  RenderCaption(b, {{"Tx"}}, s);
  EXPECT_EQ(b.Pixel(0, 0), 0x000000FFu);
  s.Transparent = false;
  // The alpha byte given here is 0, yet the pixels must come out with alpha 0xFF: an opaque
  // background takes only the RGB from the style.
  s.Background = 0x00A6CAF0u;
  RenderCaption(b, {{"Tx"}}, s);
  EXPECT_EQ(b.Pixel(0, 0), 0xFFA6CAF0u);
  EXPECT_EQ(b.Pixel(b.Width() - 1, b.Height() - 1), 0xFFA6CAF0u);
}

TEST(TextCaption, ShadowOffsetsApplyOnlyWithAShadow) {
  TCaptionStyle s = Plain(40);
  s.ShadowOffset = 7;
  TBitmap32 noShadow, plain;
  RenderCaption(plain, {{"Ab"}}, Plain(40));
  RenderCaption(noShadow, {{"Ab"}}, s);
  ASSERT_EQ(plain.Width(), noShadow.Width());
  EXPECT_TRUE(std::equal(plain.Bits(), plain.Bits() + plain.Width() * plain.Height(), noShadow.Bits()));
  s.ShadowBlur = 3;
  s.ShadowColor = 0xFFFF0000u;
  TBitmap32 shadowed;
  RenderCaption(shadowed, {{"Ab"}}, s);
  int red = 0;
  for (int i = 0; i < shadowed.Width() * shadowed.Height(); ++i) {
    const TColor32 c = shadowed.Bits()[i];
    // Black text fails the red test and the transparent background fails the alpha test, which
    // leaves pixels dominated by the shadow.
    if ((c >> 24) && ((c >> 16) & 0xFF) > 128 && (c & 0xFF) < 64) ++red;
  }
  EXPECT_GT(red, 0) << "the red shadow shows beside the black text";
}

TEST(TextCaption, ResizingTheLayerRescalesTheFont) {
  struct Case {
    bool afterRender;
    int size;
    double q;
    TCaptionRescale out;
  };
  const Case cases[] = {
      {false, 40, 1.5, {true, 60, true, false}},     // drawn at 60, shown at scale 1
      {false, 150, 2.0, {true, 170, true, true}},    // capped; the dragged rectangle stays
      {false, 170, 1.5, {true, 170, false, true}},   // already at the cap: no new render
      {false, 50, 1.02, {false, 0, false, false}},   // within 2 %
      {false, 50, 0.98, {false, 0, false, false}},
      {false, 50, 0.5, {true, 25, true, false}},
      {false, 50, 0.0, {false, 0, false, false}},    // no width
      {true, 40, 1.0, {true, 40, true, false}},      // every re-render places anew
      {true, 100, 1.5, {true, 150, true, false}},
      {true, 170, 1.7, {true, 170, true, true}},     // shown enlarged by q
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.afterRender ? "render " : "drag ") << c.size << " x " << c.q);
    const TCaptionRescale r = c.afterRender ? RescaleAfterRender(c.size, c.q) : RescaleAfterDrag(c.size, c.q);
    EXPECT_EQ(r.Changed, c.out.Changed);
    // With no change reported the other fields carry no meaning, so the zeros in those rows are
    // never compared.
    if (!r.Changed) continue;
    EXPECT_EQ(r.Size, c.out.Size);
    EXPECT_EQ(r.Place, c.out.Place);
    EXPECT_EQ(r.KeepShown, c.out.KeepShown);
  }
}

TEST(TextCaption, StyleTableHoldsEightStyles) {
  struct Row {
    int index;
    bool shadow;
    TColor32 text, outline;
    bool hasShadow;
    TColor32 shadowColor;
  };
  const Row rows[] = {{0, false, 0xFFFFFFFFu, 0xFFFF0000u, false, 0},
                      {3, true, 0xFFFF8080u, 0xFF804040u, true, 0xFFFFFFFFu},
                      {4, true, 0xFF9933FFu, 0xFFBBEEA6u, true, 0xFF000000u},
                      {7, true, 0xFFFF8000u, 0xFFFFFFFFu, true, 0xFF0000FFu}};
  for (const Row& r : rows) {
    TTextStyle s;
    ASSERT_TRUE(TextStyleAt(r.index, s)) << r.index;
    EXPECT_TRUE(s.Outline);
    EXPECT_EQ(s.Shadow, r.shadow);
    EXPECT_EQ(s.Text, r.text);
    EXPECT_EQ(s.OutlineColor, r.outline);
    EXPECT_EQ(s.HasShadowColor, r.hasShadow);
    if (r.hasShadow) {
      // Row 0 has no shadow colour; its 0 only fills the field.
      EXPECT_EQ(s.ShadowColor, r.shadowColor);
    }
  }
  TTextStyle s;
  // The index just below the table and the one just past its end must both be refused.
  EXPECT_FALSE(TextStyleAt(-1, s));
  EXPECT_FALSE(TextStyleAt(kTextStyleCount, s));
}

}  // namespace
