#include "effects/watercolor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/modal.h"
#include "platform/rtl/random.h"

namespace {

TWaterGrid GridWithStillPaper(int w, int h, const TWaterSetting& setting, const TBitmap32& picture) {
  TWaterGrid grid(w, h, setting);
  TRandomGen r(1);
  grid.FillWaterAndPigment(r);
  grid.LoadColours(picture, r);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) grid.SetSteps(y, x, k, 0);
  return grid;
}

}  // namespace

TEST(Watercolor, PigmentPortionAndColourOrder) {
  const std::vector<std::pair<int, int>> portions = {{0, 1}, {25, 1}, {26, 2}, {37, 2}, {38, 1}, {39, 3}, {255, 3}};
  for (auto [w, d] : portions) EXPECT_EQ(PigmentPortion(w), d) << w;
  // Opaque colours: one more red outranks any green and blue.
  const TColor32 c[4] = {0xFF01'0000u, 0xFF00'FFFFu, 0xFE'FF'FF'FFu, 0xFF00'FF00u};
  EXPECT_EQ(MaxColor(c), 0xFF01'0000u);
  EXPECT_EQ(MinColor(c), 0xFE'FF'FF'FFu);  // less alpha is smaller whatever the colour
}

TEST(Watercolor, PaperTexturesHaveTheirRangesAndMean) {
  long sum = 0, usual = 0;
  for (int y = 0; y < kWaterMapRows; ++y)
    for (int x = 0; x < kWaterMapColumns; ++x) {
      const int v = WaterMap(y, x);
      ASSERT_TRUE(v >= 36 && v <= 48) << v;
      sum += v;
      usual += v >= 41 && v <= 46;
    }
  const double n = kWaterMapRows * kWaterMapColumns;
  EXPECT_NEAR(sum / n, 43.8, 0.15);
  EXPECT_GT(usual / n, 0.98);
  EXPECT_EQ(WaterMap(kWaterMapRows + 2, kWaterMapColumns * 3 + 5), WaterMap(2, 5));  // tiled
  long middle = 0;
  for (int y = 0; y < kPigmentMapRows; ++y)
    for (int x = 0; x < kPigmentMapColumns; ++x) {
      const int v = PigmentMap(y, x);
      ASSERT_TRUE(v >= 42 && v <= 45) << v;
      middle += v == 43 || v == 44;
    }
  EXPECT_GT(middle / double(kPigmentMapRows * kPigmentMapColumns), 0.98);
}

TEST(Watercolor, SmoothingAtCornerEdgeAndInside) {
  const TColor32 A = 0xFF102030u, B = 0xFF000000u;
  // NeighbourMax values of a 4 x 3 picture.
  std::vector<TColor32> nm = {A, A, B, B,  //
                              A, B, B, B,  //
                              B, B, B, A};
  // Corner (0, 0): neighbours A, A, B: two equal -> its own value.
  EXPECT_EQ(SmoothPixel(nm.data(), 4, 3, 0, 0, 7), A);
  // Corner (3, 2): neighbours B, B, B, none equal to A -> their mean, opaque.
  EXPECT_EQ(SmoothPixel(nm.data(), 4, 3, 3, 2, 7), 0xFF000000u);
  // Edge (1, 0) is A with neighbours A, B, A, B, B: two equal.
  EXPECT_EQ(SmoothPixel(nm.data(), 4, 3, 1, 0, 7), A);
  // Inside (1, 1) is B with neighbours A, A, B, A, B, B, B, B: five equal.
  EXPECT_EQ(SmoothPixel(nm.data(), 4, 3, 1, 1, 7), B);
  // An isolated maximum: the rounded mean of its neighbours, halves to even.
  std::vector<TColor32> lone = {0xFF000001u, 0xFF000002u, 0xFF000000u,  //
                                0xFF000000u, 0xFFFFFFFFu, 0xFF000000u,  //
                                0xFF000000u, 0xFF000001u, 0xFF000000u};
  EXPECT_EQ(SmoothPixel(lone.data(), 3, 3, 1, 1, 7), 0xFF000000u);  // blue 4 / 8 = 0.5 -> 0
  lone[2] = 0xFF000008u;
  EXPECT_EQ(SmoothPixel(lone.data(), 3, 3, 1, 1, 7), 0xFF000002u);  // 12 / 8 = 1.5 -> 2
  // No neighbour at all keeps the pixel's colour; a single row uses the neighbours it has.
  const TColor32 one = 0x80123456u;
  EXPECT_EQ(SmoothPixel(&one, 1, 1, 0, 0, 0x80ABCDEFu), 0x80ABCDEFu);
  std::vector<TColor32> row = {A, B, B};
  EXPECT_EQ(SmoothPixel(row.data(), 3, 1, 0, 0, 7), 0xFF000000u);  // one neighbour: its value

  std::vector<TColor32> colours = {1, 5, 3, 9, 2, 4}, out(6);
  NeighbourhoodMax(colours.data(), 3, 2, out.data());
  EXPECT_EQ(out, (std::vector<TColor32>{9, 9, 5, 5, 9, 5}));
}

TEST(Watercolor, ColoursTravelAtMostNStepsPlusTheDilation) {
  const int size = 21, c = 10, n = 3;
  TBitmap32 picture(size, size);
  picture.Clear(0xFF000000u);
  picture.SetPixel(c, c, 0xFFFFFFFFu);
  TRandomGen r(42);
  TWaterGrid grid(size, size, kWaterPresets[0]);
  grid.FillWaterAndPigment(r);
  grid.LoadColours(picture, r);
  int reached = 0;
  for (int i = 0; i < n; ++i) {
    grid.MovePhase();
    grid.MixPhase();
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int d = std::max(std::abs(x - c), std::abs(y - c));
      if (grid.Colour(y, x) != 0xFF000000u) {
        EXPECT_LE(d, n) << x << "," << y;
        reached = std::max(reached, d);
      }
      // Preset 1 never moves water or pigment.
      EXPECT_GE(grid.WaterCount(y, x), 36);
    }
  EXPECT_GE(reached, 1);
  grid.Finish(picture);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (std::max(std::abs(x - c), std::abs(y - c)) > n + 2) {
        EXPECT_EQ(picture.Pixel(x, y), 0xFF000000u);
      }
    }
}

TEST(Watercolor, PushesCostPigmentAndWaterEvenOutside) {
  TBitmap32 picture(2, 2);
  picture.Clear(0xFF404040u);
  picture.SetPixel(0, 0, 0xFF101010u);
  // Preset 3: evaporation only.
  TWaterGrid evaporating = GridWithStillPaper(2, 2, kWaterPresets[2], picture);
  evaporating.SetWaterCount(0, 0, 40);
  evaporating.SetPigmentCount(0, 0, 44);
  evaporating.SetSteps(0, 0, 0, 1);  // up-left: outside
  evaporating.MoveParticle(0, 0, 0, 0xFF101010u);
  EXPECT_EQ(evaporating.WaterCount(0, 0), 39);
  EXPECT_EQ(evaporating.PigmentCount(0, 0), 44);

  // Preset 4: the pigment portion of 40 water (3) leaves too, outside or in.
  TWaterGrid pigmented = GridWithStillPaper(2, 2, kWaterPresets[3], picture);
  pigmented.SetWaterCount(0, 0, 40);
  pigmented.SetPigmentCount(0, 0, 44);
  pigmented.SetPigmentCount(1, 1, 43);
  pigmented.SetSteps(0, 0, 0, 1);
  pigmented.MoveParticle(0, 0, 0, 0xFF101010u);
  EXPECT_EQ(pigmented.WaterCount(0, 0), 39);
  EXPECT_EQ(pigmented.PigmentCount(0, 0), 41);
  pigmented.SetSteps(0, 0, 2, 1);  // down-right: into (1, 1)
  pigmented.MoveParticle(0, 0, 2, 0xFF101010u);
  EXPECT_EQ(pigmented.WaterCount(0, 0), 38);
  EXPECT_EQ(pigmented.PigmentCount(0, 0), 38);
  EXPECT_EQ(pigmented.PigmentCount(1, 1), 46);
  EXPECT_EQ(pigmented.Received(1, 1, 2), 0xFF101010u);
  // (1, 1) now holds less water than pigment: the mix keeps the smallest colour.
  pigmented.SetWaterCount(1, 1, 30);
  pigmented.MixPhase();
  EXPECT_EQ(pigmented.Colour(1, 1), 0xFF101010u);
  EXPECT_EQ(pigmented.Colour(0, 1), 0xFF404040u);
}

TEST(Watercolor, SeededRunsRepeatAndTinyPicturesWork) {
  TBitmap32 a(30, 20);
  TRandomGen fill(9);
  for (int i = 0; i < 600; ++i) a.Bits()[i] = 0xFF000000u | uint32_t(fill.Random(1 << 24));
  TBitmap32 b(a), c(a);
  TRandomGen r1(5), r2(5), r3(6);
  Watercolor(a, kWaterPresets[0], 4, r1);
  Watercolor(b, kWaterPresets[0], 4, r2);
  Watercolor(c, kWaterPresets[0], 4, r3);
  EXPECT_EQ(std::vector<TColor32>(a.Bits(), a.Bits() + 600), std::vector<TColor32>(b.Bits(), b.Bits() + 600));
  EXPECT_NE(std::vector<TColor32>(a.Bits(), a.Bits() + 600), std::vector<TColor32>(c.Bits(), c.Bits() + 600));

  TBitmap32 one(1, 1);
  one.SetPixel(0, 0, 0xFF336699u);
  Watercolor(one, kWaterPresets[3], 12, r1);
  EXPECT_EQ(one.Pixel(0, 0), 0xFF336699u);
  TBitmap32 line(7, 1), column(1, 7);
  line.Clear(0xFF224466u);
  column.Clear(0xFF224466u);
  Watercolor(line, kWaterPresets[1], 5, r1);
  Watercolor(column, kWaterPresets[2], 5, r1);
  EXPECT_EQ(line.Pixel(3, 0), 0xFF224466u);
  EXPECT_EQ(column.Pixel(0, 6), 0xFF224466u);
}

TEST(Watercolor, EngineObjectUsesPresetOneAndReportsAnEmptyPicture) {
  EnsureApplication();
  TMainWater water;
  TWaterSetting s;
  water.GetSetting(s);
  EXPECT_FALSE(s.DifferenceColor);
  EXPECT_TRUE(s.RandomPaper);
  EXPECT_EQ(s.HeightPaper, 1);
  {
    TScopedModalScript script;
    script.QueueMessage(mrOk);
    water.RunClick(nullptr);
    EXPECT_EQ(script.MessageTexts(), QStringList{QStringLiteral("Изображение не загружено")});
  }
  water.Bitmap().SetSize(8, 6);
  water.Bitmap().Clear(0xFF808080u);
  int asked = 0;
  water.DetailLevel = [&] {
    ++asked;
    return 2;
  };
  water.RunClick(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(water.Bitmap().Pixel(4, 3), 0xFF808080u);
}

TEST(Watercolor, FastPathsGiveTheSameBytes) {
  // Preset 1 finds its pushes once; the step-by-step phases must give the same picture, and
  // the inner-pixel smoothing the same as SmoothPixel.
  TBitmap32 picture(37, 23);
  TRandomGen fill(11);
  for (int i = 0; i < 37 * 23; ++i) picture.Bits()[i] = 0xFF000000u | uint32_t(fill.Random(1 << 24));
  TWaterSetting tall = kWaterPresets[0];
  tall.HeightPaper = 3;  // several pushers on one diagonal: the last in row order wins
  TWaterSetting fixed = kWaterPresets[1];
  fixed.RandomPaper = false;
  fixed.HeightPaper = 2;
  const TWaterSetting settings[] = {kWaterPresets[0], kWaterPresets[1], tall, fixed};
  for (int preset = 0; preset < 4; ++preset) {
    TBitmap32 fast(picture), slow(picture);
    TRandomGen r1(21), r2(21);
    Watercolor(fast, settings[preset], 6, r1);
    TWaterGrid grid(37, 23, settings[preset]);
    grid.FillWaterAndPigment(r2);
    grid.LoadColours(slow, r2);
    for (int i = 0; i < 6; ++i) {
      // The move phase pixel by pixel, as the general engine runs it.
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
          if (grid.WaterCount(y, x) == 0) continue;
          const TColor32 c = grid.Colour(y, x);
          for (int k = 0; k < 4; ++k)
            if (grid.Steps(y, x, k) > 0) grid.MoveParticle(y, x, k, c);
        }
      grid.MixPhase();
    }
    std::vector<TColor32> colours(37 * 23), nm(37 * 23);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) colours[size_t(y) * 37 + size_t(x)] = grid.Colour(y, x);
    NeighbourhoodMax(colours.data(), 37, 23, nm.data());
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x)
        slow.SetPixel(x, y, SmoothPixel(nm.data(), 37, 23, x, y, colours[size_t(y) * 37 + size_t(x)]));
    EXPECT_EQ(std::vector<TColor32>(fast.Bits(), fast.Bits() + 37 * 23),
              std::vector<TColor32>(slow.Bits(), slow.Bits() + 37 * 23))
        << preset;
  }
}

