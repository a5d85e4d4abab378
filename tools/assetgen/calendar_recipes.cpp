// Recipes for the calendar's pictures: template thumbnails sketched from the real page
// layouts, frame tiles, grey masks and the card backgrounds.
#include "tools/assetgen/calendar_recipes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "projects/calendarpage.h"

namespace {

// Checks only that the text is an integer; ranges are left to the callers. A missing argument
// reads as an empty string and throws as well.
int num(const QStringList& a, int i) {
  bool ok = false;
  const int n = a.value(i).toInt(&ok);
  if (!ok) throw std::runtime_error("not a number: " + a.value(i).toStdString());
  return n;
}

// Takes whatever QColor can parse, such as a name or #rrggbb. A missing argument is an empty
// string, which is not a valid colour, so it throws.
QColor colour(const QString& s) {
  QColor c(s);
  if (!c.isValid()) throw std::runtime_error("not a colour: " + s.toStdString());
  return c;
}

// All four recipes get their image here, so this is where sizes are bounded, and the later
// divisions by width or height can count on positive values. The 32-bit format is what greyMask's
// direct row access depends on.
QImage blankImage(int w, int h, QColor fill) {
  if (w <= 0 || h <= 0 || w > 8000 || h > 8000) throw std::runtime_error("bad picture size");
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

// Text sizes proportional to the point size, so layouts need no fonts.
class SketchMeasure : public ICalendarMeasure {
public:
  void SetFont(const QString&, TFontStyles, int points) override { s = points; }
  // Turns pixels into points by 3/4, and TextExtent goes back by 4/3. A height of 40 gives 30
  // points, so "2009" measures 4 * 30 * 2 / 3 = 80 wide and 40 high. Integer division drops
  // fractions.
  void SetFontHeight(const QString&, TFontStyles, int pixels) override { s = pixels * 3 / 4; }
  TSize TextExtent(const QString& text) override { return {int(text.size()) * s * 2 / 3, s * 4 / 3}; }

private:
  int s = 0;
};

// A small landscape: sky, sun and two hills.
void drawScene(QPainter& p, const QRectF& r, int seed) {
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  // The remainder is taken before the 90 is added, so for seeds from 0 up red stays within 90 to
  // 129; seed 3 gives 90 + 21 = 111.
  sky.setColorAt(0, QColor(90 + seed * 7 % 40, 150, 220));
  sky.setColorAt(1, QColor(200, 225, 245));
  p.fillRect(r, sky);
  // The pen and brush are changed here and not put back, so code that draws after a scene has to
  // set its own.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 220, 90));
  const double d = std::min(r.width(), r.height()) * 0.22;
  // The seed moves the sun through five places, its left edge from 0.15 to 0.63 of the width; seed
  // 3 puts it at 0.51.
  p.drawEllipse(QRectF(r.left() + r.width() * (0.15 + (seed % 5) * 0.12), r.top() + r.height() * 0.12, d, d));
  QPainterPath hill1;
  hill1.moveTo(r.bottomLeft());
  hill1.cubicTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.45, r.left() + r.width() * 0.6,
                r.top() + r.height() * 0.85, r.right(), r.top() + r.height() * 0.55);
  hill1.lineTo(r.bottomRight());
  hill1.closeSubpath();
  p.setBrush(QColor(70, 140, 60));
  p.drawPath(hill1);
  // The nearer, darker hill is painted second so that it covers the foot of the first.
  QPainterPath hill2;
  hill2.moveTo(r.left(), r.top() + r.height() * 0.8);
  hill2.cubicTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.6, r.left() + r.width() * 0.7,
                r.top() + r.height() * 0.95, r.right(), r.top() + r.height() * 0.85);
  hill2.lineTo(r.bottomRight());
  hill2.lineTo(r.bottomLeft());
  hill2.closeSubpath();
  p.setBrush(QColor(40, 105, 45));
  p.drawPath(hill2);
}

