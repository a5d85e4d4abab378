#include "tools/assetgen/icon_recipes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <stdexcept>

namespace {

// A photograph (sky, sun, two hills) in a white print border, tilted on a rounded tile, with
// a brush stroke across its corner. Drawn on a 256-unit square scaled to the size, so every
// size shows the same picture.
QImage AppIcon(int n) {
  QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(n / 256.0, n / 256.0);

  QLinearGradient tile(0, 0, 0, 256);
  tile.setColorAt(0, QColor(46, 84, 122));
  tile.setColorAt(1, QColor(22, 44, 70));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

  p.save();
  p.translate(128, 124);
  p.rotate(-8);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawRoundedRect(QRectF(-84, -64, 176, 140), 6, 6);  // shadow
  p.setBrush(QColor(250, 248, 240));
  p.drawRoundedRect(QRectF(-90, -72, 180, 140), 6, 6);  // print border
  const QRectF photo(-78, -60, 156, 108);
  p.setClipRect(photo);
  QLinearGradient sky(0, photo.top(), 0, photo.bottom());
  sky.setColorAt(0, QColor(92, 170, 236));
  sky.setColorAt(1, QColor(200, 228, 250));
  p.fillRect(photo, sky);
  QRadialGradient sun(QPointF(40, -28), 22);
  sun.setColorAt(0, QColor(255, 236, 140));
  sun.setColorAt(1, QColor(255, 190, 60));
  p.setBrush(sun);
  p.drawEllipse(QPointF(40, -28), 18, 18);
  QPainterPath far(QPointF(-80, 20));
  far.cubicTo(QPointF(-40, -30), QPointF(-10, -20), QPointF(20, 10));
  far.cubicTo(QPointF(40, 0), QPointF(60, -4), QPointF(80, 14));
  far.lineTo(80, 50);
  far.lineTo(-80, 50);
  p.setBrush(QColor(70, 140, 90));
  p.drawPath(far);
  QPainterPath near(QPointF(-80, 34));
  near.cubicTo(QPointF(-30, 10), QPointF(30, 16), QPointF(80, 30));
  near.lineTo(80, 50);
  near.lineTo(-80, 50);
  p.setBrush(QColor(40, 104, 60));
  p.drawPath(near);
  p.restore();

  // The brush: a wooden handle, a metal band and a tip that has just painted an orange stroke.
  QPen stroke(QColor(244, 128, 36), 14, Qt::SolidLine, Qt::RoundCap);
  p.setPen(stroke);
  p.setBrush(Qt::NoBrush);
  QPainterPath trail(QPointF(150, 214));
  trail.cubicTo(QPointF(172, 200), QPointF(180, 212), QPointF(200, 196));
  p.drawPath(trail);
  p.save();
  p.translate(206, 190);
  p.rotate(-45);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(180, 110, 60));
  p.drawRoundedRect(QRectF(22, -7, 58, 14), 7, 7);
  p.setBrush(QColor(200, 204, 210));
  p.drawRect(QRectF(8, -8, 16, 16));
  p.setBrush(QColor(244, 128, 36));
  QPainterPath tip(QPointF(8, -8));
  tip.cubicTo(QPointF(-4, -8), QPointF(-10, -2), QPointF(-14, 0));
  tip.cubicTo(QPointF(-10, 2), QPointF(-4, 8), QPointF(8, 8));
  tip.closeSubpath();
  p.drawPath(tip);
  p.restore();
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

bool DrawIconRecipe(const QString& recipe, const QStringList& args, QImage& out) {
  if (recipe != "appicon") return false;
  bool ok = false;
  const int n = args.value(0).toInt(&ok);
  if (!ok || n < 16 || n > 1024) throw std::runtime_error("bad icon size: " + args.value(0).toStdString());
  out = AppIcon(n);
  return true;
}
