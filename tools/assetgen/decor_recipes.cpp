// Recipes for the decoration panels' pictures: the glow mask, the rounded-corner mask, the
// reflection's fade and the thumbnails of the 3D compositions, each showing where its
// variant puts the photo.
#include "tools/assetgen/decor_recipes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "projects/photocompose.h"

namespace {

int num(const QStringList& a, int i) {
  bool ok = false;
  const int n = a.value(i).toInt(&ok);
  if (!ok) throw std::runtime_error("not a number: " + a.value(i).toStdString());
  return n;
}

QImage blankImage(int w, int h, QColor fill) {
  if (w <= 0 || h <= 0 || w > 8000 || h > 8000) throw std::runtime_error("bad picture size");
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

int grey(double v) { return int(std::nearbyint(255 * std::clamp(v, 0.0, 1.0))); }

// White over the inner rectangle (inset by `inset` percent of each side), fading softly to
// black at the edges: the photo stays opaque and its margin glows out.
QImage glowMask(const QStringList& a) {
  const int w = num(a, 0), h = num(a, 1), inset = num(a, 2);
  QImage img = blankImage(w, h, Qt::black);
  const double mx = w * inset / 100.0, my = h * inset / 100.0;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const double py = y + 0.5;
    const double dy = std::max({my - py, py - (h - my), 0.0}) / my;
    for (int x = 0; x < w; ++x) {
      const double px = x + 0.5;
      const double dx = std::max({mx - px, px - (w - mx), 0.0}) / mx;
      const double t = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      const int v = grey(t * t * (3 - 2 * t));
      row[x] = qRgb(v, v, v);
    }
  }
  return img;
}

// White to the very edges with rounded corners of `radius` percent of the shorter side.
QImage cornerMask(const QStringList& a) {
  const int w = num(a, 0), h = num(a, 1), radius = num(a, 2);
  QImage img = blankImage(w, h, Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double r = std::min(w, h) * radius / 100.0;
  p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
  return img;
}

// From `top` grey at the top row down to black at `reach` percent of the height, black
// below: the mirror image is clearest next to the photo and fades away from it.
QImage verticalFade(const QStringList& a) {
  const int w = num(a, 0), h = num(a, 1), top = num(a, 2), reach = num(a, 3);
  QImage img = blankImage(w, h, Qt::black);
  const double end = std::max(1.0, h * reach / 100.0);
  for (int y = 0; y < h; ++y) {
    const double t = std::clamp(1.0 - (y + 0.5) / end, 0.0, 1.0);
    const int v = grey(top / 255.0 * t * t);
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb(v, v, v);
  }
  return img;
}

// A thumbnail of a 3D composition: a small landscape turned to the variant's corners over a
// light page, framed in a thin line.
QImage compositionThumb(const QStringList& a) {
  const int w = num(a, 0), h = num(a, 1), v = num(a, 2);
  std::array<TFloatPoint, 4> q;
  if (!Compose3DCorners(v, w, h, q)) throw std::runtime_error("no such composition");
  QImage img = blankImage(w, h, QColor(0xEE, 0xEE, 0xF2));
  QImage photo = blankImage(w, h, Qt::white);
  {
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, h * 0.62);
    sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    sky.setColorAt(1, QColor(0xB9, 0xDD, 0xF7));
    p.fillRect(QRectF(0, 0, w, h * 0.62), sky);
    p.fillRect(QRectF(0, h * 0.62, w, h * 0.38), QColor(0x4F, 0x9A, 0x3C));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD2, 0x4A));
    p.drawEllipse(QPointF(w * 0.72, h * 0.26), w * 0.1, w * 0.1);
    p.setBrush(QColor(0x2E, 0x6B, 0x2A));
    QPainterPath hill;
    hill.moveTo(0, h * 0.7);
    hill.quadTo(w * 0.3, h * 0.42, w * 0.62, h * 0.66);
    hill.lineTo(0, h * 0.66);
    hill.closeSubpath();
    p.drawPath(hill);
  }
  QPolygonF src;
  src << QPointF(0, 0) << QPointF(w, 0) << QPointF(w, h) << QPointF(0, h);
  QPolygonF dst;
  for (const TFloatPoint& c : q) dst << QPointF(c.X, c.Y);
  QTransform t;
  if (!QTransform::quadToQuad(src, dst, t)) throw std::runtime_error("corners give no transformation");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setTransform(t);
  p.drawImage(0, 0, photo);
  p.resetTransform();
  p.setPen(QPen(QColor(0x40, 0x40, 0x48), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(dst);
  return img;
}

}  // namespace

bool DrawDecorRecipe(const QString& recipe, const QStringList& args, QImage& out) {
  if (recipe == "glowmask") out = glowMask(args);
  else if (recipe == "cornermask") out = cornerMask(args);
  else if (recipe == "vfade") out = verticalFade(args);
  else if (recipe == "composition") out = compositionThumb(args);
  else return false;
  return true;
}
