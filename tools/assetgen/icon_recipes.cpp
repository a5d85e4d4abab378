/*
 * Paints the aperture mark through whatever painter the caller passes, and builds the square icon
 * by setting up a scaled canvas and tile before calling that same routine.
 */
#include "tools/assetgen/icon_recipes.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <stdexcept>

void DrawApertureMark(QPainter& p, QPointF centre, double radius, double bladeLine, double ringLine, double ringGap) {
  for (int i = 0; i < 6; ++i) {
    p.save();
    p.translate(centre);
    // A blade sweeps about 105 degrees but the step is 60, so each later blade partly covers the
    // one before it.
    p.rotate(i * 60.0);
    QPainterPath blade;
    blade.moveTo(0, -radius);
    blade.quadTo(radius * 0.9, -radius * 0.6, radius * 0.55, radius * 0.15);
    blade.lineTo(0, 0);
    blade.closeSubpath();
    p.setPen(QPen(QColor(255, 255, 255, 180), bladeLine));
    p.setBrush(QColor::fromHsv((200 + i * 25) % 360, 150, 250, 200));
    p.drawPath(blade);
    // Undoes the shift and turn, so angles don't accumulate and the ring below uses the caller's
    // coordinates.
    p.restore();
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, ringLine));
  p.drawEllipse(centre, radius + ringGap, radius + ringGap);
}

namespace {

// Drawn on a 256-unit square scaled to the size, so every size shows the same picture.
QImage AppIcon(int n) {
  QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(n / 256.0, n / 256.0);
  QLinearGradient tile(0, 0, 256, 256);
  tile.setColorAt(0, QColor(0x1d, 0x4f, 0x8f));
  tile.setColorAt(1, QColor(0x66, 0xb8, 0xe8));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
  // The ring's outer edge lies at 86 + 12 + 9 / 2 = 102.5 units, inside the tile's half-width of
  // 120.
  DrawApertureMark(p, QPointF(128, 128), 86, 3, 9, 12);
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

bool DrawIconRecipe(const QString& recipe, const QStringList& args, QImage& out) {
  if (recipe != "appicon") return false;
  bool ok = false;
  const int n = args.value(0).toInt(&ok);
  // A missing argument reads as an empty string, which fails the conversion and throws too.
  if (!ok || n < 16 || n > 1024) throw std::runtime_error("bad icon size: " + args.value(0).toStdString());
  out = AppIcon(n);
  return true;
}
