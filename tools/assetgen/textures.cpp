/*
 * Draws pictures procedurally from a kind name, a number n and a size. textureImage checks the
 * size and picks a generator; n selects the variant, its counts and colours, and together with a
 * label it seeds the random stream. Generators either paint with QPainter in logical units 1600
 * across, so shapes keep their proportions at different sizes, or compute pixels from layered
 * noise. The noise-based ones mostly go through capped, which works small and scales up. The
 * random numbers are drawn in sequence, so adding, removing or reordering a draw changes what
 * follows it in that picture. vignetteImage stands apart and uses no randomness.
 */
#include "textures.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The program's random formula, seeded per picture.
struct Rng {
  // The whole state of the generator. A copy of an Rng would repeat the same numbers, so lambdas
  // take it by reference or create their own.
  uint32_t s;
  // Returns a value from 0 to n - 1. The state wraps at 32 bits; multiplying it by n in 64 bits
  // and keeping the upper half scales it without a modulo, so the stronger high bits decide. A
  // state of 0x80000000 with n = 256 gives 128, and n = 0 gives 0.
  uint32_t next(uint32_t n) {
    s = s * 134775813u + 1u;
    return uint32_t((uint64_t(s) * n) >> 32);
  }
  // Gives steps of 1/2^30 from 0 up to but not including 1, which a double holds exactly.
  double uni() { return next(1u << 30) / double(1u << 30); }
  double range(double a, double b) { return a + (b - a) * uni(); }
};

// FNV-1a over the label, then mixed with n, so two kinds with the same n get unrelated streams.
// The labels are part of the result: renaming one changes its pictures. The uint8_t cast keeps
// characters above 127 from being sign-extended.
uint32_t seedOf(const char* kind, int n) {
  uint32_t h = 2166136261u;
  for (const char* c = kind; *c; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
  return h ^ uint32_t(n * 7919 + 13);
}

// Rounds halves up and limits to a byte: 127.5 gives 128, -3 gives 0 and 300 gives 255. Callers
// rely on it to absorb values that noise pushes out of range.
int clamp255(double v) { return v < 0 ? 0 : (v > 255 ? 255 : int(v + 0.5)); }

// A smooth noise field of w x h values in [0, 1]: a grid of random values, cells x rows,
// scaled up smoothly. The grid depends only on the seed, so every size shows the same field.
std::vector<float> noiseField(int w, int h, int cells, int rows, uint32_t seed) {
  // Cells are the gaps between grid points, so each direction needs one point more than it has
  // cells.
  QImage grid(cells + 1, rows + 1, QImage::Format_Grayscale8);
  Rng r{seed};
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= cells; ++x) grid.scanLine(y)[x] = uint8_t(r.next(256));
  // Smooth scaling may return another pixel format. Converting back guarantees one byte per pixel,
  // which the row reads below depend on.
  const QImage big = grid.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
  std::vector<float> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const uchar* row = big.constScanLine(y);
    for (int x = 0; x < w; ++x) out[size_t(y) * size_t(w) + size_t(x)] = row[x] / 255.0f;
  }
  return out;
}

