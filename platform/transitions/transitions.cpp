/*
 * Draws one frame of the change from an old picture to a new one at progress t.
 * DrawTransitionFrame brings both to the same size and 32-bit format, answers t at or beyond the
 * ends itself, and hands the rest to the function for the kind, which can thus rely on 0 < t < 1.
 * Effects that move along one axis fill a table of LineOp for ApplyLines to paint; the others
 * write their pixels directly or draw with QPainter. No state is kept between frames, so a random
 * pattern must come from the seed in the settings.
 */
#include "platform/transitions/transitions.h"

#include "platform/rtl/random.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Px = uint32_t;

inline Px Mix(Px a, Px b, uint32_t w) {  // w = weight of b, 0..256
  // Red and blue share one multiplication. They lie 16 bits apart and the weights add up to 256,
  // so a channel reaches at most 255 * 256 = 65280 and does not spill into the other. Mixing 100
  // and 200 with w = 64 gives (100 * 192 + 200 * 64) >> 8 = 125.
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * iw + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

inline Px Shade(Px a, uint32_t s) {  // s = 0..256
  const uint32_t rb = (((a & 0xFF00FFu) * s) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * s) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// Depends on nothing but its arguments, so a cell gets the same value in every frame drawn with
// the same seed.
inline uint32_t Hash(uint32_t seed, uint32_t i) {
  uint32_t x = seed ^ (i * 0x9E3779B9u);
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

inline int Clamp256(double v) {
  // Written as a negation so that NaN gives 0 too.
  if (!(v > 0)) return 0;
  if (v >= 1) return 256;
  return int(v * 256.0);
}

const Px* Row(const QImage& img, int y) { return reinterpret_cast<const Px*>(img.constScanLine(y)); }
Px* Row(QImage& img, int y) { return reinterpret_cast<Px*>(img.scanLine(y)); }

// What one line across the moving axis shows: a line of the old picture, a line of the new
// one, the weight of the new one (0..256) and a shade (256 = as is).
struct LineOp {
  int from = 0;
  int to = 0;
  int weight = 0;
  int shade = 256;
};

// Applies one operation per column (horizontal) or per row (vertical).
void ApplyLines(const std::vector<LineOp>& ops, bool horizontal, const QImage& from,
                const QImage& to, QImage& out) {
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    Px* d = Row(out, y);
    if (horizontal) {
      const Px* a = Row(from, y);
      const Px* b = Row(to, y);
      for (int x = 0; x < w; ++x) {
        const LineOp& op = ops[size_t(x)];
        // At an end weight only one picture is read, so callers leave the index into the other at
        // 0. ops needs an entry for each column here, and for each row in the vertical branch.
        Px p = op.weight >= 256 ? b[op.to] : op.weight <= 0 ? a[op.from] : Mix(a[op.from], b[op.to], uint32_t(op.weight));
        d[x] = op.shade == 256 ? p : Shade(p, uint32_t(op.shade));
      }
    } else {
      const LineOp& op = ops[size_t(y)];
      const Px* a = Row(from, op.from);
      const Px* b = Row(to, op.to);
      if (op.shade == 256 && op.weight >= 256) {
        std::copy_n(b, w, d);
      } else if (op.shade == 256 && op.weight <= 0) {
        std::copy_n(a, w, d);
      } else {
        for (int x = 0; x < w; ++x) {
          // A shaded line of weight 0 comes this way too; Mix then returns the old pixel
          // unchanged.
          const Px p = Mix(a[x], b[x], uint32_t(std::clamp(op.weight, 0, 256)));
          d[x] = op.shade == 256 ? p : Shade(p, uint32_t(op.shade));
        }
      }
    }
  }
}

// Maps a position along the axis to the line it stands for, so that every direction is
// the "towards the left/top" case read backwards.
struct Axis {
  int length;
  bool reversed;
  // The mapping is its own inverse: with length 10 reversed, 0 gives 9 and 9 gives 0.
  int Line(int a) const { return reversed ? length - 1 - a : a; }
};

void Push(double t, const QImage& from, const QImage& to, QImage& out) {
  const int w = out.width();
  const int offset = int(std::lround(t * w));
  std::vector<LineOp> ops(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    // Both pictures lie side by side and the view slides right over them. With w = 100 and t =
    // 0.25 the offset is 25: column 74 shows old column 99, and column 75 shows new column 0.
    const int s = x + offset;
    ops[size_t(x)] = s < w ? LineOp{s, 0, 0, 256} : LineOp{0, s - w, 256, 256};
  }
  ApplyLines(ops, true, from, to, out);
}

void Page(double t, int size, const QImage& from, const QImage& to, QImage& out) {
  const int w = out.width();
  size = std::max(1, std::min(size, w));
  // The left edge of the strip goes from w down to -size, so the strip starts and ends outside the
  // picture. With w = 100, size = 20 and t = 0.5 it is 40: old picture up to column 39, page back
  // in 40 to 59, new picture from 60.
  const int x0 = int(std::lround((1 - t) * (w + size))) - size;
  std::vector<LineOp> ops(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    if (x < x0) {
      ops[size_t(x)] = {x, 0, 0, 256};
    } else if (x < x0 + size) {
      // The back of the turning page: the old picture mirrored at the fold, darker at it.
      const int k = x - x0;
      // Near the end the mirrored column would lie left of the picture, so column 0 is repeated.
      const int src = std::clamp(x0 - 1 - k, 0, w - 1);
      // The shade rises from 150 at the fold towards 256: with size 20, k = 10 gives 203.
      ops[size_t(x)] = {src, 0, 0, 150 + 106 * k / size};
    } else {
      ops[size_t(x)] = {0, x, 256, 256};
    }
  }
  ApplyLines(ops, true, from, to, out);
}

void Roll(double t, TTransitionDirection dir, const QImage& from, const QImage& to, QImage& out) {
  const bool horizontal = dir == tdLeft || dir == tdRight;
  const Axis axis{horizontal ? out.width() : out.height(), dir == tdRight || dir == tdDown};
  const int L = axis.length;
  const int r = std::max(2, L / 8);
  // As in Page, the roll travels from just past one end to just past the other, here along either
  // axis.
  const int e = int(std::lround((1 - t) * (L + r))) - r;
  std::vector<LineOp> ops(static_cast<size_t>(L));
  for (int a = 0; a < L; ++a) {
    LineOp& op = ops[size_t(axis.Line(a))];
    if (a < e) {
      op = {axis.Line(a), 0, 0, 256};
    } else if (a < e + r) {
      // The roll: the picture wound round a cylinder, its lines squeezed and shaded.
      const double u = double(a - e) / r;  // 0..1 across the roll
      // The arcsine squeezes about 2r lines into the r lines of the roll: u = 0.5 reaches about
      // two thirds of r past e, and u near 1 nearly 2r. The clamp covers rolls that overlap an end
      // of the picture.
      const int src = std::clamp(e + int(std::asin(std::min(1.0, u)) * r * 2 / M_PI * 2), 0, L - 1);
      // Darkest at the edges of the roll (130) and unshaded in its middle, where the sine is 1.
      op = {axis.Line(src), 0, 0, 130 + int(126 * std::sin(u * M_PI))};
    } else {
      op = {0, axis.Line(a), 256, 256};
    }
  }
  ApplyLines(ops, horizontal, from, to, out);
}

void Wipe(double t, TTransitionDirection dir, const QImage& from, const QImage& to, QImage& out) {
  const bool horizontal = dir == tdLeft || dir == tdRight;
  const Axis axis{horizontal ? out.width() : out.height(), dir == tdRight || dir == tdDown};
  const int L = axis.length;
  const int band = std::max(1, L / 8);
  const double e = (1 - t) * (L + band) - band;
  std::vector<LineOp> ops(static_cast<size_t>(L));
  for (int a = 0; a < L; ++a) {
    const int line = axis.Line(a);
    ops[size_t(line)] = {line, line, Clamp256((a - e) / band), 256};
  }
  ApplyLines(ops, horizontal, from, to, out);
}

void Waterfall(double t, const QImage& from, const QImage& to, QImage& out) {
  const int w = out.width(), h = out.height();
  constexpr int kStrips = 16;
  // Rounded up so that x / stripW stays below kStrips. For w = 100 it is 7 and the last index is
  // 14; rounding down to 6 would give 16, past the end of fall.
  const int stripW = (w + kStrips - 1) / kStrips;
  std::vector<int> fall(static_cast<size_t>(kStrips));
  for (int i = 0; i < kStrips; ++i) {
    // Strip i starts at t = i / 32 and falls for half the time, so the last one starts at 0.46875
    // and lands at 0.96875.
    const double p = std::clamp((t - 0.5 * i / kStrips) / 0.5, 0.0, 1.0);
    fall[size_t(i)] = int(std::lround(p * h));
  }
  for (int y = 0; y < h; ++y) {
    Px* d = Row(out, y);
    const Px* a = Row(from, y);
    for (int x = 0; x < w; ++x) {
      const int f = fall[size_t(x / stripW)];
      // The new picture enters bottom first: row f - 1 shows its last row, h - 1.
      d[x] = y < f ? Row(to, h - f + y)[x] : a[x];
    }
  }
}

void Interlaced(double t, const QImage& from, const QImage& to, QImage& out) {
  const int h = out.height();
  const int shown = int(t * h);
  const int evens = (h + 1) / 2;
  for (int y = 0; y < h; ++y) {
    // Even rows are ranked first, then odd ones. With h = 5, rows 0, 2, 4 get ranks 0 to 2 and
    // rows 1, 3 get 3 and 4; at t = 0.5 two rows are shown, 0 and 2.
    const int rank = (y % 2 == 0) ? y / 2 : evens + y / 2;
    std::copy_n(Row(rank < shown ? to : from, y), out.width(), Row(out, y));
  }
}

// Cells of cell x cell pixels change over when their random value passes the progress.
void Grains(double t, int cell, uint32_t seed, const QImage& from, const QImage& to, QImage& out) {
  const int w = out.width(), h = out.height();
  // On the same 16-bit scale as v: t = 0.25 gives 16384, about a quarter of the cells. The limit
  // only grows with t, so a changed cell does not change back.
  const uint32_t limit = uint32_t(t * 65536.0);
  // Rounded up to count a partial last cell, which keeps cell numbers of different rows apart: w =
  // 100 with cells of 40 gives 3, so the second row starts at 3.
  const int cols = (w + cell - 1) / cell;
  for (int y = 0; y < h; ++y) {
    Px* d = Row(out, y);
    const Px* a = Row(from, y);
    const Px* b = Row(to, y);
    const uint32_t rowBase = uint32_t(y / cell) * uint32_t(cols);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = Hash(seed, rowBase + uint32_t(x / cell)) & 0xFFFFu;
      d[x] = v < limit ? b[x] : a[x];
    }
  }
}

void Blend(double t, const QImage& from, const QImage& to, QImage& out) {
  const uint32_t wgt = uint32_t(Clamp256(t));
  for (int y = 0; y < out.height(); ++y) {
    Px* d = Row(out, y);
    const Px* a = Row(from, y);
    const Px* b = Row(to, y);
    for (int x = 0; x < out.width(); ++x) d[x] = Mix(a[x], b[x], wgt);
  }
}

void Diagonal(double t, int smoothing, const QImage& from, const QImage& to, QImage& out) {
  const int w = out.width(), h = out.height();
  const int band = std::max(1, std::clamp(smoothing, 0, 10) * 16);
  // The extra band lets the soft edge leave the far corner completely as t nears 1.
  const double e = t * (w + h + band);
  // The weight depends only on x + y, so it is worked out once for each diagonal.
  std::vector<uint16_t> weight(static_cast<size_t>(w + h));
  for (int d = 0; d < w + h; ++d) weight[size_t(d)] = uint16_t(Clamp256((e - d) / band));
  for (int y = 0; y < h; ++y) {
    Px* d = Row(out, y);
    const Px* a = Row(from, y);
    const Px* b = Row(to, y);
    for (int x = 0; x < w; ++x) d[x] = Mix(a[x], b[x], weight[size_t(x + y)]);
  }
}

void Radial(double t, const QImage& from, const QImage& to, QImage& out) {
  // A deep copy, so the painter below does not draw into the old picture.
  out = from.copy();
  QPainter p(&out);
  const QRectF r = out.rect();
  // The full diagonal is twice the distance from centre to corner, which keeps the pie's arc
  // outside the picture.
  const double radius = std::hypot(r.width(), r.height());
  const QPointF c = r.center();
  QPainterPath pie;
  pie.moveTo(c);
  // Clockwise from twelve o'clock: Qt's angles run counter-clockwise from three o'clock.
  pie.arcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 90, -360 * t);
  pie.closeSubpath();
  p.setClipPath(pie);
  p.drawImage(0, 0, to);
}

