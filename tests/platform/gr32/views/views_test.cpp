/*
 * Drives the image view, its layers and the gauge bar as real Qt widgets, mostly with synthetic
 * mouse and key events. A global test environment creates the one QApplication that the widgets
 * need before the first test runs. Events are delivered synchronously, so a test can read
 * callbacks, layer locations and bar positions right after sending them. Where a test mixes mouse
 * positions with layer locations, the bitmap is as large as the view, so both use the same
 * numbers.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/gr32/views/gaugebar.h"
#include "platform/gr32/views/image32.h"

namespace {

// One application for the whole test program, destroyed before the exit handlers run.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlive this call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  void TearDown() override { delete app; }
  QApplication* app = nullptr;
};
// The initialiser registers the environment before the tests are run. The framework takes
// ownership of the object, so nothing here deletes it, and the variable exists only to have that
// initialiser.
[[maybe_unused]] auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr TColor32 kWhite = 0xFFFFFFFFu;
constexpr TColor32 kRed = 0xFFFF0000u;
constexpr TColor32 kBlue = 0xFF0000FFu;

// The button argument is the one that changed and buttons is the set held after the event. A move
// therefore passes NoButton with the left button held, and a release passes the left button with
// none held. The event lives on the stack, which sendEvent allows because it returns only after
// the widget has handled it.
void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent ev(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, mods);
  QCoreApplication::sendEvent(w, &ev);
}

// The fixture holds nothing. The application comes from the global environment, which is why the
// gauge bar test below can create a widget with plain TEST.
class Views : public ::testing::Test {};

}  // namespace

TEST_F(Views, PaintToPlacesScaledLayersWithMasterAlphaAndBlend) {
  TImgView32 view;
  view.Bitmap().SetSize(4, 4);
  view.Bitmap().Clear(kWhite);

  auto* red = view.Layers().Add<TBitmapLayer>();
  red->Bitmap().SetSize(2, 2);
  red->Bitmap().Clear(kRed);
  red->SetScaled(true);
  red->SetLocation({1, 1, 3, 3});

  // A 1x1 blue bitmap stretched over (0,0)-(2,2), half transparent through master alpha.
  auto* blue = view.Layers().Add<TBitmapLayer>();
  blue->Bitmap().SetSize(1, 1);
  blue->Bitmap().Clear(kBlue);
  blue->Bitmap().SetDrawMode(dmBlend);
  blue->Bitmap().SetMasterAlpha(128);
  blue->SetScaled(true);
  blue->SetLocation({0, 0, 2, 2});

  // Topmost, opaque and as large as the bitmap: if visibility were ignored, the whole output would
  // be green.
  auto* hidden = view.Layers().Add<TBitmapLayer>();
  hidden->Bitmap().SetSize(1, 1);
  hidden->Bitmap().Clear(0xFF00FF00u);
  hidden->SetScaled(true);
  hidden->SetLocation({0, 0, 4, 4});
  hidden->SetVisible(false);

  TBitmap32 out(4, 4);
  // Bitmap and target have the same size, so the factor is 1. Right and bottom edges are
  // exclusive: blue covers pixels 0 and 1, red covers 1 and 2. That leaves (3,3) white, (2,2) red
  // alone, (0,0) blue over white and (1,1) blue over red.
  view.PaintTo(out, {0, 0, 4, 4});
  EXPECT_EQ(out.Pixel(3, 3), kWhite);
  EXPECT_EQ(out.Pixel(2, 2), kRed);
  EXPECT_EQ(out.Pixel(0, 0), BlendRegEx(kBlue, kWhite, 128));
  EXPECT_EQ(out.Pixel(1, 1), BlendRegEx(kBlue, kRed, 128));
  EXPECT_NE(out.Pixel(0, 0), kBlue);
  EXPECT_NE(out.Pixel(0, 0), kWhite);

  // Painted at twice the size, the layers follow their bitmap-space locations.
  TBitmap32 big(8, 8);
  // At factor 2 red spans 2 to 6 and blue 0 to 4, so (5,5) is the last red pixel, (6,6) is already
  // white and (3,3) is in the overlap.
  view.PaintTo(big, {0, 0, 8, 8});
  EXPECT_EQ(big.Pixel(5, 5), kRed);
  EXPECT_EQ(big.Pixel(6, 6), kWhite);
  EXPECT_EQ(big.Pixel(3, 3), BlendRegEx(kBlue, kRed, 128));
}

TEST_F(Views, LayerOrderDeletionAndFreedNotification) {
  TLayerCollection layers;
  std::vector<TCustomLayer*> freed;
  // The pointers are kept as addresses to compare and are not dereferenced.
  layers.OnLayerFreed = [&](TCustomLayer* l) { freed.push_back(l); };
  auto* a = layers.Add<TBitmapLayer>();
  auto* b = layers.Add<TBitmapLayer>();
  auto* c = layers.Add<TPositionedLayer>();
  EXPECT_EQ(layers.Count(), 3);
  // Index 0 is the bottom. The order goes from a, b, c to b, c, a, then back to a, b, c, then to
  // c, a, b, and the clamped index ends it at a, b, c.
  a->BringToFront();
  EXPECT_EQ(layers.Items(2), a);
  EXPECT_EQ(b->Index(), 0);
  a->SendToBack();
  EXPECT_EQ(layers.Items(0), a);
  c->SetIndex(0);
  EXPECT_EQ(layers.Items(0), c);
  EXPECT_EQ(layers.Items(1), a);
  c->SetIndex(99);  // clamped to the top
  EXPECT_EQ(layers.Items(2), c);

  auto* rb = layers.Add<TRubberbandLayer>();
  rb->SetChildLayer(b);
  // A rubber band holds a plain pointer to its child, so deleting the child has to reset it, or
  // the band would point at a freed layer.
  layers.Delete(b->Index());
  EXPECT_EQ(rb->ChildLayer(), nullptr);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0], b);

  layers.Clear();
  EXPECT_EQ(layers.Count(), 0);
  // One from the deletion above and three from Clear: a, c and the rubber band.
  EXPECT_EQ(freed.size(), 4u);
}

// A layer moved to another collection leaves the first as if freed and goes on top of the
// second, which frees it in the end.
TEST_F(Views, LayerMovesToAnotherCollectionOnTop) {
  std::vector<TCustomLayer*> freedFrom, freedTo;  // outlive the collections, which report to them
  TLayerCollection from, to;
  from.OnLayerFreed = [&](TCustomLayer* l) { freedFrom.push_back(l); };
  to.OnLayerFreed = [&](TCustomLayer* l) { freedTo.push_back(l); };
  auto* a = from.Add<TBitmapLayer>();
  auto* b = from.Add<TBitmapLayer>();
  auto* rb = from.Add<TRubberbandLayer>();
  // The band stays behind in the first collection, so it has to let go of a child that moves away.
  rb->SetChildLayer(a);
  auto* kept = to.Add<TPositionedLayer>();
  a->SetLayerCollection(&to);
  EXPECT_EQ(rb->ChildLayer(), nullptr);
  EXPECT_EQ(freedFrom, std::vector<TCustomLayer*>{a});
  EXPECT_EQ(a->LayerCollection(), &to);
  ASSERT_EQ(to.Count(), 2);
  EXPECT_EQ(to.Items(0), kept);
  EXPECT_EQ(to.Items(1), a);
  EXPECT_EQ(from.Count(), 2);
  EXPECT_EQ(from.Items(0), b);
  a->SetLayerCollection(&to);  // already there: nothing moves
  EXPECT_EQ(to.Count(), 2);
  to.Clear();
  EXPECT_EQ(freedTo.size(), 2u);
}

TEST_F(Views, MappingCentresASmallPhotoAndScrollsALargeOne) {
  TImgView32 view;
  view.resize(200, 100);
  view.show();
  view.Bitmap().SetSize(100, 50);
  // Centred: (200 - 100) / 2 = 50 and (100 - 50) / 2 = 25. Control point (60, 30) is therefore
  // bitmap point (10, 5).
  EXPECT_EQ(view.GetBitmapRect(), (TRect{50, 25, 150, 75}));
  EXPECT_EQ(view.ControlToBitmap(TPoint{60, 30}), (TPoint{10, 5}));
  EXPECT_EQ(view.BitmapToControl(TPoint{10, 5}), (TPoint{60, 30}));
  EXPECT_FALSE(view.HorzScrollBar()->isVisible());

  view.SetScale(4);  // 400 x 200 on a 200 x 100 control: both bars appear
  EXPECT_TRUE(view.HorzScrollBar()->isVisible());
  EXPECT_TRUE(view.VertScrollBar()->isVisible());
  const TRect vp = view.GetViewportRect();
  // The vertical bar takes 16 pixels of the width, which leaves a viewport of 184.
  EXPECT_EQ(vp.Width(), 200 - 16);
  // Zooming kept the photo's centre (50, 25) at the viewport's centre.
  const TFloatPoint c = view.ControlToBitmap(TFloatPoint{vp.Width() / 2.0, vp.Height() / 2.0});
  EXPECT_NEAR(c.X, 50, 0.5);
  EXPECT_NEAR(c.Y, 25, 0.5);

  const double before = view.OffsetHorz();
  // A positive scroll moves the view to the right over the photo, so the photo's offset goes down.
  view.Scroll(10, 0);
  EXPECT_DOUBLE_EQ(view.OffsetHorz(), before - 10);
  view.Scroll(100000, 100000);  // stops at the photo's far edge
  EXPECT_EQ(view.GetBitmapRect().Right, vp.Right);
  EXPECT_EQ(view.GetBitmapRect().Bottom, vp.Bottom);
}

TEST_F(Views, RubberbandDragStatesReachTheResizingHandler) {
  struct Case {
    QPoint press;
    TRBDragState state;
    TFloatRect expected;  // after dragging by (+5, +3) from (10,10,50,30)
  };
  // The press points are the corners, the edge middles and the centre of the frame: (10 + 50) / 2
  // = 30 and (10 + 30) / 2 = 20. An edge handle uses one axis of the drag only, so dsSizeL takes
  // the 5 and ignores the 3.
  const Case cases[] = {
      {{30, 20}, dsMove, {15, 13, 55, 33}},   {{10, 20}, dsSizeL, {15, 10, 50, 30}},
      {{30, 10}, dsSizeT, {10, 13, 50, 30}},  {{50, 20}, dsSizeR, {10, 10, 55, 30}},
      {{30, 30}, dsSizeB, {10, 10, 50, 33}},  {{10, 10}, dsSizeTL, {15, 13, 50, 30}},
      {{50, 10}, dsSizeTR, {10, 13, 55, 30}}, {{10, 30}, dsSizeBL, {15, 10, 50, 33}},
      {{50, 30}, dsSizeBR, {10, 10, 55, 33}},
  };
  for (const Case& tc : cases) {
    for (bool ctrl : {false, true}) {
      SCOPED_TRACE(testing::Message() << "state " << tc.state << (ctrl ? " ctrl" : ""));
      TImgView32 view;
      view.resize(100, 100);
      view.show();
      view.Bitmap().SetSize(100, 100);  // fills the view: bitmap and control coordinates agree
      auto* child = view.Layers().Add<TBitmapLayer>();
      child->SetScaled(true);
      child->SetLocation({10, 10, 50, 30});
      auto* rb = view.Layers().Add<TRubberbandLayer>();
      rb->SetChildLayer(child);

      int calls = 0;
      TRBDragState seen = dsNone;
      TShiftState seenShift;
      TFloatRect seenOld;
      // The handler gets the proposed location before the child does, and by reference, so it
      // could still alter it.
      rb->OnResizing = [&](TRubberbandLayer*, const TFloatRect& oldLoc, TFloatRect& newLoc, TRBDragState st,
                           TShiftState shift) {
        ++calls;
        seen = st;
        seenShift = shift;
        seenOld = oldLoc;
        EXPECT_EQ(newLoc, tc.expected);
      };
      const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
      SendMouse(&view, QEvent::MouseButtonPress, tc.press, Qt::LeftButton, Qt::LeftButton, mods);
      SendMouse(&view, QEvent::MouseMove, tc.press + QPoint(5, 3), Qt::NoButton, Qt::LeftButton, mods);
      SendMouse(&view, QEvent::MouseButtonRelease, tc.press + QPoint(5, 3), Qt::LeftButton, Qt::NoButton, mods);

      // One move makes one call: neither the press nor the release reports a resize.
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(seen, tc.state);
      EXPECT_EQ(seenOld, (TFloatRect{10, 10, 50, 30}));
      EXPECT_TRUE(seenShift.Has(ssLeft));  // the held button counts, as the framework reports it
      EXPECT_EQ(seenShift.Has(ssCtrl), ctrl);
      EXPECT_EQ(child->Location(), tc.expected);
      EXPECT_EQ(rb->DragState(), dsNone);
    }
  }
}

// With both scroll bars showing, the corner between them has the window's colour.
TEST_F(Views, CornerBetweenTheScrollBarsTakesTheWindowColour) {
  TImgView32 view;
  view.resize(100, 100);
  view.show();
  view.Bitmap().SetSize(400, 400);
  view.Bitmap().Clear(0xFF000000u);
  view.SetScale(1);
  ASSERT_TRUE(view.HorzScrollBar()->isVisibleTo(&view) && view.VertScrollBar()->isVisibleTo(&view));
  // Three pixels in from the bottom right lies inside the square where the two 16-pixel bars would
  // meet.
  const QImage shot = view.grab().toImage();
  const QColor window = view.palette().color(QPalette::Window);
  EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3).rgb(), window.rgb());
  // With a black window colour the check above could not tell the corner from the black photo.
  EXPECT_NE(window.rgb(), QColor(Qt::black).rgb());
}

TEST_F(Views, HandlerCanChangeTheNewLocationAndMinimumSizeHolds) {
  TImgView32 view;
  view.resize(100, 100);
  view.show();
  view.Bitmap().SetSize(100, 100);
  auto* child = view.Layers().Add<TBitmapLayer>();
  child->SetScaled(true);
  child->SetLocation({10, 10, 50, 30});
  auto* rb = view.Layers().Add<TRubberbandLayer>();
  rb->MinWidth = 1;
  rb->MinHeight = 1;
  rb->SetChildLayer(child);
  // The drag itself changes only the width. The height of 7 in the result comes from this handler,
  // which shows that its change is adopted.
  rb->OnResizing = [](TRubberbandLayer*, const TFloatRect&, TFloatRect& r, TRBDragState, TShiftState) {
    r.Bottom = r.Top + 7;
  };
  // Drag the right edge far past the left one: the frame keeps MinWidth.
  SendMouse(&view, QEvent::MouseButtonPress, {50, 20}, Qt::LeftButton, Qt::LeftButton);
  // Moving by -50 would put the right edge at 0, left of the left edge at 10. It stops at 10 +
  // MinWidth = 11.
  SendMouse(&view, QEvent::MouseMove, {0, 20}, Qt::NoButton, Qt::LeftButton);
  SendMouse(&view, QEvent::MouseButtonRelease, {0, 20}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(child->Location(), (TFloatRect{10, 10, 11, 17}));
}

TEST_F(Views, MouseDownReportsTheLayerUnderTheMouse) {
  TImgView32 view;
  view.resize(100, 100);
  view.show();
  view.Bitmap().SetSize(100, 100);
  auto* layer = view.Layers().Add<TBitmapLayer>();
  layer->SetScaled(true);
  layer->SetLocation({20, 20, 40, 40});
  layer->SetMouseEvents(true);
  int layerDowns = 0;
  layer->OnMouseDown = [&](TCustomLayer*, TMouseButton, TShiftState, int, int) { ++layerDowns; };
  std::vector<TCustomLayer*> seen;
  int clicks = 0;
  // The view's own handler runs for both presses, also when a layer takes the mouse, and gets a
  // null layer where there is none.
  view.OnMouseDown = [&](TCustomImage32*, TMouseButton, TShiftState, int, int, TCustomLayer* l) { seen.push_back(l); };
  view.OnClick = [&](TCustomImage32*) { ++clicks; };

  SendMouse(&view, QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(&view, QEvent::MouseButtonRelease, {30, 30}, Qt::LeftButton, Qt::NoButton);
  SendMouse(&view, QEvent::MouseButtonPress, {80, 80}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(&view, QEvent::MouseButtonRelease, {80, 80}, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], layer);
  EXPECT_EQ(seen[1], nullptr);
  EXPECT_EQ(layerDowns, 1);
  EXPECT_EQ(clicks, 2);
}

// ---- TGaugeBar ----

TEST(GaugeBar, PositionStaysInRangeAndReportsChangesAndTheRelease) {
  TGaugeBar bar;
  // With a range of 0 to 200 over 200 pixels, one pixel is one unit, so the drag distances below
  // read directly as values.
  bar.resize(210, 18);  // 200 pixels of travel for the 10-pixel thumb
  bar.SetMin(0);
  bar.SetMax(200);
  QStringList events;
  bar.OnChange = [&](QObject* s) {
    EXPECT_EQ(s, &bar);
    events << QString("change %1").arg(bar.Position());
  };
  bar.OnMouseUp = [&](QObject*) { events << "up"; };

  bar.SetPosition(250);
  EXPECT_EQ(bar.Position(), 200);
  bar.SetPosition(200);  // no change: no event
  // Raising the minimum leaves 200 in range, so it adds no event to the list checked below.
  bar.SetMin(1);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_EQ(events, QStringList({"change 200", "change 1"}));
  events.clear();

  // A drag: changes while the thumb moves, one release at the end.
  bar.SetMin(0);
  bar.SetPosition(100);
  events.clear();
  // Grabbing the thumb at its centre and moving by 20 and 40 gives 120 and 140. The release
  // happens where the last move ended, so it adds "up" but no third change.
  const QPoint thumb = bar.ThumbRect().center();
  SendMouse(&bar, QEvent::MouseButtonPress, thumb, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(bar.Position(), 100) << "taking the thumb without moving keeps the value";
  SendMouse(&bar, QEvent::MouseMove, thumb + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(&bar, QEvent::MouseMove, thumb + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(&bar, QEvent::MouseButtonRelease, thumb + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(events, QStringList({"change 120", "change 140", "up"}));
  events.clear();

  // A click beside the thumb puts it there; the keys step and jump to the ends.
  SendMouse(&bar, QEvent::MouseButtonPress, QPoint(5 + 30, 9), Qt::LeftButton, Qt::LeftButton);
  SendMouse(&bar, QEvent::MouseButtonRelease, QPoint(5 + 30, 9), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(bar.Position(), 30);
  EXPECT_EQ(events.last(), "up");
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(&bar, &end);
  EXPECT_EQ(bar.Position(), 200);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(&bar, &left);
  EXPECT_EQ(bar.Position(), 199);
}
