// An up-down pair of arrow buttons tied to an edit box: each click steps Position by one
// within Min..Max and writes the number into the associated edit (whose OnChange then runs,
// as the framework does). Setting Position from code writes the edit too. A whole number
// within Min..Max that the user types into the edit is the position at once (also inside the
// edit's own OnChange), text kept as typed; other text leaves the position as it was. A
// number the user typed into the edit, even outside the range, is where the next click steps
// from (brought inside the range first).
#pragma once

#include "platform/forms/controls.h"

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

class TUpDown : public QWidget, public TControl {
public:
  TUpDown(TComponent* owner, const QString& name, QWidget* parent = nullptr);

  int Position() const;
  void SetPosition(int position);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  // The edit that shows the position (read-only in the dialogs); may be null.
  void SetAssociate(TEdit* edit);
  TEdit* Associate() const { return associate_; }
  // Left/right arrows side by side in place of up/down arrows one above the other.
  void SetHorizontal(bool horizontal);

  enum TUDBtnType { btNext, btPrev };
  // A click on an arrow, after the position moved.
  std::function<void(QObject* sender, TUDBtnType button)> OnClick;
  // The mouse button released on an arrow.
  TNotifyEvent OnMouseUp;

  // Presses an arrow as a user does (step, write the edit, OnClick, OnMouseUp).
  void Press(TUDBtnType button);

private:
  void WriteAssociate();
  // The edit's text as a position: a whole number within Min..Max, else nothing.
  std::optional<int> TypedPosition() const;
  int position_ = 0, min_ = 0, max_ = 100;
  TEdit* associate_ = nullptr;
  QMetaObject::Connection follow_;
  QToolButton* up_;
  QToolButton* down_;
};
