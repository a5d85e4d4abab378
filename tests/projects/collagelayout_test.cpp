/*
 * Checks the arithmetic behind a photo collage: grid, photo rectangles, random shift and tilt,
 * cropping, presets, page sizes and the advice on how many photos to add or remove. CollageGrid
 * works out margin, cells and gap, and CollageLayout's rectangles are compared with cells of that
 * grid. The caller passes in the random generator, so a fixed seed makes a layout repeatable.
 * Expected values are exact pixels, so a changed rounding step fails here.
 */
#include "projects/collagelayout.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One table of grids: the default sheet, a short list, and the margin's shares of the
// random shift and tilt (each widens it even at small amplitudes).
TEST(CollageLayout, GridTable) {
  struct Case {
    int count;
    bool randPos;
    int posAmp;
    bool randAngle;
    int angleAmp;
    int margin, n, cw, ch, gap;
  };
  // While a flag is off its amplitude has no effect, and the margin is 0.02 * 1600 = 32. The
  // columns are the smallest n with n * n >= count: 5 and 9 give 3, 10 gives 4. For n = 3 a cell
  // is (1600 - 64) / 3 = 512 wide and round(1136 / 3) = 379 high; the gap is round(0.02 * 512) =
  // 10.
  const Case cases[] = {
      {9, false, 20, false, 15, 32, 3, 512, 379, 10},
      {5, false, 20, false, 15, 32, 3, 512, 379, 10},
      {4, false, 20, false, 15, 32, 2, 768, 568, 15},
      {10, false, 20, false, 15, 32, 4, 384, 284, 8},
      // k = 0.02 + 0.001: margin round(33.6) = 34.
      {9, true, 1, false, 15, 34, 3, 511, 377, 10},
      // k = 0.02 + 0.0005: margin round(32.8) = 33.
      {9, false, 20, true, 1, 33, 3, 511, 378, 10},
      {9, true, 25, true, 25, 92, 3, 472, 339, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.randPos << c.posAmp << " " << c.randAngle << c.angleAmp);
    TCollageSettings s;
    s.RandPos = c.randPos;
    s.PosAmp = c.posAmp;
    s.RandAngle = c.randAngle;
    s.AngleAmp = c.angleAmp;
    const TCollageGrid g = CollageGrid(1600, 1200, c.count, s);
    EXPECT_EQ(g.Margin, c.margin);
    EXPECT_EQ(g.Columns, c.n);
    EXPECT_EQ(g.CellW, c.cw);
    EXPECT_EQ(g.CellH, c.ch);
    EXPECT_EQ(g.Gap, c.gap);
  }
  // With no photos there are no columns, and a cell lookup on that grid must still return an empty
  // rectangle.
  EXPECT_EQ(CollageGrid(1600, 1200, 0, {}).Columns, 0);
  EXPECT_EQ(CollageCellRect(CollageGrid(1600, 1200, 0, {}), 0, 0), TRect{});
}

