/*
 * Checks that a view hands out one image processor, whose operations change the view's current
 * layer, stay inside its selection, notify the view's handlers and can be undone.
 */
#include "imageops/imageenproc.h"
#include "platform/ieimage/views/imageenview.h"

#include <gtest/gtest.h>

#include "platform/forms/forms.h"

namespace {

TEST(ViewProc, MadeOnceOwnedByTheViewAndFollowingTheCurrentLayer) {
  EnsureApplication();
  TImageEnView v;
  TIEBitmap b(4, 4, ie24RGB);
  b.Fill(MakeRGB(10, 20, 30));
  v.Assign(b);
  // The handlers are attached after Assign, so loading the picture cannot add to these counts;
  // only later work can.
  int progress = 0, finished = 0, changed = 0;
  v.OnProgress = [&](TImageEnView*, int) { ++progress; };
  v.OnFinishWork = [&](TImageEnView*) { ++finished; };
  v.OnImageChange = [&](TImageEnView*) { ++changed; };

  TImageEnProc* p = v.Proc();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(v.Proc(), p);
  EXPECT_TRUE(p->AutoUndo);
  EXPECT_EQ(p->UndoLimit, 1);
  EXPECT_EQ(p->AttachedImageEn(), &v);

  p->Negative();
  // Each channel becomes 255 minus itself: 10, 20, 30 gives 245, 235, 225.
  EXPECT_EQ(v.IEBitmap().PixelRGB(1, 1), MakeRGB(245, 235, 225));
  EXPECT_EQ(p->UndoCount(), 1);
  EXPECT_GT(finished, 0);
  EXPECT_GT(progress, 0);
  EXPECT_GT(changed, 0);

  // Operations act on the current layer.
  v.LayersAdd(b);
  // The added layer is now current and starts from b's original colour. Layer 0 must keep its
  // earlier negative; a second pass would return it to 10, 20, 30.
  p->Negative();
  EXPECT_EQ(v.Layers(1).Bitmap.PixelRGB(0, 0), MakeRGB(245, 235, 225));
  EXPECT_EQ(v.Layers(0).Bitmap.PixelRGB(0, 0), MakeRGB(245, 235, 225));
  // Making layer 0 current first shows that undo does not simply target the current layer.
  v.SetLayersCurrent(0);
  p->Undo();
  EXPECT_EQ(v.Layers(1).Bitmap.PixelRGB(0, 0), MakeRGB(10, 20, 30)) << "undo goes back into the layer it came from";
}

TEST(ViewProc, SelectionLimitsTheOperation) {
  EnsureApplication();
  TImageEnView v;
  TIEBitmap b(6, 6, ie24RGB);
  b.Fill(MakeRGB(0, 0, 0));
  v.Assign(b);
  v.Select(1, 1, 2, 2);
  v.Proc()->Negative();
  // Pixel (1, 2) lies inside the selection and flips from 0 to 255; (3, 3) lies outside and stays
  // black.
  EXPECT_EQ(v.IEBitmap().PixelRGB(1, 2), MakeRGB(255, 255, 255));
  EXPECT_EQ(v.IEBitmap().PixelRGB(3, 3), MakeRGB(0, 0, 0));
}

}  // namespace