// Octaves of noise, each twice as fine and half as strong, normalised to [0, 1].
std::vector<float> fbm(int w, int h, int cells, int octaves, uint32_t seed) {
  // octaves must be at least 1, because the sum is divided by the total weight at the end.
  std::vector<float> sum(size_t(w) * size_t(h), 0.0f);
  float amp = 1, total = 0;
  // Keeps noise cells roughly square: 8 cells across an 800 x 600 picture give 6 rows. A very wide
  // picture still gets one row.
  const int rows = std::max(1, cells * h / std::max(1, w));
  for (int o = 0; o < octaves; ++o) {
    // Each octave has its own seed; with a shared one, the layers would start from the same
    // sequence of grid values.
    const std::vector<float> f = noiseField(w, h, cells << o, rows << o, seed + uint32_t(o) * 977u);
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += amp * f[i];
    total += amp;
    amp *= 0.5f;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75, so this division brings the sum back to [0, 1].
  // Callers subtract 0.5 to get a signed value.
  for (float& v : sum) v /= total;
  return sum;
}

QImage blankImage(int w, int h, QColor fill) {
  // A new QImage holds undefined pixels, so the fill is needed before anything is blended onto it.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// A painter drawing in logical units: 1600 across, the height in proportion.
struct Canvas {
  QImage img;
  // The constructor replaces lh with the real proportion; lw stays 1600. An 800 x 400 picture gets
  // lh = 800.
  double lw = 1600, lh = 1200;
  Canvas(int w, int h, QColor fill) : img(blankImage(w, h, fill)) { lh = 1600.0 * h / w; }
  // Points the painter at img, so the Canvas must stay in place until p.end(), and img should be
  // returned only after that. Both axes get the same scale, 0.5 for a picture 800 across, so
  // circles stay round.
  void begin(QPainter& p) {
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(img.width() / lw, img.height() / lh);
  }
};

// Draws at a quarter of the size and scales up smoothly: soft-edged light shapes.
template <class Draw>
QImage soft(int w, int h, QColor fill, Draw draw) {
  // The lower limits keep tiny pictures from shrinking to nothing. The callback still draws in
  // logical units and need not know about the reduction: at w = 1000 it paints on 250 pixels, but
  // lw is 1600.
  const int sw = std::max(8, w / 4), sh = std::max(6, h / 4);
  Canvas c(sw, sh, fill);
  QPainter p;
  c.begin(p);
  draw(p, c.lw, c.lh);
  p.end();
  return c.img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// Paints a disc that holds the centre colour out to plateau * r and then fades to transparent at
// r. With r = 400 and plateau 0.35 the solid part reaches 140 units. It leaves its gradient as the
// painter's brush and switches the pen off, so callers must set both again before drawing anything
// else.
void radialSpot(QPainter& p, QPointF c, double r, QColor centre, double plateau = 0.0) {
  QRadialGradient g(c, r);
  g.setColorAt(0, centre);
  if (plateau > 0) g.setColorAt(plateau, centre);
  // The rim keeps the centre's red, green and blue and loses only opacity, so the fade does not
  // pass through black.
  QColor edge = centre;
  edge.setAlpha(0);
  g.setColorAt(1, edge);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(c, r, r);
}

// ---- Gradients and coloured lights (multiplied in: bright colours) ----------------------

const QColor kBright[] = {QColor(255, 214, 140), QColor(255, 170, 200), QColor(160, 205, 255),
                          QColor(190, 255, 170), QColor(255, 245, 150), QColor(210, 175, 255),
                          QColor(150, 250, 230), QColor(255, 190, 150)};

QImage gradients(int n, int w, int h) {
  Canvas c(w, h, Qt::white);
  QPainter p;
  c.begin(p);
  // The second colour index meets the first when n % 8 is 3 or 7: for n = 3, (3 * 3 + 2) % 8 is 3
  // again. The next entry is then used, so the gradient never runs between equal colours.
  const QColor a = kBright[n % 8], b = kBright[(n * 3 + 2) % 8 == n % 8 ? (n + 1) % 8 : (n * 3 + 2) % 8];
  const double angle = n * 47.0 * kPi / 180.0;
  const QPointF mid(c.lw / 2, c.lh / 2);
  // Half the gradient's length and its direction. The linear form runs from mid - d to mid + d;
  // the radial one uses d only to move its centre off the middle.
  const QPointF d(std::cos(angle) * c.lw / 2, std::sin(angle) * c.lh / 2);
  if (n % 4 == 3) {
    QRadialGradient g(mid + d * 0.4, c.lw * 0.75);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(QRectF(0, 0, c.lw, c.lh), g);
  } else {
    QLinearGradient g(mid - d, mid + d);
    g.setColorAt(0, a);
    // A third colour in the middle for some of the linear gradients: n = 2 passes through entry 14
    // % 8 = 6.
    if (n % 3 == 2) g.setColorAt(0.5, kBright[(n * 5 + 4) % 8]);
    g.setColorAt(1, b);
    p.fillRect(QRectF(0, 0, c.lw, c.lh), g);
  }
  p.end();
  return c.img;
}

const QColor kPools[] = {QColor(255, 130, 60), QColor(80, 160, 255), QColor(255, 80, 200),
                         QColor(120, 255, 120), QColor(255, 220, 90), QColor(170, 110, 255)};

QImage colorLights(int n, int w, int h) {
  Canvas c(w, h, QColor(62, 60, 72));
  QPainter p;
  c.begin(p);
  // Plus adds the channels and stops at 255, so overlapping pools mix like coloured light instead
  // of covering each other.
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  Rng r{seedOf("colorlights", n)};
  const int pools = 2 + n % 3;
  for (int i = 0; i < pools; ++i) {
    const QPointF at(r.range(0.1, 0.9) * c.lw, r.range(0.15, 0.85) * c.lh);
    // Steps of two keep neighbouring pools different in colour. With four pools the cycle closes:
    // n = 2 uses entries 2, 4, 0 and 2 again.
    QColor col = kPools[(n + i * 2) % 6];
    col.setAlpha(235);
    radialSpot(p, at, r.range(320, 560), col, 0.15);
  }
  p.end();
  return c.img;
}

// ---- Light masks (grey: black unlit, white lit) ----------------------------------------

QImage lights(int n, int w, int h) {
  // The random stream is created inside the callback, so the drawing depends only on n and the
  // logical size.
  return soft(w, h, Qt::black, [n](QPainter& p, double lw, double lh) {
    Rng r{seedOf("lights", n)};
    p.setPen(Qt::NoPen);
    const int shape = n % 4;
    if (shape == 0 || shape == 3) {
      // Beams from above: a cone widening downwards, bright at its source.
      const int beams = shape == 0 ? 1 : 2;
      for (int i = 0; i < beams; ++i) {
        const double x = lw * (beams == 1 ? r.range(0.3, 0.7) : (i == 0 ? 0.25 : 0.75));
        // The first beam drifts right and the second left, so a pair starting at a quarter and
        // three quarters of the width leans inwards.
        const double spread = r.range(0.25, 0.4) * lw, drift = (i == 0 ? 1 : -1) * r.range(0, 0.2) * lw;
        QPainterPath cone;
        // The cone starts above the top edge and ends below the bottom one, which keeps its
        // antialiased ends out of the picture.
        cone.moveTo(x - 20, -10);
        cone.lineTo(x + 20, -10);
        cone.lineTo(x + drift + spread, lh + 10);
        cone.lineTo(x + drift - spread, lh + 10);
        cone.closeSubpath();
        QLinearGradient g(0, 0, 0, lh);
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.55, QColor(235, 235, 235));
        g.setColorAt(1, QColor(120, 120, 120));
        p.setBrush(g);
        p.drawPath(cone);
      }
    } else if (shape == 1) {
      // Soft spots.
      const int spots = 1 + (n / 4) % 3;
      for (int i = 0; i < spots; ++i)
        radialSpot(p, QPointF(r.range(0.25, 0.75) * lw, r.range(0.3, 0.7) * lh), r.range(260, 420), Qt::white, 0.35);
    } else {
      // Light falling from one side.
      const double a = r.range(0, 2 * kPi);
      const QPointF mid(lw / 2, lh / 2), d(std::cos(a) * lw / 2, std::sin(a) * lh / 2);
      QLinearGradient g(mid - d, mid + d);
      g.setColorAt(0, Qt::white);
      // Repeating white at a quarter and black at three quarters confines the ramp to the middle
      // half and leaves a fully lit and a fully dark side.
      g.setColorAt(0.25, Qt::white);
      g.setColorAt(0.75, Qt::black);
      g.setColorAt(1, Qt::black);
      p.fillRect(QRectF(0, 0, lw, lh), g);
    }
  });
}

QImage specLights(int n, int w, int h) {
  const int shape = n % 3;
  if (shape == 2) {
    // Bokeh: discs of light with soft rims, drawn at full size.
    Canvas c(w, h, Qt::black);
    QPainter p;
    c.begin(p);
    // Lighten keeps the larger value per channel, so the black rim of one disc cannot darken
    // another: grey 140 over 200 stays 200.
    p.setCompositionMode(QPainter::CompositionMode_Lighten);
    Rng r{seedOf("speclights", n)};
    const int discs = 18 + n;
    for (int i = 0; i < discs; ++i) {
      const QPointF at(r.range(0, c.lw), r.range(0, c.lh));
      const double rad = r.range(40, 150);
      // The first three discs are pure white, so the mask has full-strength light whatever the
      // random values are; the rest lie between 140 and 255.
      const int v = i < 3 ? 255 : 140 + int(r.next(116));
      QRadialGradient g(at, rad);
      g.setColorAt(0, QColor(v, v, v));
      g.setColorAt(0.85, QColor(v, v, v));
      g.setColorAt(1, QColor(0, 0, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawEllipse(at, rad, rad);
    }
    p.end();
    return c.img;
  }
  return soft(w, h, Qt::black, [n, shape](QPainter& p, double lw, double lh) {
    Rng r{seedOf("speclights", n)};
    p.setPen(Qt::NoPen);
    if (shape == 0) {
      // Rays from a point, fading with distance.
      const QPointF o(r.range(0.1, 0.9) * lw, r.range(-0.1, 0.3) * lh);
      const int rays = 7 + n % 5;
      const double start = r.range(0, kPi / rays);
      for (int i = 0; i < rays; ++i) {
        // A ray fills 30% of its share of the circle and the rest stays dark. With 7 rays the step
        // is about 51 degrees and a wedge about 15.
        const double a0 = start + i * 2 * kPi / rays, a1 = a0 + kPi / rays * 0.6;
        QPainterPath wedge;
        wedge.moveTo(o);
        // On a 1600 x 1200 canvas the farthest corner is under 2000 units from the source, so the
        // wedge ends stay out of sight.
        wedge.lineTo(o + QPointF(std::cos(a0), std::sin(a0)) * 2400);
        wedge.lineTo(o + QPointF(std::cos(a1), std::sin(a1)) * 2400);
        wedge.closeSubpath();
        QRadialGradient g(o, 1700);
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.3, Qt::white);
        g.setColorAt(1, QColor(60, 60, 60));
        p.setBrush(g);
        p.drawPath(wedge);
      }
      radialSpot(p, o, 160, Qt::white, 0.5);
    } else {
      // Window light thrown on a wall: slanted panes.
      const int cols = 2 + n % 2, rowsN = 2;
      const double skew = r.range(-0.35, 0.35), x0 = r.range(0.15, 0.35) * lw, y0 = r.range(0.15, 0.3) * lh;
      const double pw = 180 + r.range(0, 60), ph = 220 + r.range(0, 60), gap = 26;
      p.setBrush(Qt::white);
      for (int j = 0; j < rowsN; ++j)
        for (int i = 0; i < cols; ++i) {
          // The lower row moves sideways by the same slant as the pane sides, so the edges of both
          // rows line up. With skew 0.2, ph 220 and a gap of 26 the shift is 49.2 units.
          const double x = x0 + i * (pw + gap) + j * (ph + gap) * skew, y = y0 + j * (ph + gap);
          QPolygonF pane;
          pane << QPointF(x, y) << QPointF(x + pw, y) << QPointF(x + pw + ph * skew, y + ph) << QPointF(x + ph * skew, y + ph);
          p.drawPolygon(pane);
        }
    }
  });
}

// ---- Night glows (red 180 neutral) -------------------------------------------------------

QImage night(int n, int w, int h) {
  // Gives 82, 92, 102 or 112, all below the neutral 180, so the unlit areas darken.
  const int ground = 82 + (n % 4) * 10;
  return soft(w, h, QColor(ground, ground - 6, ground + 4), [n, ground](QPainter& p, double lw, double lh) {
    Rng r{seedOf("night", n)};
    const QColor warm(255, 226, 170), pale(255, 245, 225);
    p.setPen(Qt::NoPen);
    const int shape = n % 3;
    if (shape == 0) {
      // Street lamps along a row.
      const int lamps = 3 + n % 4;
      const double y = r.range(0.25, 0.55) * lh;
      // Lamps sit in the middle of equal slots: three lamps stand near x = 267, 800 and 1333. They
      // share one base height, and each varies by up to 40 units.
      for (int i = 0; i < lamps; ++i)
        radialSpot(p, QPointF((i + 0.5) * lw / lamps, y + r.range(-40, 40)), r.range(110, 190), warm, 0.2);
    } else if (shape == 1) {
      // A large moon glow in the sky.
      radialSpot(p, QPointF(r.range(0.2, 0.8) * lw, r.range(0.15, 0.35) * lh), r.range(380, 520), pale, 0.12);
    } else {
      // City lights along the bottom: a glowing band and many small lights.
      QLinearGradient g(0, lh * 0.55, 0, lh);
      // The band begins in the background colour, so its upper edge does not show.
      g.setColorAt(0, QColor(ground, ground - 6, ground + 4));
      g.setColorAt(1, QColor(220, 190, 150));
      p.fillRect(QRectF(0, lh * 0.55, lw, lh * 0.45), g);
      for (int i = 0; i < 40; ++i)
        radialSpot(p, QPointF(r.range(0, lw), r.range(0.7, 0.98) * lh), r.range(25, 60), warm, 0.3);
    }
  });
}

// ---- Spotlights and stars (180 neutral; green and blue written exchanged) ----------------

// The colour to write so that the spot rule, which exchanges the green and blue offsets,
// gives the intended tint.
QColor swapped(int r, int g, int b) { return QColor(r, b, g); }

QImage spot(int n, int w, int h) {
  const int ground = 140 + (n % 3) * 10;
  const QColor tints[] = {swapped(255, 236, 200), swapped(205, 225, 255), swapped(255, 200, 235),
                          swapped(255, 255, 255), swapped(215, 255, 215)};
  const QColor tint = tints[n % 5];
  // Even numbers give ellipses and odd ones flashes, so counts taken from n further down only see
  // one parity.
  if (n % 2 == 0) {
    // Spotlights: soft ellipses of light, some from the top.
    return soft(w, h, QColor(ground, ground, ground), [n, tint](QPainter& p, double lw, double lh) {
      Rng r{seedOf("spot", n)};
      const int spots = 1 + n % 3;
      for (int i = 0; i < spots; ++i) {
        const QPointF at(r.range(0.2, 0.8) * lw, r.range(0.35, 0.75) * lh);
        // Without save and restore, the shift and squash of one spot would carry over to the next.
        p.save();
        p.translate(at);
        // Flattens the circle to 60% of its height. It is drawn around the origin after the
        // translation, so the squash does not move it: radius 300 becomes 300 by 180.
        p.scale(1.0, 0.6);
        radialSpot(p, QPointF(0, 0), r.range(280, 420), tint, 0.35);
        p.restore();
      }
    });
  }
  // Flashes: a bright core with thin rays.
  Canvas c(w, h, QColor(ground, ground, ground));
  QPainter p;
  c.begin(p);
  Rng r{seedOf("spot", n)};
  // n is odd here, so n / 2 is what makes the count run: n = 1, 3 and 5 give 1, 2 and 3 flashes.
  const int flashes = 1 + (n / 2) % 3;
  // Rays fade to the background grey, and with Lighten that end can't dim a ray or core already
  // drawn beneath it.
  p.setCompositionMode(QPainter::CompositionMode_Lighten);
  for (int i = 0; i < flashes; ++i) {
    const QPointF at(r.range(0.15, 0.85) * c.lw, r.range(0.15, 0.7) * c.lh);
    const double size = r.range(260, 480);
    radialSpot(p, at, size * 0.5, tint, 0.15);
    const int rays = 4 + 2 * (n % 3);
    for (int k = 0; k < rays; ++k) {
      // Angles cover only half a turn because each pass draws the ray and its opposite. Adding i
      // turns later flashes by one radian each, so they do not look alike.
      const double a = k * kPi / rays + i;
      // Long and short rays alternate: size 300 gives 360 and 210. The ray count is even, so the
      // alternation continues across the half turn.
      const double len = size * (k % 2 ? 0.7 : 1.2);
      QLinearGradient g(at, at + QPointF(std::cos(a), std::sin(a)) * len);
      g.setColorAt(0, tint);
      g.setColorAt(1, QColor(ground, ground, ground));
      p.setPen(QPen(QBrush(g), 7, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(at, at + QPointF(std::cos(a), std::sin(a)) * len);
      // The opposite ray needs its own gradient: the first one stays at full tint behind its
      // starting point and would not fade.
      QLinearGradient g2(at, at - QPointF(std::cos(a), std::sin(a)) * len);
      g2.setColorAt(0, tint);
      g2.setColorAt(1, QColor(ground, ground, ground));
      p.setPen(QPen(QBrush(g2), 7, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(at, at - QPointF(std::cos(a), std::sin(a)) * len);
    }
  }
  p.end();
  return c.img;
}

QImage stars(int n, int w, int h) {
  // A darker blue-grey sky (intended 112, 122, 165), a moon with a halo and stars.
  const int dim = (n % 3) * 8;
  Canvas c(w, h, swapped(112 - dim, 122 - dim, 165 - dim));
  QPainter p;
  c.begin(p);
  Rng r{seedOf("stars", n)};
  p.setPen(Qt::NoPen);
  const int count = 160 + 40 * (n % 5);
  for (int i = 0; i < count; ++i) {
    const QPointF at(r.range(0, c.lw), r.range(0, c.lh * 0.85));
    // About nine stars in ten are small. The choice uses one draw and the size another.
    const double rad = r.uni() < 0.9 ? r.range(1.5, 3.5) : r.range(4, 7);
    const int v = 200 + int(r.next(56));
    // The spot is larger than the star, and the plateau is 0.45 of it. For rad = 3 the spot
    // reaches 6.6 and its solid core 2.97, so the core is about the star's size and the rest is
    // glow.
    radialSpot(p, at, rad * 2.2, QColor(v, v, v), 0.45);
  }
  // The moon comes after the stars, so its disc covers those behind it. One number in four has
  // none.
  if (n % 4 != 3) {
    const QPointF moon(r.range(0.15, 0.85) * c.lw, r.range(0.12, 0.35) * c.lh);
    const double rad = r.range(70, 120);
    radialSpot(p, moon, rad * 4, swapped(235, 235, 215), 0.0);
    // radialSpot left the halo gradient as the brush, so the disc must set its own colour.
    p.setBrush(swapped(255, 252, 228));
    p.drawEllipse(moon, rad, rad);
    if (n % 2) {
      // A crescent: the sky colour covers most of the disc.
      p.setBrush(swapped(112 - dim, 122 - dim, 165 - dim));
      // The cover is slightly smaller than the disc and moved up and to the right, which leaves
      // the lit crescent on the lower left.
      p.drawEllipse(moon + QPointF(rad * 0.45, -rad * 0.15), rad * 0.9, rad * 0.9);
    }
  }
  p.end();
  return c.img;
}

// ---- Weather and fire (screened in: black changes nothing) -------------------------------

QImage atmos(int n, int w, int h) {
  const int shape = n % 4;
  Rng r{seedOf("atmos", n)};
  if (shape == 2 || shape == 3) {
    // Fog near the ground, clouds in the sky: soft noise fading out.
    const std::vector<float> f = fbm(w, h, 8, 4, seedOf("atmos-noise", n));
    QImage img(w, h, QImage::Format_RGB32);
    const double reach = 0.38 + 0.02 * (n % 3);
    for (int y = 0; y < h; ++y) {
      const double v = double(y) / h;
      // Fog grows towards the bottom and cloud towards the top. With reach 0.40, fog is 0 down to
      // v = 0.6, 0.5 at v = 0.8 and full at the bottom.
      const double weight = shape == 2 ? std::clamp((v - (1 - reach)) / reach, 0.0, 1.0)
                                       : std::clamp((reach - v) / reach, 0.0, 1.0);
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        // Noise below 0.35 leaves clear gaps and noise above about 0.80 is solid; 0.5 gives 0.33.
        const double t = std::clamp((f[size_t(y) * size_t(w) + size_t(x)] - 0.35) * 2.2, 0.0, 1.0);
        const int g = clamp255(235 * t * weight);
        // Blue gets a twentieth more, a slight cold tint: 200 becomes 210. Black stays exactly
        // black, so clear areas add nothing when screened.
        row[x] = qRgb(g, g, std::min(255, g + g / 20));
      }
    }
    return img;
  }
  Canvas c(w, h, Qt::black);
  QPainter p;
  c.begin(p);
  if (shape == 0) {
    // Rain: thin slanted streaks.
    const double slant = r.range(-0.25, 0.25);
    const int drops = 500 + 150 * (n % 3);
    for (int i = 0; i < drops; ++i) {
      // Streaks also start beyond the sides and above the top, because slanted drops from there
      // cross into the picture and would otherwise leave thin edges.
      const QPointF a(r.range(-200, c.lw + 200), r.range(-100, c.lh));
      const double len = r.range(40, 110);
      const int v = 110 + int(r.next(110));
      p.setPen(QPen(QColor(v, v, std::min(255, v + 15)), r.range(1.2, 2.6)));
      p.drawLine(a, a + QPointF(slant * len, len));
    }
  } else {
    // Snow: soft flakes of several sizes.
    const int flakes = 600 + 200 * (n % 3);
    for (int i = 0; i < flakes; ++i) {
      const double rad = r.uni() < 0.8 ? r.range(2, 5) : r.range(6, 12);
      radialSpot(p, QPointF(r.range(0, c.lw), r.range(0, c.lh)), rad, QColor(250, 250, 255), 0.5);
    }
  }
  p.end();
  return c.img;
}

// Accepts values outside [0, 1], which the flame formula produces.
QColor fireColour(double t) {
  // Black, deep red, orange, yellow, near white.
  t = std::clamp(t, 0.0, 1.0);
  // The channels start one after another: red is full from about t = 0.45, green begins near 0.28
  // and blue near 0.68. So t = 0.5 gives (255, 82, 0) and t = 1 gives (255, 235, 130).
  return QColor(clamp255(std::min(1.0, t * 2.2) * 255), clamp255(std::clamp(t * 1.6 - 0.45, 0.0, 1.0) * 235),
                clamp255(std::clamp(t * 2.0 - 1.35, 0.0, 1.0) * 200));
}

QImage fireLight(int n, int w, int h) {
  const int shape = n % 3;
  Rng r{seedOf("firelight", n)};
  if (shape == 0) {
    // Flames rising from the bottom edge.
    const std::vector<float> f = fbm(w, h, 10, 3, seedOf("fire-noise", n));
    QImage img(w, h, QImage::Format_RGB32);
    const double height = 0.32 + 0.04 * (n % 4);
    for (int y = 0; y < h; ++y) {
      const double up = 1.0 - double(y) / h;  // 0 at the bottom
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const double fl = f[size_t(y) * size_t(w) + size_t(x)];
        // The first part falls from about 1.15 at the bottom to 0 at the flame height, and noise
        // moves it by up to 0.65 either way, which makes the tongues. Half way up with noise 0.5,
        // t is 0.575.
        const double t = (1.0 - up / height) * 1.15 + (fl - 0.5) * 1.3;
        // At 1.4 times the flame height the first part is -0.46, so strong noise could still light
        // a pixel. The cut keeps stray flames out of the area above.
        row[x] = fireColour(up > height * 1.4 ? 0 : t).rgb();
      }
    }
    return img;
  }
  Canvas c(w, h, Qt::black);
  QPainter p;
  c.begin(p);
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  if (shape == 1) {
    // Sparks: glowing dots with short trails.
    const int sparks = 220 + 60 * (n % 4);
    for (int i = 0; i < sparks; ++i) {
      const QPointF a(r.range(0, c.lw), r.range(0.1, 1.0) * c.lh);
      const QColor col = fireColour(r.range(0.55, 1.0));
      // The trail points down from the spark, so the spark seems to rise.
      const QPointF trail(r.range(-25, 25), r.range(20, 70));
      p.setPen(QPen(col, r.range(2, 4), Qt::SolidLine, Qt::RoundCap));
      p.drawLine(a, a + trail);
      radialSpot(p, a, r.range(5, 11), col, 0.4);
    }
  } else {
    // Lightning: a jagged bolt with branches, a wide glow under a thin core.
    const QColor glow(90, 110, 200), core(245, 245, 255);
    // Walks down in steps of 40 units and then strokes the path it collected. A lambda cannot name
    // itself, so it receives itself as the last argument for the branches. heading is a by-value
    // copy, so a branch does not turn its parent.
    auto bolt = [&](QPointF a, double len, double heading, int depth, auto&& self) -> void {
      QPainterPath path(a);
      QPointF at = a;
      const int steps = int(len / 40);
      for (int s = 0; s < steps; ++s) {
        heading += r.range(-0.5, 0.5);
        // Keeps the direction between 36 and 144 degrees, where y grows, so the bolt goes down
        // with each step, by at least about 23 units.
        heading = std::clamp(heading, kPi * 0.2, kPi * 0.8);
        at += QPointF(std::cos(heading), std::sin(heading)) * 40;
        path.lineTo(at);
        // Branches stop at depth 2 and have 0.4 of the parent's length, so the recursion ends: on
        // a canvas 1200 high, 1320 units make 33 steps, then 528 make 13 and 211 make 5.
        if (depth < 2 && r.uni() < 0.12) self(at, len * 0.4, heading + r.range(-0.8, 0.8), depth + 1, self);
      }
      p.setBrush(Qt::NoBrush);
      // Widths shrink with depth: the glow is 26, 13 and about 8.7 units wide. The thin core is
      // stroked second along the same path.
      p.setPen(QPen(glow, 26.0 / (depth + 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(path);
      p.setPen(QPen(core, 5.0 / (depth + 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(path);
    };
    const int bolts = 1 + n % 2;
    for (int b = 0; b < bolts; ++b) bolt(QPointF(r.range(0.2, 0.8) * c.lw, -10), c.lh * 1.1, kPi / 2, 0, bolt);
  }
  p.end();
  return c.img;
}

// ---- Old photograph masks (red is alpha: white shows the photo) --------------------------

QImage ancient(int n, int w, int h) {
  const std::vector<float> f = fbm(w, h, 12, 3, seedOf("ancient-noise", n));
  QImage img(w, h, QImage::Format_RGB32);
  // The width of the worn border as a fraction of the picture, from 0.10 to 0.16.
  const double wear = 0.10 + 0.02 * (n % 4);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const double v = (y + 0.5) / h;
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w;
      // Distance to the nearest side as a fraction of the picture: 0 at the rim and 0.5 in the
      // centre.
      const double edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
      const double rough = edge + (f[size_t(y) * size_t(w) + size_t(x)] - 0.5) * wear * 0.9;
      // Black up to 0.3 of the wear width and white from 1.3 of it: with wear 0.10 the ramp runs
      // from 0.03 to 0.13. Noise has already shifted the distance by up to 0.45 of the width,
      // which frays the border but cannot reach the middle.
      const int g = clamp255(std::clamp(rough / wear - 0.3, 0.0, 1.0) * 255);
      row[x] = qRgb(g, g, g);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Unlike Canvas, this stretches a fixed 1600 x 1200 area over the picture, so the constants
  // below hold for any shape of picture.
  p.scale(w / 1600.0, h / 1200.0);
  Rng r{seedOf("ancient", n)};
  // Scratches: thin grey lines, mostly up and down.
  const int scratches = 4 + n % 6;
  for (int i = 0; i < scratches; ++i) {
    const double x = r.range(0, 1600), y = r.range(0, 1200);
    const double len = r.range(150, 700), a = kPi / 2 + r.range(-0.25, 0.25);
    const int v = 90 + int(r.next(90));
    p.setPen(QPen(QColor(v, v, v), r.range(1.2, 3)));
    QPainterPath s(QPointF(x, y));
    // The control point lies up to 30 units to the side, which bends the scratch slightly.
    s.quadTo(QPointF(x + r.range(-30, 30), y + len / 2), QPointF(x + std::cos(a) * len, y + std::sin(a) * len));
    p.drawPath(s);
  }
  // Stains near the edges and corners, away from the middle.
  const int stains = 2 + n % 4;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < stains; ++i) {
    double x = r.range(0, 1600), y = r.range(0, 1200);
    // A stain inside the central 900 x 660 box moves 450 units towards the nearer side, which
    // takes it out of the box: x = 700 becomes 250 and x = 900 becomes 1350.
    if (std::abs(x - 800) < 450 && std::abs(y - 600) < 330) x = x < 800 ? x - 450 : x + 450;
    radialSpot(p, QPointF(x, y), r.range(60, 160), QColor(60, 55, 50, 200), 0.3);
  }
  p.end();
  return img;
}

// ---- Surfaces (relief whose mean red is the effect's centre) -----------------------------

// Shifts every colour so that the mean red is `mean`.
void setMeanRed(QImage& img, int mean) {
  // Two passes: measure the mean, then shift. Pixels are read as QRgb, so the image must be in a
  // 32-bit format and must not be empty.
  double sum = 0;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) sum += qRed(row[x]);
  }
  // One shift for all three channels keeps the tint. A measured mean of 186.4 with a target of 190
  // gives 4. The mean lands within rounding of the target unless pixels are clamped at 0 or 255.
  const int shift = int(std::lround(mean - sum / (double(img.width()) * img.height())));
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      row[x] = qRgb(clamp255(qRed(row[x]) + shift), clamp255(qGreen(row[x]) + shift), clamp255(qBlue(row[x]) + shift));
  }
}

// Relief values in [-1, 1] for a surface pattern, per pixel.
std::vector<float> relief(int pattern, int n, int w, int h) {
  std::vector<float> out(size_t(w) * size_t(h));
  // Patterns are computed in logical units, so threads and bricks keep their relative size: at 800
  // pixels across, one pixel is 2 units.
  const double px = 1600.0 / w;  // logical units per pixel
  if (pattern == 0) {
    // Canvas: a woven grid of threads with noise in the yarn.
    const std::vector<float> f = fbm(w, h, 40, 2, seedOf("canvas", n));
    const double period = 9.0 + (n % 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double lx = x * px, ly = y * px;
        const double warp = std::sin(2 * kPi * lx / period), weft = std::sin(2 * kPi * ly / period);
        // A chessboard of thread crossings decides which thread lies on top and gives the stronger
        // ridge. With period 9, the point (12, 3) is in cell (1, 0), an odd sum, so the warp
        // dominates.
        const bool over = (int(lx / period) + int(ly / period)) % 2;
        const double v = over ? warp * 0.6 + weft * 0.2 : weft * 0.6 + warp * 0.2;
        out[size_t(y) * size_t(w) + size_t(x)] = float(v * 0.7 + (f[size_t(y) * size_t(w) + size_t(x)] - 0.5) * 0.8);
      }
  } else if (pattern == 1) {
    // Stucco: lumps of several sizes.
    const std::vector<float> f = fbm(w, h, 60, 4, seedOf("stucco", n));
    for (size_t i = 0; i < out.size(); ++i) out[i] = float((f[i] - 0.5) * 2.6);
  } else if (pattern == 2) {
    // Brick: raised bricks in rows, recessed mortar.
    const std::vector<float> f = fbm(w, h, 30, 3, seedOf("brick", n));
    const double bw = 200, bh = 80, mortar = 12;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Odd rows are shifted by half a brick, 100 units, so the upright joints do not line up.
        const double ly = y * px, lx = x * px + (int(ly / bh) % 2 ? bw / 2 : 0);
        const double mx = std::fmod(lx, bw), my = std::fmod(ly, bh);
        // Distance to the nearest joint line, upright or level. Each brick gives up half the
        // mortar width on each side, and two halves make the 12 units.
        const double d = std::min(std::min(mx, bw - mx), std::min(my, bh - my));
        // The face rises from 0.35 beside the mortar, at d = 6, to the full 0.5 at d = 12, which
        // rounds the brick edges.
        const double v = d < mortar / 2 ? -0.9 : 0.5 - std::max(0.0, 0.3 - d / 40.0);
        out[size_t(y) * size_t(w) + size_t(x)] = float(v + (f[size_t(y) * size_t(w) + size_t(x)] - 0.5) * 0.7);
      }
  } else {
    // Crackle: flat plates between dark cracks (cell borders of random seeds).
    Rng r{seedOf("crackle", n)};
    const int cells = 14 + n % 5, rowsN = std::max(1, int(cells * 1200.0 / 1600.0));
    // One seed per cell at a random place inside it, stored row by row. The lookup j * cells + i
    // below depends on that order.
    std::vector<QPointF> seeds;
    for (int j = 0; j < rowsN; ++j)
      for (int i = 0; i < cells; ++i)
        seeds.emplace_back((i + r.uni()) * 1600.0 / cells, (j + r.uni()) * 1200.0 / rowsN);
    const double cw = 1600.0 / cells, ch = 1200.0 / rowsN;
    const std::vector<float> f = fbm(w, h, 40, 2, seedOf("crackle-noise", n));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double lx = x * px, ly = y * px;
        const int ci = int(lx / cw), cj = int(ly / ch);
        double d1 = 1e18, d2 = 1e18;
        // Looks only at the pixel's own cell and its neighbours, at most nine seeds instead of all
        // of them. Cells outside the grid are skipped.
        for (int dj = -1; dj <= 1; ++dj)
          for (int di = -1; di <= 1; ++di) {
            const int i = ci + di, j = cj + dj;
            if (i < 0 || j < 0 || i >= cells || j >= rowsN) continue;
            const QPointF s = seeds[size_t(j * cells + i)];
            const double d = (s.x() - lx) * (s.x() - lx) + (s.y() - ly) * (s.y() - ly);
            if (d < d1) {
              // The former nearest seed becomes the second nearest; losing it would put the cracks
              // in the wrong places.
              d2 = d1;
              d1 = d;
            } else if (d < d2) {
              d2 = d;
            }
          }
        // The two distances are equal on the border between plates, so the difference is 0 there
        // and grows inwards. d1 and d2 are squared until here.
        const double gap = std::sqrt(d2) - std::sqrt(d1);
        // Below 5 units is a crack. From there the plate rises from about 0.12 to its flat 0.35 at
        // a gap of 12.
        const double v = gap < 5 ? -1.0 : 0.35 - std::max(0.0, 0.4 - gap / 30.0);
        out[size_t(y) * size_t(w) + size_t(x)] = float(v + (f[size_t(y) * size_t(w) + size_t(x)] - 0.5) * 0.5);
      }
  }
  return out;
}

// Presets 0 to 3 and 5 use 190, preset 6 uses 170, and preset 4 and those above 6 use 120.
int surfaceCentre(int preset) { return preset == 6 ? 170 : (preset == 4 || preset > 6 ? 120 : 190); }

QImage reliefImage(const std::vector<float>& rel, int w, int h, int mean, double amp, QColor tint) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double v = mean + amp * rel[size_t(y) * size_t(w) + size_t(x)];
      // The tint is an offset from 128: red 178 adds 50 and green 110 takes away 18.
      row[x] = qRgb(clamp255(v + tint.red() - 128), clamp255(v + tint.green() - 128), clamp255(v + tint.blue() - 128));
    }
  }
  // The tint's red offset is taken back here, so in effect only the differences between channels
  // remain. For tint (178, 110, 90), green ends about 68 and blue about 88 below red, clamping
  // aside.
  setMeanRed(img, mean);
  return img;
}

QImage surface(int n, int w, int h) {
  // The pattern repeats every four numbers, but the centre and the seed follow n itself: n = 2 and
  // n = 6 are both brick, centred on 190 and 170.
  return reliefImage(relief(n % 4, n, w, h), w, h, surfaceCentre(n), 42, QColor(128, 126, 122));
}

// ---- Wood, pencil paper, montage surfaces, tiles ----------------------------------------

QImage wood(int n, int w, int h) {
  const std::vector<float> f = fbm(w, h, 6, 3, seedOf("wood", n));
  const std::vector<float> fine = fbm(w, h, 120, 1, seedOf("wood-fine", n));
  QImage img(w, h, QImage::Format_RGB32);
  const double lh = 1600.0 * h / w, freq = 0.045 + 0.006 * (n % 4);
  const QColor light(176, 124, 78), dark(118, 76, 44);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const double ly = y * lh / h;
      // Level bands, bent by noise that displaces them by up to 260 units. At freq 0.045 they
      // repeat about every 140 units; n shifts the phase.
      const double ring = 0.5 + 0.5 * std::sin((ly + f[i] * 260.0) * freq + n);
      // The cube keeps most of the wood light and makes the dark lines narrow: ring 0.5 gives only
      // 0.1, ring 1 gives 0.8. Fine noise can push t below 0, which mixes to a tone lighter than
      // light.
      const double t = std::pow(ring, 3.0) * 0.8 + (fine[i] - 0.5) * 0.3;
      auto mix = [t](int a, int b) { return clamp255(a + (b - a) * t); };
      row[x] = qRgb(mix(light.red(), dark.red()), mix(light.green(), dark.green()), mix(light.blue(), dark.blue()));
    }
  }
  return img;
}

