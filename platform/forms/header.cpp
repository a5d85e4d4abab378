/*
 * Draws a horizontal bar of text sections in the style's header look and turns left clicks on them
 * into OnSectionClick. SectionRect is the one source of geometry: painting uses it directly and
 * the mouse handlers use it through SectionAt, so what is drawn and what is hit agree. The mouse
 * handlers keep the pressed and the hot section, -1 for none, and paintEvent shows them as sunken
 * and hovered. Section texts can also be read and written by property name.
 */
#include "platform/forms/header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionHeader>

namespace {

// Compiled once and shared by SetStrProp and GetStrProp. Only digits match as the index, so a
// negative one falls through to TControl like any other property name.
const QRegularExpression& SectionProp() {
  static const QRegularExpression re(QStringLiteral("^Sections\\[(\\d+)\\]\\.Text$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

}  // namespace

THeaderControl::THeaderControl(TComponent* owner, const QString& name, const QString& title, QWidget* parent)
    : QFrame(parent), TControl(this, owner, name) {
  sections_ = {{title, 0}, {QStringLiteral("\u00D7"), kHeight}};
  setFixedHeight(kHeight);
  // Without tracking, Qt sends move events only while a button is held, and hot_ would not follow
  // the pointer.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString THeaderControl::SectionText(int index) const {
  return index >= 0 && index < SectionCount() ? sections_[std::size_t(index)].text : QString();
}

void THeaderControl::SetSectionText(int index, const QString& text) {
  if (index < 0 || index >= SectionCount()) return;
  sections_[std::size_t(index)].text = text;
  update();
}

QRect THeaderControl::SectionRect(int index) const {
  if (index < 0 || index >= SectionCount()) return {};
  int fixed = 0, stretching = 0;
  for (const Section& s : sections_) {
    if (s.width > 0) fixed += s.width;
    else ++stretching;
  }
  // In a bar 200 wide the fixed 25 leave 175 for the title: section 0 covers x 0 to 174 and
  // section 1 starts at 175. A bar narrower than its fixed sections gives a share of 0, not a
  // negative width.
  const int share = stretching > 0 ? std::max(0, width() - fixed) / stretching : 0;
  int x = 0;
  for (int i = 0; i < SectionCount(); ++i) {
    const int w = sections_[std::size_t(i)].width > 0 ? sections_[std::size_t(i)].width : share;
    if (i == index) return QRect(x, 0, w, height());
    x += w;
  }
  return {};
}

int THeaderControl::SectionAt(const QPoint& pos) const {
  for (int i = 0; i < SectionCount(); ++i)
    if (SectionRect(i).contains(pos)) return i;
  return -1;
}

void THeaderControl::ClickSection(int index) {
  if (index < 0 || index >= SectionCount()) return;
  if (OnSectionClick) Guarded([&] { OnSectionClick(this, index); });
}

bool THeaderControl::SetStrProp(const QString& prop, const QString& value) {
  const QRegularExpressionMatch m = SectionProp().match(prop);
  if (m.hasMatch()) {
    const int index = m.captured(1).toInt();
    if (index >= SectionCount()) return false;
    SetSectionText(index, value);
    return true;
  }
  return TControl::SetStrProp(prop, value);
}

std::optional<QString> THeaderControl::GetStrProp(const QString& prop) const {
  const QRegularExpressionMatch m = SectionProp().match(prop);
  if (m.hasMatch()) {
    const int index = m.captured(1).toInt();
    if (index >= SectionCount()) return std::nullopt;
    return SectionText(index);
  }
  return TControl::GetStrProp(prop);
}

void THeaderControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < SectionCount(); ++i) {
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = SectionRect(i);
    opt.section = i;
    opt.text = sections_[std::size_t(i)].text;
    opt.textAlignment = i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    opt.position = i == 0 ? QStyleOptionHeader::Beginning : QStyleOptionHeader::End;
    opt.orientation = Qt::Horizontal;
    if (i == pressed_) opt.state |= QStyle::State_Sunken;
    if (i == hot_) opt.state |= QStyle::State_MouseOver;
    if (i == 0) {
      // The painter and the option carry the font separately, so the bold one is given to both;
      // otherwise the text would be measured in one font and drawn in another.
      QFont f = font();
      f.setBold(true);
      p.setFont(f);
      opt.fontMetrics = QFontMetrics(f);
    } else {
      p.setFont(font());
    }
    style()->drawControl(QStyle::CE_Header, &opt, &p, this);
  }
}

void THeaderControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = SectionAt(event->position().toPoint());
    update();
  }
  QFrame::mousePressEvent(event);
}

void THeaderControl::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Taken and reset before the click is reported, so the bar no longer counts as pressed while
  // OnSectionClick runs.
  const int was = pressed_;
  pressed_ = -1;
  update();
  // A click is a press and a release on the same section.
  if (was >= 0 && was == SectionAt(event->position().toPoint())) ClickSection(was);
}

void THeaderControl::mouseMoveEvent(QMouseEvent* event) {
  const int at = SectionAt(event->position().toPoint());
  if (at != hot_) {
    hot_ = at;
    update();
  }
  QFrame::mouseMoveEvent(event);
}

void THeaderControl::leaveEvent(QEvent* event) {
  hot_ = -1;
  update();
  QFrame::leaveEvent(event);
}
