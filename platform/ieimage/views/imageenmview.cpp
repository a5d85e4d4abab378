/*
 * Shows a scrolling grid of pictures whose thumbnails are made on demand and kept in a
 * size-limited cache. An item either owns a bitmap or names a file; owned bitmaps get their
 * thumbnail while painting, files get theirs from a zero-delay timer, one per turn, starting with
 * the rows in sight. Changes to the list, the scroll position or the thumbnail size restart that
 * timer, directly or through a repaint that finds a thumbnail missing. The recency list holds
 * plain pointers to items, so an item has to leave it before it is destroyed. Items that cannot be
 * decoded are marked first and removed later, when no caller still holds a reference to them.
 */
#include "platform/ieimage/views/imageenmview.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"

namespace {

// The payload under this type is the item's index as decimal text: MakeDragData writes it and
// DropData parses it back.
constexpr const char* kItemMime = "application/x-lumerel-grid-item";

QColor QtColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QImage ToQImage(const TIEBitmap& b) {
  if (b.IsEmpty()) return QImage();
  // The converted copy lives in a local of its own so that the reference below stays valid for the
  // whole function; a 24-bit source is read directly, without a copy.
  const TIEBitmap b24 = b.PixelFormat() == ie24RGB ? TIEBitmap() : IEAs24(b);
  const TIEBitmap& s = b.PixelFormat() == ie24RGB ? b : b24;
  QImage img(s.Width(), s.Height(), QImage::Format_RGB32);
  for (int y = 0; y < s.Height(); ++y) {
    const TRGB* l = s.RGBLine(y);
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < s.Width(); ++x) d[x] = qRgb(l[x].r, l[x].g, l[x].b);
  }
  return img;
}

TIEBitmap FromQImage(const QImage& src) {
  // The conversion guarantees four bytes per pixel, which the cast of each line to QRgb relies on.
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  TIEBitmap b(img.width(), img.height(), ie24RGB);
  for (int y = 0; y < img.height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    TRGB* d = b.RGBLine(y);
    for (int x = 0; x < img.width(); ++x) d[x] = MakeRGB(uint8_t(qRed(s[x])), uint8_t(qGreen(s[x])), uint8_t(qBlue(s[x])));
  }
  return b;
}

// The size that fits w x h into the box with the aspect kept, never enlarged, at least 1.
QSize FitSize(int w, int h, int boxW, int boxH) {
  if (w <= boxW && h <= boxH) return QSize(w, h);
  const double s = std::min(double(boxW) / w, double(boxH) / h);
  // Rounding could bring a very thin picture to zero: 1000 x 3 into 100 x 100 gives a factor of
  // 0.1 and a height of 0.3, which rounds to 0 and is raised to 1.
  return QSize(std::max(1, int(std::nearbyint(w * s))), std::max(1, int(std::nearbyint(h * s))));
}

}  // namespace

