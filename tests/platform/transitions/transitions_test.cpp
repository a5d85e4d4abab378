// Every transition starts at the old picture, ends at the new one and shows something of
// both on the way; the moving ones move where they should.
#include "platform/transitions/transitions.h"

#include "platform/rtl/random.h"

#include <gtest/gtest.h>

namespace {

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Counts pixels equal to each picture.
std::pair<int, int> Count(const QImage& frame, const QImage& a, const QImage& b) {
  int na = 0, nb = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      na += frame.pixel(x, y) == a.pixel(x, y);
      nb += frame.pixel(x, y) == b.pixel(x, y);
    }
  return {na, nb};
}

}  // namespace

TEST(Transitions, EveryKindRunsFromOldToNew) {
  const QImage from = Solid(160, 90, qRgb(200, 30, 30));
  const QImage to = Solid(160, 90, qRgb(20, 40, 220));
  TRandomGen random(7);
  for (int kind = 0; kind < kTransitionKinds; ++kind) {
    SCOPED_TRACE(kind);
    const TTransitionSettings s = SlideTransitionSettings(kind, random);
    QImage out;
    DrawTransitionFrame(s, from, to, 0, out);
    EXPECT_EQ(out, from);
    DrawTransitionFrame(s, from, to, 1, out);
    EXPECT_EQ(out, to);
    DrawTransitionFrame(s, from, to, 0.5, out);
    ASSERT_EQ(out.size(), from.size());
    const auto [na, nb] = Count(out, from, to);
    EXPECT_LT(na, 160 * 90);
    EXPECT_LT(nb, 160 * 90);
    // Later frames show more of the new picture (blend mixes every pixel instead).
    QImage early, late;
    DrawTransitionFrame(s, from, to, 0.3, early);
    DrawTransitionFrame(s, from, to, 0.8, late);
    if (kind != ttBlend) {
      EXPECT_LT(Count(early, from, to).second, Count(late, from, to).second);
    }
  }
}

TEST(Transitions, PushBlendAndDirections) {
  QImage from(100, 10, QImage::Format_RGB32);
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 10; ++y) from.setPixel(x, y, qRgb(x, 0, 0));
  const QImage to = Solid(100, 10, qRgb(0, 0, 255));
  TTransitionSettings s;
  s.kind = ttPush;
  QImage out;
  DrawTransitionFrame(s, from, to, 0.25, out);
  EXPECT_EQ(qRed(out.pixel(0, 5)), 25);  // the old picture moved 25 pixels to the left
  EXPECT_EQ(out.pixel(75, 5), to.pixel(0, 5));

  s.kind = ttBlend;
  DrawTransitionFrame(s, Solid(4, 4, qRgb(0, 0, 0)), Solid(4, 4, qRgb(200, 100, 50)), 0.5, out);
  EXPECT_EQ(out.pixel(1, 1), qRgb(100, 50, 25));

  // A wipe towards the left uncovers the new picture on the right first; towards the right,
  // on the left.
  s.kind = ttWipe;
  const QImage black = Solid(100, 10, qRgb(0, 0, 0)), white = Solid(100, 10, qRgb(255, 255, 255));
  s.direction = tdLeft;
  DrawTransitionFrame(s, black, white, 0.4, out);
  EXPECT_EQ(out.pixel(99, 0), white.pixel(0, 0));
  EXPECT_EQ(out.pixel(0, 0), black.pixel(0, 0));
  s.direction = tdRight;
  DrawTransitionFrame(s, black, white, 0.4, out);
  EXPECT_EQ(out.pixel(0, 0), white.pixel(0, 0));
  EXPECT_EQ(out.pixel(99, 0), black.pixel(0, 0));
}
