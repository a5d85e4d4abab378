/*
 * Computes where each photo goes on a collage page and words the advice on how many photos to use.
 * CollageLayout builds one grid from the page, count and settings, then draws a shift per photo in
 * order, so the sequence of draws from the caller's generator decides the result. The tilt is
 * drawn separately through CollageAngle, and the aspect crop depends on neither. The format and
 * preset tables are constant, so the functions share no changing state.
 */
#include "projects/collagelayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps before the cast because converting an out-of-range double to int is undefined. Under the
// default rounding mode halves go to the even neighbour, so 2.5 gives 2.
int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

// The integer part of the square root of a non-negative number.
int ISqrt(int n) {
  if (n <= 0) return 0;
  // The floating-point root is only a first guess, which the loops correct by ones. The products
  // are 64-bit because 46341 squared no longer fits an int.
  int a = int(std::sqrt(double(n)));
  while (int64_t(a) * a > n) --a;
  while (int64_t(a + 1) * (a + 1) <= n) ++a;
  return a;
}

struct TFormat {
  const char* Text;
  int Short, Long;
};

// The position in this table is the item number, so reordering the rows changes what an item
// means; the default, item 8, is the 1600 x 1200 row.
const TFormat kFormats[kCollageFormatCount] = {
    {"Лист A4 (210 x 297 мм)", 2480, 3508}, {"Лист B5 (176 x 250 мм)", 2079, 2953},
    {"Фото 9 x 13 см", 1063, 1535},         {"Фото 10 x 15 см", 1181, 1772},
    {"Фото 15 x 21 см", 1772, 2480},        {"Фото 20 x 30 см", 2362, 3543},
    {"1920 x 1200 точек", 1200, 1920},      {"1680 x 1050 точек", 1050, 1680},
    {"1600 x 1200 точек", 1200, 1600},      {"1280 x 1024 точек", 1024, 1280},
    {"1280 x 800 точек", 800, 1280},        {"1024 x 768 точек", 768, 1024},
    {"800 x 600 точек", 600, 800},          {"640 x 480 точек", 480, 640},
};

const TFormat& Format(int item) {
  return kFormats[item >= 0 && item < kCollageFormatCount ? item : kCollageDefaultFormat];
}

// -1 in an amplitude: the preset leaves the control as it is.
struct TPreset {
  const char* Text;
  int CanvasPole, PhotoPole;
  bool RandPos;
  int PosAmp;
  bool RandAngle;
  int AngleAmp;
};

const TPreset kPresets[kCollagePresetCount] = {
    {"Стандартный коллаж", 20, 20, false, -1, false, -1},
    {"Широкие поля", 30, 80, false, -1, false, -1},
    {"Минимальные поля", 5, 5, false, -1, false, -1},
    {"Разбросанный коллаж", 20, 20, true, 25, false, -1},
    {"Случайный коллаж", 20, 20, true, 25, true, 25},
    {"Коллаж \"полный хаос\" ", 1, 20, true, 45, true, 50},
};

}  // namespace

TSize CollagePageSize(int item, bool landscape) {
  const TFormat& f = Format(item);
  return landscape ? TSize{f.Long, f.Short} : TSize{f.Short, f.Long};
}

QString CollageFormatText(int item) { return QString::fromUtf8(Format(item).Text); }

QString CollagePresetText(int item) {
  if (item < 0 || item >= kCollagePresetCount) return {};
  return QString::fromUtf8(kPresets[item].Text);
}

bool ApplyCollagePreset(int item, TCollageSettings& s) {
  if (item < 0 || item >= kCollagePresetCount) return false;
  const TPreset& p = kPresets[item];
  s.CanvasPole = p.CanvasPole;
  s.PhotoPole = p.PhotoPole;
  s.RandPos = p.RandPos;
  // Choosing preset 4 and then preset 0 switches shift and tilt off but leaves both amplitudes at
  // 25.
  if (p.PosAmp >= 0) s.PosAmp = p.PosAmp;
  s.RandAngle = p.RandAngle;
  if (p.AngleAmp >= 0) s.AngleAmp = p.AngleAmp;
  return true;
}