// An empty bitmap or a box without area gives an empty result, which MakeThumb treats as a
// failure. A picture that already fits is only converted to 24 bits, so it is not resampled.
TIEBitmap IEMakeThumbnail(const TIEBitmap& bitmap, int boxW, int boxH) {
  if (bitmap.IsEmpty() || boxW <= 0 || boxH <= 0) return TIEBitmap();
  const QSize s = FitSize(bitmap.Width(), bitmap.Height(), boxW, boxH);
  if (s == QSize(bitmap.Width(), bitmap.Height())) return IEAs24(bitmap);
  return FromQImage(ToQImage(bitmap).scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The content decides whether the JPEG path is taken, even under another extension; for the rest,
// the type from the extension goes to the decoder as a hint. Exceptions from loading are not
// caught here; MakeThumb catches them.
TIEBitmap IEMakeFileThumbnail(const QString& path, int boxW, int boxH) {
  const std::string p = path.toStdString();
  const std::vector<uint8_t> data = IEReadFile(p);
  TImageEnIO io;
  const TIOFileType hint = IEFileTypeFromExtension(p);
  if (IEFileTypeFromContent(data) == ioJPEG) {
    // Size and EXIF thumbnail first; then the smallest scaled decode that covers the box.
    io.ParamsFromBuffer(data, ioJPEG);
    const int w = io.Params.Width, h = io.Params.Height;
    const TIEBitmap& ex = io.Params.EXIF_Bitmap;
    if (!ex.IsEmpty() && w > 0 && h > 0) {
      // For a 4000 x 3000 picture and a 120 x 120 box the wanted size is 120 x 90. A 160 x 120
      // EXIF picture covers that and has the same aspect, so the main picture need not be decoded.
      // Beside a 3:2 picture it would differ by about 0.17 and be passed over.
      const QSize want = FitSize(w, h, boxW, boxH);
      // The EXIF thumbnail is used when it is large enough and has the picture's aspect.
      const double aspectDiff = std::abs(double(ex.Width()) / ex.Height() - double(w) / h);
      if (ex.Width() >= want.width() && ex.Height() >= want.height() && aspectDiff < 0.02)
        return IEMakeThumbnail(ex, boxW, boxH);
    }
    // Tries 1/8, 1/4, 1/2 and then full size. A 600 x 400 picture for a 100 x 100 box gives 75 x
    // 50 at 1/8, too small, and 150 x 100 at 1/4, which is taken. The limits use the smaller of
    // picture and box, so a picture smaller than the box ends at full size.
    int scale = 8;
    while (scale > 1 && (w / scale < std::min(w, boxW) || h / scale < std::min(h, boxH))) scale /= 2;
    io.Params.JPEG_Scale = scale;
    io.LoadFromBuffer(data, ioJPEG);
  } else {
    io.LoadFromBuffer(data, hint);
  }
  return IEMakeThumbnail(io.IEBitmap(), boxW, boxH);
}

// A cheap test that decodes nothing: the extension must be known, the file must open and not be
// empty, and then its first 64 bytes are looked at. A recognized signature is enough, even when it
// belongs to another format than the extension says.
bool IELooksReadable(const QString& path) {
  const TIOFileType byName = IEFileTypeFromExtension(path.toStdString());
  if (byName == ioUnknown) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(64);
  if (head.isEmpty()) return false;
  const auto* d = reinterpret_cast<const uint8_t*>(head.constData());
  if (IEFileTypeFromContent(std::span<const uint8_t>(d, size_t(head.size()))) != ioUnknown) return true;
  // Formats with a signature of their own are plainly something else; the others are
  // left to the decoder.
  switch (byName) {
    case ioBMP: case ioJPEG: case ioPNG: case ioTIFF: case ioGIF: case ioJP2: case ioJ2K: return false;
    default: return true;
  }
}

// ---------------------------------------------------------------------------------------

TImageEnMView::TImageEnMView(QWidget* parent) : QAbstractScrollArea(parent) {
  // Single shot with no delay: it fires once the event loop has dealt with what is waiting, and
  // IdleWork starts it again only while thumbnails are still to be made.
  FIdle = new QTimer(this);
  FIdle->setSingleShot(true);
  FIdle->setInterval(0);
  QObject::connect(FIdle, &QTimer::timeout, this, [this] { IdleWork(); });
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
}

TImageEnMView::~TImageEnMView() = default;

void TImageEnMView::Clear() {
  FItems.clear();
  // The recency list points into the items just destroyed, so it and its byte count are emptied
  // with them, before UpdateBars can trigger a scroll callback.
  FLru.clear();
  FCacheBytes = 0;
  FSelected = -1;
  FMulti.clear();
  UpdateBars();
  viewport()->update();
  // The second argument is 1 when the list of items changed and 0 when the view was scrolled.
  if (OnViewChange) OnViewChange(this, 1);
  ScheduleIdle();
}

// Adds the files that pass IELooksReadable at the end, without decoding them, and returns how many
// were added. A file that later proves undecodable disappears from the grid, so the count can then
// be higher than what remains.
int TImageEnMView::FillFromDirectory(const QString& folder) {
  int added = 0;
  for (const QString& path : ListFilePaths(folder))
    if (IELooksReadable(path)) {
      auto it = std::make_unique<TItem>();
      it->FileName = path;
      it->BottomText = QFileInfo(path).fileName();
      InsertItem(ImageCount(), std::move(it));
      ++added;
    }
  return added;
}

// All additions end here. An index out of range is clamped, so a negative one inserts at the front
// and a large one appends. Items are held by pointer, so the pointers in the recency list stay
// good when the vector shifts its elements.
void TImageEnMView::InsertItem(int index, std::unique_ptr<TItem> item) {
  index = std::clamp(index, 0, ImageCount());
  FItems.insert(FItems.begin() + index, std::move(item));
  // Indexes at or after the new item move up.
  if (FSelected >= index) ++FSelected;
  for (int& m : FMulti)
    if (m >= index) ++m;
  // Changing the scroll range can move the scroll position and so call scrollContentsBy and
  // OnViewChange; items and selection indexes must be in order by now.
  UpdateBars();
  viewport()->update();
  if (OnViewChange) OnViewChange(this, 1);
  ScheduleIdle();
}

int TImageEnMView::AppendImage(const TIEBitmap& bitmap) {
  InsertImage(ImageCount(), bitmap);
  return ImageCount() - 1;
}

int TImageEnMView::AppendFile(const QString& path) {
  InsertFile(ImageCount(), path);
  return ImageCount() - 1;
}

void TImageEnMView::InsertImage(int index, const TIEBitmap& bitmap) {
  auto it = std::make_unique<TItem>();
  it->Own = std::make_unique<TIEBitmap>(bitmap);
  InsertItem(index, std::move(it));
}

void TImageEnMView::InsertFile(int index, const QString& path) {
  auto it = std::make_unique<TItem>();
  it->FileName = path;
  it->BottomText = QFileInfo(path).fileName();
  InsertItem(index, std::move(it));
}

void TImageEnMView::DeleteImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  // Takes the item out of the recency list and the byte count while it still exists; otherwise the
  // list would keep a pointer to a destroyed item.
  Forget(*FItems[size_t(index)]);
  FItems.erase(FItems.begin() + index);
  if (FSelected == index) FSelected = -1;
  else if (FSelected > index) --FSelected;
  // The deleted index is dropped and higher ones move down: deleting 3 turns a selection of 2, 3,
  // 5 into 2, 4.
  std::vector<int> multi;
  for (int m : FMulti)
    if (m != index) multi.push_back(m > index ? m - 1 : m);
  FMulti = std::move(multi);
  UpdateBars();
  viewport()->update();
  if (OnViewChange) OnViewChange(this, 1);
}

QString TImageEnMView::ImageFileName(int index) const {
  return index >= 0 && index < ImageCount() ? FItems[size_t(index)]->FileName : QString();
}

void TImageEnMView::SetImageFileName(int index, const QString& path) {
  if (index < 0 || index >= ImageCount()) return;
  TItem& it = *FItems[size_t(index)];
  it.FileName = path;
  // An item with its own bitmap keeps its picture and only changes the name. For a file item the
  // old thumbnail is dropped, and the repaint finds it missing and schedules a new one.
  if (!it.Own) {
    Forget(it);
    // Clearing the mark also saves an item whose removal is already queued, because RemoveFailed
    // looks at the mark only when it runs.
    it.Failed = false;
    viewport()->update();
  }
}

// An item with its own bitmap returns a full-size copy; a file item returns only its thumbnail,
// decoded now if needed. The result is empty for a bad index or a file that cannot be decoded.
TIEBitmap TImageEnMView::GetBitmap(int index) {
  if (index < 0 || index >= ImageCount()) return TIEBitmap();
  TItem& it = *FItems[size_t(index)];
  if (it.Own) return *it.Own;
  if (it.Thumb.isNull() && !MakeThumb(it)) return TIEBitmap();
  Touch(it);
  return FromQImage(it.Thumb);
}

void TImageEnMView::SetBitmap(int index, const TIEBitmap& bitmap) {
  if (index < 0 || index >= ImageCount()) return;
  TItem& it = *FItems[size_t(index)];
  // A former file item leaves the cache list here; from then on Touch ignores it, and its
  // thumbnail no longer counts against the limit.
  Forget(it);
  it.Own = std::make_unique<TIEBitmap>(bitmap);
  it.Failed = false;
  viewport()->update(CellRect(index));
}

bool TImageEnMView::IsThumbnailReady(int index) const {
  return index >= 0 && index < ImageCount() && !FItems[size_t(index)]->Thumb.isNull();
}

QString TImageEnMView::ImageCaption(int index) const {
  return index >= 0 && index < ImageCount() ? FItems[size_t(index)]->Caption : QString();
}
void TImageEnMView::SetImageCaption(int index, const QString& text) {
  if (index < 0 || index >= ImageCount()) return;
  FItems[size_t(index)]->Caption = text;
  viewport()->update();
}
QString TImageEnMView::ImageBottomText(int index) const {
  return index >= 0 && index < ImageCount() ? FItems[size_t(index)]->BottomText : QString();
}
void TImageEnMView::SetImageBottomText(int index, const QString& text) {
  if (index < 0 || index >= ImageCount()) return;
  FItems[size_t(index)]->BottomText = text;
  viewport()->update();
}
int TImageEnMView::ImageTag(int index) const {
  return index >= 0 && index < ImageCount() ? FItems[size_t(index)]->Tag : 0;
}
void TImageEnMView::SetImageTag(int index, int tag) {
  if (index >= 0 && index < ImageCount()) FItems[size_t(index)]->Tag = tag;
}

// --- Thumbnails and the cache ------------------------------------------------------------------

bool TImageEnMView::MakeThumb(TItem& it) {
  // A failed item is not tried again until a new name or bitmap clears the mark.
  if (it.Failed) return false;
  try {
    const TIEBitmap t = it.Own ? IEMakeThumbnail(*it.Own, FThumbW, FThumbH)
                               : IEMakeFileThumbnail(it.FileName, FThumbW, FThumbH);
    if (t.IsEmpty()) throw EIEIOError("empty picture");
    it.Thumb = ToQImage(t);
  } catch (const std::exception&) {
    // The item is only marked, not erased, because paintEvent, IdleWork and GetBitmap call this
    // while holding a reference to it and using its index.
    it.Failed = true;
    // Removed from the grid once control returns to the message loop.
    QTimer::singleShot(0, this, [this] { RemoveFailed(); });
    return false;
  }
  // Only file thumbnails count against the cache. Touch has to come before Evict: it puts the new
  // thumbnail at the front, where eviction cannot reach it.
  if (!it.Own) {
    FCacheBytes += size_t(it.Thumb.sizeInBytes());
    Touch(it);
    Evict();
  }
  return true;
}

// Moves a file item to the front of the recency list; the stored iterator lets it be unlinked
// without a search. Items with their own bitmap never enter the list.
void TImageEnMView::Touch(TItem& it) {
  if (it.Own) return;
  if (it.InLru) FLru.erase(it.Lru);
  FLru.push_front(&it);
  it.Lru = FLru.begin();
  it.InLru = true;
}

void TImageEnMView::Forget(TItem& it) {
  if (it.InLru) {
    FLru.erase(it.Lru);
    it.InLru = false;
    // The size must be read before the thumbnail is cleared below. The minimum keeps the unsigned
    // counter from wrapping below zero.
    FCacheBytes -= std::min(FCacheBytes, size_t(it.Thumb.sizeInBytes()));
  }
  it.Thumb = QImage();
}

void TImageEnMView::Evict() {
  // The most recent thumbnail always stays, whatever the limit.
  while (FCacheBytes > CacheLimitBytes && FLru.size() > 1) Forget(*FLru.back());
}

void TImageEnMView::RemoveFailed() {
  bool removed = false;
  // Runs from the end so that a deletion shifts only items already looked at.
  for (int i = ImageCount() - 1; i >= 0; --i)
    if (FItems[size_t(i)]->Failed) {
      DeleteImage(i);
      removed = true;
    }
  if (removed) ScheduleIdle();
}

void TImageEnMView::ScheduleIdle() {
  // Arms OnAllDisplayed: it is called once, by the first idle run that finds no thumbnail left to
  // make in the rows in sight.
  FAllDisplayedPending = true;
  if (!FIdle->isActive()) FIdle->start();
}

// One thumbnail per turn of the message loop, so scrolling and input stay responsive.
void TImageEnMView::IdleWork() {
  // The rows in sight (row r spans VertBorder + r * pitch .. + CellH()).
  const int cols = Columns();
  const int pitch = CellH() + VertBorder;
  const int top = verticalScrollBar()->value();
  // With VertBorder 4, a pitch of 100, three columns, the scroll position at 250 and a viewport
  // 300 high, the first row is 246 / 100 = 2 and the last is 550 / 100 = 5, so items 6 to 17 are
  // checked.
  const int first = std::max(0, (top - VertBorder) / pitch) * cols;
  const int last = std::min(ImageCount() - 1, ((top + viewport()->height()) / pitch + 1) * cols - 1);
  for (int i = first; i <= last; ++i) {
    TItem& it = *FItems[size_t(i)];
    if (it.Thumb.isNull() && !it.Failed) {
      MakeThumb(it);
      viewport()->update(CellRect(i));
      // Ends the turn after one attempt, successful or not; the next turn scans again from the
      // first row in sight, since items may have changed in between.
      FIdle->start();
      return;
    }
  }
  if (FAllDisplayedPending) {
    FAllDisplayedPending = false;
    if (OnAllDisplayed) OnAllDisplayed(this);
  }
}

void TImageEnMView::MakeVisibleThumbnails() {
  // Runs the idle work to the end (failed files are removed on the way).
  for (int guard = 0; guard < 100000; ++guard) {
    // The timer's state serves as the loop condition: after this stop it is active again only if
    // IdleWork made an attempt or RemoveFailed deleted something. The counter bounds the number of
    // rounds.
    FIdle->stop();
    IdleWork();
    RemoveFailed();
    if (!FIdle->isActive()) break;
  }
}

// --- Layout -------------------------------------------------------------------------------------

int TImageEnMView::CellH() const {
  // Room for two text lines, the caption above and the bottom text below the picture. With a font
  // height of 14, FThumbH 100 and SelectionWidth 2, the cell is 100 + 8 + 32 = 140 high.
  const int text = ShowText ? 2 * (fontMetrics().height() + 2) : 0;
  return FThumbH + 2 * (SelectionWidth + 2) + text;
}

int TImageEnMView::Columns() const {
  // At least one column, however narrow the viewport; CellRect and UpdateBars divide by this
  // number.
  return std::max(1, (viewport()->width() - HorizBorder) / (CellW() + HorizBorder));
}

// The result is in viewport coordinates, with the scroll position already taken off, so it serves
// painting and mouse hits alike. Index 5 in three columns is row 1, column 2.
QRect TImageEnMView::CellRect(int index) const {
  const int cols = Columns();
  const int r = index / cols, c = index % cols;
  return QRect(HorizBorder + c * (CellW() + HorizBorder),
               VertBorder + r * (CellH() + VertBorder) - verticalScrollBar()->value(), CellW(), CellH());
}

int TImageEnMView::ImageAtPos(QPoint p) const {
  for (int i = 0; i < ImageCount(); ++i)
    if (CellRect(i).contains(p)) return i;
  return -1;
}

void TImageEnMView::UpdateBars() {
  // Rounds up so that a partly filled last row counts: 7 items in three columns give 9 / 3 = 3
  // rows.
  const int rows = (ImageCount() + Columns() - 1) / Columns();
  const int total = VertBorder + rows * (CellH() + VertBorder);
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(CellH() / 4 + 1);
}

void TImageEnMView::ShowImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  const QRect r = CellRect(index);
  QScrollBar* sb = verticalScrollBar();
  // Scrolls just far enough to leave a border's gap: with the top at -30 and VertBorder 4 the
  // position drops by 34 and the cell starts at 4. A cell fully in sight causes no scrolling.
  if (r.top() < 0) sb->setValue(sb->value() + r.top() - VertBorder);
  else if (r.bottom() > viewport()->height()) sb->setValue(sb->value() + r.bottom() - viewport()->height() + VertBorder);
}

