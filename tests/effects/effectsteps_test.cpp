// Effect steps: the store and its recording rule, the area and opacity combination, and the
// replay on the full-size document.
#include "effects/effectsteps.h"

#include "imageops/resample.h"

#include <tuple>
#include <vector>

#include "tests/effects/catalogue_fixture.h"

using namespace catalogue_test;

namespace {

TEffectStep StepOf(TEffectId id, int area = 0, bool useOpacity = false, int opacity = 0) {
  TEffectStep s;
  s.Page = id.Page;
  s.Mode = id.Mode;
  s.Preset = id.Preset;
  s.Area = area;
  s.UseOpacity = useOpacity ? 1 : 0;
  s.Opacity = opacity;
  return s;
}

TIEBitmap Solid(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

}  // namespace

TEST(EffectStepStore, RecordingRule) {
  TEffectSteps steps;
  steps.Open();
  EXPECT_EQ(steps.Count(), 0);
  // Three previews without "save for combination" leave the last one.
  for (int p = 0; p < 3; ++p) ASSERT_TRUE(steps.Record(StepOf({0, 0, p})));
  EXPECT_EQ(steps.Count(), 1);
  EXPECT_EQ(steps.Step(1).Preset, 2);
  // Save, then preview: a second step on top.
  ASSERT_TRUE(steps.SaveForCombination());
  ASSERT_TRUE(steps.Record(StepOf({1, 0, 5})));
  ASSERT_TRUE(steps.Record(StepOf({1, 0, 6})));
  EXPECT_EQ(steps.Count(), 2);
  EXPECT_EQ(steps.Step(1).Id(), (TEffectId{0, 0, 2}));
  EXPECT_EQ(steps.Step(2).Id(), (TEffectId{1, 0, 6}));

  // A value: the window keeps a copy with its undo state and puts it back.
  const TEffectSteps saved = steps;
  ASSERT_TRUE(steps.SaveForCombination());
  ASSERT_TRUE(steps.Record(StepOf({2, 0, 1})));
  EXPECT_FALSE(steps == saved);
  steps = saved;
  EXPECT_TRUE(steps == saved);
  EXPECT_EQ(steps.Count(), 2);

  // Every preview draws another seed.
  EXPECT_NE(NewStepSeed(), NewStepSeed());

  // Opening again counts from 1; the old entries are no longer counted.
  steps.Open();
  EXPECT_EQ(steps.Count(), 0);
  EXPECT_EQ(steps.EffectStepAppend, 1);
}

TEST(EffectStepStore, TheFiftyFirstStepIsRefused) {
  TEffectSteps steps;
  for (int n = 1; n <= 50; ++n) {
    ASSERT_TRUE(steps.Record(StepOf({0, 0, n % 14}))) << n;
    if (n < 50) {
      ASSERT_TRUE(steps.SaveForCombination()) << n;
    }
  }
  EXPECT_EQ(steps.Count(), 50);
  // Another preview replaces step 50, as always.
  EXPECT_TRUE(steps.Record(StepOf({0, 1, 3})));
  EXPECT_EQ(steps.Count(), 50);
  EXPECT_EQ(steps.Step(50).Mode, 1);
  // Saving would let the next preview write entry 51: refused, nothing changes.
  const TEffectSteps before = steps;
  EXPECT_FALSE(steps.SaveForCombination());
  EXPECT_TRUE(steps == before);
  // A restored state that asks to append at 51 refuses the preview itself.
  steps.EffectStepAppend = 1;
  EXPECT_TRUE(steps.Full());
  EXPECT_FALSE(steps.Record(StepOf({0, 2, 3})));
  EXPECT_EQ(steps.Count(), 50);
  EXPECT_EQ(steps.Step(50).Mode, 1);
}

TEST(EffectStepAreas, EdgeMasks) {
  // 1200 wide: margin round(84) on every side.
  const TIEBitmap m = EdgeAreaMask(1200, 800);
  EXPECT_EQ(m.PixelRGB(83, 400).r, 0);
  EXPECT_EQ(m.PixelRGB(84, 400).r, 255);
  EXPECT_EQ(m.PixelRGB(1115, 400).r, 255);
  EXPECT_EQ(m.PixelRGB(1116, 400).r, 0);
  EXPECT_EQ(m.PixelRGB(600, 83).r, 0);
  EXPECT_EQ(m.PixelRGB(600, 84).r, 255);
  EXPECT_EQ(m.PixelRGB(600, 715).r, 255);
  EXPECT_EQ(m.PixelRGB(600, 716).r, 0);
  // Wider than 7:1: the inset down is limited to (H - 1) div 2, so the middle keeps rows.
  const TIEBitmap wide = EdgeAreaMask(1500, 150);  // margin 105, limited to 74
  EXPECT_EQ(wide.PixelRGB(750, 73).r, 0);
  EXPECT_EQ(wide.PixelRGB(750, 74).r, 255);
  EXPECT_EQ(wide.PixelRGB(750, 75).r, 255);
  EXPECT_EQ(wide.PixelRGB(750, 76).r, 0);
  const TIEBitmap odd = EdgeAreaMask(1500, 9);
  EXPECT_EQ(odd.PixelRGB(750, 3).r, 0);
  EXPECT_EQ(odd.PixelRGB(750, 4).r, 255);
  EXPECT_EQ(odd.PixelRGB(750, 5).r, 0);
  EXPECT_EQ(wide.PixelRGB(104, 74).r, 0);
  EXPECT_EQ(wide.PixelRGB(105, 74).r, 255);
}

class EffectStepsTest : public CatalogueFolder {
protected:
  TImageEnView FView;
};

TEST_F(EffectStepsTest, AreaSixDrawsAContourAroundTheKeptMiddle) {
  const TIEBitmap before = Solid(1200, 800, MakeRGB(128, 128, 128));
  FView.Assign(Solid(1200, 800, MakeRGB(0, 0, 0)));  // the effect
  ASSERT_TRUE(CombineAreaAndOpacity(FView, before, 6, false, 0));
  const TIEBitmap& out = FView.IEBitmap();
  EXPECT_EQ(FView.LayersCount(), 1);
  // Contour round(84 x 0.05) = 4 pixels wide, outside the margin of 84.
  EXPECT_EQ(out.PixelRGB(79, 400), MakeRGB(0, 0, 0));
  EXPECT_EQ(out.PixelRGB(80, 400), MakeRGB(255, 255, 255));
  EXPECT_EQ(out.PixelRGB(83, 400), MakeRGB(255, 255, 255));
  EXPECT_EQ(out.PixelRGB(84, 400), MakeRGB(128, 128, 128));
  EXPECT_EQ(out.PixelRGB(1119, 400), MakeRGB(255, 255, 255));
  EXPECT_EQ(out.PixelRGB(1120, 400), MakeRGB(0, 0, 0));
  EXPECT_EQ(out.PixelRGB(600, 80), MakeRGB(255, 255, 255));
  EXPECT_EQ(out.PixelRGB(600, 79), MakeRGB(0, 0, 0));
  // Area 5: no contour.
  FView.Assign(Solid(1200, 800, MakeRGB(0, 0, 0)));
  ASSERT_TRUE(CombineAreaAndOpacity(FView, before, 5, false, 0));
  EXPECT_EQ(FView.IEBitmap().PixelRGB(80, 400), MakeRGB(0, 0, 0));
  EXPECT_EQ(FView.IEBitmap().PixelRGB(84, 400), MakeRGB(128, 128, 128));
}

TEST_F(EffectStepsTest, OpacityAndItsLimits) {
  const TIEBitmap before = Solid(30, 20, MakeRGB(200, 100, 0));
  const TIEBitmap effect = Solid(30, 20, MakeRGB(0, 100, 200));
  struct Case { int area; bool use; int opacity; TRGB centre, corner; };
  const Case cases[] = {
      {0, true, 0, MakeRGB(0, 100, 200), MakeRGB(0, 100, 200)},        // 0: no mixing
      {0, true, 255, MakeRGB(200, 100, 0), MakeRGB(200, 100, 0)},      // 255: before covers all
      {0, true, 128, MakeRGB(100, 100, 100), MakeRGB(100, 100, 100)},  // 0 + 128 x 200 / 256
      {0, false, 255, MakeRGB(0, 100, 200), MakeRGB(0, 100, 200)},     // the box not checked
      {5, true, 255, MakeRGB(200, 100, 0), MakeRGB(0, 100, 200)},      // an area ignores it
  };
  for (const Case& c : cases) {
    FView.Assign(effect);
    ASSERT_TRUE(CombineAreaAndOpacity(FView, before, c.area, c.use, c.opacity));
    EXPECT_EQ(FView.IEBitmap().PixelRGB(15, 10), c.centre) << c.area << " " << c.opacity;
    EXPECT_EQ(FView.IEBitmap().PixelRGB(0, 0), c.corner) << c.area << " " << c.opacity;
  }
  // A picture whose size the effect changed is left unmixed.
  FView.Assign(Solid(20, 30, MakeRGB(1, 2, 3)));
  ASSERT_TRUE(CombineAreaAndOpacity(FView, before, 4, false, 0));
  EXPECT_TRUE(SameBytes(FView.IEBitmap(), Solid(20, 30, MakeRGB(1, 2, 3))));
}

TEST_F(EffectStepsTest, AQuarterTurnWithAnAreaIsNotMixed) {
  const TIEBitmap photo = Photo(24, 16);
  TImageEnView plain;
  plain.Assign(photo);
  ASSERT_TRUE(RunEffectStep(plain, StepOf({3, 2, 5}), NoEffectProgress()));
  ASSERT_EQ(plain.IEBitmap().Width(), 16);
  FView.Assign(photo);
  ASSERT_TRUE(RunEffectStep(FView, StepOf({3, 2, 5}, 3, false, 0), NoEffectProgress()));
  EXPECT_TRUE(SameBytes(FView.IEBitmap(), plain.IEBitmap()));
}

TEST_F(EffectStepsTest, ReplayAppliesTheStepsInOrder) {
  const TIEBitmap photo = Photo(40, 26);
  TEffectSteps steps;
  steps.Open();
  TEffectStep a = StepOf({0, 0, 3});
  TEffectStep b = StepOf({1, 0, 5}, 4);
  ASSERT_TRUE(steps.Record(a));
  ASSERT_TRUE(steps.SaveForCombination());
  ASSERT_TRUE(steps.Record(b));

  // What the previews showed: A on the photo, B (with its area) on A's result.
  FView.Assign(photo);
  ASSERT_TRUE(RunEffectStep(FView, a, NoEffectProgress()));
  ASSERT_TRUE(RunEffectStep(FView, b, NoEffectProgress()));
  const TIEBitmap expected = FView.IEBitmap();

  TImageEnView work;
  TIEBitmap document = photo;
  int loops = 0;
  ASSERT_TRUE(ReplayEffectSteps(work, document, steps, [&] { ++loops; }, NoEffectProgress()));
  EXPECT_TRUE(SameBytes(document, expected));
  EXPECT_EQ(loops, 3);  // before each step and once at the end
  EXPECT_FALSE(SameBytes(document, photo));

  // No step: the document comes back unchanged.
  steps.Open();
  document = photo;
  ASSERT_TRUE(ReplayEffectSteps(work, document, steps, {}, NoEffectProgress()));
  EXPECT_TRUE(SameBytes(document, photo));
}

TEST_F(EffectStepsTest, ReplayShowsTheStepsDoneOnTheBarAndLeavesItResting) {
  // Routines that do not step the bar: the replay shows which step of how many runs.
  struct TBar : TEffectProgress {
    bool visible = false;
    int max = 100, position = 0;
    std::vector<std::tuple<bool, int, int>> seenBeforeSteps;
    void SetVisible(bool v) override { visible = v; }
    void SetMax(int m) override { max = m; }
    void SetPosition(int p) override {
      position = p;
      if (visible) seenBeforeSteps.emplace_back(visible, max, p);
    }
  } bar;
  TEffectSteps steps;
  steps.Open();
  ASSERT_TRUE(steps.Record(StepOf({0, 0, 3})));
  ASSERT_TRUE(steps.SaveForCombination());
  ASSERT_TRUE(steps.Record(StepOf({3, 0, 5})));
  ASSERT_TRUE(steps.SaveForCombination());
  ASSERT_TRUE(steps.Record(StepOf({0, 3, 2})));
  TImageEnView work;
  TIEBitmap document = Photo(40, 26);
  ASSERT_TRUE(ReplayEffectSteps(work, document, steps, {}, bar));
  // The positions shown before each step (the bar's rest comes after them).
  ASSERT_GE(bar.seenBeforeSteps.size(), 3u);
  bar.seenBeforeSteps.resize(3);
  EXPECT_EQ(bar.seenBeforeSteps,
            (std::vector<std::tuple<bool, int, int>>{{true, 3, 0}, {true, 3, 1}, {true, 3, 2}}));
  EXPECT_FALSE(bar.visible);
  EXPECT_EQ(bar.max, 100);
  EXPECT_EQ(bar.position, 0);
}

TEST_F(EffectStepsTest, PanelSettingsAndSeedsAreReplayedAsRecorded) {
  const TIEBitmap photo = Photo(30, 20);
  for (TEffectId id : {TEffectId{3, 4, -1}, TEffectId{4, 1, -1}, TEffectId{5, 0, 3}}) {
    TEffectStep step = StepOf(id);
    step.Settings.NoiseLev = 120;
    step.Settings.NoiseType = TNoiseType::Colour;
    step.Settings.CubPos = 40;
    step.Seed = 4711;
    FView.Assign(photo);
    ASSERT_TRUE(RunEffectStep(FView, step, NoEffectProgress()));
    const TIEBitmap preview = FView.IEBitmap();

    TEffectSteps steps;
    ASSERT_TRUE(steps.Record(step));
    TImageEnView work;
    TIEBitmap document = photo;
    ASSERT_TRUE(ReplayEffectSteps(work, document, steps, {}, NoEffectProgress()));
    EXPECT_TRUE(SameBytes(document, preview)) << id.Page << "," << id.Mode;

    // Another seed or other settings give another picture: the recorded ones matter.
    TEffectStep other = step;
    other.Seed = 4712;
    FView.Assign(photo);
    ASSERT_TRUE(RunEffectStep(FView, other, NoEffectProgress()));
    EXPECT_FALSE(SameBytes(FView.IEBitmap(), preview)) << id.Page << "," << id.Mode;
  }
  TEffectStep blur = StepOf({3, 3, -1});
  blur.Settings.BlurVal = 9;
  FView.Assign(photo);
  ASSERT_TRUE(RunEffectStep(FView, blur, NoEffectProgress()));
  const TIEBitmap strong = FView.IEBitmap();
  blur.Settings.BlurVal = 2;
  FView.Assign(photo);
  ASSERT_TRUE(RunEffectStep(FView, blur, NoEffectProgress()));
  EXPECT_FALSE(SameBytes(FView.IEBitmap(), strong));
}

TEST_F(EffectStepsTest, MissingFilesLeaveTheDocumentAsItWas) {
  const TIEBitmap photo = Photo(20, 12);
  TEffectSteps steps;
  ASSERT_TRUE(steps.Record(StepOf({0, 0, 1})));
  ASSERT_TRUE(steps.SaveForCombination());
  ASSERT_TRUE(steps.Record(StepOf({0, 3, 2}, 1)));
  TImageEnView work;
  TIEBitmap document = photo;
  {
    THiddenFile gone(AreaMaskPath(1));
    const TStepResult r = ReplayEffectSteps(work, document, steps, {}, NoEffectProgress());
    EXPECT_FALSE(r);
    EXPECT_EQ(r.MissingFile, AreaMaskPath(1));
    EXPECT_TRUE(SameBytes(document, photo));
    // The preview does nothing either.
    FView.Assign(photo);
    EXPECT_FALSE(RunEffectStep(FView, StepOf({0, 0, 1}, 1), NoEffectProgress()));
    EXPECT_TRUE(SameBytes(FView.IEBitmap(), photo));
  }
  {
    THiddenFile gone(TexturePath(TTextureKind::Night, 0, 4));
    TEffectSteps night;
    ASSERT_TRUE(night.Record(StepOf({1, 0, 4})));
    const TStepResult r = ReplayEffectSteps(work, document, night, {}, NoEffectProgress());
    EXPECT_EQ(r.MissingFile, TexturePath(TTextureKind::Night, 0, 4));
    EXPECT_TRUE(SameBytes(document, photo));
  }
  ASSERT_TRUE(ReplayEffectSteps(work, document, steps, {}, NoEffectProgress()));
  EXPECT_FALSE(SameBytes(document, photo));
}

TEST_F(EffectStepsTest, AMontageIsAStep) {
  const TIEBitmap photo = Photo(30, 20);
  TEffectStep step;
  step.Montage = true;
  step.MontageSettings.MixMethod = 3;
  FView.Assign(photo);
  ASSERT_TRUE(MontageEffect(FView, NoEffectProgress(), step.MontageSettings, QString()));
  const TIEBitmap expected = FView.IEBitmap();
  TEffectSteps steps;
  ASSERT_TRUE(steps.Record(step));
  TImageEnView work;
  TIEBitmap document = photo;
  ASSERT_TRUE(ReplayEffectSteps(work, document, steps, {}, NoEffectProgress()));
  EXPECT_TRUE(SameBytes(document, expected));
  step.MontageSettings.MixReady = false;
  step.MontageSettings.MixEdit = ProgramPath("nowhere.jpg");
  ASSERT_TRUE(steps.Record(step));
  document = photo;
  EXPECT_EQ(ReplayEffectSteps(work, document, steps, {}, NoEffectProgress()).MissingFile, ProgramPath("nowhere.jpg"));
  EXPECT_TRUE(SameBytes(document, photo));
}

TEST_F(EffectStepsTest, MixingEqualsTheLayerMerge) {
  // The combination mixes in place; it must give the bytes of laying the picture from before
  // as a layer with the mask as its alpha (or the opacity as its transparency) over the
  // effect and merging.
  const TIEBitmap before = Photo(37, 23);
  TIEBitmap effect = Photo(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      TRGB& c = effect.RGBLine(y)[x];
      c = MakeRGB(uint8_t(255 - c.r), uint8_t(c.b), uint8_t(x * 7));
    }
  for (int area : {1, 3, 4, 0}) {
    TImageEnView reference;
    reference.Assign(effect);
    const int l = reference.LayersAdd(before);
    if (area == 0) {
      reference.Layers(l).Transparency = 77;
    } else {
      TIEBitmap mask;
      {
        TImageEnIO io(&mask);
        io.LoadFromFile(AreaMaskPath(area).toStdString());
      }
      mask.SetPixelFormat(ie24RGB);
      ASSERT_TRUE(ResampleIEBitmap(mask, 37, 23, rfNone));
      AlphaFromMask(reference.Layers(l).Bitmap, mask);
    }
    reference.LayersMergeAll();
    FView.Assign(effect);
    ASSERT_TRUE(CombineAreaAndOpacity(FView, before, area, true, 77));
    EXPECT_TRUE(SameBytes(FView.IEBitmap(), reference.IEBitmap())) << area;
  }
}