// Takes no number and uses fixed seeds, so there is one pencil paper design.
QImage pencil(int w, int h) {
  const std::vector<float> f = fbm(w, h, 80, 2, seedOf("pencil", 0));
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int v = clamp255(238 + (f[size_t(y) * size_t(w) + size_t(x)] - 0.5) * 24);
      row[x] = qRgb(v, v, clamp255(v - 6));
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(w / 1600.0, h / 1200.0);
  Rng r{seedOf("pencil-hatch", 0)};
  // Patches of parallel grey strokes at a few angles.
  for (int patch = 0; patch < 70; ++patch) {
    const QPointF c(r.range(0, 1600), r.range(0, 1200));
    // Two patches in three lean at about 0.6 radians and the rest at 0.9, each with a small
    // variation.
    const double a = (r.next(3) == 0 ? 0.9 : 0.6) + r.range(-0.1, 0.1);
    // y grows downwards, so the minus sign makes strokes rise to the right. across is at right
    // angles to dir and spaces the strokes.
    const QPointF dir(std::cos(a), -std::sin(a)), across(std::sin(a), std::cos(a));
    const int strokes = 8 + int(r.next(10));
    for (int s = 0; s < strokes; ++s) {
      // Strokes are 9 units apart; the random slide along their direction makes the ends of a
      // patch uneven.
      const QPointF mid = c + across * (s * 9.0) + dir * r.range(-10, 10);
      const double len = r.range(60, 130);
      const int v = 110 + int(r.next(70));
      p.setPen(QPen(QColor(v, v, v, 150), r.range(1.2, 2.2), Qt::SolidLine, Qt::RoundCap));
      p.drawLine(mid - dir * (len / 2), mid + dir * (len / 2));
    }
  }
  p.end();
  return img;
}

