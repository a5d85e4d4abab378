// Build-time picture generator. Reads the asset manifest and draws every picture it lists
// into the program folder. The pictures depend only on the manifest, this program and the
// installed fonts, so two builds on one machine give identical files.
//
// Usage: lumerel_assetgen <manifest> <output folder> [<stamp file>]
//
// Manifest lines: "<relative file name> <recipe> <arguments...>"; a line starting with '#' is a comment;
// arguments holding spaces are written in double quotes. Colours are "#rrggbb" or
// "#aarrggbb". The file type follows the extension (.png, .jpg, .bmp, .gif).

#include <cmath>

#include "imageops/text_caption.h"
#include "tools/assetgen/brush_recipes.h"
#include "tools/assetgen/icon_recipes.h"
#include "tools/assetgen/calendar_recipes.h"
#include "tools/assetgen/decor_recipes.h"
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <algorithm>
#include <thread>
#include <vector>

#include "textures.h"

namespace {

struct Args {
  QStringList v;
  QString text(int i) const {
    if (i >= v.size()) throw std::runtime_error("missing argument " + std::to_string(i + 1));
    return v[i];
  }
  int num(int i) const {
    bool ok = false;
    int n = text(i).toInt(&ok);
    if (!ok) throw std::runtime_error("not a number: " + text(i).toStdString());
    return n;
  }
  double real(int i) const {
    bool ok = false;
    double d = text(i).toDouble(&ok);
    if (!ok) throw std::runtime_error("not a number: " + text(i).toStdString());
    return d;
  }
  QColor colour(int i) const {
    QColor c(text(i));
    if (!c.isValid()) throw std::runtime_error("not a colour: " + text(i).toStdString());
    return c;
  }
};

// Splits a manifest line into words; double quotes group words.
QStringList splitWords(const QString& line) {
  QStringList out;
  QString cur;
  bool quoted = false, any = false;
  for (QChar ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if (ch.isSpace() && !quoted) {
      if (any) out << cur;
      cur.clear();
      any = false;
    } else {
      cur += ch;
      any = true;
    }
  }
  if (quoted) throw std::runtime_error("unterminated quote");
  if (any) out << cur;
  return out;
}

// The program's one random generator formula, so noise pictures never change.
struct Lcg {
  uint32_t seed;
  uint32_t next(uint32_t n) {
    seed = seed * 134775813u + 1u;
    return uint32_t((uint64_t(seed) * n) >> 32);
  }
};

QImage blank(int w, int h, QColor fill = Qt::transparent) {
  if (w <= 0 || h <= 0 || w > 8000 || h > 8000) throw std::runtime_error("bad picture size");
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

void antialias(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
}

// ---- cursors: 32 x 32, drawn black on white outlines. The cursor table puts the hot spot
// at the picture's centre, so each picture has its working point there (also stored as
// PNG text) ----

QImage cursorImage(const QString& kind, QPoint& hot) {
  QImage img = blank(32, 32);
  QPainter p(&img);
  antialias(p);
  QPen outline(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen ink(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto both = [&](const QPainterPath& path, QColor fill) {
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(ink);
    p.setBrush(fill);
    p.drawPath(path);
  };
  if (kind == "hand" || kind == "grab") {
    // An open palm with four fingers and a thumb; the closed hand folds the fingers.
    const bool closed = kind == "grab";
    QPainterPath path;
    const double top = closed ? 12 : 5;
    for (int f = 0; f < 4; ++f) {
      double x = 9 + f * 4.5;
      double t = top + (f == 0 || f == 3 ? 2 : 0);
      path.addRoundedRect(QRectF(x, t, 4, 16 - (t - 5) + 4), 2, 2);
    }
    path.addRoundedRect(QRectF(8, 15, 19, 12), 4, 4);
    QPainterPath thumb;
    thumb.moveTo(9, 22);
    thumb.lineTo(4, closed ? 17 : 14);
    thumb.lineTo(6.5, 12.5);
    thumb.lineTo(11, 18);
    thumb.closeSubpath();
    path.addPath(thumb);
    both(path.simplified(), Qt::white);
    hot = QPoint(16, 16);
  } else if (kind == "magnifier") {
    // The lens centre is the hot spot.
    QPainterPath lens;
    lens.addEllipse(QPointF(16, 16), 8, 8);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(29, 29));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(29, 29));
    both(lens, QColor(230, 240, 255, 170));
    p.setPen(QPen(Qt::black, 1.4));
    p.drawLine(QPointF(12, 16), QPointF(20, 16));
    p.drawLine(QPointF(16, 12), QPointF(16, 20));
    hot = QPoint(16, 16);
  } else if (kind == "brush") {
    // Small round brush outline with a centre dot.
    QPainterPath ring;
    ring.addEllipse(QPointF(16, 16), 6, 6);
    p.setPen(QPen(Qt::white, 3));
    p.drawPath(ring);
    p.setPen(QPen(Qt::black, 1));
    p.drawPath(ring);
    p.fillRect(QRectF(15.25, 15.25, 1.5, 1.5), Qt::black);
    hot = QPoint(16, 16);
  } else if (kind == "pipette") {
    // The tip is the hot spot, at the centre; the tool rises to the upper right.
    QPainterPath tube;
    tube.moveTo(16, 16);
    tube.lineTo(16.8, 13.2);
    tube.lineTo(24, 6);
    tube.lineTo(26, 8);
    tube.lineTo(18.8, 15.2);
    tube.closeSubpath();
    both(tube, QColor(220, 235, 255));
    QPainterPath bulb;
    bulb.addRoundedRect(QRectF(24.5, 1.5, 6, 6), 3, 3);
    both(bulb, Qt::black);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(22.5, 5), QPointF(27, 9.5));
    hot = QPoint(16, 16);
  } else if (kind == "cross") {
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(16, 3, 16, 29);
    p.drawLine(3, 16, 29, 16);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(16, 3, 16, 29);
    p.drawLine(3, 16, 29, 16);
    hot = QPoint(16, 16);
  } else if (kind == "arrow") {
    // Its point is the working point: only for tables that honour the stored hot spot.
    QPainterPath path;
    path.moveTo(3, 2);
    path.lineTo(3, 24);
    path.lineTo(8.5, 18.5);
    path.lineTo(12.5, 27);
    path.lineTo(16, 25.5);
    path.lineTo(12, 17.5);
    path.lineTo(19, 17.5);
    path.closeSubpath();
    both(path, Qt::white);
    hot = QPoint(3, 2);
  } else {
    throw std::runtime_error("unknown cursor kind: " + kind.toStdString());
  }
  p.end();
  return img;
}

// ---- title pictures for the About window ----

QImage splashImage(int w, int h, const QString& title, const QString& subtitle, QColor c1, QColor c2) {
  QImage img = blank(w, h, Qt::black);
  QPainter p(&img);
  antialias(p);
  QLinearGradient sky(0, 0, w, h);
  sky.setColorAt(0, c1);
  sky.setColorAt(1, c2);
  p.fillRect(img.rect(), sky);
  // Soft light discs, placed by the fixed generator.
  Lcg rnd{20091u};
  for (int i = 0; i < 14; ++i) {
    double x = rnd.next(uint32_t(w)), y = rnd.next(uint32_t(h));
    double r = 20 + rnd.next(uint32_t(h / 3 + 1));
    QRadialGradient g(QPointF(x, y), r);
    g.setColorAt(0, QColor(255, 255, 255, 70));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(x, y), r, r);
  }
  // The program's mark, a stylised lens aperture, beside the title.
  DrawApertureMark(p, QPointF(h * 0.42, h * 0.45), h * 0.26, 1.5, 3, 4);

