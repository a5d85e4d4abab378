/*
 * Exercises the thumbnail grid on small picture files written into a temporary folder. Items are
 * added by folder, file or bitmap, and file thumbnails are decoded later, either by asking for one
 * bitmap or by asking for the cells in sight. The tests follow that delayed decoding through the
 * ready flag, and also cover the cache limit, selection, dropping and the drawing hook. Item
 * indexes shift when items are inserted, deleted or dropped as unreadable, so an index is only
 * good until the next such step.
 */
#include "platform/ieimage/views/imageenmview.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "platform/forms/forms.h"
#include "platform/ieimage/ieio.h"

namespace {

// The callers choose the file format through the extension of the path.
void WritePicture(const QString& path, int w, int h, TRGB c) {
  TImageEnIO io;
  io.IEBitmap().Allocate(w, h, ie24RGB);
  io.IEBitmap().Fill(c);
  io.SaveToFile(path.toStdString());
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // ASSERT needs a void function and leaves only this helper, so the calling test goes on after a
  // failure here.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The grid has a fixed size and is shown, because the cells in sight depend on it. It is created
// in the constructor body, after the application, and is declared after the folder so that it is
// destroyed while the files still exist.
class GridTest : public testing::Test {
protected:
  GridTest() {
    EnsureApplication();
    grid = std::make_unique<TImageEnMView>();
    grid->resize(600, 400);
    grid->show();
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  std::unique_ptr<TImageEnMView> grid;
};

TEST_F(GridTest, FolderFillsInNaturalOrderAndDropsUnreadableFiles) {
  WritePicture(Path("img10.jpg"), 40, 30, MakeRGB(200, 10, 10));
  WritePicture(Path("img2.png"), 30, 40, MakeRGB(10, 200, 10));
  WritePicture(Path("IMG1.bmp"), 20, 20, MakeRGB(10, 10, 200));
  WriteBytes(Path("notes.txt"), "hello");
  WriteBytes(Path("broken.jpg"), "this is text, not a JPEG");
  // A PNG signature with nothing usable behind it passes the quick test and fails to decode.
  WriteBytes(Path("bad.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0junk", 16));
  WriteBytes(Path("empty.gif"), QByteArray());

  // Four of the seven files pass the quick test: the three pictures and bad.png. The text file,
  // the false JPEG and the empty GIF are left out at once.
  EXPECT_EQ(grid->FillFromDirectory(dir.path()), 4);
  EXPECT_EQ(grid->ImageFileName(0), Path("bad.png"));
  for (int i = 0; i < grid->ImageCount(); ++i) EXPECT_FALSE(grid->IsThumbnailReady(i)) << "nothing decoded yet";

  int allDisplayed = 0;
  grid->OnAllDisplayed = [&](TImageEnMView*) { ++allDisplayed; };
  // Decoding finds bad.png unusable and removes its item, so the count falls from 4 to 3 and the
  // others move down by one. Numbers in names compare by value and case is ignored: IMG1, img2,
  // img10.
  grid->MakeVisibleThumbnails();
  ASSERT_EQ(grid->ImageCount(), 3);
  EXPECT_EQ(grid->ImageFileName(0), Path("IMG1.bmp"));
  EXPECT_EQ(grid->ImageFileName(1), Path("img2.png"));
  EXPECT_EQ(grid->ImageFileName(2), Path("img10.jpg"));
  EXPECT_EQ(grid->ImageBottomText(2), QStringLiteral("img10.jpg"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(grid->IsThumbnailReady(i));
  EXPECT_GE(allDisplayed, 1);
}

TEST_F(GridTest, ThumbnailsAreMadeOnlyWhenAskedAndFitTheCell) {
  WritePicture(Path("a.jpg"), 800, 400, MakeRGB(250, 250, 0));
  WritePicture(Path("b.png"), 50, 60, MakeRGB(0, 0, 250));
  grid->AppendFile(Path("a.jpg"));
  grid->AppendFile(Path("b.png"));
  grid->SetThumbWidth(120);
  grid->SetThumbHeight(100);

  // Asking for one bitmap decodes that item alone. 800 x 400 in a 120 x 100 cell scales by the
  // smaller of 0.15 and 0.25, giving 120 x 60.
  const TIEBitmap t = grid->GetBitmap(0);
  EXPECT_TRUE(grid->IsThumbnailReady(0));
  EXPECT_FALSE(grid->IsThumbnailReady(1));
  EXPECT_EQ(t.Width(), 120);
  EXPECT_EQ(t.Height(), 60);
  const TRGB c = t.PixelRGB(60, 30);
  // JPEG is lossy, so the colour is compared with a tolerance.
  EXPECT_NEAR(c.r, 250, 4);
  EXPECT_NEAR(c.b, 0, 6);
  const TIEBitmap small = grid->GetBitmap(1);
  EXPECT_EQ(small.Width(), 50) << "small pictures are not enlarged";
  EXPECT_EQ(small.Height(), 60);
}

TEST_F(GridTest, CacheIsBoundedAndThumbnailsComeBack) {
  for (int i = 0; i < 3; ++i) {
    WritePicture(Path(QStringLiteral("p%1.png").arg(i)), 64, 64, MakeRGB(uint8_t(80 * i), 0, 0));
    grid->AppendFile(Path(QStringLiteral("p%1.png").arg(i)));
  }
  // One byte is less than any thumbnail needs, yet the newest one is kept; the limit pushes out
  // older ones only.
  grid->CacheLimitBytes = 1;
  grid->GetBitmap(0);
  grid->GetBitmap(1);
  EXPECT_FALSE(grid->IsThumbnailReady(0)) << "the older thumbnail was let go";
  EXPECT_TRUE(grid->IsThumbnailReady(1));
  // Item 0 was let go above, so this call has to make it again from its file. The red values 0, 80
  // and 160 tell the items apart, and PNG keeps them exact.
  EXPECT_EQ(grid->GetBitmap(0).PixelRGB(5, 5), MakeRGB(0, 0, 0));
  EXPECT_EQ(grid->GetBitmap(2).PixelRGB(5, 5), MakeRGB(160, 0, 0));
}

TEST_F(GridTest, MultiSelectionKeepsClickOrder) {
  for (int i = 0; i < 6; ++i) grid->AppendImage(TIEBitmap(4, 4, ie24RGB));
  grid->MultiSelect = true;
  std::vector<int> selectEvents;
  grid->OnImageSelect = [&](TImageEnMView*, int i) { selectEvents.push_back(i); };

  grid->ClickItem(4, Qt::NoModifier);
  grid->ClickItem(1, Qt::ControlModifier);
  grid->ClickItem(3, Qt::ControlModifier);
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{4, 1, 3}));
  EXPECT_EQ(grid->SelectedImage(), 3);
  grid->ClickItem(1, Qt::ControlModifier);  // a second Ctrl+click takes it out
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{4, 3}));
  // The range runs from 3 to 5. Items 4 and 3 are already selected and keep their places, so only
  // 5 is appended.
  grid->ClickItem(5, Qt::ShiftModifier);  // range from the last selected
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{4, 3, 5}));
  // Inserting at the front moves each selected index up by one, and the click order stays.
  grid->InsertImage(0, TIEBitmap(4, 4, ie24RGB));
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{5, 4, 6})) << "indexes follow an insertion";
  // Index 4 leaves the selection, while 5 and 6 above it become 4 and 5.
  grid->DeleteImage(4);
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{4, 5}));
  grid->ClickItem(2, Qt::NoModifier);
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{2}));
  // The Ctrl+click that took item 1 out, the insertion and the deletion raised no select event.
  EXPECT_EQ(selectEvents, (std::vector<int>{4, 1, 3, 5, 2}));
  grid->SetSelectedImage(-1);
  EXPECT_EQ(grid->SelectedImage(), -1);
  EXPECT_TRUE(grid->MultiSelectedImages().empty());

  grid->MultiSelect = false;
  grid->ClickItem(1, Qt::ControlModifier);
  grid->ClickItem(3, Qt::ControlModifier);
  EXPECT_EQ(grid->MultiSelectedImages(), (std::vector<int>{3})) << "without multi-select one item at a time";
}