void fillBackground(QPainter& p, const QRectF& r, const QString& spec) {
  if (spec == "picture") {
    drawScene(p, r, 3);
    // A white veil of about a third opacity (90 of 255) pales the scene so that what is drawn on
    // top stands out.
    p.fillRect(r, QColor(255, 255, 255, 90));
    return;
  }
  const int colon = spec.indexOf(':');
  // "white:blue" is a gradient from top to bottom. A colon in first place does not count as a
  // separator, so such text goes to the plain branch and colour() rejects it.
  if (colon > 0) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour(spec.left(colon)));
    g.setColorAt(1, colour(spec.mid(colon + 1)));
    p.fillRect(r, g);
  } else {
    p.fillRect(r, colour(spec));
  }
}

// Takes page units to picture pixels: scaled by k first, then moved by the page's corner o, which
// is already in pixels.
QRectF mapRect(const TRect& r, double k, QPointF o) {
  return QRectF(o.x() + r.Left * k, o.y() + r.Top * k, r.Width() * k, r.Height() * k);
}

// calendar <w> <h> <variant 0..14> <background> <title year|none> <photo plain|frame|mask>
//          [underlay on|off]
QImage calendarSketch(const QStringList& a) {
  const int w = num(a, 0), h = num(a, 1), variant = num(a, 2);
  if (variant < 0 || variant > 14) throw std::runtime_error("variant 0..14");
  // Variants 0, 1, 8, 9 and 10 are upright pages and the rest lie on their side. Separately, 0 to
  // 7 are year pages and 8 to 14 month pages, so both splits must agree with what Layout expects.
  const bool upright = variant <= 1 || (variant >= 8 && variant <= 10);
  const int pw = upright ? 2480 : 3508, ph = upright ? 3508 : 2480;
  std::unique_ptr<TypeCalendar> page;
  if (variant <= 7) page = std::make_unique<TYearCalendar>();
  else {
    auto m = std::make_unique<TMonthsCalendar>();
    m->Month = 1;
    page = std::move(m);
  }
  page->PageRect = {0, 0, pw, ph};
  page->Year = 2009;
  page->Margin = 1;
  page->RowGap = page->ColumnGap = variant == 1 ? 1 : 3;
  page->WeekOrient = 0;
  page->DayNamesPlacement = 1;
  page->TitleVisible = a.value(4) == "year";
  page->Title.Text = "2009";
  page->Title.HorzPos = page->Title.VertPos = 1;
  SketchMeasure measure;
  // Layout comes after the page settings and before the boxes, areas, title and photo rectangles
  // are read, since those reads need the finished layout.
  page->Layout(variant, measure);

  QImage img = blankImage(w, h, Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The smaller ratio makes the whole page fit with at least 4 pixels free on each side. For 128
  // by 168 and an upright page, 160 / 3508 = 0.0456 wins over 120 / 2480, giving a page 113 by 160
  // at about (7.4, 4).
  const double k = std::min((w - 8.0) / pw, (h - 8.0) / ph);
  const QPointF o((w - pw * k) / 2, (h - ph * k) / 2);
  const QRectF pageRect(o.x(), o.y(), pw * k, ph * k);
  fillBackground(p, pageRect, a.value(3));

  std::vector<TRect> boxes;
  // A year page gives a box for each entry in Months, a month page just one. The optional underlay
  // is filled now, before the boxes, so that it lies beneath them; a missing argument leaves it
  // off.
  if (auto* y = dynamic_cast<TYearCalendar*>(page.get())) {
    for (const TMonthCalendar& m : y->YearData->Months) boxes.push_back(m.Box());
    if (a.value(6) == "on") p.fillRect(mapRect(y->MonthsArea, k, o), QColor(255, 255, 255, 150));
  } else if (auto* m = dynamic_cast<TMonthsCalendar*>(page.get())) {
    boxes.push_back(m->MonthData->MonthCalendar().Box());
    if (a.value(6) == "on") p.fillRect(mapRect(m->MonthArea, k, o), QColor(255, 255, 255, 150));
  }
  // Month boxes: a name bar and rows of day dots, the last two columns red.
  for (const TRect& b : boxes) {
    const QRectF r = mapRect(b, k, o);
    if (r.width() < 2 || r.height() < 2) continue;
    p.fillRect(r, QColor(255, 255, 255, 200));
    p.fillRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.04, r.width() * 0.5, r.height() * 0.08),
               QColor(40, 40, 40));
    for (int row = 0; row < 6; ++row)
      for (int col = 0; col < 7; ++col) {
        // Steps of 0.13 carry the seven columns from 0.06 to 0.91 of the width and the six rows
        // from 0.2 to 0.91 of the height, below the name bar. The floor of 0.8 pixel keeps dots
        // from fading away in small boxes.
        const QRectF dot(r.left() + r.width() * (0.06 + col * 0.13), r.top() + r.height() * (0.2 + row * 0.13),
                         std::max(0.8, r.width() * 0.07), std::max(0.8, r.height() * 0.06));
        p.fillRect(dot, col >= 5 ? QColor(220, 30, 30) : QColor(60, 60, 60));
      }
  }
  if (page->TitleVisible && !page->Title.Rect.IsEmpty()) {
    const QRectF t = mapRect(page->Title.Rect, k, o);
    QFont f("DejaVu Sans");
    f.setBold(true);
    // Bounded by the height and by the width over 3.5, so that four digits fit: a title of 70 by
    // 20 gets min(12, 20) = 12. The floor of 6 also keeps the size positive, as Qt requires.
    f.setPixelSize(std::max(6, int(std::min(t.height() * 0.6, t.width() / 3.5))));
    p.setFont(f);
    p.setPen(QColor(30, 30, 30));
    p.drawText(t, Qt::AlignCenter, variant == 2 ? "2\n0\n0\n9" : "2009");
  }
  const TRect photo = page->GetPhotoRect();
  if (!photo.IsEmpty()) {
    const QRectF r = mapRect(photo, k, o);
    const QString deco = a.value(5);
    if (deco == "mask") {
      QPainterPath clip;
      clip.addEllipse(r.adjusted(r.width() * 0.04, r.height() * 0.04, -r.width() * 0.04, -r.height() * 0.04));
      // The clip is limited to the scene by save and restore; left in place, it would also cut off
      // the page outline drawn at the end.
      p.save();
      p.setClipPath(clip);
      drawScene(p, r, variant);
      p.restore();
    } else {
      drawScene(p, r, variant);
      if (deco == "frame") {
        const double bw = std::max(1.5, std::min(r.width(), r.height()) * 0.07);
        p.setPen(QPen(QColor(120, 80, 40), bw));
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its line, so moving the rectangle in by half the pen width keeps
        // the frame inside the photo.
        p.drawRect(r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2));
      }
    }
  }
  // The page outline comes last so that neither background nor photo covers it.
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(pageRect.adjusted(0, 0, -1, -1));
  return img;
}

