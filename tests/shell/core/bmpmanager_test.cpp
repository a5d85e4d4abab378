// The history store: seven states at most, truncation after going back, caption length,
// and restored states.
#include "shell/core/bmpmanager.h"

#include <gtest/gtest.h>

namespace {

// The alpha is taken from c as given, so a caller that wants an opaque picture passes 0xFF in the
// top byte.
TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

}  // namespace

// Eight additions overflow the store by one. Step 0, 2 pixels wide, drops out and the rest move
// down, so index 0 holds step 1 (width 3) and index 6 holds step 7 (width 9).
TEST(BmpManager, KeepsTheLastSevenStates) {
  TBmpManager m;
  EXPECT_EQ(m.Current(), -1);
  // The width 2 + i identifies each snapshot, which lets the checks below tell whether pictures
  // and captions shifted together.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(m.Add(Filled(2 + i, 2, 0xFF000000u | unsigned(i)), QString("step %1").arg(i)));
  EXPECT_EQ(m.Count(), 7);
  EXPECT_EQ(m.Current(), 6);
  EXPECT_EQ(m.GetCaptionList().first(), "step 1");
  EXPECT_EQ(m.GetCaptionList().last(), "step 7");
  ASSERT_NE(m.GetBitmap(0), nullptr);
  EXPECT_EQ(m.GetBitmap(0)->Width(), 3);  // the snapshot moved with its caption
  EXPECT_EQ(m.GetBitmap(6)->Width(), 9);
  EXPECT_EQ(m.GetBitmap(7), nullptr);
  EXPECT_EQ(m.GetBitmap(-1), nullptr);
  EXPECT_EQ(m.Current(), 6);  // an invalid index changes nothing
}

// Four states, then back to index 1: the next addition removes s2 and s3 and lands at index 2, so
// index 3 can no longer be loaded.
TEST(BmpManager, AStepAfterGoingBackDropsTheLaterStates) {
  TBmpManager m;
  for (int i = 0; i < 4; ++i) m.Add(Filled(1, 1, 0xFF000000u), QString("s%1").arg(i));
  ASSERT_TRUE(m.LoadItem(1));
  m.Add(Filled(1, 1, 0xFF000000u), "new");
  EXPECT_EQ(m.GetCaptionList(), QStringList({"s0", "s1", "new"}));
  EXPECT_EQ(m.Current(), 2);
  EXPECT_FALSE(m.LoadItem(3));
}

// The undo text is the caption of the state itself and the redo text that of the state after it.
// The first state has nothing to undo and the last nothing to redo, so those texts come back
// empty, while an index past the end returns false.
TEST(BmpManager, CaptionsAndUndoRedoTexts) {
  TBmpManager m;
  m.Add(Filled(1, 1, 0xFF000000u), "open");
  m.Add(Filled(1, 1, 0xFF000000u), QString(200, u'ж'));
  EXPECT_EQ(m.Caption(1), QString(128, u'ж'));
  QString undo, redo;
  ASSERT_TRUE(m.GetUndoRedoCaptions(0, undo, redo));
  EXPECT_EQ(undo, "");
  EXPECT_EQ(redo, QString(128, u'ж'));
  ASSERT_TRUE(m.GetUndoRedoCaptions(1, undo, redo));
  EXPECT_EQ(undo, QString(128, u'ж'));
  EXPECT_EQ(redo, "");
  EXPECT_FALSE(m.GetUndoRedoCaptions(2, undo, redo));
}

TEST(BmpManager, RestoredStatesAreOpaqueCopies) {
  TBmpManager m;
  TBitmap32 doc(3, 2);
  doc.Clear(0x40336699u);  // half-transparent pixels are kept as colour only
  m.Add(doc, "a");
  doc.Clear(0xFF000000u);  // later changes do not reach the snapshot
  TBitmap32 back;
  ASSERT_TRUE(m.RestoreTo(0, back));
  ASSERT_EQ(back.Width(), 3);
  ASSERT_EQ(back.Height(), 2);
  EXPECT_EQ(back.Pixel(2, 1), 0xFF336699u);
  TBitmap32 untouched = Filled(1, 1, 0x12345678u);
  EXPECT_FALSE(m.RestoreTo(5, untouched));
  EXPECT_EQ(untouched.Pixel(0, 0), 0x12345678u);
}
