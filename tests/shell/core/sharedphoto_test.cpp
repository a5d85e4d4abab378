// The working copy of the photo that refers to a history snapshot while it equals one.
#include "shell/core/sharedphoto.h"

#include "platform/gr32/resamplers.h"
#include "shell/core/bmpmanager.h"
#include "platform/gr32/pixelmem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Opaque pixels, each of its own colour.
TBitmap32 Photo(int w, int h, TColor32 seed = 0) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | ((seed + unsigned(x * 37 + y * 101)) * 2654435761u >> 8));
  return b;
}

std::shared_ptr<const TIEBitmap> SnapshotOf(const TBitmap32& b) {
  auto s = std::make_shared<TIEBitmap>();
  s->Assign(b, false);
  return s;
}

void ExpectSame(const TBitmap32& a, const TBitmap32& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
}

}  // namespace

TEST(SharedPhoto, ASharedCopyReadsBackTheBitmapWithItsProperties) {
  TBitmap32 doc = Photo(7, 5);
  doc.SetDrawMode(dmBlend);
  doc.SetCombineMode(cmMerge);
  doc.SetMasterAlpha(90);
  doc.SetOuterColor(0x11223344u);
  doc.SetPenColor(0xFF00FF00u);
  doc.NewResampler<TDraftResampler>();
  doc.Font().Name = "Courier New";
  TSharedPhoto copy;
  copy.Share(doc, SnapshotOf(doc));
  EXPECT_TRUE(copy.Shared());
  EXPECT_EQ(copy.Width(), 7);
  EXPECT_EQ(copy.Height(), 5);
  EXPECT_FALSE(copy.Empty());

  // Read through the same path the panels use: a bitmap assigned from it.
  TBitmap32 back;
  back.Assign(copy);
  EXPECT_FALSE(copy.Shared());  // built once, a copy of its own from then on
  ExpectSame(back, doc);
  EXPECT_EQ(back.DrawMode(), dmBlend);
  EXPECT_EQ(back.CombineMode(), cmMerge);
  EXPECT_EQ(back.MasterAlpha(), 90);
  EXPECT_EQ(back.OuterColor(), 0x11223344u);
  EXPECT_EQ(back.PenColor(), 0xFF00FF00u);
  EXPECT_NE(dynamic_cast<const TDraftResampler*>(&back.Resampler()), nullptr);
  EXPECT_EQ(back.Font().Name, "Courier New");
}

// Whatever the snapshot cannot give back exactly is held as a copy of its own.
TEST(SharedPhoto, KeepsACopyWhereTheSnapshotDiffers) {
  struct Case {
    const char* what;
    std::function<void(TBitmap32& doc, TBitmap32& snap)> change;
  };
  const Case cases[] = {
      {"a pixel not opaque", [](TBitmap32& doc, TBitmap32&) { doc.SetPixel(3, 2, 0x80336699u); }},
      {"a fully transparent pixel", [](TBitmap32& doc, TBitmap32&) { doc.SetPixel(0, 0, doc.Pixel(0, 0) & 0x00FFFFFFu); }},
      {"a colour differs", [](TBitmap32&, TBitmap32& snap) { snap.SetPixel(6, 4, snap.Pixel(6, 4) ^ 1u); }},
      {"another size", [](TBitmap32&, TBitmap32& snap) { snap = Photo(5, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap32 doc = Photo(7, 5), snap = Photo(7, 5);
    c.change(doc, snap);
    TSharedPhoto copy;
    copy.Share(doc, SnapshotOf(snap));
    EXPECT_FALSE(copy.Shared());
    ExpectSame(copy.Bitmap(), doc);
  }
  TBitmap32 doc = Photo(4, 4);
  TSharedPhoto copy;
  copy.Share(doc, nullptr);
  EXPECT_FALSE(copy.Shared());
  ExpectSame(copy.Bitmap(), doc);
}

// The history may drop the state while the copy still refers to it.
TEST(SharedPhoto, OutlivesTheHistoryState) {
  TBmpManager history;
  const TBitmap32 opened = Photo(6, 4, 1);
  ASSERT_TRUE(history.Add(opened, "open"));
  TSharedPhoto source;
  source.Share(opened, history.Snapshot(0));
  ASSERT_TRUE(source.Shared());
  for (int i = 0; i < TBmpManager::kMaxStates; ++i) ASSERT_TRUE(history.Add(Photo(6, 4, 10 + unsigned(i)), "step"));
  ASSERT_NE(history.Caption(0), "open");
  ExpectSame(source.Bitmap(), opened);
}

TEST(SharedPhoto, AssignMoveAndClear) {
  TSharedPhoto copy;
  EXPECT_TRUE(copy.Empty());
  TBitmap32 doc = Photo(5, 3);
  copy.Share(doc, SnapshotOf(doc));
  // A copy of its own replaces the reference; changes to the source do not reach it.
  TBitmap32 other = Photo(3, 2, 7);
  copy.Assign(other);
  EXPECT_FALSE(copy.Shared());
  other.Clear(0xFF000000u);
  ExpectSame(copy.Bitmap(), Photo(3, 2, 7));
  // A moved bitmap keeps its pixel memory.
  TBitmap32 moved = Photo(4, 4, 3);
  const TColor32* bits = moved.Bits();
  copy = std::move(moved);
  EXPECT_EQ(copy.Bits(), bits);
  ExpectSame(copy.Bitmap(), Photo(4, 4, 3));
  copy.Share(doc, SnapshotOf(doc));
  copy.Clear();
  EXPECT_TRUE(copy.Empty());
  EXPECT_FALSE(copy.Shared());
  EXPECT_TRUE(copy.Bitmap().Empty());
}

// A copy that cannot be had keeps what was held.
TEST(SharedPhoto, NoRoomKeepsWhatWasHeld) {
  const TBitmap32 doc = Photo(8, 6);
  const TBitmap32 big = Photo(1000, 1000);
  TSharedPhoto copy;
  copy.Share(doc, SnapshotOf(doc));
  PixelMemSetBudget(PixelMemLiveBytes() + (size_t(1) << 20));
  EXPECT_THROW(copy.Assign(big), EBitmapAllocError);
  PixelMemSetBudget(0);
  EXPECT_TRUE(copy.Shared());
  ExpectSame(copy.Bitmap(), doc);
}