// tile <size> <outer colour> <inner colour> <pattern 0..4>: a square frame tile whose top
// row is the frame's outer side.
QImage frameTile(const QStringList& a) {
  const int s = num(a, 0);
  const QColor outer = colour(a.value(1)), inner = colour(a.value(2));
  const int pattern = num(a, 3);
  QImage img = blankImage(s, s, Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, outer);
  g.setColorAt(0.55, inner);
  g.setColorAt(1, outer.darker(130));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  // Patterns wrap round, so 7 draws the diamonds of 2. A remainder of 4, or a negative one, goes
  // to the default.
  switch (pattern % 5) {
    case 0:  // beads
      p.setBrush(inner.lighter(140));
      p.drawEllipse(QRectF(s * 0.3, s * 0.35, s * 0.4, s * 0.3));
      break;
    case 1:  // grooves
      p.setBrush(outer.darker(150));
      // Both grooves span the full width, so they run on unbroken when tiles are set side by side.
      p.drawRect(QRectF(0, s * 0.25, s, s * 0.08));
      p.drawRect(QRectF(0, s * 0.7, s, s * 0.08));
      break;
    case 2:  // diamonds
      p.setBrush(inner.lighter(130));
      p.drawPolygon(QPolygonF({QPointF(s * 0.5, s * 0.2), QPointF(s * 0.8, s * 0.5), QPointF(s * 0.5, s * 0.8),
                               QPointF(s * 0.2, s * 0.5)}));
      break;
    case 3:  // a gilt line
      p.setBrush(QColor(230, 195, 90));
      p.drawRect(QRectF(0, s * 0.45, s, s * 0.1));
      break;
    default:  // leaves
      p.setBrush(inner.darker(130));
      p.drawEllipse(QRectF(s * 0.1, s * 0.3, s * 0.35, s * 0.4));
      p.drawEllipse(QRectF(s * 0.55, s * 0.3, s * 0.35, s * 0.4));
      break;
  }
  return img;
}

