/*
 * Joins Qt's tree, table, progress bar and spin box to the program's own control layer and
 * supplies the texts, picture conversions and folder opener its windows use. The tree and the spin
 * box turn Qt signals into OnChange. The tree also keeps shown_: SetPath sets it, KeepShownInView
 * follows it while the model's rows arrive in the background, and the user's input clears it.
 * Texts come through the editor host, which may be null, so the text helpers test for it first.
 */
#include "browser/browsercontrols.h"

#include "effects/editorhost.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/inifiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

TShellTreeView::TShellTreeView(TComponent* owner, const QString& name, QWidget* parent)
    : QTreeView(parent), TControl(this, owner, name), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath("/");
  setModel(model_);
  // Column 0 holds the folder's name; size, type and date are hidden.
  for (int c = 1; c < model_->columnCount(); ++c) hideColumn(c);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Has to come after setModel, which gives the view a new selection model; a connection made
  // earlier would listen to the old one.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { Fire(OnChange, this); });
  // Rows arriving or being sorted move the chosen folder: it is brought back into view once
  // the model has settled.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { KeepShownInView(); });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { KeepShownInView(); });
  // Qt emits actionTriggered for the user's actions on a bar, not for setValue, so the scrolling
  // done by scrollTo does not end the keeping in view.
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) { shown_ = QPersistentModelIndex(); });
}

QString TShellTreeView::Path() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? model_->filePath(i) : QString();
}

void TShellTreeView::SetPath(const QString& path) {
  // An unknown path gives an invalid index, and the selection then stays where it was.
  const QModelIndex i = model_->index(QDir::cleanPath(path));
  if (!i.isValid()) return;
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
  // This fires OnChange at once, and a handler may process events. Rows arriving then are still
  // compared with the former shown_; the new folder is recorded only after the handler has
  // returned.
  setCurrentIndex(i);
  shown_ = i;
  scrollTo(i);
}

void TShellTreeView::ShowFolder(const QString& path) {
  collapseAll();
  SetPath(path);
}

void TShellTreeView::KeepShownInView() {
  if (!shown_.isValid()) return;
  // The selection has moved by some other way than SetPath, so there is no longer a folder to
  // follow.
  if (currentIndex() != shown_) {
    shown_ = QPersistentModelIndex();
    return;
  }
  // After the model's own queued work (the sort that follows new rows).
  QTimer::singleShot(0, this, [this] {
    // Tested again because the user may have clicked or scrolled between the queuing and this
    // call.
    if (shown_.isValid() && currentIndex() == shown_) scrollTo(shown_);
  });
}

// The user's own moves through the tree (clicks, keys, the wheel, the scroll bars) end the
// keeping in view.
void TShellTreeView::mousePressEvent(QMouseEvent* e) {
  shown_ = QPersistentModelIndex();
  QTreeView::mousePressEvent(e);
}

void TShellTreeView::wheelEvent(QWheelEvent* e) {
  shown_ = QPersistentModelIndex();
  QTreeView::wheelEvent(e);
}

void TShellTreeView::keyPressEvent(QKeyEvent* e) {
  shown_ = QPersistentModelIndex();
  QTreeView::keyPressEvent(e);
}

TStringGrid::TStringGrid(TComponent* owner, const QString& name, int cols, int rows, QWidget* parent)
    : QTableWidget(rows, cols, parent), TControl(this, owner, name) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

QString TStringGrid::Cells(int col, int row) const {
  // Qt takes the row first, the reverse of this method's order; a cell that was never filled has
  // no item and reads as empty.
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  if (QTableWidgetItem* it = item(row, col)) it->setText(text);
  else setItem(row, col, new QTableWidgetItem(text));
}

TProgressBar::TProgressBar(TComponent* owner, const QString& name, QWidget* parent)
    : QProgressBar(parent), TControl(this, owner, name) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

TSpinUpDown::TSpinUpDown(TComponent* owner, const QString& name, int min, int max, int position, QWidget* parent)
    : QSpinBox(parent), TControl(this, owner, name) {
  setRange(min, max);
  setValue(position);
  // Connected after setValue, so the starting position fires no OnChange.
  connect(this, &QSpinBox::valueChanged, this, [this](int) { Fire(OnChange, this); });
}

QString BrowserText(const char* key, const char* russian, bool russianWhenMissing) {
  TEditorHost* host = EditorHost();
  if (!host || host->LanguageIndex() == 0 || host->LanguageFileName().isEmpty())
    return QString::fromUtf8(russian);
  // The file is opened anew on each call, so a changed language takes effect with the next text
  // asked for.
  const TMemIniFile file(host->LanguageFileName());
  const QString text = file.ReadString("Messages", QString::fromLatin1(key), QString());
  if (text.isEmpty() && russianWhenMissing) return QString::fromUtf8(russian);
  return text;
}

QString FileFailureText(const TFileFailure& why) {
  TEditorHost* host = EditorHost();
  return FileFailureForUser(why, [host](const char* key) {
    return host ? host->MessageText(QString::fromLatin1(key)) : QString();
  });
}

void ReportUnsavedSettings(const std::vector<TUnsavedFile>& files) {
  if (files.empty()) return;
  QStringList lines;
  for (const auto& [fileName, why] : files) lines << fileName + "\n" + FileFailureText(why);
  ShowMessage(BrowserText("sm_WriteFailed", "Не удалось сохранить настройки в файлы:", true) + "\n" +
              lines.join(QStringLiteral("\n\n")));
}

QImage ToQImage(const TIEBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  TBitmap32 b;
  bitmap.AssignTo(b, false);
  // This QImage only borrows the pixels of the local b; copy() gives the result its own before b
  // is destroyed.
  return QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4,
                QImage::Format_RGB32)
      .copy();
}

TIEBitmap FromQImage(const QImage& image) {
  TIEBitmap out;
  if (image.isNull()) return out;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  out.Allocate(rgb.width(), rgb.height(), ie24RGB);
  for (int y = 0; y < rgb.height(); ++y) {
    // Taken line by line because QImage pads lines to four bytes: 5 pixels use 15 bytes of a
    // 16-byte line.
    const uchar* s = rgb.constScanLine(y);
    TRGB* d = out.RGBLine(y);
    for (int x = 0; x < rgb.width(); ++x) d[x] = MakeRGB(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
  }
  return out;
}

std::function<bool(const QString&)>& FolderOpener() {
  static std::function<bool(const QString&)> opener = [](const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  // Returned by reference, so assigning to the result replaces the opener for later callers.
  return opener;
}