void TImageEnMView::SetThumbWidth(int w) {
  FThumbW = std::max(8, w);
  // Thumbnails of the old size are dropped for all items; owned bitmaps themselves stay and give a
  // new thumbnail at the next paint.
  for (auto& it : FItems) Forget(*it);
  UpdateBars();
  viewport()->update();
  ScheduleIdle();
}

void TImageEnMView::SetThumbHeight(int h) {
  FThumbH = std::max(8, h);
  for (auto& it : FItems) Forget(*it);
  UpdateBars();
  viewport()->update();
  ScheduleIdle();
}

// --- Selection -------------------------------------------------------------------------------

void TImageEnMView::SetSelectedImage(int index) {
  // An index beyond the list counts as no selection, so FSelected cannot point past the items.
  if (index < -1 || index >= ImageCount()) index = -1;
  FSelected = index;
  FMulti.clear();
  if (index >= 0) FMulti.push_back(index);
  viewport()->update();
  if (index >= 0 && OnImageSelect) OnImageSelect(this, index);
}

void TImageEnMView::DeselectNone() { SetSelectedImage(-1); }

bool TImageEnMView::IsSelected(int index) const {
  return std::find(FMulti.begin(), FMulti.end(), index) != FMulti.end();
}

void TImageEnMView::ClickItem(int index, Qt::KeyboardModifiers modifiers) {
  if (index < 0 || index >= ImageCount()) return;
  if (MultiSelect && (modifiers & Qt::ControlModifier)) {
    auto pos = std::find(FMulti.begin(), FMulti.end(), index);
    if (pos != FMulti.end()) {
      FMulti.erase(pos);
      // Ctrl on a selected item removes it, and the one added last among the rest becomes current.
      // This path returns without calling OnImageSelect.
      FSelected = FMulti.empty() ? -1 : FMulti.back();
      viewport()->update();
      return;
    }
    FMulti.push_back(index);
  } else if (MultiSelect && (modifiers & Qt::ShiftModifier) && FSelected >= 0) {
    const int step = index >= FSelected ? 1 : -1;
    for (int i = FSelected + step;; i += step) {
      if (std::find(FMulti.begin(), FMulti.end(), i) == FMulti.end()) FMulti.push_back(i);
      if (i == index) break;
    }
  } else {
    FMulti.assign(1, index);
  }
  FSelected = index;
  viewport()->update();
  if (OnImageSelect) OnImageSelect(this, index);
}

