/*
 * Draws square brush footprints and tool-bar icons from a size and a kind name. DrawBrushRecipe
 * picks the drawer by recipe name, Number checks the size, and Footprint or ToolIcon paints a new
 * image that reaches the caller's `out` only once it is finished. An unknown recipe gives false,
 * while a bad size or kind throws. Footprints are laid out in fractions of the size and icons on a
 * scaled grid, so one description serves every accepted size.
 */
#include "tools/assetgen/brush_recipes.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <stdexcept>

namespace {

// A missing argument reads as an empty string, which fails the conversion, so it throws the same
// error as a word or a size outside 8 to 1024.
int Number(const QStringList& a, int i) {
  bool ok = false;
  const int v = a.value(i).toInt(&ok);
  if (!ok || v < 8 || v > 1024) throw std::runtime_error("bad size: " + a.value(i).toStdString());
  return v;
}

// A fixed sequence for the scattered footprints, so the pictures never change.
struct Lcg {
  uint32_t s;
  double next() {
    // Unsigned overflow wraps modulo 2^32, which the sequence relies on. The upper 24 bits over
    // 2^24 give a value from 0 up to but not including 1; seed 7 starts with about 0.239.
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / double(1 << 24);
  }
};

QPainterPath Star(double cx, double cy, double outer, double inner, int points) {
  QPainterPath path;
  for (int i = 0; i < 2 * points; ++i) {
    // Starts straight up, since y grows downwards, and steps half a point at a time, so even
    // corners lie on the outer radius and odd ones on the inner. Five points make ten corners, 36
    // degrees apart.
    const double a = -M_PI / 2 + i * M_PI / points;
    const double r = i % 2 ? inner : outer;
    const QPointF p(cx + r * std::cos(a), cy + r * std::sin(a));
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

QImage Footprint(int n, const QString& kind) {
  QImage img(n, n, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // A radius of 0.45 n leaves a margin of 5 percent of the size on each side.
  const double c = n / 2.0, r = n * 0.45;
  if (kind == "star") {
    p.drawPath(Star(c, c, r, r * 0.45, 5));
  } else if (kind == "leaf") {
    QPainterPath path(QPointF(c, n * 0.05));
    path.cubicTo(QPointF(n * 0.95, n * 0.3), QPointF(n * 0.8, n * 0.8), QPointF(c, n * 0.95));
    path.cubicTo(QPointF(n * 0.2, n * 0.8), QPointF(n * 0.05, n * 0.3), QPointF(c, n * 0.05));
    p.drawPath(path);
  } else if (kind == "splat") {
    Lcg g{7};
    p.drawEllipse(QPointF(c, c), r * 0.55, r * 0.5);
    for (int i = 0; i < 14; ++i) {
      // Angle, distance and drop size take their numbers in this order; swapping them, or drawing
      // one more, changes the picture. Distances run from 0.45 r to 0.95 r and drop radii from
      // 0.06 r to 0.2 r.
      const double a = g.next() * 2 * M_PI, d = r * (0.45 + 0.5 * g.next()), s = r * (0.06 + 0.14 * g.next());
      p.drawEllipse(QPointF(c + d * std::cos(a), c + d * std::sin(a)), s, s);
    }
  } else if (kind == "grass") {
    // Blades are stroked curves, so the pen and brush set above for filled shapes are swapped. The
    // stroke stays at 1.5 pixels up to n = 60 and grows with the size after that.
    QPen pen(Qt::black, std::max(1.5, n / 40.0), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    Lcg g{11};
    for (int i = 0; i < 9; ++i) {
      const double x = n * (0.15 + 0.7 * i / 8.0), top = n * (0.08 + 0.3 * g.next());
      QPainterPath blade(QPointF(x, n * 0.95));
      blade.quadTo(QPointF(x + (g.next() - 0.5) * n * 0.3, n * 0.5), QPointF(x + (g.next() - 0.5) * n * 0.2, top));
      p.drawPath(blade);
    }
  } else if (kind == "square") {
    p.drawRect(QRectF(n * 0.12, n * 0.12, n * 0.76, n * 0.76));
  } else if (kind == "diamond") {
    const QPointF pts[4] = {{c, n * 0.05}, {n * 0.95, c}, {c, n * 0.95}, {n * 0.05, c}};
    p.drawPolygon(pts, 4);
  } else if (kind == "heart") {
    QPainterPath path(QPointF(c, n * 0.9));
    path.cubicTo(QPointF(n * 0.02, n * 0.55), QPointF(n * 0.15, n * 0.08), QPointF(c, n * 0.3));
    path.cubicTo(QPointF(n * 0.85, n * 0.08), QPointF(n * 0.98, n * 0.55), QPointF(c, n * 0.9));
    p.drawPath(path);
  } else if (kind == "stripes") {
    for (int i = 0; i < 5; ++i) p.drawRect(QRectF(n * (0.08 + i * 0.18), n * 0.1, n * 0.1, n * 0.8));
  } else if (kind == "dots") {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) p.drawEllipse(QPointF(n * (0.2 + x * 0.2), n * (0.2 + y * 0.2)), n * 0.07, n * 0.07);
  } else if (kind == "crescent") {
    QPainterPath outer, inner;
    outer.addEllipse(QPointF(c, c), r, r);
    inner.addEllipse(QPointF(c + r * 0.45, c - r * 0.1), r * 0.8, r * 0.8);
    // Cutting a smaller circle, moved right and slightly up, out of the full one leaves a crescent
    // that is thick on the left.
    p.drawPath(outer.subtracted(inner));
  } else {
    throw std::runtime_error("unknown footprint: " + kind.toStdString());
  }
  return img;
}

QImage ToolIcon(int n, const QString& kind) {
  QImage img(n, n, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the ground must be cleared before anything is blended
  // onto it.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(n / 24.0, n / 24.0);  // drawn on a 24-unit grid
  const QColor ink(40, 40, 40);
  // Pen widths are scaled along with the grid: 1.6 is 1.6 pixels wide at size 24 and 3.2 at size
  // 48.
  QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The brush most tools show: a handle and a tip, with the tool's mark at the lower left.
  auto brush = [&](QColor tip) {
    p.setPen(QPen(QColor(120, 80, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21, 3), QPointF(13, 11));
    p.setPen(pen);
    p.setBrush(tip);
    QPainterPath t(QPointF(13.5, 9));
    t.lineTo(QPointF(15, 10.5));
    t.cubicTo(QPointF(14, 15), QPointF(10, 16), QPointF(8, 16));
    t.cubicTo(QPointF(8, 14), QPointF(9, 10), QPointF(13.5, 9));
    p.drawPath(t);
    // Hands back the ink pen and an empty brush, which the undo arc and its arrow head rely on;
    // marks that need a fill set their own afterwards.
    p.setBrush(Qt::NoBrush);
  };
  if (kind == "arrow") {
    const QPointF a[7] = {{6, 3}, {6, 19}, {10, 15}, {13, 21}, {15.5, 20}, {12.5, 14}, {18, 14}};
    p.setBrush(Qt::white);
    p.drawPolygon(a, 7);
  } else if (kind == "hand") {
    p.setBrush(QColor(250, 225, 190));
    QPainterPath h;
    h.addRoundedRect(QRectF(6, 10, 12, 11), 4, 4);
    for (int i = 0; i < 4; ++i) h.addRoundedRect(QRectF(6 + i * 3, 3 + (i == 0 || i == 3 ? 2 : 0), 3, 10), 1.5, 1.5);
    // Palm and fingers overlap; merging them into one outline keeps the inner borders from being
    // drawn and the overlaps from being left unfilled.
    p.drawPath(h.simplified());
  } else if (kind == "zoom") {
    p.setBrush(QColor(200, 230, 250));
    p.drawEllipse(QPointF(10, 10), 6, 6);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
  } else if (kind == "pipette") {
    p.setBrush(QColor(200, 230, 250));
    p.drawLine(QPointF(4, 20), QPointF(12, 12));
    p.drawRoundedRect(QRectF(12, 5, 5, 9), 2, 2);
  } else if (kind == "crop") {
    p.drawPolyline(QPolygonF({QPointF(7, 2), QPointF(7, 17), QPointF(22, 17)}));
    p.drawPolyline(QPolygonF({QPointF(2, 7), QPointF(17, 7), QPointF(17, 22)}));
  } else if (kind == "brush") {
    brush(QColor(30, 60, 170));
  } else if (kind == "blur") {
    brush(QColor(160, 160, 160));
    p.setPen(QPen(QColor(120, 120, 120, 140), 2.5));
    p.drawEllipse(QPointF(6, 19), 3, 3);
  } else if (kind == "sharpen") {
    brush(QColor(160, 160, 160));
    p.setBrush(ink);
    const QPointF tri[3] = {{2, 22}, {6, 14}, {10, 22}};
    p.drawPolygon(tri, 3);
  } else if (kind == "darken") {
    brush(QColor(60, 60, 60));
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(5.5, 19.5), 3.5, 3.5);
  } else if (kind == "lighten") {
    brush(QColor(240, 240, 240));
    p.setBrush(QColor(255, 220, 60));
    p.drawEllipse(QPointF(5.5, 19.5), 3.5, 3.5);
  } else if (kind == "contrast") {
    brush(QColor(160, 160, 160));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5.5, 19.5), 3.5, 3.5);
    p.setBrush(Qt::black);
    // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock. From
    // 90 through 180 more degrees is the left half, laid over the white disc of the same size.
    p.drawPie(QRectF(2, 16, 7, 7), 90 * 16, 180 * 16);
  } else if (kind == "saturation") {
    brush(QColor(220, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 170, 60));
    p.drawEllipse(QPointF(4, 20), 2.6, 2.6);
    p.setBrush(QColor(40, 90, 220));
    p.drawEllipse(QPointF(8, 20), 2.6, 2.6);
  } else if (kind == "colorize") {
    brush(QColor(230, 120, 30));
    p.setPen(Qt::NoPen);
    QConicalGradient g(QPointF(5.5, 19.5), 0);
    // Seven stops, 60 degrees of hue apart; the remainder turns the last one, 360, back into hue
    // 0, so the colour wheel closes without a seam.
    for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 230, 240));
    p.setBrush(g);
    p.drawEllipse(QPointF(5.5, 19.5), 3.5, 3.5);
  } else if (kind == "undo") {
    brush(QColor(250, 190, 200));
    // The arc starts at its top, (6, 15), and runs counter-clockwise for three quarters. Both
    // lines below start at that same point to form the arrow head.
    p.drawArc(QRectF(2, 15, 8, 8), 90 * 16, 270 * 16);
    p.drawLine(QPointF(6, 15), QPointF(8.5, 13.5));
    p.drawLine(QPointF(6, 15), QPointF(8.5, 16.8));
  } else {
    throw std::runtime_error("unknown tool icon: " + kind.toStdString());
  }
  return img;
}

}  // namespace

// A missing kind is passed on as an empty string, matches no branch and ends in the drawer's
// throw, not in false.
bool DrawBrushRecipe(const QString& recipe, const QStringList& args, QImage& out) {
  if (recipe == "footprint") {
    out = Footprint(Number(args, 0), args.value(1));
    return true;
  }
  if (recipe == "toolicon") {
    out = ToolIcon(Number(args, 0), args.value(1));
    return true;
  }
  return false;
}
