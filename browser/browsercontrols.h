// Controls the browser's windows need beyond the common ones: the folder tree, the string
// grid, the progress bar and the spin edit (an edit with its up-down);
// and the language texts these windows read by key.
#pragma once

#include "platform/forms/colorbox.h"
#include "platform/forms/controls.h"
#include "platform/rtl/colors.h"
#include "platform/rtl/fileio.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>
#include <utility>
#include <vector>

class QFileSystemModel;
class TIEBitmap;

// The folder tree of every window that picks a folder (the browser, the collage picker, the
// template import, the batch's output folder): folders only, hidden folders left out, "/" at
// the top, so that the home folder and every other folder are reachable.
class TShellTreeView : public QTreeView, public TControl {
public:
  TShellTreeView(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  // The selected folder ("" when none).
  QString Path() const;
  // Selects a folder, opening the branches above it, and scrolls it into view; fires
  // OnChange when the selection moves. The folders are read in the background, so rows
  // above it may still arrive and push it down: until the user acts on the tree it is
  // scrolled into view again as they do.
  void SetPath(const QString& path);
  // Closes every branch, then shows the folder as SetPath does (a favourite chosen).
  void ShowFolder(const QString& path);
  TNotifyEvent OnChange;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void KeepShownInView();
  QFileSystemModel* model_;
  QPersistentModelIndex shown_;  // the folder SetPath chose, while it is kept in view
};

// A grid of text cells (display only here).
class TStringGrid : public QTableWidget, public TControl {
public:
  TStringGrid(TComponent* owner, const QString& name, int cols, int rows, QWidget* parent = nullptr);
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);
  void SetColWidth(int col, int width) { setColumnWidth(col, width); }
};

class TProgressBar : public QProgressBar, public TControl {
public:
  TProgressBar(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  int Position() const { return value(); }
  void SetPosition(int p) { setValue(p); }
  void SetMax(int m) { setMaximum(m); }
};

// An edit with its up-down: Position within Min..Max.
class TSpinUpDown : public QSpinBox, public TControl {
public:
  TSpinUpDown(TComponent* owner, const QString& name, int min, int max, int position,
          QWidget* parent = nullptr);
  int Position() const { return value(); }
  void SetPosition(int p) { setValue(p); }
  TNotifyEvent OnChange;
};

// A message text of the browser's windows: the built-in Russian text with language index 0
// (or without an editor), else the key of the language file's section "Messages"; a key the
// file lacks gives an empty text, or the Russian text when russianWhenMissing.
QString BrowserText(const char* key, const char* russian, bool russianWhenMissing = false);
// The reason of a failed read or write in the interface's language: the editor's text of its
// key where there is one, else the failure's own text (which names the file).
QString FileFailureText(const TFileFailure& why);
// A file a closing window could not write, and why.
using TUnsavedFile = std::pair<QString, TFileFailure>;
// Tells the user, in one message, that the settings could not be saved to these files, each
// with its reason.
void ReportUnsavedSettings(const std::vector<TUnsavedFile>& files);

// A 24-bit picture as a QImage for drawing.
QImage ToQImage(const TIEBitmap& bitmap);
// A QImage as a 24-bit picture.
TIEBitmap FromQImage(const QImage& image);

// Opens a folder in the desktop's file manager; false when the desktop could not (no
// launcher for folders). Tests put a recorder in its place.
std::function<bool(const QString& folder)>& FolderOpener();
