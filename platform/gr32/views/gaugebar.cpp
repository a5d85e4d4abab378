/*
 * Keeps an integer position within a range and draws it as a thumb on a groove. Mouse and keyboard
 * input both end in SetPosition, which clamps, repaints and notifies. ThumbRect turns the position
 * into pixels and PositionAt turns pixels back, so painting and dragging share one geometry.
 */
#include "platform/gr32/views/gaugebar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TGaugeBar::TGaugeBar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TGaugeBar::sizeHint() const { return {120, 18}; }

void TGaugeBar::SetPosition(int position) {
  position = std::clamp(position, min_, std::max(min_, max_));
  // An unchanged position stops here, so a handler that sets the same value again does not start a
  // loop.
  if (position == position_) return;
  position_ = position;
  update();
  if (OnChange) OnChange(this);
}

void TGaugeBar::SetMin(int v) {
  min_ = v;
  // The other bound is pushed along, which keeps min_ <= max_. SetPosition then pulls the position
  // into the new range and fires OnChange if it had to move.
  if (max_ < min_) max_ = min_;
  SetPosition(position_);
  update();
}

void TGaugeBar::SetMax(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
  update();
}

QRect TGaugeBar::ThumbRect() const {
  const int travel = std::max(0, width() - kThumbWidth);
  const int range = max_ - min_;
  // At width 120 the thumb can travel 110 pixels, so position 50 of 0..100 puts its left edge at
  // 55. An empty range leaves it at 0.
  const int x = range > 0 ? int(std::lround(double(position_ - min_) * travel / range)) : 0;
  return {x, 0, kThumbWidth, height()};
}

int TGaugeBar::PositionAt(int x) const {
  // At least 1, because the next line divides by it.
  const int travel = std::max(1, width() - kThumbWidth);
  const double t = std::clamp(double(x - kThumbWidth / 2) / travel, 0.0, 1.0);
  return min_ + int(std::lround(t * (max_ - min_)));
}

void TGaugeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  // The track: a sunken groove across the middle, filled up to the thumb.
  const int cy = height() / 2;
  // The groove starts and ends half a thumb width inside the widget, so its ends lie under the
  // thumb's centre at the two limits.
  const QRect groove(kThumbWidth / 2, cy - 3, std::max(0, width() - kThumbWidth), 6);
  p.setPen(pal.color(QPalette::Dark));
  p.setBrush(pal.color(QPalette::Base));
  p.drawRect(groove.adjusted(0, 0, -1, -1));
  const QRect thumb = ThumbRect();
  QRect filled = groove.adjusted(1, 1, -1, -1);
  filled.setRight(std::min(filled.right(), thumb.x() + kThumbWidth / 2));
  p.fillRect(filled, isEnabled() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
  // The thumb: a raised block.
  p.setPen(pal.color(QPalette::Shadow));
  p.setBrush(pal.color(QPalette::Button));
  p.drawRect(thumb.adjusted(0, 1, -1, -2));
  if (hasFocus()) {
    p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TGaugeBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = int(event->position().x());
  const QRect thumb = ThumbRect();
  dragging_ = true;
  // Taking the thumb keeps the point where it was taken; a click beside it centres it there.
  const int centre = thumb.x() + kThumbWidth / 2;
  grabOffset_ = thumb.contains(x, thumb.center().y()) ? x - centre : 0;
  // With the thumb's left edge at 55 its centre is 60. A press at 63 stores an offset of 3 and
  // looks up x = 60, which is still position 50 of 0..100 at width 120.
  SetPosition(PositionAt(x - grabOffset_));
}

void TGaugeBar::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) SetPosition(PositionAt(int(event->position().x()) - grabOffset_));
}

void TGaugeBar::mouseReleaseEvent(QMouseEvent* event) {
  // Another button released during a drag does not end it.
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (OnMouseUp) OnMouseUp(this);
}

void TGaugeBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      SetPosition(position_ - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      SetPosition(position_ + 1);
      break;
    case Qt::Key_PageDown:
      SetPosition(position_ - LargeChange);
      break;
    case Qt::Key_PageUp:
      SetPosition(position_ + LargeChange);
      break;
    case Qt::Key_Home:
      SetPosition(min_);
      break;
    case Qt::Key_End:
      SetPosition(max_);
      break;
    default:
      // Keys not used here go to the base class, which lets the parent widget have them.
      QWidget::keyPressEvent(event);
      return;
  }
}
