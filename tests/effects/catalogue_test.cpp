// The catalogue's registry, the arguments of its effect tables, and its own effects.
#include "effects/catalogue.h"

#include <QDir>
#include <QFile>

#include <set>

#include "effects/catalogueown.h"
#include "effects/effectsteps.h"
#include "platform/rtl/inifiles.h"
#include "tests/effects/catalogue_fixture.h"

using namespace catalogue_test;

// The totals hang together: the modes per page add up to 33, as do 25 galleries and 8 panels.
// Adding a mode means changing its page's count, the total and one of the two kinds.
TEST(CatalogueRegistry, PagesModesGalleriesAndKeys) {
  ASSERT_EQ(CataloguePages().size(), 7u);
  EXPECT_EQ(CatalogueModes().size(), 33u);
  EXPECT_EQ(CataloguePresetTotal(), 332);
  const int perPage[7] = {5, 5, 3, 5, 4, 7, 4};
  int galleries = 0, panels = 0;
  std::set<std::string> keys;
  for (int page = 0; page < 7; ++page) {
    EXPECT_EQ(CatalogueModeCount(page), perPage[page]) << page;
    for (int mode = 0; mode < perPage[page]; ++mode) {
      const TCatalogueMode* m = FindCatalogueMode(page, mode);
      ASSERT_NE(m, nullptr);
      // The number in the key is the mode's position on its page, so reordering modes without
      // renumbering their keys fails here.
      EXPECT_EQ(std::string(m->Key),
                std::string(CataloguePages()[size_t(page)].KeyStem) + "[" + std::to_string(mode) + "]");
      // insert reports false for a key that is already there, so this catches two modes sharing
      // one.
      EXPECT_TRUE(keys.insert(m->Key).second);
      // Two different truth values mean exactly one holds: a mode has either a gallery or a panel,
      // never both and never neither.
      EXPECT_NE((m->Gallery > 0), (m->Panel != TEffectPanel::None)) << m->Key;
      galleries += m->Gallery > 0;
      panels += m->Panel != TEffectPanel::None;
    }
  }
  EXPECT_EQ(galleries, 25);
  EXPECT_EQ(panels, 8);
  EXPECT_EQ(FindCatalogueMode(1, 0)->Gallery, 18);
  EXPECT_EQ(FindCatalogueMode(3, 2)->Gallery, 8);
  EXPECT_STREQ(FindCatalogueMode(5, 5)->Name, "Книжная иллюстрация");
  // One past the end in each direction: pages stop at 6, and page 2 has three modes, 0 to 2.
  EXPECT_EQ(FindCatalogueMode(7, 0), nullptr);
  EXPECT_EQ(FindCatalogueMode(2, 3), nullptr);
}

