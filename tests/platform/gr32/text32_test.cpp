#include "platform/gr32/bitmap32.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>
#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

struct Ink {
  int count = 0;
  TRect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  bool colourKept = true;
};

// Pixels with non-zero alpha on a transparent bitmap; every one must carry `colour`.
Ink InkOf(const TBitmap32& b, TColor32 colour) {
  Ink ink;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 p = b.Pixel(x, y);
      if (AlphaComponent(p) == 0) continue;
      ++ink.count;
      ink.colourKept = ink.colourKept && (p & 0x00FFFFFFu) == (colour & 0x00FFFFFFu);
      ink.box.Left = std::min(ink.box.Left, x);
      ink.box.Top = std::min(ink.box.Top, y);
      ink.box.Right = std::max(ink.box.Right, x + 1);
      ink.box.Bottom = std::max(ink.box.Bottom, y + 1);
    }
  return ink;
}

}  // namespace

TEST(Text32, ArialResolvesToLiberationSansAndExtentsAreGdiLike) {
  TBitmap32 b(10, 10);
  b.Font().Name = "Arial Cyr";
  b.Font().SetSize(10);
  EXPECT_EQ(b.Font().Height, -13);
  EXPECT_EQ(b.Font().Size(), 10);
  const TSize e = b.TextExtent("Hello");
  EXPECT_GT(e.cx, 0);
  EXPECT_GT(e.cy, 13);  // ascent + descent exceeds the em height
  EXPECT_EQ(b.TextWidth("Hello"), e.cx);
  EXPECT_EQ(b.TextHeight("Hello"), e.cy);
  // Widths add up: the sum of advances, no kerning between the two halves.
  EXPECT_EQ(b.TextWidth("AVAV"), 2 * b.TextWidth("AV"));
  EXPECT_GT(b.TextWidth("WWW"), b.TextWidth("iii"));
  // Larger fonts measure larger; a positive height is the cell height.
  b.Font().SetSize(40);
  EXPECT_GT(b.TextWidth("Hello"), 3 * e.cx);
  b.Font().Height = 50;
  EXPECT_NEAR(b.TextHeight("x"), 50, 1);
  // Bold is wider.
  b.Font().SetSize(20);
  const int plain = b.TextWidth("Lumerel");
  b.Font().Style = fsBold;
  EXPECT_GT(b.TextWidth("Lumerel"), plain);
  // The family really is Liberation Sans.
  QFont probe(QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QFontInfo(probe).family(), QStringLiteral("Liberation Sans"));
}

TEST(Text32, RenderTextInkStaysInTheCellInTheColour) {
  TBitmap32 b(200, 60);
  b.Clear(0u);
  b.Font().Name = "Arial";
  b.Font().SetSize(20);
  const TColor32 colour = Color32(200, 30, 40);
  const QString text = QString::fromUtf8("Календарь 2027");  // Cyrillic must draw
  const TSize e = b.TextExtent(text);
  b.RenderText(10, 5, text, 2, colour);
  const Ink ink = InkOf(b, colour);
  EXPECT_GT(ink.count, 100);
  EXPECT_TRUE(ink.colourKept);
  EXPECT_GE(ink.box.Left, 10 - 2);
  EXPECT_GE(ink.box.Top, 5);
  EXPECT_LE(ink.box.Right, 10 + e.cx + 2);
  EXPECT_LE(ink.box.Bottom, 5 + e.cy);
  // Anti-aliased: some partly covered pixels; hard edges (negative level): none.
  bool partial = false;
  for (int i = 0; i < b.Width() * b.Height(); ++i) {
    const int a = AlphaComponent(b.Bits()[i]);
    partial = partial || (a > 0 && a < 255);
  }
  EXPECT_TRUE(partial);
  b.Clear(0u);
  b.RenderText(10, 5, text, -1, colour);
  for (int i = 0; i < b.Width() * b.Height(); ++i) {
    const int a = AlphaComponent(b.Bits()[i]);
    ASSERT_TRUE(a == 0 || a == 255) << a;
  }
  // Each Cyrillic letter draws something (no missing-glyph boxes of equal ink).
  TBitmap32 one(40, 40);
  one.Font().SetSize(20);
  one.Clear(0u);
  one.RenderText(2, 2, QString::fromUtf8("Ж"), 1, colour);
  const int zhe = InkOf(one, colour).count;
  one.Clear(0u);
  one.RenderText(2, 2, QString::fromUtf8("г"), 1, colour);
  EXPECT_GT(zhe, 0);
  EXPECT_GT(zhe, InkOf(one, colour).count);
}

TEST(Text32, TextoutUsesTheFontColourAndClipsAtTheEdges) {
  TBitmap32 b(30, 20);
  b.Clear(0xFF000000u);
  b.Font().SetSize(14);
  b.Font().Color = 0xFFFFFFFFu;
  b.Textout(-8, 12, "MMMMMMMM");  // runs off the left and bottom edges
  int white = 0;
  for (int i = 0; i < 30 * 20; ++i) white += b.Bits()[i] == 0xFFFFFFFFu;
  EXPECT_GT(white, 5);
  // Entirely outside: nothing drawn, nothing crashes.
  b.Clear(0xFF000000u);
  b.Textout(1000, 1000, "far away");
  b.RenderText(-100000, 5, "left", 0, 0xFFFFFFFFu);
  for (int i = 0; i < 30 * 20; ++i) ASSERT_EQ(b.Bits()[i], 0xFF000000u);
}

// Measures come from fonts kept per name, style and size and scaled from one resolved face;
// they must equal what a freshly resolved font gives, at every size a fit walks through,
// for a Latin, a Cyrillic and a fallback character.
TEST(Text32, KeptFontsMeasureLikeFreshOnes) {
  const QString text = QString::fromUtf8("Январь 16 Wq€ぁ");
  struct Face {
    const char* name;
    TFontStyles style;
    const char* family;
  };
  for (const Face& f : {Face{"Arial", 0, "Liberation Sans"}, Face{"Arial", fsBold | fsItalic, "Liberation Sans"},
                        Face{"DejaVu Serif", fsBold, "DejaVu Serif"}}) {
    for (int px : {1, 6, 7, 13, 40, 97, 301, 640}) {
      SCOPED_TRACE(testing::Message() << f.name << " " << int(f.style) << " " << px);
      TBitmap32 b;
      b.Font().Name = f.name;
      b.Font().Style = f.style;
      b.Font().Height = -px;
      QFont q(f.family);
      q.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
      q.setHintingPreference(QFont::PreferNoHinting);
      q.setKerning(false);
      q.setBold(f.style & fsBold);
      q.setItalic(f.style & fsItalic);
      q.setPixelSize(px);
      const QFontMetrics m(q);
      const QFontMetricsF mf(q);
      int width = 0;
      for (QChar c : text) width += int(std::nearbyint(mf.horizontalAdvance(QString(c))));
      EXPECT_EQ(b.TextExtent(text), (TSize{width, m.ascent() + m.descent()}));
      EXPECT_EQ(b.TextExtent(text), (TSize{width, m.ascent() + m.descent()}));  // kept
    }
  }
}