TCollageGrid CollageGrid(int pageW, int pageH, int count, const TCollageSettings& s) {
  TCollageGrid g;
  // With preset 4 the share is 0.02 + 0.025 + 0.0125 = 0.0575, so a page 2480 wide gets a margin
  // of 143.
  double k = s.CanvasPole / 1000.0;
  if (s.RandPos) k += s.PosAmp / 1000.0;
  if (s.RandAngle) k += s.AngleAmp / 2000.0;
  g.Margin = RoundInt(pageW * k);
  // Returning here avoids dividing by zero columns; the margin is already set.
  if (count <= 0) return g;
  const int a = ISqrt(count);
  // Seven photos have an integer root of 2, and 4 is not 7, so the grid is 3 x 3. Five photos also
  // get 3 x 3, leaving the last row empty.
  g.Columns = a * a == count ? a : a + 1;
  const int areaW = pageW - 2 * g.Margin, areaH = pageH - 2 * g.Margin;
  g.CellW = RoundInt(double(areaW) / g.Columns);
  g.CellH = RoundInt(double(areaH) / g.Columns);
  g.Gap = RoundInt(s.PhotoPole / 1000.0 * g.CellW);
  return g;
}

int CollageJitter(const TCollageSettings& s, const TCollageGrid& g, TRandomGen& rng) {
  // Nothing is drawn while the shift is off, so the generator does not advance.
  if (!s.RandPos) return 0;
  const int a = RoundInt(s.PosAmp / 100.0 * g.CellW);
  return a - rng.Random(2 * a);
}

TRect CollageCellRect(const TCollageGrid& g, int i, int jitter) {
  if (g.Columns <= 0 || i < 0) return {};
  const int r = i / g.Columns, c = i % g.Columns;
  const int x = c * g.CellW + g.Margin + jitter, y = r * g.CellH + g.Margin + jitter;
  // The gap comes off every side, so neighbours stand two gaps apart. For 7 photos on 2480 x 3508
  // with default settings, photo 4 without a shift gets (859, 1202)-(1620, 2306).
  return {x + g.Gap, y + g.Gap, x + g.CellW - g.Gap, y + g.CellH - g.Gap};
}

std::vector<TRect> CollageLayout(int pageW, int pageH, int count, const TCollageSettings& s,
                                 TRandomGen& rng) {
  std::vector<TRect> out;
  const TCollageGrid g = CollageGrid(pageW, pageH, count, s);
  for (int i = 0; i < count; ++i) out.push_back(CollageCellRect(g, i, CollageJitter(s, g, rng)));
  return out;
}

int CollageAngle(int angleAmp, TRandomGen& rng) { return angleAmp - rng.Random(2 * angleAmp); }

TRect CollageAspectCrop(int w, int h, int cw, int ch) {
  const TRect whole{0, 0, w, h};
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return whole;
  const double pa = double(w) / h, ca = double(cw) / ch;
  if (std::fabs(pa - ca) <= 0.2) return whole;
  int nw = w, nh = h;
  // A relatively wider photo loses its sides, a taller one its top and bottom. A 1600 x 1200 photo
  // for a square cell keeps (200, 0)-(1400, 1200).
  if (pa >= ca)
    nw = std::clamp(RoundInt(h * ca), 1, w);
  else
    nh = std::clamp(RoundInt(w / ca), 1, h);
  const int x = RoundInt((w - nw) / 2.0), y = RoundInt((h - nh) / 2.0);
  return {x, y, x + nw, y + nh};
}

TCollageAdvice CollageCountAdvice(int count, const TCollageTexts& t) {
  TCollageAdvice r;
  // This test comes first, so a single photo is not called optimal although 1 is a square.
  if (count < 4) {
    r.Text = t.TooSmall;
    return r;
  }
  r.CanCreate = true;
  const int a = ISqrt(count);
  if (a * a == count) {
    r.Text = t.Optimal;
    r.Bold = true;
    return r;
  }
  // Distances to the nearest squares: 7 is 3 above 4 and 2 below 9, so adding 2 is advised first.
  // They sum to the odd 2a + 1 and so never tie. The code appends the closing bracket, so the
  // alternative texts must contain the opening one.
  const int lower = count - a * a, upper = (a + 1) * (a + 1) - count;
  // The word after each count agrees with it: one photo, several photos.
  if (lower < upper)
    r.Text = t.NeedRemove + ' ' + QString::number(lower) + ' ' + (lower == 1 ? t.AltAddOne : t.AltAdd) + ' ' +
             QString::number(upper) + ' ' + (upper == 1 ? t.Photo : t.Photos) + ')';
  else
    r.Text = t.NeedAdd + ' ' + QString::number(upper) + ' ' + (upper == 1 ? t.AltDelOne : t.AltDel) + ' ' +
             QString::number(lower) + ' ' + (lower == 1 ? t.Photo : t.Photos) + ')';
  return r;
}

QString CollageCountText(int count, const TCollageTexts& t) {
  // Joined rather than formatted: a translated text may itself hold a '%'.
  return t.Selected + ' ' + QString::number(count) + ' ' + (count == 1 ? t.Photo : t.Photos);
}