// --- Painting --------------------------------------------------------------------------------

void TImageEnMView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), QtColor(Background));
  bool missing = false;
  const int fh = fontMetrics().height() + 2;
  for (int i = 0; i < ImageCount(); ++i) {
    const QRect cell = CellRect(i);
    // Cells come in row order, so those above the viewport are skipped and the first one below it
    // ends the loop.
    if (cell.bottom() < 0) continue;
    if (cell.top() > viewport()->height()) break;
    TItem& it = *FItems[size_t(i)];
    const int inset = SelectionWidth + 2;
    QRect box(inset, inset + (ShowText ? fh : 0), FThumbW, FThumbH);  // relative to the cell
    bool handled = false;
    // The handler runs before anything of the cell is drawn. Setting handled suppresses only the
    // frame; picture, texts and selection still follow, and the picture goes into the box as the
    // handler left it.
    if (OnBeforeImageDrawEx) OnBeforeImageDrawEx(this, p, i, cell, box, handled);
    if (!handled && Style == iemsACD) {
      p.fillRect(cell, QColor(0xF0, 0xF0, 0xF0));
      p.setPen(Qt::white);
      p.drawLine(cell.topLeft(), cell.topRight());
      p.drawLine(cell.topLeft(), cell.bottomLeft());
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawLine(cell.bottomLeft(), cell.bottomRight());
      p.drawLine(cell.topRight(), cell.bottomRight());
    }
    box.translate(cell.topLeft());
    // An owned bitmap is already in memory, so its thumbnail is made at once; a file would hold up
    // painting and is left to the idle work.
    if (it.Thumb.isNull() && it.Own) MakeThumb(it);
    if (!it.Thumb.isNull() && !box.isEmpty()) {
      QSize s = it.Thumb.size();
      // Only shrinks; a thumbnail smaller than the box keeps its size and is centred.
      if (s.width() > box.width() || s.height() > box.height()) s.scale(box.size(), Qt::KeepAspectRatio);
      const QRect target(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                         s.width(), s.height());
      p.setRenderHint(QPainter::SmoothPixmapTransform, s != it.Thumb.size());
      p.drawImage(target, it.Thumb);
    } else if (it.Thumb.isNull()) {
      missing = true;
    }
    if (ShowText) {
      p.setPen(Qt::black);
      p.drawText(QRect(cell.left() + inset, cell.top() + inset, FThumbW, fh), Qt::AlignCenter, it.Caption);
      p.drawText(QRect(cell.left() + inset, cell.bottom() - inset - fh + 1, FThumbW, fh), Qt::AlignCenter,
                 fontMetrics().elidedText(it.BottomText, Qt::ElideMiddle, FThumbW));
    }
    if (IsSelected(i) && SelectionWidth > 0) {
      QPen pen(QtColor(SelectionColor), SelectionWidth);
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // The pen is centred on the rectangle's edge, so the rectangle moves in by half the width
      // plus one. This keeps the frame inside the cell and within the margin that inset leaves
      // around the picture.
      const int h = SelectionWidth / 2;
      p.drawRect(cell.adjusted(h + 1, h + 1, -h - 1, -h - 1));
    }
  }
  if (missing) ScheduleIdle();
}