QImage sky(int n, int w, int h) {
  const std::vector<float> f = fbm(w, h, 6, 4, seedOf("sky", n));
  const QColor top = n % 2 ? QColor(250, 150, 90) : QColor(70, 130, 215);
  const QColor low = n % 2 ? QColor(255, 215, 150) : QColor(175, 210, 245);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const double v = double(y) / h;
    for (int x = 0; x < w; ++x) {
      // Noise below 0.45 is open sky and above 0.85 full cloud.
      const double cloud = std::clamp((f[size_t(y) * size_t(w) + size_t(x)] - 0.45) * 2.5, 0.0, 1.0);
      auto mix = [&](int a, int b) { return a + (b - a) * v; };
      const double r = mix(top.red(), low.red()), g = mix(top.green(), low.green()), b = mix(top.blue(), low.blue());
      // Cloud is blended over the sky gradient towards a warm near-white, (250, 248, 245).
      row[x] = qRgb(clamp255(r + (250 - r) * cloud), clamp255(g + (248 - g) * cloud), clamp255(b + (245 - b) * cloud));
    }
  }
  return img;
}

QImage stone(int n, int w, int h, QColor tint) {
  const std::vector<float> f = fbm(w, h, 16, 5, seedOf("stone", n));
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // The same offset, at most 85 either way, goes to all channels, so the stone varies in
      // brightness.
      const double v = (f[size_t(y) * size_t(w) + size_t(x)] - 0.5) * 170;
      row[x] = qRgb(clamp255(tint.red() + v), clamp255(tint.green() + v), clamp255(tint.blue() + v));
    }
  }
  return img;
}

