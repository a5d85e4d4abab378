/*
 * Two arrow buttons drive one number, position_, which is kept within min_..max_ and mirrored in
 * an optional edit. Clicks and code go through SetPosition, which clamps and writes the edit;
 * typing comes back through the edit's textChanged signal, which stores valid numbers and leaves
 * the text alone. Position() prefers a valid number in the edit and otherwise gives position_.
 */
#include "platform/forms/updown.h"

#include "platform/forms/forms.h"

#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(TComponent* owner, const QString& name, QWidget* parent)
    : QWidget(parent), TControl(this, owner, name) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFixedSize(16, 11);
    b->setAutoRepeat(true);
    layout->addWidget(b);
  }
  // A click steps the position, then OnClick, then OnMouseUp: the release handlers (the
  // dialogs' previews) see the new position.
  auto step = [this](TUDBtnType button) {
    if (associate_) {
      bool ok = false;
      const int typed = associate_->Text().trimmed().toInt(&ok);
      // Picks up a typed number that was out of range and so never stored. With 0..100 and "250"
      // typed, down gives 99 and up gives 100.
      if (ok) position_ = std::clamp(typed, min_, max_);
    }
    const int before = position_;
    SetPosition(position_ + (button == btNext ? 1 : -1));
    // At a limit the position does not move, so OnClick is skipped while OnMouseUp still runs.
    if (position_ != before && OnClick) Guarded([this, button] { OnClick(this, button); });
    Fire(OnMouseUp, this);
  };
  connect(up_, &QToolButton::clicked, this, [step] { step(btNext); });
  connect(down_, &QToolButton::clicked, this, [step] { step(btPrev); });
}

void TUpDown::SetHorizontal(bool horizontal) {
  auto* old = layout();
  old->removeWidget(up_);
  old->removeWidget(down_);
  // A widget takes no second layout while it has one, so the old one goes first; the buttons
  // survive because the widget is their parent.
  delete old;
  QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
  down_->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
  for (QToolButton* b : {down_, up_}) b->setFixedSize(horizontal ? QSize(16, 22) : QSize(16, 11));
  if (horizontal) {
    layout->addWidget(down_);
    layout->addWidget(up_);
  } else {
    layout->addWidget(up_);
    layout->addWidget(down_);
  }
}

void TUpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  WriteAssociate();
}

void TUpDown::SetRange(int min, int max) {
  min_ = min;
  // A reversed range collapses to its lower argument: (5, 2) becomes 5..5.
  max_ = std::max(min, max);
  SetPosition(position_);
}

void TUpDown::SetAssociate(TEdit* edit) {
  // Otherwise the previous edit would go on changing position_.
  QObject::disconnect(follow_);
  associate_ = edit;
  WriteAssociate();
  // Remember each valid number as it is typed, so that a box emptied or half typed
  // afterwards still reads as the last one.
  if (associate_)
    follow_ = connect(associate_, &QLineEdit::textChanged, this, [this] {
      if (const std::optional<int> typed = TypedPosition()) position_ = *typed;
    });
}

std::optional<int> TUpDown::TypedPosition() const {
  if (!associate_) return std::nullopt;
  bool ok = false;
  const int typed = associate_->Text().trimmed().toInt(&ok);
  // Out of range is refused here, not clamped: typing 2, 25, 250 with 0..100 leaves the position
  // at 25.
  if (!ok || typed < min_ || typed > max_) return std::nullopt;
  return typed;
}

int TUpDown::Position() const { return TypedPosition().value_or(position_); }

void TUpDown::WriteAssociate() {
  // Compares text, not numbers, so " 7" is rewritten as "7".
  if (associate_ && associate_->Text() != QString::number(position_)) associate_->SetText(QString::number(position_));
}

void TUpDown::Press(TUDBtnType button) {
  (button == btNext ? up_ : down_)->click();
}