// The cases sit on the borders. Mode 0.0 has presets 0 to 13, so 14 is refused; mode 3.2 has
// eight, so 8 is refused. Preset -1 stands for "no preset" and is right only for a panel mode such
// as 3.3.
TEST(CatalogueRegistry, OnlyPresetsOfTheGalleryRun) {
  struct Case { TEffectId id; bool runnable; };
  const Case cases[] = {
      {{0, 0, 0}, true},   {{0, 0, 13}, true},  {{0, 0, 14}, false}, {{0, 0, -1}, false},
      {{1, 0, 17}, true},  {{3, 2, 8}, false},  {{3, 3, -1}, true},  {{5, 6, 40}, true},
      {{7, 0, 0}, false},  {{-1, 0, 0}, false}, {{2, 3, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunnableEffect(c.id), c.runnable) << c.id.Page << "," << c.id.Mode << "," << c.id.Preset;
}

// No picture is needed: the call is worked out from the effect, the variant, a width and the
// settings. The default widths, 650 and 200, are those the wave's worked numbers below rest on.
TEST(CatalogueCalls, ArgumentTables) {
  const TCatalogueSettings s;
  auto full = [&](int page, int mode, int p, int w = 650) {
    return CatalogueCall({page, mode, p}, TEffectVariant::Full, w, s);
  };
  auto gallery = [&](int page, int mode, int p, int w = 200) {
    return CatalogueCall({page, mode, p}, TEffectVariant::Gallery, w, s);
  };
  // These three values lie on one line with steps of 30: -195 + 7 * 30 = 15 and -195 + 13 * 30 =
  // 195.
  EXPECT_EQ(full(0, 0, 0).A, -195);
  EXPECT_EQ(full(0, 0, 13).A, 195);
  EXPECT_EQ(gallery(0, 0, 7).A, 15);
  const TEffectCall col = full(0, 1, 2);
  EXPECT_EQ(col.Routine, TEffectRoutine::Colorize);
  EXPECT_EQ(col.A, -135);
  EXPECT_EQ(col.B, 40);
  EXPECT_EQ(col.X, 1.5);
  EXPECT_EQ(full(0, 3, 0).A, -100);
  EXPECT_EQ(full(0, 3, 13).A, 160);
  EXPECT_EQ(full(0, 4, 3).A, 50);
  const TEffectCall wb = full(3, 1, 5);
  EXPECT_DOUBLE_EQ(wb.X, 1.2);
  // Preset 5 gives about 1.233 here and 1.367 for Z. The divisors are written 30.0 and 15.0
  // because 5 / 30 in integers would be 0.
  EXPECT_DOUBLE_EQ(wb.Y, 1.4 - 5 / 30.0);
  EXPECT_DOUBLE_EQ(wb.Z, 1.7 - 5 / 15.0);

  // Wave: 650 / 20 = 32.5 rounds to the even 32; 650 / 1.4 = 464.3.
  const TEffectCall wave = full(2, 2, 0);
  EXPECT_EQ(wave.A, 32);
  EXPECT_EQ(wave.B, 464);
  EXPECT_EQ(wave.Preset, 0);
  EXPECT_EQ(full(2, 2, 3).A, 28);   // 650 / 23 = 28.26
  EXPECT_EQ(full(2, 2, 3).B, 88);   // 650 / 7.4 = 87.8
  const TEffectCall thumbWave = gallery(2, 2, 0);
  EXPECT_EQ(thumbWave.A, 20);       // 200 / 10
  EXPECT_EQ(thumbWave.B, 167);      // 200 / 1.2 = 166.7
  EXPECT_EQ(thumbWave.Preset, 1);   // phase 1 in the gallery
  EXPECT_EQ(gallery(2, 2, 5).B, 18);  // 200 / 11.2 = 17.86

  // Progress and size modes of the two variants.
  EXPECT_EQ(full(2, 0, 4).Preset, 5);
  EXPECT_EQ(full(2, 0, 4).ProgressFlag, 33);
  EXPECT_EQ(gallery(2, 0, 4).ProgressFlag, 0);
  EXPECT_EQ(full(4, 3, 0).Preset, 1);
  EXPECT_EQ(full(5, 0, 3).SizeMode, 0);
  EXPECT_EQ(gallery(5, 0, 3).SizeMode, 1);

  // Strengths and rules of the light, spot, night and star textures.
  struct Strength { int page, mode; int full, gallery; };
  // Both variants are checked side by side because they part in some modes: 1.1 and 1.2 use 30 at
  // full size but 50 in the gallery, while 1.0 uses 80 in both.
  for (const Strength& c : {Strength{1, 0, 80, 80}, Strength{1, 1, 30, 50}, Strength{1, 2, 30, 50},
                            Strength{1, 4, 110, 110}, Strength{6, 0, 70, 80}, Strength{5, 2, 80, 80}}) {
    EXPECT_EQ(full(c.page, c.mode, 1).B, c.full) << c.page << "," << c.mode;
    EXPECT_EQ(gallery(c.page, c.mode, 1).B, c.gallery) << c.page << "," << c.mode;
  }
  EXPECT_EQ(full(1, 1, 0).Rule, 0);  // lighten at full size
  EXPECT_EQ(gallery(1, 1, 0).Rule, 1);  // add in the gallery
  EXPECT_EQ(full(1, 2, 0).A, 2);

  // Panels: brightness of the book illustration, blur and noise settings.
  TCatalogueSettings p;
  // One settings object serves three modes, as each reads its own fields. The values differ from
  // the defaults, so an argument that ignored its setting would show up.
  p.ComxBrid = -30;
  p.BlurVal = 9;
  p.DeFoc = false;
  p.NoiseType = TNoiseType::Colour;
  EXPECT_EQ(CatalogueCall({5, 5, -1}, TEffectVariant::Full, 650, p).A, 90);
  EXPECT_EQ(CatalogueCall({3, 3, -1}, TEffectVariant::Full, 650, p).A, 9);
  EXPECT_EQ(CatalogueCall({3, 3, -1}, TEffectVariant::Full, 650, p).B, 1);
  EXPECT_EQ(CatalogueCall({3, 4, -1}, TEffectVariant::Full, 650, p).B, 2);
}

TEST(CatalogueCalls, MosaicCellsAndContour) {
  TCatalogueSettings s;
  TMosaicArgs a = MosaicArguments(650, 433, s);
  // Agrees with (1.5 * 35)^2 * 433 / 650 = 1836.1, where 35 is the default MosEl; the same sum for
  // 6000 x 1 gives the 0.46 mentioned below.
  EXPECT_EQ(a.Cells, 1836);
  EXPECT_EQ(a.Contour, 1);
  EXPECT_EQ(a.Shape, 1);
  EXPECT_EQ(a.Angle, 0);
  s.MosShape = TMosaicShape::Diamond;
  s.MosCont = 10;
  a = MosaicArguments(6000, 4000, s);
  // The diamond is told apart by its angle together with shape 0; the default shape above is 1
  // with angle 0.
  EXPECT_EQ(a.Angle, 45);
  EXPECT_EQ(a.Shape, 0);
  EXPECT_EQ(a.Contour, 100);
  // A wide strip one row high would get round(0.46) = 0 cells; it gets one.
  s.MosEl = 35;
  EXPECT_EQ(MosaicArguments(6000, 1, s).Cells, 1);
}

TEST(CatalogueSettingsTest, ComixPresetRows) {
  struct Row { int brid, hue; bool mono; int cont; bool obvod; };
  const Row rows[] = {{0, 0, false, 0, false}, {30, 80, false, 0, false}, {80, -80, false, 80, false},
                      {80, 0, true, -100, false}, {70, 0, false, 0, true}};
  for (int i = 0; i < 5; ++i) {
    // Fresh for each row, so a field that a preset fails to set shows its default and not the
    // previous preset's value.
    TCatalogueSettings s;
    ApplyComixPreset(s, i);
    EXPECT_EQ(s.ComxBrid, rows[i].brid) << i;
    EXPECT_EQ(s.ComxHue, rows[i].hue) << i;
    EXPECT_EQ(s.ComxMono, rows[i].mono) << i;
    EXPECT_EQ(s.ComxCont, rows[i].cont) << i;
    EXPECT_EQ(s.ComxObvod, rows[i].obvod) << i;
  }
  TCatalogueSettings s, before;
  // Presets run from 0 to 4, so 5 is one past the end and must leave the settings alone. The
  // untouched copy then serves to check the defaults.
  ApplyComixPreset(s, 5);
  EXPECT_EQ(s, before);
  // The defaults of the panels.
  EXPECT_EQ(before.BlurVal, 2);
  EXPECT_EQ(before.NoiseLev, 45);
  EXPECT_EQ(before.MosEl, 35);
  EXPECT_EQ(before.CubPos, 200);
  EXPECT_EQ(before.PenDBrid, 50);
  EXPECT_EQ(before.PenCola, clNavy);
  EXPECT_EQ(before.WoodBrid, 50);
  EXPECT_EQ(before.ComxHue, 2);
  EXPECT_EQ(before.SGlowCont, 2);
}

class CatalogueOwn : public CatalogueFolder {
protected:
  // Left half light grey, right half blue: one straight contour down the middle.
  static TIEBitmap TwoColours(int w, int h) {
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.RGBLine(y)[x] = x < w / 2 ? MakeRGB(230, 230, 230) : MakeRGB(40, 90, 200);
    return b;
  }
  // Starts at 765, the sum of a white pixel (3 * 255), so any darker pixel lowers it. An empty
  // picture gives 765 too.
  static int DarkestSum(const TIEBitmap& b) {
    int m = 765;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const TRGB c = b.PixelRGB(x, y);
        m = std::min(m, c.r + c.g + c.b);
      }
    return m;
  }
  TImageEnView FView;
};

TEST_F(CatalogueOwn, WoodDefaultsToThumbnailThreeAndGoesByName) {
  EXPECT_EQ(WoodThumbnailFile(3), "3.jpg");
  EXPECT_EQ(WoodTexturePath(""), ProgramPath("Data/Full/Wood/3.jpg"));
  EXPECT_EQ(WoodTexturePath("5.jpg"), ProgramPath("Data/Full/Wood/5.jpg"));
  // The name, not the position: a folder that does not hold 0..n still finds the picture.
  EXPECT_EQ(WoodTexturePath("12.jpg"), ProgramPath("Data/Full/Wood/12.jpg"));
  EXPECT_EQ(WoodTexturePath("..\\..\\x.jpg"), ProgramPath("Data/Full/Wood/x.jpg"));
  // With 0.jpg gone the list starts at 1.jpg, so position 3 now falls on 4.jpg. The file comes
  // back when this object goes out of scope.
  THiddenFile gone(ProgramPath("Data/Small/Wood/0.jpg"));
  EXPECT_EQ(WoodThumbnailFile(3), "4.jpg");
}

TEST_F(CatalogueOwn, BookIllustrationOutlineDrawsBlackContours) {
  // The contour between the halves lets layer 0 through: black with "С обводкой", the
  // picture itself with "Стандартная".
  TCatalogueSettings s;
  ApplyComixPreset(s, 4);
  FView.Assign(TwoColours(24, 12));
  ASSERT_TRUE(RunCatalogueEffect(FView, {5, 5, -1}, s, NoEffectProgress(), 0));
  const int outlined = DarkestSum(FView.IEBitmap());
  // Column 2 is ten columns from the contour at column 12, so it shows the filled area. It is
  // copied now because the view is assigned anew below.
  const TRGB flat = FView.IEBitmap().PixelRGB(2, 6);
  // The checks use wide margins in the sum of the three channels instead of exact colours, since
  // the effect also changes the areas beside the contour.
  EXPECT_LT(outlined, flat.r + flat.g + flat.b - 300);
  ApplyComixPreset(s, 0);
  FView.Assign(TwoColours(24, 12));
  ASSERT_TRUE(RunCatalogueEffect(FView, {5, 5, -1}, s, NoEffectProgress(), 0));
  EXPECT_GT(DarkestSum(FView.IEBitmap()), outlined + 150);
  EXPECT_EQ(FView.LayersCount(), 1);
}

TEST_F(CatalogueOwn, GlowingContoursAreBlackWithoutContours) {
  TIEBitmap flat(10, 8, ie24RGB);
  flat.Fill(MakeRGB(120, 130, 140));
  FView.Assign(flat);
  GlowingContours(FView, 2, false);
  EXPECT_EQ(DarkestSum(FView.IEBitmap()), 0);
  FView.Assign(TwoColours(24, 12));
  GlowingContours(FView, 2, false);
  const TIEBitmap& out = FView.IEBitmap();
  EXPECT_EQ(out.PixelRGB(2, 6), MakeRGB(0, 0, 0));
  int brightest = 0;
  // The contour runs from top to bottom, so scanning one row across the picture is sure to cross
  // it.
  for (int x = 0; x < 24; ++x) {
    const TRGB c = out.PixelRGB(x, 6);
    brightest = std::max(brightest, c.r + c.g + c.b);
  }
  EXPECT_GT(brightest, 100);  // the contour glows
}

// Sizes are all that is checked, so it does not matter that the generator's state carries over
// from call to call. The second call in each round works on the output of the first.
TEST_F(CatalogueOwn, MosaicOnStripsAndEmptyPictures) {
  TCatalogueSettings s;
  TRandomGen random(1);
  for (auto [w, h] : {std::pair{1, 3}, std::pair{3, 1}, std::pair{200, 2}}) {
    FView.Assign(Photo(w, h));
    MosaicOrCubism(FView, 1, s, random);
    EXPECT_EQ(FView.IEBitmap().Width(), w);
    EXPECT_EQ(FView.IEBitmap().Height(), h);
    MosaicOrCubism(FView, 2, s, random);
    EXPECT_EQ(FView.IEBitmap().Width(), w);
  }
  // An empty picture must come through as it is, without a size being divided by or a row being
  // read.
  FView.Clear();
  MosaicOrCubism(FView, 1, s, random);
  EXPECT_TRUE(FView.IEBitmap().IsEmpty());
}

TEST_F(CatalogueOwn, PencilCanvasesAndMissingFiles) {
  const TIEBitmap photo = Photo(20, 14);
  TCatalogueSettings s;
  s.Canvas = TPencilCanvas::Texture;
  FView.Assign(photo);
  // The texture canvas is picked but no file is chosen. That counts as success with a notice to
  // show, unlike a chosen file that is absent, which fails further down.
  TCatalogueResult r = RunCatalogueEffect(FView, {5, 3, -1}, s, NoEffectProgress(), 0);
  EXPECT_TRUE(r);
  EXPECT_EQ(r.NoticeKey, "mt_ChooseTexture");

  // A chosen texture is tiled from the top-left corner under the pencil lines.
  TIEBitmap tiled(20, 14, ie24RGB);
  TileGraphic(tiled, Pattern(3, 2, 700));
  // The tile is 3 x 2, so (19, 13) maps to (19 % 3, 13 % 2) = (1, 1), and (3, 2) starts a new tile
  // at (0, 0).
  EXPECT_EQ(tiled.PixelRGB(19, 13), Pattern(3, 2, 700).PixelRGB(1, 1));
  EXPECT_EQ(tiled.PixelRGB(3, 2), Pattern(3, 2, 700).PixelRGB(0, 0));
  // A copy, because the view is about to be reused; the textured result has to differ from this
  // one without a texture.
  const TIEBitmap bare = FView.IEBitmap();
  s.CanvasTexture = ProgramPath("Canvas/paper.jpg");
  FView.Assign(photo);
  ASSERT_TRUE(RunCatalogueEffect(FView, {5, 3, -1}, s, NoEffectProgress(), 0));
  EXPECT_FALSE(SameBytes(FView.IEBitmap(), bare));

  // Missing files change nothing.
  s.CanvasTexture = ProgramPath("Canvas/none.jpg");
  FView.Assign(photo);
  r = RunCatalogueEffect(FView, {5, 3, -1}, s, NoEffectProgress(), 0);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.MissingFile, s.CanvasTexture);
  EXPECT_TRUE(SameBytes(FView.IEBitmap(), photo));
  s.Canvas = TPencilCanvas::Hatching;
  // Both hidden files stay away until the end of the test. The photo is not assigned again between
  // the failing runs, as each must leave it untouched for the next.
  THiddenFile noHatch(PencilHatchPath());
  r = RunCatalogueEffect(FView, {5, 3, -1}, s, NoEffectProgress(), 0);
  EXPECT_EQ(r.MissingFile, PencilHatchPath());
  EXPECT_TRUE(SameBytes(FView.IEBitmap(), photo));
  THiddenFile noWood(ProgramPath("Data/Full/Wood/3.jpg"));
  r = RunCatalogueEffect(FView, {5, 4, -1}, s, NoEffectProgress(), 0);
  EXPECT_EQ(r.MissingFile, ProgramPath("Data/Full/Wood/3.jpg"));
  EXPECT_TRUE(SameBytes(FView.IEBitmap(), photo));
}