QImage mix(int n, int w, int h) {
  // n picks the material and is also passed on as the seed and detail number, so the two bricks, 0
  // and 5, differ in noise as well as tone. Relief materials give a mean red and a strength: paper
  // at 14 is nearly flat, red brick at 45 is deep.
  switch (n) {
    case 0: return reliefImage(relief(2, n, w, h), w, h, 150, 45, QColor(178, 110, 90));     // red brick
    case 1: return reliefImage(relief(1, n, w, h), w, h, 225, 14, QColor(134, 128, 112));    // paper
    case 2: return reliefImage(relief(0, n, w, h), w, h, 150, 40, QColor(110, 130, 170));    // blue fabric
    case 3: return sky(0, w, h);
    case 4: return stone(n, w, h, QColor(150, 145, 135));                                   // grey stone
    case 5: return reliefImage(relief(2, n, w, h), w, h, 120, 40, QColor(160, 128, 110));    // dark brick
    case 6: return reliefImage(relief(0, n, w, h), w, h, 190, 30, QColor(160, 120, 110));    // linen
    case 7: return reliefImage(relief(1, n, w, h), w, h, 205, 22, QColor(150, 130, 100));    // old paper
    case 8: return sky(1, w, h);
    default: return stone(n, w, h, QColor(170, 150, 120));                                  // sandstone
  }
}