  const QRectF titleBox(h * 0.8, h * 0.18, w - h * 0.85, h * 0.4);
  QFont f("DejaVu Sans");
  f.setBold(true);
  // The largest size up to a fifth of the height at which the title fits its box.
  for (int px = std::max(12, h / 5); px > 8; --px) {
    f.setPixelSize(px);
    if (QFontMetricsF(f).horizontalAdvance(title) <= titleBox.width() - 6) break;
  }
  p.setFont(f);
  p.setPen(QColor(0, 0, 0, 90));
  p.drawText(titleBox.translated(3, 3), Qt::AlignLeft | Qt::AlignVCenter, title);
  p.setPen(Qt::white);
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, title);
  QFont s("DejaVu Sans");
  s.setPixelSize(std::max(9, h / 16));
  p.setFont(s);
  p.setPen(QColor(255, 255, 255, 230));
  p.drawText(QRectF(h * 0.8, h * 0.58, w - h * 0.85, h * 0.15), Qt::AlignLeft | Qt::AlignTop, subtitle);
  p.end();
  return img;
}

// ---- generic pictures for textures, masks, tiles and backgrounds ----

QImage gradientImage(int w, int h, QColor a, QColor b, bool vertical) {
  QImage img = blank(w, h);
  QPainter p(&img);
  QLinearGradient g(0, 0, vertical ? 0 : w, vertical ? h : 0);
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(img.rect(), g);
  return img;
}

