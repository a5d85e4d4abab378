// TImageEnMView: a scrolling grid of thumbnails, one cell per item. An item is a picture
// handed over as a bitmap, or a file whose thumbnail is made when its cell is first shown
// (or its bitmap is asked for).
//
// Thumbnails of files are made in idle time, only for the cells in sight, and kept in a
// cache bounded in bytes (least recently used go first; they are made again when needed).
// JPEG files are decoded at 1/2, 1/4 or 1/8 of their size when that still covers the cell,
// or their EXIF thumbnail is used when it does. A file that cannot be read is removed from
// the grid when its thumbnail is attempted.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/colors.h"

class QTimer;

enum TIEMStyle { iemsFlat, iemsACD };  // flat cells, or raised 3D cells

// A thumbnail of a picture file that fits a box of boxW x boxH with its aspect kept (never
// enlarged). Throws EIEIOError when the file cannot be read.
TIEBitmap IEMakeFileThumbnail(const QString& path, int boxW, int boxH);
// The same for a bitmap in memory.
TIEBitmap IEMakeThumbnail(const TIEBitmap& bitmap, int boxW, int boxH);
// True when the file's name is that of a readable picture format and its first bytes do
// not contradict it (a quick test made for every file when a folder is listed).
bool IELooksReadable(const QString& path);

class TImageEnMView : public QAbstractScrollArea {
public:
  explicit TImageEnMView(QWidget* parent = nullptr);
  ~TImageEnMView() override;

  // --- Items ---------------------------------------------------------------------------------
  int ImageCount() const { return int(FItems.size()); }
  void Clear();
  // Lists the readable picture files of a folder in the order of the program's file lists
  // (natural order); files that are plainly no pictures are left out. Returns the count.
  int FillFromDirectory(const QString& folder);
  int AppendImage(const TIEBitmap& bitmap);
  int AppendFile(const QString& path);
  void InsertImage(int index, const TIEBitmap& bitmap);
  void InsertFile(int index, const QString& path);
  void DeleteImage(int index);
  // The item's path (empty for items given as bitmaps).
  QString ImageFileName(int index) const;
  void SetImageFileName(int index, const QString& path);
  // The item's picture as shown: its thumbnail, made now when needed. Empty for an
  // unreadable file (which is then removed from the grid once control returns to the loop).
  TIEBitmap GetBitmap(int index);
  // Replaces the item's picture (the item then no longer follows its file).
  void SetBitmap(int index, const TIEBitmap& bitmap);
  bool IsThumbnailReady(int index) const;
  QString ImageCaption(int index) const;  // drawn above the thumbnail
  void SetImageCaption(int index, const QString& text);
  QString ImageBottomText(int index) const;  // drawn below it
  void SetImageBottomText(int index, const QString& text);
  int ImageTag(int index) const;
  void SetImageTag(int index, int tag);
  // Makes the thumbnails of the cells in sight that are missing (what idle time does).
  void MakeVisibleThumbnails();

  // --- Selection -----------------------------------------------------------------------------
  int SelectedImage() const { return FSelected; }
  // -1 clears the selection; raises OnImageSelect for a real item.
  void SetSelectedImage(int index);
  bool MultiSelect = false;
  // The selected items in the order they were clicked (Ctrl+click adds or removes one;
  // Shift+click adds the range from the last selected).
  const std::vector<int>& MultiSelectedImages() const { return FMulti; }
  void DeselectNone();
  bool IsSelected(int index) const;
  // What a click on an item does, with the modifiers held.
  void ClickItem(int index, Qt::KeyboardModifiers modifiers);
  // The item under a point of the viewport, or -1.
  int ImageAtPos(QPoint p) const;
  // The cell of an item in viewport coordinates.
  QRect CellRect(int index) const;
  void ShowImage(int index);  // scrolls the item into sight

  // --- Look ----------------------------------------------------------------------------------
  int ThumbWidth() const { return FThumbW; }
  int ThumbHeight() const { return FThumbH; }
  void SetThumbWidth(int w);
  void SetThumbHeight(int h);
  int HorizBorder = 4;  // space between cells
  int VertBorder = 4;
  TIEMStyle Style = iemsACD;
  TColor SelectionColor = clBlue;
  int SelectionWidth = 2;
  TColor Background = clWhite;
  bool ShowText = true;  // captions and bottom texts
  // Bytes of thumbnails kept for file items.
  size_t CacheLimitBytes = size_t(64) << 20;

  // --- Events --------------------------------------------------------------------------------
  std::function<void(TImageEnMView* sender)> OnDblClick;
  std::function<void(TImageEnMView* sender, int index)> OnImageSelect;
  // Every cell in sight has its thumbnail (after a fill, a scroll or a resize).
  std::function<void(TImageEnMView* sender)> OnAllDisplayed;
  // change: 0 scrolled, 1 items added or removed.
  std::function<void(TImageEnMView* sender, int change)> OnViewChange;
  // Before a cell is drawn: painter, item, the cell's rectangle (viewport coordinates) and
  // the rectangle the thumbnail goes into (relative to the cell's top-left corner; the
  // handler may move or resize it: the thumbnail is fitted into it). Set handled to skip the
  // standard cell background.
  std::function<void(TImageEnMView* sender, class QPainter& painter, int index, const QRect& cell,
                     QRect& imageRect, bool& handled)>
      OnBeforeImageDrawEx;
  // Drag and drop: items are dragged with their paths; a drop reports the item under the
  // mouse (-1 between items) with the dropped paths and, when it came from a grid, the
  // dragged item index (else -1).
  bool EnableDragSource = false;
  bool EnableDropTarget = false;
  std::function<void(TImageEnMView* sender, int targetIndex, const QStringList& files, int sourceIndex)>
      OnDropItems;
  // The drag data of an item (used when a drag starts).
  class QMimeData* MakeDragData(int index) const;
  // What a drop of that data at a viewport point reports.
  void DropData(const class QMimeData* data, QPoint pos);

protected:
  void paintEvent(class QPaintEvent* e) override;
  void resizeEvent(class QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(class QMouseEvent* e) override;
  void mouseMoveEvent(class QMouseEvent* e) override;
  void mouseDoubleClickEvent(class QMouseEvent* e) override;
  void dragEnterEvent(class QDragEnterEvent* e) override;
  void dragMoveEvent(class QDragMoveEvent* e) override;
  void dropEvent(class QDropEvent* e) override;

private:
  struct TItem {
    QString FileName;
    std::unique_ptr<TIEBitmap> Own;  // a picture given by the caller
    QImage Thumb;                    // the thumbnail as drawn (null until made)
    QString Caption, BottomText;
    int Tag = 0;
    bool Failed = false;
    std::list<TItem*>::iterator Lru;
    bool InLru = false;
  };
  int Columns() const;
  int CellW() const { return FThumbW + 2 * (SelectionWidth + 2); }
  int CellH() const;
  void UpdateBars();
  bool MakeThumb(TItem& item);
  void Touch(TItem& item);
  void Forget(TItem& item);
  void Evict();
  void ScheduleIdle();
  void IdleWork();
  void RemoveFailed();
  void InsertItem(int index, std::unique_ptr<TItem> item);

  std::vector<std::unique_ptr<TItem>> FItems;
  std::list<TItem*> FLru;  // file thumbnails, most recent first
  size_t FCacheBytes = 0;
  int FThumbW = 120, FThumbH = 120;
  int FSelected = -1;
  std::vector<int> FMulti;
  QTimer* FIdle = nullptr;
  bool FAllDisplayedPending = false;
  QPoint FPressPos;
  int FPressItem = -1;
};