// Seamless tiles: a periodic noise grid sampled with wrap-around, so the edges meet.
QImage tile(int n, int w, int h) {
  const int g = 16;
  Rng r{seedOf("tile", n)};
  std::vector<float> grid(size_t(g * g));
  for (float& v : grid) v = float(r.uni());
  // Wraps indices in both directions: 16 reads entry 0 and -1 reads entry 15. This is what joins
  // the right edge to the left and the bottom to the top.
  auto at = [&](int i, int j) { return grid[size_t(((j % g + g) % g) * g + (i % g + g) % g)]; };
  const bool canvas = n % 2 == 1;
  const QColor base = canvas ? QColor(214, 200, 170) : QColor(236, 228, 210);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double fx = double(x) * g / w, fy = double(y) * g / h;
      const int i = int(fx), j = int(fy);
      const double tx = fx - i, ty = fy - j;
      // Smoothstep weights are flat at both ends of a cell, so the grid lines do not show as
      // creases: 0.25 becomes 0.156.
      const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
      const double noise = (at(i, j) * (1 - sx) + at(i + 1, j) * sx) * (1 - sy) + (at(i, j + 1) * (1 - sx) + at(i + 1, j + 1) * sx) * sy;
      double v = (noise - 0.5) * (canvas ? 26 : 20);
      if (canvas) {
        // A weave whose period divides the tile.
        const double period = double(w) / (32 + 8 * (n % 3));
        // The width holds 32, 40 or 48 whole periods, so the wave meets itself at the side edges;
        // in a square tile the same holds from top to bottom.
        v += std::sin(2 * kPi * x / period) * std::sin(2 * kPi * y / period) * 14;
      } else {
        // Paper fibres: short streaks from a second hash.
        const uint32_t hsh = uint32_t(x / 3) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(n) * 83492791u;
        // About one group of pixels in 97 is darkened. The hash uses x / 3, so a streak is three
        // pixels long and one high.
        if ((hsh % 97) == 0) v -= 10;
      }
      row[x] = qRgb(clamp255(base.red() + v), clamp255(base.green() + v), clamp255(base.blue() + v));
    }
  }
  return img;
}

}  // namespace