// mask <w> <h> <shape waves|rounded|soft|oval|star|rect|rectsharp|torn|strokes>: white where
// the photo shows, black where it is hidden, grey in between.
QImage greyMask(const QStringList& a) {
  const int w = num(a, 0), h = num(a, 1);
  const QString shape = a.value(2);
  QImage img = blankImage(w, h, Qt::black);
  // The grey of a pixel from its distance to the nearest edge (in parts of the shorter
  // side), for the rectangular and stylised edges.
  auto byEdge = [&](const std::function<int(int x, int y, double d)>& grey) {
    const double s = std::min(w, h);
    for (int y = 0; y < h; ++y) {
      // The cast holds because blankImage makes 32-bit pixels. qRgb also sets full alpha, so the
      // mask stays opaque.
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        // Measured from the pixel's centre, so opposite edges come out alike. In a 100 by 50 mask
        // the first column is 0.5 / 50 = 0.01 away, and no distance exceeds 0.5.
        const double d = std::min({x + 0.5, w - x - 0.5, y + 0.5, h - y - 0.5}) / s;
        const int v = std::clamp(grey(x, y, d), 0, 255);
        row[x] = qRgb(v, v, v);
      }
    }
  };
  auto ramp = [](double d, double from, double width) {
    // Black up to `from`, white from `from + width` on, linear between. With 0.04 and 0.12, a
    // distance of 0.07 is a quarter of the way: 63.75, rounded to 64.
    return int(std::nearbyint(255 * std::clamp((d - from) / width, 0.0, 1.0)));
  };
  if (shape == "rect") {  // a rectangle fading out towards the edges
    byEdge([&](int, int, double d) { return ramp(d, 0.04, 0.12); });
    return img;
  }
  if (shape == "rectsharp") {  // a rectangle with a narrow soft rim
    byEdge([&](int, int, double d) { return ramp(d, 0.07, 0.015); });
    return img;
  }
  if (shape == "torn") {  // a ragged edge, as of torn paper
    byEdge([&](int x, int y, double d) {
      // Three waves of unrelated pitch add up to at most 2.6 * 0.025 = 0.065 either way, so the
      // tear wanders between about 0.015 and 0.145 from the edge. Being computed from x and y, it
      // is the same on each run.
      const double t = 0.025 * (std::sin(x * 0.21) + std::sin(y * 0.17) + std::sin((x + y) * 0.53) * 0.6);
      return ramp(d + t, 0.08, 0.01);
    });
    return img;
  }
  if (shape == "strokes") {  // horizontal brush strokes of uneven length at the edges
    byEdge([&](int x, int y, double) {
      const double s = std::min(w, h);
      const double dx = std::min(x + 0.5, w - x - 0.5) / s, dy = std::min(y + 0.5, h - y - 0.5) / s;
      // Depends on y alone, so each row has its own stroke length, between 0 and 0.12 longer or
      // shorter. The smaller of the two ramps then wins, which hides a pixel when either the side
      // or the top and bottom edge hides it.
      const double band = 0.06 * (1 + std::sin(y * 0.9) * std::sin(y * 0.13));
      return std::min(ramp(dx - band, 0.03, 0.05), ramp(dy, 0.05, 0.06));
    });
    return img;
  }
  if (shape == "soft") {
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        // Dividing by the half sizes makes the fade an ellipse fitted to the picture: 1 at the
        // middle of each side, more in the corners. It is white up to 0.65 and black from 1; 0.93
        // gives 0.2 * 255 = 51.
        const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        const int v = int(std::nearbyint(255 * std::clamp((1.0 - d) / 0.35, 0.0, 1.0)));
        row[x] = qRgb(v, v, v);
      }
    }
    return img;
  }
  // Only the painted shapes get this far; those written pixel by pixel have returned, so no
  // painter is open on the image while its rows are changed.
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double m = std::min(w, h) * 0.06;
  if (shape == "waves") {
    QPainterPath path;
    const int n = 8;
    const double amp = m;
    // The path runs clockwise, each side starting where the last ended, so the four loops must
    // keep their order. Control points swing amp to either side of the base line and the curve
    // follows half as far: for 200 by 100 the line is at 12, the controls at 6 and 18, and the
    // edge between 9 and 15.
    path.moveTo(m + amp, m + amp);
    for (int i = 1; i <= n; ++i)
      path.quadTo(m + amp + (w - 2 * m - 2 * amp) * (i - 0.5) / n, i % 2 ? m : m + 2 * amp,
                  m + amp + (w - 2 * m - 2 * amp) * i / n, m + amp);
    for (int i = 1; i <= n; ++i)
      path.quadTo(i % 2 ? w - m : w - m - 2 * amp, m + amp + (h - 2 * m - 2 * amp) * (i - 0.5) / n, w - m - amp,
                  m + amp + (h - 2 * m - 2 * amp) * i / n);
    for (int i = 1; i <= n; ++i)
      path.quadTo(w - m - amp - (w - 2 * m - 2 * amp) * (i - 0.5) / n, i % 2 ? h - m : h - m - 2 * amp,
                  w - m - amp - (w - 2 * m - 2 * amp) * i / n, h - m - amp);
    for (int i = 1; i <= n; ++i)
      path.quadTo(i % 2 ? m : m + 2 * amp, h - m - amp - (h - 2 * m - 2 * amp) * (i - 0.5) / n, m + amp,
                  h - m - amp - (h - 2 * m - 2 * amp) * i / n);
    path.closeSubpath();
    p.drawPath(path);
  } else if (shape == "rounded") {
    p.drawRoundedRect(QRectF(m, m, w - 2 * m, h - 2 * m), std::min(w, h) * 0.2, std::min(w, h) * 0.2);
  } else if (shape == "oval") {
    p.drawEllipse(QRectF(m, m, w - 2 * m, h - 2 * m));
  } else if (shape == "star") {
    QPolygonF poly;
    for (int i = 0; i < 16; ++i) {
      // Sixteen corners 22.5 degrees apart, from the top, make eight points. The radii are
      // fractions of width and height separately, so the star stretches with the picture, and 0.48
      // stops short of the edge.
      const double ang = M_PI * i / 8 - M_PI / 2;
      const double r = i % 2 ? 0.36 : 0.48;
      poly << QPointF(w / 2.0 + std::cos(ang) * r * w, h / 2.0 + std::sin(ang) * r * h);
    }
    p.drawPolygon(poly);
  } else {
    throw std::runtime_error("unknown mask shape: " + shape.toStdString());
  }
  return img;
}

// scene <w> <h> <seed>: a small landscape (card backgrounds, the sample photo).
QImage sceneImage(const QStringList& a) {
  QImage img = blankImage(num(a, 0), num(a, 1), Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // For seeds from 0 up, the sky repeats every 40 and the sun every 5, so seeds 40 apart draw the
  // same picture.
  drawScene(p, QRectF(img.rect()), num(a, 2));
  return img;
}

}  // namespace

// `out` is assigned only when a drawer returns, so it keeps its old picture both when one throws
// and when the recipe is unknown and the result is false.
bool DrawCalendarRecipe(const QString& recipe, const QStringList& args, QImage& out) {
  if (recipe == "calendar") out = calendarSketch(args);
  else if (recipe == "tile") out = frameTile(args);
  else if (recipe == "mask") out = greyMask(args);
  else if (recipe == "scene") out = sceneImage(args);
  else return false;
  return true;
}