TEST(CollageLayout, PlacesRowByRowAndLeavesLastRowsEmpty) {
  TRandomGen rng(1);
  const TSize page = CollagePageSize(kCollageDefaultFormat, true);
  ASSERT_EQ(page, (TSize{1600, 1200}));
  const std::vector<TRect> nine = CollageLayout(page.cx, page.cy, 9, {}, rng);
  ASSERT_EQ(nine.size(), 9u);
  // Each photo is its cell drawn in by the gap on every side. Photo 4 sits in row 1, column 1:
  // left 32 + 512 + 10 = 554, right 32 + 1024 - 10 = 1046, top 32 + 379 + 10 = 421.
  EXPECT_EQ(nine[4], (TRect{554, 421, 1046, 780}));
  EXPECT_EQ(nine[0], (TRect{42, 42, 534, 401}));
  EXPECT_EQ(nine[8], (TRect{1066, 800, 1558, 1159}));
  EXPECT_EQ(rng.Seed(), 1u);  // no shift: nothing drawn

  const std::vector<TRect> five = CollageLayout(page.cx, page.cy, 5, {}, rng);
  ASSERT_EQ(five.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(five[i].Top, 42) << i;
  EXPECT_EQ(five[3], nine[3]);
  EXPECT_EQ(five[4], nine[4]);
  for (const TRect& r : five) EXPECT_LT(r.Bottom, 800);  // the third row stays empty
}

TEST(CollageLayout, ShiftMovesBothAxesWithinAmplitude) {
  TCollageSettings s;
  s.RandPos = true;
  s.PosAmp = 25;
  // Both generators share a seed: the layout consumes the first, and the second replays its draws,
  // one per photo in index order. An extra or reordered draw would break the match.
  TRandomGen rng(7), replay(7);
  const TCollageGrid g = CollageGrid(1600, 1200, 9, s);
  const std::vector<TRect> rects = CollageLayout(1600, 1200, 9, s, rng);
  const int a = int(std::nearbyint(0.25 * g.CellW));
  std::set<int> seen;
  for (int i = 0; i < 9; ++i) {
    // The cell is 485 wide here, so a = 121 and Random(242) gives 0 to 241: d runs from 121 down
    // to -120.
    const int d = a - replay.Random(2 * a);
    EXPECT_GT(d, -a);
    EXPECT_LE(d, a);
    seen.insert(d);
    EXPECT_EQ(rects[i], CollageCellRect(g, i, d)) << i;
  }
  EXPECT_GT(seen.size(), 1u);
  const TRect base = CollageCellRect(g, 4, 0), moved = CollageCellRect(g, 4, -5);
  EXPECT_EQ(moved.Left - base.Left, -5);
  EXPECT_EQ(moved.Bottom - base.Bottom, -5);
}

TEST(CollageLayout, AngleAmplitudeOneGivesZeroOrOne) {
  TRandomGen rng(12345);
  std::set<int> seen;
  // As with the shift, the range is lopsided: amplitude n gives -n + 1 to n.
  for (int i = 0; i < 200; ++i) seen.insert(CollageAngle(1, rng));
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
  for (int i = 0; i < 500; ++i) {
    const int a = CollageAngle(25, rng);
    EXPECT_GE(a, -24);
    EXPECT_LE(a, 25);
  }
}

TEST(CollageLayout, AspectCropThreshold) {
  struct Case {
    int w, h, cw, ch;
    TRect crop;
  };
  // The cell's ratio is 540 / 400 = 1.35. A small mismatch keeps the whole photo; a larger one
  // cuts it to 1.35 about the centre. The half offset 129.5 goes to the even 130, so the bottom is
  // 130 + 741 = 871. A cell without width leaves the photo whole.
  const Case cases[] = {
      {1500, 1000, 540, 400, {0, 0, 1500, 1000}},  // 1.5 in 1.35: stretched later
      {1000, 1000, 540, 400, {0, 130, 1000, 871}},  // 1.0 in 1.35: 1000 x 741, offset round(129.5)
      {3000, 1000, 540, 400, {825, 0, 2175, 1000}},  // wider than the cell: 1350 x 1000
      {1000, 1000, 0, 400, {0, 0, 1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch);
    EXPECT_EQ(CollageAspectCrop(c.w, c.h, c.cw, c.ch), c.crop);
  }
}

TEST(CollageLayout, PresetsLeaveDashesAndShape) {
  TCollageSettings s;
  // Marker values that the presets below do not use: a field still holding its marker was left
  // alone. An amplitude is replaced only where the preset turns its random flag on.
  s.PosAmp = 77;
  s.AngleAmp = 66;
  s.LayForm = 3;
  ASSERT_TRUE(ApplyCollagePreset(1, s));
  EXPECT_EQ(s.CanvasPole, 30);
  EXPECT_EQ(s.PhotoPole, 80);
  EXPECT_FALSE(s.RandPos);
  EXPECT_EQ(s.PosAmp, 77);
  EXPECT_EQ(s.AngleAmp, 66);
  ASSERT_TRUE(ApplyCollagePreset(3, s));
  EXPECT_TRUE(s.RandPos);
  EXPECT_EQ(s.PosAmp, 25);
  EXPECT_FALSE(s.RandAngle);
  EXPECT_EQ(s.AngleAmp, 66);
  ASSERT_TRUE(ApplyCollagePreset(5, s));
  EXPECT_EQ(s.CanvasPole, 1);
  EXPECT_EQ(s.PosAmp, 45);
  EXPECT_TRUE(s.RandAngle);
  EXPECT_EQ(s.AngleAmp, 50);
  EXPECT_EQ(s.LayForm, 3);
  EXPECT_EQ(CollagePresetText(5), QStringLiteral("Коллаж \"полный хаос\" "));
  const TCollageSettings before = s;
  EXPECT_FALSE(ApplyCollagePreset(6, s));
  EXPECT_EQ(s.CanvasPole, before.CanvasPole);
}

TEST(CollageLayout, PageSizes) {
  EXPECT_EQ(CollagePageSize(0, false), (TSize{2480, 3508}));
  EXPECT_EQ(CollagePageSize(0, true), (TSize{3508, 2480}));
  EXPECT_EQ(CollagePageSize(13, true), (TSize{640, 480}));
  EXPECT_EQ(CollagePageSize(99, true), (TSize{1600, 1200}));
  EXPECT_EQ(CollageFormatText(8), QStringLiteral("1600 x 1200 точек"));
}

TEST(CollageLayout, CountAdvice) {
  struct Case {
    int count;
    const char* text;
    bool create, bold;
  };
  // The goal is a full square grid, and the nearer square leads the advice: 7 is 2 short of 9 and
  // 3 above 4, so adding comes first. Below 4 no collage can be created.
  const Case cases[] = {
      {3, "Слишком мало фотографий. Добавьте ещё несколько файлов.", false, false},
      {4, "Вы добавили оптимальное число фотографий. Можно создавать коллаж.", true, true},
      {5, "Для законченной композиции следует УДАЛИТЬ 1 ФОТО (или добавить 4 фото)", true, false},
      {7, "Для законченной композиции следует ДОБАВИТЬ 2 ФОТО (или удалить 3 фото)", true, false},
      {9, "Вы добавили оптимальное число фотографий. Можно создавать коллаж.", true, true},
      {10, "Для законченной композиции следует УДАЛИТЬ 1 ФОТО (или добавить 6 фото)", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const TCollageAdvice a = CollageCountAdvice(c.count);
    EXPECT_EQ(a.Text, QString::fromUtf8(c.text));
    EXPECT_EQ(a.CanCreate, c.create);
    EXPECT_EQ(a.Bold, c.bold);
  }
  TCollageTexts en;
  en.Selected = "Selected 100%";
  en.Photos = "photos";
  en.Photo = "photo";
  en.NeedAdd = "For a complete composition, ADD";
  en.NeedRemove = "For a complete composition, REMOVE";
  en.AltDel = "PHOTOS (or remove";
  en.AltAdd = "PHOTOS (or add";
  en.AltDelOne = "PHOTO (or remove";
  en.AltAddOne = "PHOTO (or add";
  EXPECT_EQ(CollageCountText(7, en), QStringLiteral("Selected 100% 7 photos"));
  EXPECT_EQ(CollageCountText(1, en), QStringLiteral("Selected 100% 1 photo"));
  EXPECT_EQ(CollageCountText(7), QStringLiteral("Выбрано 7 фото"));
  // In a language with plurals, a count of one takes the singular.
  EXPECT_EQ(CollageCountAdvice(10, en).Text, "For a complete composition, REMOVE 1 PHOTO (or add 6 photos)");
  EXPECT_EQ(CollageCountAdvice(8, en).Text, "For a complete composition, ADD 1 PHOTO (or remove 4 photos)");
  EXPECT_EQ(CollageCountAdvice(7, en).Text, "For a complete composition, ADD 2 PHOTOS (or remove 3 photos)");
}

}  // namespace