namespace {

// Pictures computed pixel by pixel are worked out at most 800 pixels across and scaled up
// smoothly: their fields are soft anyway, and the build stays quick.
template <class Make>
QImage capped(int w, int h, Make make) {
  // Only the width decides. A 1600 x 1200 request is made at 800 x 600 and doubled; a narrow, tall
  // picture is made at full size.
  if (w <= 800) return make(w, h);
  const int cw = 800, ch = std::max(1, int(std::lround(double(h) * cw / w)));
  return make(cw, ch).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage textureImage(const QString& kind, int n, int w, int h) {
  // n is not checked here and must not be negative, since generators use remainders of it as array
  // indices.
  if (w <= 0 || h <= 0 || w > 4000 || h > 4000) throw std::runtime_error("bad picture size");
  // Turns a generator into a function of size alone, as capped expects. n and the pointer are
  // captured by value because the inner lambda outlives this call.
  auto at = [n](QImage (*f)(int, int, int)) { return [n, f](int cw, int ch) { return f(n, cw, ch); }; };
  // The capped cases must come before the plain ones for the same kind. These conditions repeat
  // the shape choice inside atmos and fireLight, so that only their noise pictures are reduced
  // while rain, snow, sparks and lightning stay sharp; change them together.
  if (kind == "atmos" && n % 4 >= 2) return capped(w, h, at(atmos));
  if (kind == "firelight" && n % 3 == 0) return capped(w, h, at(fireLight));
  if (kind == "ancient") return capped(w, h, at(ancient));
  if (kind == "surface") return capped(w, h, at(surface));
  if (kind == "wood") return capped(w, h, at(wood));
  if (kind == "mix") return capped(w, h, at(mix));
  if (kind == "gradients") return gradients(n, w, h);
  if (kind == "colorlights") return colorLights(n, w, h);
  if (kind == "lights") return lights(n, w, h);
  if (kind == "speclights") return specLights(n, w, h);
  if (kind == "night") return night(n, w, h);
  if (kind == "spot") return spot(n, w, h);
  if (kind == "stars") return stars(n, w, h);
  if (kind == "atmos") return atmos(n, w, h);
  if (kind == "firelight") return fireLight(n, w, h);
  if (kind == "ancient") return ancient(n, w, h);
  if (kind == "surface") return surface(n, w, h);
  if (kind == "wood") return wood(n, w, h);
  if (kind == "pencil") return pencil(w, h);
  if (kind == "mix") return mix(n, w, h);
  if (kind == "tile") return tile(n, w, h);
  throw std::runtime_error("unknown texture kind: " + kind.toStdString());
}

QImage vignetteImage(int w, int h, double inner, double outer) {
  // Written as a negation so that a NaN limit is rejected too. It also rules out the zero divisor
  // when both limits are equal.
  if (w <= 0 || h <= 0 || !(outer > inner)) throw std::runtime_error("bad vignette");
  QImage img(w, h, QImage::Format_RGB32);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Measured from pixel centres and divided by the half sizes, so the sides are at 1 and the
      // corners near 1.41. In a picture that is not square the rings are therefore ellipses.
      const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
      // Black inside inner, white beyond outer. With inner 0.5 and outer 1.5, a distance of 1
      // gives t = 0.5 and grey 128.
      const double t = std::clamp((std::sqrt(dx * dx + dy * dy) - inner) / (outer - inner), 0.0, 1.0);
      const int v = clamp255(255 * t);
      row[x] = qRgb(v, v, v);
    }
  }
  return img;
}