QImage noiseImage(int w, int h, uint32_t seed, QColor a, QColor b) {
  QImage img = blank(w, h);
  Lcg rnd{seed};
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int t = int(rnd.next(256));
      auto mix = [t](int u, int v) { return (u * (255 - t) + v * t) / 255; };
      row[x] = qRgba(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                     mix(a.alpha(), b.alpha()));
    }
  }
  return img;
}

// Smooth grey clouds: value noise on a grid of `cell` pixels, eased between the grid
// points, with a second octave at half the cell. Used as displacement maps.
QImage plasmaImage(int w, int h, uint32_t seed, int cell) {
  QImage img = blank(w, h);
  cell = std::max(cell, 2);
  auto grid = [seed](int c, int gw, int gh) {
    Lcg rnd{seed + uint32_t(c)};
    std::vector<int> g(size_t(gw) * size_t(gh));
    for (int& v : g) v = int(rnd.next(256));
    return g;
  };
  auto sample = [](const std::vector<int>& g, int gw, int c, int x, int y) {
    const int gx = x / c, gy = y / c;
    const double fx = double(x % c) / c, fy = double(y % c) / c;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return double(g[size_t(j) * size_t(gw) + size_t(i)]); };
    const double top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * sx;
    const double bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * sx;
    return top + (bottom - top) * sy;
  };
  const int c2 = std::max(cell / 2, 1);
  const int gw1 = w / cell + 2, gh1 = h / cell + 2, gw2 = w / c2 + 2, gh2 = h / c2 + 2;
  const std::vector<int> g1 = grid(cell, gw1, gh1), g2 = grid(c2, gw2, gh2);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int v = std::clamp(int(sample(g1, gw1, cell, x, y) * 0.7 + sample(g2, gw2, c2, x, y) * 0.3), 0, 255);
      row[x] = qRgb(v, v, v);
    }
  }
  return img;
}

QImage checkerImage(int w, int h, int cell, QColor a, QColor b) {
  if (cell <= 0) throw std::runtime_error("bad cell size");
  QImage img = blank(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = ((x / cell + y / cell) % 2 ? b : a).rgba();
  }
  return img;
}

QImage ellipseImage(int w, int h, QColor bg, QColor fg, int margin) {
  QImage img = blank(w, h, bg);
  QPainter p(&img);
  antialias(p);
  p.setPen(Qt::NoPen);
  p.setBrush(fg);
  p.drawEllipse(QRectF(margin, margin, w - 2 * margin, h - 2 * margin));
  return img;
}

// The centre colour in the middle fading evenly to the edge colour on the inscribed ellipse;
// the edge colour beyond it. Computed per pixel, so every build draws the same bytes.
QImage radialImage(int w, int h, QColor centre, QColor edge) {
  QImage img = blank(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
      const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy));
      auto mix = [t](int a, int b) { return int(std::nearbyint(a + (b - a) * t)); };
      row[x] = qRgba(mix(centre.red(), edge.red()), mix(centre.green(), edge.green()), mix(centre.blue(), edge.blue()),
                     mix(centre.alpha(), edge.alpha()));
    }
  }
  return img;
}

QImage frameImage(int w, int h, int border, QColor outer, QColor inner) {
  QImage img = blank(w, h, Qt::transparent);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, outer);
  g.setColorAt(0.5, inner);
  g.setColorAt(1, outer);
  QPainterPath path;
  path.addRect(0, 0, w, h);
  path.addRect(border, border, w - 2 * border, h - 2 * border);
  p.fillPath(path, g);
  return img;
}