void TImageEnMView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateBars();
  ScheduleIdle();
}

void TImageEnMView::scrollContentsBy(int, int) {
  // The whole viewport is repainted instead of shifted, because CellRect takes the scroll position
  // into account for each cell.
  viewport()->update();
  if (OnViewChange) OnViewChange(this, 0);
  ScheduleIdle();
}

// --- Mouse, drag and drop ----------------------------------------------------------------------

void TImageEnMView::mousePressEvent(QMouseEvent* e) {
  FPressPos = e->position().toPoint();
  FPressItem = ImageAtPos(FPressPos);
  if (e->button() == Qt::LeftButton && FPressItem >= 0) ClickItem(FPressItem, e->modifiers());
}

void TImageEnMView::mouseMoveEvent(QMouseEvent* e) {
  // FPressItem is the item under the last press, or -1 when the press hit no cell or its drag has
  // already begun.
  if (!EnableDragSource || FPressItem < 0 || !(e->buttons() & Qt::LeftButton)) return;
  if ((e->position().toPoint() - FPressPos).manhattanLength() < QApplication::startDragDistance()) return;
  auto* drag = new QDrag(this);
  // The drag object takes ownership of the data.
  drag->setMimeData(MakeDragData(FPressItem));
  if (IsThumbnailReady(FPressItem))
    drag->setPixmap(QPixmap::fromImage(FItems[size_t(FPressItem)]->Thumb.scaled(64, 64, Qt::KeepAspectRatio)));
  // Reset before exec, which runs its own event loop until the drop: further moves must not start
  // a second drag, and the drop may change the indexes.
  FPressItem = -1;
  drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void TImageEnMView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (ImageAtPos(e->position().toPoint()) >= 0 && OnDblClick) OnDblClick(this);
}

