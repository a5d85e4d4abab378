// The program's cursors. Each has a number (its id); the pictures are files
// "Cursors/<id>.png" in the program folder, with the hot spot at the picture's centre.
// RegisterCursors loads every id of the table into the screen cursor list once a
// QGuiApplication exists; an id whose picture is missing keeps no image, and a control
// given that id shows the default arrow.
#pragma once

#include <QCursor>

#include <map>
#include <optional>
#include <vector>

class QWidget;

// The standard cursor ids (negative) the program may also use.
enum : int {
  crDefault = 0,
  crNone = -1,  // no pointer shown
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crSizeAll = -22,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crUpArrow = -10,
  crHourGlass = -11,
  crDrag = -12,
  crNo = -18,
  crHSplit = -14,
  crVSplit = -15,
  crHandPoint = -21,
};

// The program's own cursor ids, in increasing order (124 of them).
const std::vector<int>& CursorIds();

// The picture file of an id: ProgramPath("Cursors/<id>.png").
QString CursorFileName(int id);

// The cursor of an id made from its picture, or nothing when the picture is missing or
// unreadable. Each id has one picture, so preferSecond (take a second, larger picture
// where an id has two) has nothing else to choose.
std::optional<QCursor> LoadCursorImage(int id, bool preferSecond);

// The screen cursor list: id -> cursor.
class TScreenCursors {
public:
  // The cursor of an id: a registered picture, a standard shape for the negative ids,
  // else the default arrow.
  QCursor Cursor(int id) const;
  bool HasImage(int id) const { return images_.count(id) != 0; }
  void SetCursor(int id, const QCursor& cursor) { images_[id] = cursor; }
  void Remove(int id) { images_.erase(id); }
  void Clear() { images_.clear(); }

private:
  std::map<int, QCursor> images_;
};
TScreenCursors& ScreenCursors();

// Loads every id of CursorIds() into ScreenCursors(); returns how many had a picture.
int RegisterCursors();

// The cursor over every window of the program (crHourGlass while a long operation runs);
// crDefault gives each control its own cursor back.
void SetScreenCursor(int id);
int ScreenCursor();

// Gives a widget the cursor of an id.
void SetControlCursor(QWidget* widget, int id);