// A photo card: a rounded, shaded card with a window for the photo at x1..x2, y1..y2.
QImage thumbFrameImage(int w, int h, int x1, int y1, int x2, int y2, QColor outer, QColor inner) {
  QImage img = blank(w, h, Qt::transparent);
  QPainter p(&img);
  antialias(p);
  const QRectF card(w * 0.08, h * 0.1, w * 0.84, h * 0.84);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawRoundedRect(card.translated(3, 4), 10, 10);
  QLinearGradient g(card.topLeft(), card.bottomLeft());
  g.setColorAt(0, inner);
  g.setColorAt(1, outer);
  p.setBrush(g);
  p.setPen(QPen(outer.darker(130), 1.5));
  p.drawRoundedRect(card, 10, 10);
  p.setPen(QPen(outer.darker(160), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(x1 - 1.5, y1 - 1.5, x2 - x1 + 3, y2 - y1 + 3));
  return img;
}

// A greeting card template: a decorated card with a window for the photo, or (mask) its
// mask: white card, black window. Both come from the same geometry, so they line up.
QPainterPath cardWindow(int w, int h, const QString& shape) {
  const QRectF r(w * 0.2, h * 0.18, w * 0.6, h * 0.62);
  QPainterPath path;
  if (shape == "oval") {
    path.addEllipse(r);
  } else if (shape == "arch") {
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + r.width() / 2);
    path.arcTo(QRectF(r.left(), r.top(), r.width(), r.width()), 180, -180);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
  } else {
    path.addRoundedRect(r, w * 0.03, w * 0.03);
  }
  return path;
}

QImage cardImage(int w, int h, const QString& shape, QColor c1, QColor c2, int style, bool mask) {
  const QPainterPath window = cardWindow(w, h, shape);
  if (mask) {
    QImage img = blank(w, h, Qt::white);
    QPainter p(&img);
    antialias(p);
    p.fillPath(window, Qt::black);
    return img;
  }
  QImage img = blank(w, h, c1);
  QPainter p(&img);
  antialias(p);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, c1);
  g.setColorAt(1, c2);
  p.fillRect(img.rect(), g);
  // Decorations from a fixed pseudo-random sequence: balloons, confetti, snow or leaves.
  uint32_t seed = 1234567u + uint32_t(style) * 7919u;
  auto next = [&seed](int n) {
    seed = seed * 134775813u + 1u;
    return int((uint64_t(seed) * uint64_t(n)) >> 32);
  };
  const int count = style == 1 ? 90 : 28;
  for (int i = 0; i < count; ++i) {
    const QPointF c(next(w), next(h));
    const double r = (style == 1 ? 0.008 : 0.025 + next(30) / 1000.0) * w;
    QColor col = i % 2 ? c2.lighter(130) : c1.darker(120);
    col.setAlpha(style == 2 ? 230 : 170);
    if (style == 2) col = QColor(255, 255, 255, 220);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    if (style == 3) {
      p.save();
      p.translate(c);
      p.rotate(next(360));
      p.drawEllipse(QRectF(-r, -r / 2.5, 2 * r, 2 * r / 2.5));
      p.restore();
    } else {
      p.drawEllipse(c, r, style == 0 ? r * 1.2 : r);
      if (style == 0) {
        p.setPen(QPen(col.darker(150), std::max(1.0, w / 600.0)));
        p.drawLine(c + QPointF(0, r * 1.2), c + QPointF(r * 0.3, r * 3.2));
      }
    }
  }
  // A border round the card and a rim round the window.
  const double edge = std::max(2.0, w * 0.02);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c2.lighter(150), edge));
  p.drawRect(QRectF(edge, edge, w - 2 * edge, h - 2 * edge));
  p.setPen(QPen(QColor(255, 255, 255), edge * 1.5));
  p.drawPath(window);
  p.setPen(QPen(c1.darker(160), edge * 0.4));
  p.drawPath(window);
  p.fillPath(window, QColor(200, 200, 200));
  return img;
}