TEST(Watercolor, MixPhaseOverManyRowChunksMatchesTheRule) {
  // Pictures tall enough to be mixed in several chunks of rows: every pixel must still see
  // its pushers' colours from before the phase, also across the seams between chunks.
  const int w = 41, h = 203;
  TBitmap32 picture(w, h);
  TRandomGen fill(77);
  for (int i = 0; i < w * h; ++i) picture.Bits()[i] = 0xFF000000u | uint32_t(fill.Random(1 << 24));
  TWaterSetting tall = kWaterPresets[1];
  tall.HeightPaper = 7;
  TWaterSetting fixed = kWaterPresets[0];
  fixed.RandomPaper = false;
  fixed.HeightPaper = 2;
  for (const TWaterSetting& setting : {kWaterPresets[0], tall, fixed, kWaterPresets[3]}) {
    TRandomGen r(3);
    TWaterGrid grid(w, h, setting);
    grid.FillWaterAndPigment(r);
    grid.LoadColours(picture, r);
    for (int iteration = 0; iteration < 3; ++iteration) {
      grid.MovePhase();
      std::vector<TColor32> expected(size_t(w) * h), before(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          TColor32 received[4];
          for (int k = 0; k < 4; ++k) received[k] = grid.Received(y, x, k);
          const TColor32 c = grid.Colour(y, x);
          before[size_t(y) * w + size_t(x)] = c;
          const bool smallest = setting.DifferenceColor && grid.WaterCount(y, x) < grid.PigmentCount(y, x);
          expected[size_t(y) * w + size_t(x)] =
              smallest ? std::min(c, MinColor(received)) : std::max(c, MaxColor(received));
        }
      grid.MixPhase();
      std::vector<TColor32> got(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) got[size_t(y) * w + size_t(x)] = grid.Colour(y, x);
      ASSERT_EQ(got, expected) << "height " << int(setting.HeightPaper) << ", iteration " << iteration;
      ASSERT_NE(got, before);
    }
  }
}

TEST(Watercolor, RandomStepsFollowOneSequenceAndLeaveTheGeneratorAfterIt) {
  // The steps are drawn four a pixel, rows top to bottom, from the caller's generator, which
  // ends where a plain loop over the picture would leave it.
  const int w = 613, h = 509;  // enough pixels to be split across threads
  TBitmap32 picture(w, h);
  picture.Clear(0xFF102030u);
  const TWaterSetting setting = kWaterPresets[0];
  TRandomGen r(12345);
  TWaterGrid grid(w, h, setting);
  grid.LoadColours(picture, r);
  TRandomGen plain(12345);
  bool same = true;
  for (int y = 0; y < h && same; ++y)
    for (int x = 0; x < w && same; ++x)
      for (int k = 0; k < 4; ++k) same = same && grid.Steps(y, x, k) == plain.Random(setting.HeightPaper + 1);
  EXPECT_TRUE(same);
  EXPECT_EQ(r.Seed(), plain.Seed());
}
