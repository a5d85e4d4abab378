/*
 * Converts colours between the packed 0x00BBGGRR form and whole-number hue, saturation and value,
 * and builds two mouse controls on that. The swatch button runs a modal colour dialog and reports
 * a chosen colour. The box turns a pointer position into HSV parts, derives the colour from them,
 * repaints and fires OnChange. Its hsv_ and color_ are set together, while the painted square is
 * kept as an image between paints.
 */
#include "platform/forms/colorbox.h"

#include "platform/forms/dialogs.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Ties go to the even number under the default rounding mode: 0.5 gives 0, while 1.5 and 2.5 both
// give 2.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

}  // namespace

THSV ColorToHSV(TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THSV out;
  out.Value = RoundHalfEven(mx * 100.0 / 255.0);
  // Leaves before the division by mx, as the grey case below does before the division by d.
  if (mx == 0) return out;
  const int d = mx - mn;
  out.Saturation = RoundHalfEven(d * 100.0 / mx);
  if (d == 0) return out;
  double h;
  if (mx == r) h = 60.0 * double(g - b) / d;
  else if (mx == g) h = 60.0 * (2.0 + double(b - r) / d);
  else h = 60.0 * (4.0 + double(r - g) / d);
  // Red with more blue than green lands below zero: (255, 0, 128) gives about -30, which becomes
  // 330.
  if (h < 0) h += 360.0;
  // The remainder is for hues that round up to 360: (255, 0, 1) gives 359.76, so hue 0.
  out.Hue = RoundHalfEven(h) % 360;
  return out;
}

TColor HSVToColor(THSV hsv) {
  // -30 % 360 is -30 in C++, so 360 is added before the second remainder, giving 330.
  const int hue = ((hsv.Hue % 360) + 360) % 360;
  const double s = Clamp(hsv.Saturation, 0, 100) / 100.0;
  const double v = Clamp(hsv.Value, 0, 100) / 100.0 * 255.0;
  const double c = v * s;
  const double hp = hue / 60.0;
  const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (int(hp)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  // m lifts all three channels to reach the value. {240, 100, 50} has v = c = 127.5 and m = 0, so
  // blue rounds to 128 and the result is 0x00800000.
  const double m = v - c;
  auto byte = [](double u) { return Clamp(RoundHalfEven(u), 0, 255); };
  return TColor(byte(r + m) | (byte(g + m) << 8) | (byte(b + m) << 16));
}

// ---- TColorSelector ----

TColorSelector::TColorSelector(TComponent* owner, const QString& name, QWidget* parent)
    : QPushButton(parent), TControl(this, owner, name) {
  setMinimumWidth(60);
  SetColor(clBlack);
  connect(this, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      if (Pick()) Fire(OnChange, this);
    });
  });
}

void TColorSelector::SetColor(TColor c) {
  color_ = c;
  const TColor rgb = ColorToRGB(c);
  setStyleSheet(QString("background-color: rgb(%1, %2, %3);")
                    .arg(GetRValue(rgb))
                    .arg(GetGValue(rgb))
                    .arg(GetBValue(rgb)));
}

bool TColorSelector::Pick() {
  TColorDialog plain(nullptr, "ColorDialog");
  TColorDialog& dialog = Dialog ? *Dialog : plain;
  dialog.Color = color_;
  if (!Dialog) dialog.Title = Hint();
  if (!dialog.Execute()) return false;
  SetColor(dialog.Color);
  return true;
}

// ---- THSVBox ----

THSVBox::THSVBox(TComponent* owner, const QString& name, QWidget* parent)
    : QWidget(parent), TControl(this, owner, name) {
  setMinimumSize(80, 60);
}

void THSVBox::SetColor(TColor c) {
  SetHSV(ColorToHSV(ColorToRGB(c)));
  // SetHSV stores a colour rebuilt from rounded parts, so the exact one must go in after it. Grey
  // (1, 1, 1) has value 0 and would come back as black.
  color_ = ColorToRGB(c);
}

void THSVBox::SetHSV(THSV hsv) {
  hsv_ = {((hsv.Hue % 360) + 360) % 360, Clamp(hsv.Saturation, 0, 100), Clamp(hsv.Value, 0, 100)};
  color_ = HSVToColor(hsv_);
  update();
}

// At the minimum width of 80 the square is 63 wide and the strip starts at 66; a press in the gap
// between them counts as saturation 100.
QRect THSVBox::SquareRect() const { return QRect(0, 0, std::max(1, width() - kStripWidth - 3), height()); }

QRect THSVBox::StripRect() const { return QRect(width() - kStripWidth, 0, kStripWidth, height()); }

void THSVBox::PickAt(int x, int y) {
  const QRect sq = SquareRect();
  const int h = std::max(1, height() - 1);
  if (dragStrip_ || x >= StripRect().left()) {
    hsv_.Hue = Clamp(RoundHalfEven(Clamp(y, 0, h) * 359.0 / h), 0, 359);
  } else {
    const int w = std::max(1, sq.width() - 1);
    hsv_.Saturation = RoundHalfEven(Clamp(x, 0, w) * 100.0 / w);
    hsv_.Value = 100 - RoundHalfEven(Clamp(y, 0, h) * 100.0 / h);
  }
  color_ = HSVToColor(hsv_);
  update();
  Fire(OnChange, this);
}

void THSVBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  // Settled before PickAt, which reads it: a drag begun on the strip goes on changing the hue when
  // the pointer slides off sideways.
  dragStrip_ = p.x() >= StripRect().left();
  PickAt(p.x(), p.y());
}

void THSVBox::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->position().toPoint();
  PickAt(p.x(), p.y());
}

// -1 is no hue that hsv_ can hold, so the next paint builds the square again.
void THSVBox::resizeEvent(QResizeEvent*) { squareHue_ = -1; }

void THSVBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect sq = SquareRect(), strip = StripRect();
  if (squareHue_ != hsv_.Hue || square_.size() != sq.size()) {
    square_ = QImage(sq.size(), QImage::Format_RGB32);
    const int w = std::max(1, sq.width() - 1), h = std::max(1, sq.height() - 1);
    for (int y = 0; y < sq.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(square_.scanLine(y));
      for (int x = 0; x < sq.width(); ++x) {
        const TColor c = HSVToColor({hsv_.Hue, RoundHalfEven(x * 100.0 / w), 100 - RoundHalfEven(y * 100.0 / h)});
        line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
      }
    }
    squareHue_ = hsv_.Hue;
  }
  p.drawImage(sq.topLeft(), square_);
  const int hh = std::max(1, strip.height() - 1);
  for (int y = 0; y < strip.height(); ++y) {
    const TColor c = HSVToColor({RoundHalfEven(y * 359.0 / hh), 100, 100});
    p.setPen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    p.drawLine(strip.left(), y, strip.right(), y);
  }
  // Markers: a ring at the colour in the square, a bar at the hue.
  const int mx = RoundHalfEven(hsv_.Saturation / 100.0 * (sq.width() - 1));
  const int my = RoundHalfEven((100 - hsv_.Value) / 100.0 * (sq.height() - 1));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(hsv_.Value > 50 ? Qt::black : Qt::white, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(mx, my), 4, 4);
  const int hy = RoundHalfEven(hsv_.Hue / 359.0 * hh);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(strip.left(), hy - 1, strip.width() - 1, 2);
}