TEST_F(GridTest, DropReportsTheItemUnderTheMouseAndTheDraggedItem) {
  WritePicture(Path("x.png"), 8, 8, MakeRGB(1, 2, 3));
  grid->AppendImage(TIEBitmap(4, 4, ie24RGB));
  grid->AppendFile(Path("x.png"));
  grid->AppendImage(TIEBitmap(4, 4, ie24RGB));
  // -9 differs from the -1 that means "no item", so an event that never came would be noticed.
  int target = -9, source = -9;
  QStringList files;
  grid->OnDropItems = [&](TImageEnMView*, int t, const QStringList& f, int s) {
    target = t;
    files = f;
    source = s;
  };
  // The caller owns the drag data; DropData only borrows it. The data carries the source index as
  // well as the file.
  std::unique_ptr<QMimeData> data(grid->MakeDragData(1));
  grid->DropData(data.get(), grid->CellRect(2).center());
  EXPECT_EQ(target, 2);
  EXPECT_EQ(source, 1);
  EXPECT_EQ(files, QStringList{Path("x.png")});

  QMimeData outside;
  outside.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/other.jpg"))});
  // No cell lies at this corner, so the target is -1. Data from elsewhere names no grid item, so
  // the source is -1 too.
  grid->DropData(&outside, QPoint(599, 399));
  EXPECT_EQ(target, -1);
  EXPECT_EQ(source, -1);
  EXPECT_EQ(files, QStringList{QStringLiteral("/tmp/other.jpg")});
}