// A gallery mode refuses both -1 and the number just past its last preset. One comparison after
// both calls is enough, since nothing restores the picture in between.
TEST_F(CatalogueOwn, PresetOutsideTheGalleryChangesNothing) {
  const TIEBitmap photo = Photo(12, 9);
  FView.Assign(photo);
  EXPECT_FALSE(RunCatalogueEffect(FView, {0, 0, -1}, {}, NoEffectProgress(), 0));
  EXPECT_FALSE(RunCatalogueEffect(FView, {3, 2, 8}, {}, NoEffectProgress(), 0));
  EXPECT_TRUE(SameBytes(FView.IEBitmap(), photo));
  TIEBitmap thumb = photo;
  EXPECT_FALSE(FillCatalogueThumbnail(thumb, 0, 0, 14, {}));
  EXPECT_FALSE(FillCatalogueThumbnail(thumb, 3, 3, 0, {}));  // a panel mode has no gallery
  EXPECT_TRUE(SameBytes(thumb, photo));
}

// Small pictures are enlarged as well: 60 x 30 grows by 200 / 60, which makes the short side 100.
// Both orientations are tried because the long side can be either one.
TEST_F(CatalogueOwn, ThumbnailBaseHasLongSide200) {
  EXPECT_EQ(CatalogueThumbnailBase(Photo(60, 30)).Width(), 200);
  EXPECT_EQ(CatalogueThumbnailBase(Photo(60, 30)).Height(), 100);
  EXPECT_EQ(CatalogueThumbnailBase(Photo(30, 60)).Height(), 200);
  EXPECT_EQ(CatalogueThumbnailBase(Photo(30, 60)).Width(), 100);
}

