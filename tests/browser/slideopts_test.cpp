// The slideshow's options in "Confyg.ini" and the order of slides and transitions.
#include "browser/slideopts.h"

#include "platform/rtl/inifiles.h"
#include "platform/rtl/random.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(SlideOptions, DefaultsAndRoundTripThroughTheFile) {
  QTemporaryDir dir;
  TMemIniFile ini(dir.path() + "/Confyg.ini");
  const TSlideOptions d = ReadSlideOptions(ini);
  EXPECT_FALSE(d.repeat);
  EXPECT_FALSE(d.hideCursor);
  EXPECT_FALSE(d.autoAdvance);
  EXPECT_EQ(d.single, 0);
  EXPECT_EQ(d.color, clBlack);
  EXPECT_EQ(d.IntervalSeconds(), 1);  // a stored 0 counts as one second

  TSlideOptions o;
  o.repeat = true;
  o.hideCursor = true;
  o.autoAdvance = true;
  o.time = 5;
  o.color = RGBColor(0x12, 0x34, 0x56);
  o.single = kSingleInOrder;
  WriteSlideOptions(ini, o);
  ini.UpdateFile();
  TIniFile again(dir.path() + "/Confyg.ini");
  EXPECT_EQ(again.ReadString("Slide", "Color", ""), "$00563412");
  const TSlideOptions r = ReadSlideOptions(again);
  EXPECT_TRUE(r.repeat && r.hideCursor && r.autoAdvance);
  EXPECT_EQ(r.time, 5);
  EXPECT_EQ(r.color, o.color);
  EXPECT_EQ(r.single, kSingleInOrder);

  EXPECT_EQ(SlideColorFromText("$00FF0000"), clBlue);
  EXPECT_EQ(SlideColorFromText("clWhite"), clWhite);
  EXPECT_EQ(SlideColorFromText("no colour"), clBlack);
  EXPECT_EQ(TransitionNames().size(), 11);
  EXPECT_EQ(TransitionNames()[3], QString::fromUtf8("Выталкивание"));
}

TEST(SlideSequence, InOrderTransitionsGifsAndTheEnd) {
  TRandomGen random(1);
  QStringList photos;
  for (int i = 0; i < 13; ++i) photos << QString("/p/%1.jpg").arg(i);
  TSlideSequence show(photos, kSingleInOrder, false);
  std::vector<int> kinds;
  for (int i = 0; i < 13; ++i) {
    const auto step = show.Next(random);
    kinds.push_back(step.transition);
    EXPECT_EQ(step.photo, i);
    EXPECT_EQ(step.finished, i == 12);
  }
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
  // A new show starts the transitions at 0 again.
  EXPECT_EQ(TSlideSequence(photos, kSingleInOrder, false).Next(random).transition, 0);

  // GIF files are skipped; a list of only GIFs ends at once, or with repeat shows nothing.
  TSlideSequence mixed({"/p/a.gif", "/p/b.JPG", "/p/c.GIF"}, 3, false);
  auto s = mixed.Next(random);
  EXPECT_EQ(s.transition, 3);
  EXPECT_EQ(s.photo, 1);
  EXPECT_FALSE(s.finished);
  s = mixed.Next(random);
  EXPECT_EQ(s.photo, -1);
  EXPECT_TRUE(s.finished);
  TSlideSequence gifs({"/p/a.gif"}, 0, true);
  s = gifs.Next(random);
  EXPECT_EQ(s.photo, -1);
  EXPECT_FALSE(s.finished);
  EXPECT_EQ(gifs.NextPhoto(), 0);

  // Previous on the first photo stays there; repeat starts over after the last.
  TSlideSequence back({"/p/a.jpg", "/p/b.jpg"}, kSingleRandom, true);
  EXPECT_EQ(back.Next(random).photo, 0);
  EXPECT_EQ(back.Previous(random).photo, 0);
  EXPECT_EQ(back.Next(random).photo, 1);
  EXPECT_EQ(back.NextPhoto(), 0);
  const int t = back.Next(random).transition;
  EXPECT_TRUE(t >= 0 && t < 11);
}
