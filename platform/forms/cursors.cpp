/*
 * Turns cursor ids into QCursor objects, from picture files or Qt's standard shapes, and applies
 * them to one widget or the whole program. RegisterCursors fills the shared list that Cursor looks
 * in first, so a picture shows only if it was registered before the cursor is set. The
 * program-wide cursor takes at most one Qt override, tracked by the id last set.
 */
#include "platform/forms/cursors.h"

#include "platform/rtl/paths.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

// Expands inclusive runs: {284, 288} gives 284 to 288, {313, 313} just 313. The runs must stay
// ascending and disjoint to keep the ids sorted and unique.
std::vector<int> MakeIds() {
  const std::pair<int, int> runs[] = {
      {250, 256}, {258, 266}, {268, 283}, {284, 288}, {290, 299}, {301, 310},
      {313, 313}, {315, 330}, {333, 335}, {337, 339}, {341, 346}, {348, 358},
      {362, 365}, {367, 369}, {371, 371}, {374, 374}, {380, 387}, {389, 398},
  };
  std::vector<int> ids;
  for (const auto& [first, last] : runs)
    for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

Qt::CursorShape StandardShape(int id) {
  switch (id) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    // crDefault, crArrow and ids whose picture did not load end here.
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

const std::vector<int>& CursorIds() {
  static const std::vector<int> ids = MakeIds();
  return ids;
}

QString CursorFileName(int id) {
  return ProgramPath(QStringLiteral("Cursors/%1.png").arg(id));
}

std::optional<QCursor> LoadCursorImage(int id, bool /*preferSecond*/) {
  const QString file = CursorFileName(id);
  if (!FileExists(file)) return std::nullopt;
  QImage image(file);
  if (image.isNull()) return std::nullopt;
  const QPixmap pixmap = QPixmap::fromImage(image);
  // Integer halves: a picture 33 pixels wide gets its hot spot at x = 16.
  return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

QCursor TScreenCursors::Cursor(int id) const {
  const auto it = images_.find(id);
  if (it != images_.end()) return it->second;
  return QCursor(StandardShape(id));
}

TScreenCursors& ScreenCursors() {
  static TScreenCursors cursors;
  return cursors;
}

int RegisterCursors() {
  int loaded = 0;
  for (int id : CursorIds()) {
    if (std::optional<QCursor> c = LoadCursorImage(id, true)) {
      ScreenCursors().SetCursor(id, *c);
      ++loaded;
    } else {
      // Drops the image of an earlier call, so running this again leaves no stale picture.
      ScreenCursors().Remove(id);
    }
  }
  return loaded;
}

void SetControlCursor(QWidget* widget, int id) {
  if (id == crDefault) widget->unsetCursor();
  else widget->setCursor(ScreenCursors().Cursor(id));
}

namespace {
int& ScreenCursorId() {
  static int id = crDefault;
  return id;
}
}  // namespace

void SetScreenCursor(int id) {
  if (id == ScreenCursorId()) return;
  // Qt stacks override cursors: without popping the old one first, a return to crDefault would
  // uncover it again.
  if (ScreenCursorId() != crDefault) QGuiApplication::restoreOverrideCursor();
  if (id != crDefault) QGuiApplication::setOverrideCursor(ScreenCursors().Cursor(id));
  ScreenCursorId() = id;
}

int ScreenCursor() { return ScreenCursorId(); }