QImage textImage(int w, int h, QColor bg, QColor fg, const QString& text) {
  QImage img = blank(w, h, bg);
  QPainter p(&img);
  antialias(p);
  QFont f("DejaVu Sans");
  f.setPixelSize(std::max(8, h / 3));
  p.setFont(f);
  p.setPen(fg);
  p.drawText(img.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
  return img;
}

// A text style sample: the word drawn by the program's own caption renderer with the style's
// text and outline colours and, unless "none", a soft shadow in the shadow colour, centred on
// the background.
QImage textStyleImage(int w, int h, QColor bg, QColor text, QColor outline, const QString& shadow,
                      const QString& word) {
  auto argb = [](QColor c) { return Color32(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); };
  TCaptionStyle style;
  style.FontName = QStringLiteral("Arial");
  style.FontStyle = fsBold;
  style.Size = std::max(kCaptionMinSize, h * 2 / 5);
  style.TextColor = argb(text);
  style.Outline = 7;
  style.OutlineColor = argb(outline);
  if (shadow != "none") {
    const QColor s(shadow);
    if (!s.isValid()) throw std::runtime_error("not a colour: " + shadow.toStdString());
    style.ShadowBlur = std::max(2, h / 40);
    style.ShadowOffset = 7;
    style.ShadowColor = argb(s);
  }
  TBitmap32 caption;
  RenderCaption(caption, {{word}}, style);
  TBitmap32 page(w, h);
  page.Clear(argb(bg));
  caption.SetDrawMode(dmBlend);
  caption.DrawTo(page, (w - caption.Width()) / 2, (h - caption.Height()) / 2);
  return QImage(reinterpret_cast<const uchar*>(page.Bits()), w, h, QImage::Format_ARGB32).copy();
}

// A button glyph on a transparent ground: a tick ("ok"), plus, minus, a frame ("fit") or a
// diagonal cross ("cancel").
QImage glyphImage(int w, int h, const QString& kind, QColor colour) {
  QImage img = blank(w, h, Qt::transparent);
  QPainter p(&img);
  antialias(p);
  QPen pen(colour, std::max(2.0, w / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  if (kind == "ok") {
    const QPointF tick[3] = {{w * 0.18, h * 0.55}, {w * 0.42, h * 0.78}, {w * 0.84, h * 0.24}};
    p.drawPolyline(tick, 3);
  } else if (kind == "plus" || kind == "minus") {
    p.drawLine(QPointF(w * 0.2, h * 0.5), QPointF(w * 0.8, h * 0.5));
    if (kind == "plus") p.drawLine(QPointF(w * 0.5, h * 0.2), QPointF(w * 0.5, h * 0.8));
  } else if (kind == "fit") {
    p.drawRect(QRectF(w * 0.2, h * 0.2, w * 0.6, h * 0.6));
  } else {
    p.drawLine(QPointF(w * 0.22, h * 0.22), QPointF(w * 0.78, h * 0.78));
    p.drawLine(QPointF(w * 0.78, h * 0.22), QPointF(w * 0.22, h * 0.78));
  }
  return img;
}

QImage draw(const QString& recipe, const Args& a, QPoint& hot, bool& hasHot) {
  hasHot = false;
  if (recipe == "cursor") {
    hasHot = true;
    return cursorImage(a.text(0), hot);
  }
  if (recipe == "splash")
    return splashImage(a.num(0), a.num(1), a.text(2), a.text(3), a.colour(4), a.colour(5));
  if (recipe == "solid") return blank(a.num(0), a.num(1), a.colour(2));
  if (recipe == "gradient")
    return gradientImage(a.num(0), a.num(1), a.colour(2), a.colour(3), a.v.value(4) != "h");
  if (recipe == "noise") return noiseImage(a.num(0), a.num(1), uint32_t(a.num(2)), a.colour(3), a.colour(4));
  if (recipe == "plasma") return plasmaImage(a.num(0), a.num(1), uint32_t(a.num(2)), a.num(3));
  if (recipe == "checker") return checkerImage(a.num(0), a.num(1), a.num(2), a.colour(3), a.colour(4));
  if (recipe == "ellipse") return ellipseImage(a.num(0), a.num(1), a.colour(2), a.colour(3), a.v.size() > 4 ? a.num(4) : 0);
  if (recipe == "radial") return radialImage(a.num(0), a.num(1), a.colour(2), a.colour(3));
  if (recipe == "frame") return frameImage(a.num(0), a.num(1), a.num(2), a.colour(3), a.colour(4));
  if (recipe == "glyph") return glyphImage(a.num(0), a.num(1), a.text(2), a.colour(3));
  if (recipe == "thumbframe")
    return thumbFrameImage(a.num(0), a.num(1), a.num(2), a.num(3), a.num(4), a.num(5), a.colour(6), a.colour(7));
  if (recipe == "card")
    return cardImage(a.num(0), a.num(1), a.text(2), a.colour(3), a.colour(4), a.num(5),
                     a.v.size() > 6 && a.text(6) == "mask");
  if (recipe == "text") return textImage(a.num(0), a.num(1), a.colour(2), a.colour(3), a.text(4));
  if (recipe == "textstyle")
    return textStyleImage(a.num(0), a.num(1), a.colour(2), a.colour(3), a.colour(4), a.text(5), a.text(6));
  if (QImage img; DrawCalendarRecipe(recipe, a.v, img)) return img;
  if (QImage img; DrawDecorRecipe(recipe, a.v, img)) return img;
  if (QImage img; DrawBrushRecipe(recipe, a.v, img)) return img;
  if (QImage img; DrawIconRecipe(recipe, a.v, img)) return img;
  if (recipe == "texture") return textureImage(a.text(0), a.num(1), a.num(2), a.num(3));
  if (recipe == "vignette") return vignetteImage(a.num(0), a.num(1), a.real(2), a.real(3));
  throw std::runtime_error("unknown recipe: " + recipe.toStdString());
}

bool save(QImage img, const QString& path, QPoint hot, bool hasHot) {
  const QString ext = QFileInfo(path).suffix().toLower();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (hasHot) {
    img.setText("HotspotX", QString::number(hot.x()));
    img.setText("HotspotY", QString::number(hot.y()));
  }
  // ".dat" pictures are PNG files under a name of their own.
  if (ext == "png" || ext == "dat") return img.save(path, "PNG");
  // Formats without alpha get the picture composed over white (opaque pictures as they are).
  QImage flat;
  if (img.format() == QImage::Format_RGB32) {
    flat = img;
  } else {
    flat = QImage(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, img);
  }
  if (ext == "jpg" || ext == "jpeg") return flat.save(path, "JPEG", 90);
  if (ext == "bmp") return flat.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
  if (ext == "gif") return flat.save(path, "GIF");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: lumerel_assetgen <manifest> <output folder> [<stamp>]\n");
    return 2;
  }
  QFile manifest(QString::fromLocal8Bit(argv[1]));
  if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "assetgen: cannot read %s\n", argv[1]);
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  QTextStream in(&manifest);
  // Lines are read first, then drawn: recipes that draw text run here, the rest (pure
  // pixel work, most of the pictures) on a few worker threads. Every picture depends only on
  // its own line, so the files do not depend on the order or the thread count.
  struct Job {
    int lineNo;
    QString name, recipe;
    Args args;
  };
  std::vector<Job> jobs;
  int lineNo = 0;
  std::map<QString, int> seen;
  while (!in.atEnd()) {
    const QString raw = in.readLine();
    ++lineNo;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    try {
      const QStringList words = splitWords(line);
      if (words.size() < 2) throw std::runtime_error("expected a file name and a recipe");
      const QString name = words[0];
      if (name.startsWith('/') || name.contains("..") || name.contains('\\'))
        throw std::runtime_error("file names are relative, with '/' separators");
      if (seen.count(name)) throw std::runtime_error("listed twice (first on line " + std::to_string(seen[name]) + ")");
      seen[name] = lineNo;
      jobs.push_back({lineNo, name, words[1], Args{words.mid(2)}});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNo, e.what());
      return 1;
    }
  }
  std::mutex errorLock;
  std::string firstError;
  auto run = [&](const Job& job) {
    try {
      QPoint hot;
      bool hasHot = false;
      QImage img = draw(job.recipe, job.args, hot, hasHot);
      if (!save(img, out.filePath(job.name), hot, hasHot)) throw std::runtime_error("cannot write the file");
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(errorLock);
      if (firstError.empty())
        firstError = std::string(argv[1]) + ":" + std::to_string(job.lineNo) + ": " + e.what();
    }
  };
  auto usesText = [](const QString& recipe) { return recipe == "splash" || recipe == "text" || recipe == "textstyle" || recipe == "cursor";
  };
  for (const Job& job : jobs)
    if (usesText(job.recipe)) run(job);
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++)
      if (!usesText(jobs[i].recipe)) run(jobs[i]);
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  if (!firstError.empty()) {
    std::fprintf(stderr, "%s\n", firstError.c_str());
    return 1;
  }
  const int written = int(jobs.size());
  if (argc > 3) {
    QFile stamp(QString::fromLocal8Bit(argv[3]));
    if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    stamp.write(QByteArray::number(written) + " pictures\n");
  }
  return 0;
}
