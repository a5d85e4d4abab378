// The document's decision rules: zoom texts and limits, fitting, the rubber band's sizing
// rules, the save-mode table, the EXIF thumbnail size and the brush-mask helpers.
#include "shell/core/docrules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// A typed number is a percentage, so "150 %" gives 1.5. Spaces and the percent sign are dropped
// wherever they stand, which is why "1 5 0" also reads as 150. Values from 1 to 2000 pass here,
// while 0, 2001 and text that is no number give no scale. Text with nothing left after the
// dropping is reported separately as empty.
TEST(ZoomRules, ComboTextParsing) {
  struct Case {
    const char* text;
    std::optional<double> scale;
    bool empty;
  } cases[] = {
      {"150 %", 1.5, false}, {"  5%", 0.05, false}, {"1", 0.01, false},   {"2000", 20.0, false},
      {"0", {}, false},      {"2001", {}, false},   {"abc", {}, false},   {"-5", {}, false},
      {"", {}, true},        {" % ", {}, true},     {"1 5 0", 1.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected flag, so a call that forgets to write it fails the
    // next check.
    bool empty = !c.empty;
    const auto scale = ScaleFromZoomText(QString::fromLatin1(c.text), &empty);
    EXPECT_EQ(empty, c.empty);
    // A mismatch ends the whole test here, remaining cases included; past it both optionals agree,
    // so both can be dereferenced below.
    ASSERT_EQ(scale.has_value(), c.scale.has_value());
    if (scale) {
      EXPECT_DOUBLE_EQ(*scale, *c.scale);
    }
  }
  EXPECT_EQ(ZoomText(1.5), "150%");
  EXPECT_EQ(ZoomText(0.125), "12%");  // halves go to the even neighbour
  // 800 / 4000 / 1.1 is 0.1818, the scale FitScale gives a photo 4000 wide in a view 800 wide; the
  // text rounds it to whole percent.
  EXPECT_EQ(ZoomText(800.0 / 4000 / 1.1), "18%");
}

TEST(ZoomRules, WheelAndToolStopAtTheLimits) {
  double s = 1;
  for (int i = 0; i < 100; ++i) s = WheelUpScale(s);
  EXPECT_DOUBLE_EQ(s, 0.02);
  for (int i = 0; i < 200; ++i) s = WheelDownScale(s);
  EXPECT_DOUBLE_EQ(s, 20.0);
  EXPECT_DOUBLE_EQ(WheelUpScale(1.1), 1.0);  // wheel up zooms out

  // The tool multiplies or divides by 1.2 and then clamps: 19 * 1.2 = 22.8 is cut to 20, and 0.021
  // / 1.2 = 0.0175 is raised to 0.02.
  EXPECT_DOUBLE_EQ(ZoomToolScale(19.0, true), 20.0);
  EXPECT_DOUBLE_EQ(ZoomToolScale(0.021, false), 0.02);
  EXPECT_DOUBLE_EQ(ZoomToolScale(1.0, true), 1.2);
  EXPECT_DOUBLE_EQ(ZoomToolScale(1.2, false), 1.0);
}

TEST(ZoomRules, Fit) {
  // The last argument is the scale to fall back on when there is no document. Here it is 3.0 and
  // has no effect, because a photo that fits is shown at 1.0.
  EXPECT_DOUBLE_EQ(FitScale(300, 200, 800, 600, 3.0), 1.0);  // fits with 50 pixels to spare
  // The tighter side decides: 800 / 4000 = 0.2 is less than 600 / 1000 = 0.6, and dividing by 1.1
  // leaves a margin around the photo.
  EXPECT_DOUBLE_EQ(FitScale(4000, 1000, 800, 600, 1.0), 800.0 / 4000 / 1.1);
  EXPECT_DOUBLE_EQ(FitScale(1000, 4000, 800, 600, 1.0), 600.0 / 4000 / 1.1);
  EXPECT_DOUBLE_EQ(FitScale(760, 100, 800, 600, 1.0), 800.0 / 760 / 1.1);  // 40 spare is not enough
  EXPECT_DOUBLE_EQ(FitScale(0, 0, 800, 600, 0.7), 0.7);                   // no document
}

TEST(ResizeRules, CropClampKeepsTheFrameInsideThePhoto) {
  TResizeContext ctx;
  ctx.cropDown = true;
  ctx.photoW = 400;
  ctx.photoH = 300;
  // The frame before the drag is 80 x 60. A move must keep that size, so going 30 past the right
  // edge (430 against 400) shifts both sides back by 30, whereas sizing cuts only the side that
  // was dragged.
  const TFloatRect old{300, 100, 380, 160};
  struct Case {
    const char* name;
    TFloatRect proposed;
    TRBDragState drag;
    TFloatRect expected;
  } cases[] = {
      {"moved past the right edge keeps its width", {350, 100, 430, 160}, dsMove, {320, 100, 400, 160}},
      {"sized past the right edge pins the right side", {300, 100, 430, 160}, dsSizeR, {300, 100, 400, 160}},
      {"moved past the top-left corner", {-20, -10, 60, 50}, dsMove, {0, 0, 80, 60}},
      {"sized past the left edge keeps the right side", {-20, 100, 380, 160}, dsSizeL, {0, 100, 380, 160}},
      {"moved past the bottom", {300, 260, 380, 320}, dsMove, {300, 240, 380, 300}},
      {"inside: unchanged", {10, 10, 90, 70}, dsMove, {10, 10, 90, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ApplyResizeRules rewrites the rectangle in place, so it gets a copy of the proposal.
    TFloatRect r = c.proposed;
    ApplyResizeRules(ctx, old, r, c.drag, {});
    EXPECT_EQ(r, c.expected);
  }
  // Without the crop button the frame may leave the photo.
  TFloatRect r{350, 100, 430, 160};
  ApplyResizeRules(TResizeContext{}, old, r, dsMove, {});
  EXPECT_EQ(r, (TFloatRect{350, 100, 430, 160}));
}

TEST(ResizeRules, CtrlSizesAboutTheCentre) {
  const TFloatRect old{100, 100, 200, 160};  // centre (150, 130)
  TFloatRect r{100, 100, 230, 180};           // bottom-right corner dragged
  // The dragged corner lies 230 - 150 = 80 and 180 - 130 = 50 from the old centre, and the
  // opposite corner is mirrored to 150 - 80 = 70 and 130 - 50 = 80.
  ApplyResizeRules(TResizeContext{}, old, r, dsSizeBR, ssCtrl);
  EXPECT_EQ(r, (TFloatRect{70, 80, 230, 180}));

  r = {100, 100, 151, 131};  // dragged nearly onto the centre: half sizes become 2
  ApplyResizeRules(TResizeContext{}, old, r, dsSizeBR, ssCtrl);
  EXPECT_EQ(r, (TFloatRect{148, 128, 152, 132}));

  // The new half height is 130 - 90 = 40, which puts the bottom at 130 + 40 = 170.
  r = {100, 90, 200, 160};  // top edge only: the width stays
  ApplyResizeRules(TResizeContext{}, old, r, dsSizeT, ssCtrl);
  EXPECT_EQ(r, (TFloatRect{100, 90, 200, 170}));

  r = {100, 100, 230, 180};  // Shift alone does nothing here
  ApplyResizeRules(TResizeContext{}, old, r, dsSizeBR, ssShift);
  EXPECT_EQ(r, (TFloatRect{100, 100, 230, 180}));
}

TEST(ResizeRules, AspectAndCropSizes) {
  const TFloatRect old{0, 0, 100, 50};
  TResizeContext card;
  card.cardVisible = true;
  card.layerAspect = 2;
  TFloatRect r{0, 0, 160, 70};
  // The dragged side leads and the other follows the aspect: width 160 / 2 gives height 80. In the
  // next case the bottom is dragged, so height 70 * 2 gives width 140.
  ApplyResizeRules(card, old, r, dsSizeR, ssShift);
  EXPECT_EQ(r, (TFloatRect{0, 0, 160, 80}));
  r = {0, 0, 100, 70};
  ApplyResizeRules(card, old, r, dsSizeB, ssShift);
  EXPECT_EQ(r, (TFloatRect{0, 0, 140, 70}));

  TResizeContext text;
  text.proportional = true;
  text.layerAspect = 2;
  text.textProportion = true;
  text.ratioPosition = 50;  // aspect 2 / 0.5 = 4
  r = {0, 0, 200, 70};
  // The height comes from the ratio-corrected aspect: 200 / 4 = 50.
  ApplyResizeRules(text, old, r, dsSizeR, ssShift);
  EXPECT_EQ(r, (TFloatRect{0, 0, 200, 50}));

  TResizeContext crop;
  crop.cropPage = true;
  crop.cropProportion = true;
  crop.cropW = 3;
  crop.cropH = 2;
  r = {0, 0, 300, 90};
  // 3 : 2 turns width 300 into height 200; portrait swaps the two numbers, so the same width gives
  // 300 * 3 / 2 = 450.
  ApplyResizeRules(crop, old, r, dsSizeR, ssShift);
  EXPECT_EQ(r, (TFloatRect{0, 0, 300, 200}));
  crop.portrait = true;
  r = {0, 0, 300, 90};
  ApplyResizeRules(crop, old, r, dsSizeR, ssShift);
  EXPECT_EQ(r, (TFloatRect{0, 0, 300, 450}));

  TResizeContext exact;
  exact.cropPage = true;
  exact.cropExact = true;
  exact.cropW = 640;
  exact.cropH = 480;
  r = {10, 20, 300, 90};
  // An exact crop keeps only the top-left corner of the proposal: 10 + 640 = 650 and 20 + 480 =
  // 500.
  ApplyResizeRules(exact, old, r, dsSizeR, ssShift);
  EXPECT_EQ(r, (TFloatRect{10, 20, 650, 500}));
  exact.portrait = true;
  // The rectangle still holds the previous result, which does no harm because only its corner (10,
  // 20) counts. Portrait then makes it 480 x 640.
  ApplyResizeRules(exact, old, r, dsSizeR, ssShift);
  EXPECT_EQ(r, (TFloatRect{10, 20, 490, 660}));
}

TEST(ResizeRules, QuarterTurnSwapsTheFrameAboutItsCentre) {
  // The centre (100, 50) stays put while 200 x 100 becomes 100 x 200. The top lands at -50, so a
  // turned frame may leave the photo.
  EXPECT_EQ(QuarterTurnedFrame({0, 0, 200, 100}), (TFloatRect{50, -50, 150, 150}));
}

TEST(SaveRules, ModeTable) {
  struct Case {
    QString caption;
    bool exists;
    TSaveAction action;
  } cases[] = {
      {"0", true, TSaveAction::SaveAs},        {"1", true, TSaveAction::Overwrite},
      {"2", true, TSaveAction::AskOverwrite},  {"7", true, TSaveAction::Overwrite},
      {"x", true, TSaveAction::Overwrite},     {"", true, TSaveAction::Overwrite},
      {"1", false, TSaveAction::SaveAs},       {"2", false, TSaveAction::SaveAs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    // A file that does not exist leads to SaveAs in the modes tried, 1 and 2. For an existing one,
    // a caption that is unknown or empty acts like mode 1.
    EXPECT_EQ(DecideSave(c.exists, ParseSaveMode(c.caption)), c.action);
  }
}

TEST(SaveRules, DialogsStartNearTheDocument) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString docs = root.filePath("docs"), last = root.filePath("last"), pics = root.filePath("Pictures");
  // The folders must really exist, since existence decides each fallback: the document's folder,
  // the last one used, the pictures folder, then home. The path in "gone" is never created.
  for (const QString& d : {docs, last, pics}) ASSERT_TRUE(QDir().mkpath(d));
  const QString home = root.path();
  const QString gone = root.filePath("gone");
  struct Case {
    QString document, last, pictures, expected;
  } cases[] = {
      {docs + "/a.jpg", last, pics, docs},         // the document's folder, also when the file is gone
      {gone + "/a.jpg", last, pics, last},         // its folder is gone: the last folder used
      {"Новый проект", last, pics, last},          // a status text, not a path
      {"Новый проект", "", pics, pics},
      {"Новый проект", gone, pics, pics},
      {"Новый проект", "", gone, home},
      {"relative/a.jpg", "", "", home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.document + " | " + c.last + " | " + c.pictures).toStdString());
    EXPECT_EQ(DialogStartFolder(c.document, c.last, c.pictures, home), c.expected);
  }
}

TEST(SaveRules, ProposedNameIsTheDocumentsWithTheChosenExtension) {
  EXPECT_EQ(ProposedSaveName("/photos/x.jpg", "png"), "x.png");
  // Only the part after the last dot is replaced, and the folder is dropped. An empty extension
  // takes the dot away too.
  EXPECT_EQ(ProposedSaveName("/photos/x.y.jpeg", "bmp"), "x.y.bmp");
  EXPECT_EQ(ProposedSaveName("/photos/noext", "tif"), "noext.tif");
  EXPECT_EQ(ProposedSaveName("/photos/x.jpg", ""), "x");
  EXPECT_EQ(ProposedSaveName("Новый проект", "png"), "");
  EXPECT_EQ(ProposedSaveName("", "png"), "");
}

TEST(SaveRules, DerivedPageIsNamedAfterThePhotoBesideIt) {
  // The suffix goes in before the last dot, the extension keeps its case, and "." and ".." steps
  // are resolved in the result.
  const struct {
    const char *photo, *suffix, *expected;
  } cases[] = {
      {"/photos/coffee.jpg", "-calendar", "/photos/coffee-calendar.jpg"},
      {"/photos/a.b.JPEG", "-card", "/photos/a.b-card.JPEG"},
      {"/photos/noext", "-collage", "/photos/noext-collage"},
      {"/photos/./sub/../x.png", "-card", "/photos/x-card.png"},
      {"Новый проект", "-card", ""},  // a status text, not a file
      {"", "-card", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DerivedPageName(QString::fromUtf8(c.photo), c.suffix), QString::fromUtf8(c.expected)) << c.photo;
}

TEST(SaveRules, ExifThumbnailFitsA160Box) {
  EXPECT_EQ(ExifThumbnailSize(1600, 1200), QSize(160, 120));
  EXPECT_EQ(ExifThumbnailSize(1200, 1600), QSize(120, 160));
  // The longer side becomes 160 and the other follows: 100 * 160 / 2000 = 8. For 5000 x 10 that
  // would be 0.32, so the short side is held at 1 or more.
  EXPECT_EQ(ExifThumbnailSize(100, 2000), QSize(8, 160));
  EXPECT_EQ(ExifThumbnailSize(5000, 10), QSize(160, 1));
  EXPECT_TRUE(ExifThumbnailSize(0, 0).isEmpty());
}

TEST(BrushMask, EllipseAndGrey) {
  TBitmap32 b(40, 20);
  b.Clear(0);
  // The centre is (20, 10) with radii 15 across and 6 down. A point 13 to the right is filled;
  // points 18 to the left and 9 above are not.
  FillEllipseMask(b, 0xFFFF0000u, 20, 10, 15, 6);
  EXPECT_EQ(b.Pixel(20, 10), 0xFFFF0000u);
  EXPECT_EQ(b.Pixel(33, 10), 0xFFFF0000u);
  EXPECT_EQ(b.Pixel(2, 10), 0u);
  EXPECT_EQ(b.Pixel(20, 1), 0u);

  TBitmap32 m(4, 1);
  m.SetPixel(0, 0, 0xFFFF0000u);  // red: (306 * 255) >> 10 = 76
  m.SetPixel(1, 0, 0x80102030u);  // alpha kept
  m.SetPixel(2, 0, 0x00FF0000u);  // not above 0x00FFFFFF: left alone
  m.SetPixel(3, 0, 0xFF404040u);  // already grey
  ConvertMaskToGray(m);
  EXPECT_EQ(m.Pixel(0, 0), 0xFF4C4C4Cu);
  // The weights add up to 1024, so the shift by 10 brings the sum back to 0..255 and leaves a grey
  // pixel unchanged. Here the sum is 29744, which gives 29.
  const unsigned g = (306 * 0x10 + 601 * 0x20 + 117 * 0x30) >> 10;
  EXPECT_EQ(m.Pixel(1, 0), 0x80000000u | g << 16 | g << 8 | g);
  EXPECT_EQ(m.Pixel(2, 0), 0x00FF0000u);
  EXPECT_EQ(m.Pixel(3, 0), 0xFF404040u);
}