// The caller owns the result; a bad index gives an object without data. The file URL is what other
// programs can take, while the index is for grids like this one and is there even for items
// without a file.
QMimeData* TImageEnMView::MakeDragData(int index) const {
  auto* m = new QMimeData;
  if (index < 0 || index >= ImageCount()) return m;
  if (!ImageFileName(index).isEmpty()) m->setUrls({QUrl::fromLocalFile(ImageFileName(index))});
  m->setData(kItemMime, QByteArray::number(index));
  return m;
}

// Changes nothing in the grid itself; OnDropItems decides what a drop means. It gets the item
// under the position (-1 for none), the local files, and the source index, or -1 when the data has
// none or it is not a number.
void TImageEnMView::DropData(const QMimeData* data, QPoint pos) {
  if (!data || !OnDropItems) return;
  QStringList files;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  bool ok = false;
  const int source = data->hasFormat(kItemMime) ? data->data(kItemMime).toInt(&ok) : -1;
  OnDropItems(this, ImageAtPos(pos), files, ok ? source : -1);
}

void TImageEnMView::dragEnterEvent(QDragEnterEvent* e) {
  if (EnableDropTarget && (e->mimeData()->hasUrls() || e->mimeData()->hasFormat(kItemMime)))
    e->acceptProposedAction();
}

void TImageEnMView::dragMoveEvent(QDragMoveEvent* e) {
  // The formats are not checked again, since Qt sends move events only after the enter event was
  // accepted.
  if (EnableDropTarget) e->acceptProposedAction();
}

void TImageEnMView::dropEvent(QDropEvent* e) {
  if (!EnableDropTarget) return;
  DropData(e->mimeData(), e->position().toPoint());
  e->acceptProposedAction();
}