QImage AsRgb32(const QImage& img) {
  return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TTransitionSettings SlideTransitionSettings(int kind, TRandomGen& random) {
  TTransitionSettings s;
  s.kind = std::clamp(kind, 0, kTransitionKinds - 1);
  // Random numbers are drawn only for kinds that use them, so how far the generator advances
  // depends on the kind.
  if (s.kind == ttRoll || s.kind == ttWipe) s.direction = TTransitionDirection(random.Random(4));
  if (s.kind == ttFuse || s.kind == ttBlock) s.seed = random.Next();
  s.pageSize = 80;
  s.smoothing = 7;
  return s;
}

void DrawTransitionFrame(const TTransitionSettings& s, const QImage& fromIn, const QImage& toIn,
                         double t, QImage& out) {
  const QImage from = AsRgb32(fromIn);
  const QImage to = AsRgb32(toIn.size() == fromIn.size() ? toIn : toIn.scaled(fromIn.size()));
  // A progress that is NaN or infinite shows the old picture.
  if (!std::isfinite(t) || t <= 0) {
    out = from.copy();
    return;
  }
  if (t >= 1) {
    out = to.copy();
    return;
  }
  // A fitting out is reused, which saves an allocation for each frame; its old contents need no
  // clearing because the effects write every pixel or replace the image.
  if (out.size() != from.size() || out.format() != QImage::Format_RGB32)
    out = QImage(from.size(), QImage::Format_RGB32);
  if (from.isNull()) return;
  switch (s.kind) {
    case ttInterlaced: Interlaced(t, from, to, out); break;
    case ttWaterfall: Waterfall(t, from, to, out); break;
    case ttPush: Push(t, from, to, out); break;
    case ttPage: Page(t, s.pageSize, from, to, out); break;
    case ttRoll: Roll(t, s.direction, from, to, out); break;
    case ttFuse: Grains(t, 2, s.seed, from, to, out); break;
    case ttBlock: Grains(t, 40, s.seed, from, to, out); break;
    case ttRadial: Radial(t, from, to, out); break;
    case ttWipe: Wipe(t, s.direction, from, to, out); break;
    case ttDiagonal: Diagonal(t, s.smoothing, from, to, out); break;
    case ttBlend:
    default: Blend(t, from, to, out); break;
  }
}