TEST_F(CatalogueOwn, SaturationPresetZeroGreysThePicture) {
  FView.Assign(Photo(10, 6));
  ASSERT_TRUE(RunCatalogueEffect(FView, {0, 3, 0}, {}, NoEffectProgress(), 0));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const TRGB c = FView.IEBitmap().PixelRGB(x, y);
      // Equal channels mean grey; the tolerance of 1 allows for rounding.
      EXPECT_NEAR(c.r, c.g, 1);
      EXPECT_NEAR(c.g, c.b, 1);
    }
}

// A plain TEST, as it reads the language files of the source tree and needs no drawn program
// folder. Any new mode or comix preset is picked up from its list, so its key must be added to all
// four files.
TEST(CatalogueRegistry, EveryKeyHasATranslation) {
  QStringList keys;
  for (const TCatalogueMode& m : CatalogueModes()) keys << m.Key;
  for (int i = 0; i < int(ComixPresets().size()); ++i) keys << QString("mt_Comix[%1]").arg(i);
  keys << kStepsFullKey << "mt_ChooseTexture" << "mt_FileMissing";
  for (const char* name : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) {
    // The source tree's data folder, beside its tests folder.
    TMemIniFile file(QDir::cleanPath(QStringLiteral(LUMEREL_TEST_DATA_DIR "/../../data/")) + "/" + name);
    // Stops here when the section is absent, instead of failing once for each key. Below, a text
    // of nothing but blanks counts as missing.
    ASSERT_TRUE(file.SectionExists("Messages")) << file.FileName().toStdString();
    for (const QString& k : keys)
      EXPECT_FALSE(file.ReadString("Messages", k, "").trimmed().isEmpty()) << name << " " << k.toStdString();
  }
}

