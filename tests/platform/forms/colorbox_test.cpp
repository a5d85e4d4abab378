// The colour controls: the HSV conversions, the swatch's dialog and the HSV box's picks.
#include "platform/forms/colorbox.h"
#include "tests/platform/forms/fixture.h"

TEST(ColorHSV, ConversionsOfKnownColours) {
  struct Case {
    TColor color;
    THSV hsv;
  };
  // TColor is 0x00BBGGRR.
  const Case cases[] = {
      {0x0000FF, {0, 100, 100}},    // red
      {0x00FF00, {120, 100, 100}},  // green
      {0xFF0000, {240, 100, 100}},  // blue
      {0x800000, {240, 100, 50}},   // navy
      {0x00FFFF, {60, 100, 100}},   // yellow
      {0xFF00FF, {300, 100, 100}},  // magenta
      {0x808080, {0, 0, 50}},       // grey: no hue, no saturation
      {0x000000, {0, 0, 0}},
      {0xFFFFFF, {0, 0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(ColorToHSV(c.color), c.hsv);
    EXPECT_EQ(HSVToColor(c.hsv), c.color);
  }
  // A hue just below red (a little blue in it) stays below 360; out-of-range parts are
  // brought into range.
  EXPECT_EQ(ColorToHSV(0x1000FF).Hue, 356);
  EXPECT_EQ(HSVToColor({-120, 150, 120}), HSVToColor({240, 100, 100}));
}

class ColorControls : public FormsTest {};

TEST_F(ColorControls, SwatchAsksTheDialogAndReportsOnlyAChosenColour) {
  TColorSelector swatch(nullptr, "swatch");
  int changes = 0;
  swatch.OnChange = [&changes](QObject*) { ++changes; };
  swatch.SetColor(clNavy);
  EXPECT_EQ(changes, 0);
  script->QueueColorCancel();
  swatch.click();
  EXPECT_EQ(swatch.Color(), clNavy);
  EXPECT_EQ(changes, 0);
  script->QueueColor(0x2040A0);
  swatch.click();
  EXPECT_EQ(swatch.Color(), 0x2040A0);
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorControls, HSVBoxPicksSaturationValueAndHueWithTheMouse) {
  THSVBox box(nullptr, "box");
  box.resize(114, 101);  // square 0..96 across, strip from 100; 0..100 down
  int changes = 0;
  box.OnChange = [&changes](QObject*) { ++changes; };
  box.SetColor(0x0000FF);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(box.Color(), 0x0000FF);
  box.PickAt(0, 0);  // left edge: no saturation, top: full value
  EXPECT_EQ(box.HSV(), (THSV{0, 0, 100}));
  EXPECT_EQ(box.Color(), 0xFFFFFF);
  box.PickAt(96, 50);  // right edge of the square, half way down
  EXPECT_EQ(box.HSV(), (THSV{0, 100, 50}));
  box.PickAt(105, 100);  // bottom of the strip: the last hue
  EXPECT_EQ(box.Hue(), 359);
  EXPECT_EQ(box.Saturation(), 100);
  box.PickAt(105, 500);  // beyond the edge: kept inside
  EXPECT_EQ(box.Hue(), 359);
  EXPECT_EQ(changes, 4);
  // A colour set from code is kept exactly, though its HSV is rounded.
  box.SetColor(0x40A020);
  EXPECT_EQ(box.Color(), 0x40A020);
  EXPECT_EQ(box.HSV(), ColorToHSV(0x40A020));
}