TEST_F(GridTest, BeforeDrawHookPaintsTheCellAndPlacesTheThumbnail) {
  TIEBitmap blue(200, 200, ie24RGB);
  blue.Fill(MakeRGB(0, 0, 255));
  grid->AppendImage(blue);
  grid->SetThumbWidth(100);
  grid->SetThumbHeight(100);
  grid->ShowText = false;
  grid->Style = iemsFlat;
  grid->SelectionWidth = 0;
  // The image rectangle is relative to the cell: it covers x 10 to 49 and y 20 to 59. The probe at
  // (30, 40) falls inside, (5, 5) and (80, 80) outside. With handled set the cell keeps the hook's
  // red, and the thumbnail is still drawn.
  grid->OnBeforeImageDrawEx = [](TImageEnMView*, QPainter& p, int, const QRect& cell, QRect& image, bool& handled) {
    p.fillRect(cell, Qt::red);
    image = QRect(10, 20, 40, 40);
    handled = true;
  };
  const QImage shot = grid->viewport()->grab().toImage();
  const QPoint c = grid->CellRect(0).topLeft();
  EXPECT_EQ(shot.pixelColor(c + QPoint(30, 40)), QColor(Qt::blue)) << "the thumbnail inside the rectangle";
  EXPECT_EQ(shot.pixelColor(c + QPoint(5, 5)), QColor(Qt::red)) << "the cell painted by the hook";
  EXPECT_EQ(shot.pixelColor(c + QPoint(80, 80)), QColor(Qt::red));
}


TEST_F(GridTest, OnlyCellsInSightAreDecoded) {
  for (int i = 0; i < 60; ++i) {
    const QString name = Path(QStringLiteral("p%1.png").arg(i));
    WritePicture(name, 16, 16, MakeRGB(uint8_t(i), 0, 0));
    grid->AppendFile(name);
  }
  grid->MakeVisibleThumbnails();
  EXPECT_TRUE(grid->IsThumbnailReady(0));
  EXPECT_FALSE(grid->IsThumbnailReady(59)) << "cells out of sight wait";
  int ready = 0;
  for (int i = 0; i < 60; ++i) ready += grid->IsThumbnailReady(i);
  // A loose bound, as the exact number depends on the cell size; it only shows that far from all
  // were decoded.
  EXPECT_LT(ready, 30);

  // Scrolling alone is not relied on for decoding; the call is repeated for the new position.
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  grid->MakeVisibleThumbnails();
  EXPECT_TRUE(grid->IsThumbnailReady(59));
  // Every cell that shows is done (no cell in sight left waiting).
  for (int i = 0; i < 60; ++i) {
    // Cells showing only in part count as in sight.
    if (grid->CellRect(i).intersects(grid->viewport()->rect())) {
      EXPECT_TRUE(grid->IsThumbnailReady(i)) << i;
    }
  }
}

}  // namespace