// Each effect gets a new bar, so the counts belong to it alone. The three effects are ones
// expected to report progress.
TEST_F(CatalogueOwn, TheFullVariantStepsTheWaitBarAndLeavesItAtRest) {
  struct TBar : TEffectProgress {
    bool Shown = false, Visible = false;
    int Max = 100, Position = 0, Steps = 0;
    void SetVisible(bool v) override {
      // Stays true once the bar was shown, because Visible is false again by the time the test
      // looks.
      Shown |= v;
      Visible = v;
    }
    void SetMax(int m) override { Max = m; }
    void SetPosition(int p) override {
      Position = p;
      ++Steps;
    }
  };
  for (TEffectId id : {TEffectId{0, 2, 1}, TEffectId{0, 4, 1}, TEffectId{2, 0, 3}}) {
    TBar bar;
    FView.Assign(Photo(16, 12));
    ASSERT_TRUE(RunCatalogueEffect(FView, id, {}, bar, 0));
    EXPECT_TRUE(bar.Shown) << id.Page << "." << id.Mode;
    // More than one, because putting the position back to 0 at the end counts as a step too.
    EXPECT_GT(bar.Steps, 1) << id.Page << "." << id.Mode;
    EXPECT_FALSE(bar.Visible);
    EXPECT_EQ(bar.Max, 100);
    EXPECT_EQ(bar.Position, 0);
  }
}
