#include "effects/mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"
#include "platform/rtl/random.h"
#include "platform/rtl/sysutils.h"

// ---- TPixels -------------------------------------------------------------------------------

void TPixels::SetSize(int width, int height, int scale, uint8_t fill) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Scale = uint8_t(std::max(scale, 1));
  ScaledWidth = Width * Scale;
  ScaledHeight = Height * Scale;
  Data.assign(ScaledRowBytes() * size_t(ScaledHeight), fill);
}

void TPixels::LoadFromBitmap(const TIEBitmap& bitmap, int scale) {
  SetSize(bitmap.Width(), bitmap.Height(), scale, 0);
  for (int y = 0; y < Height; ++y) {
    uint8_t* row = Row(y * Scale);
    if (bitmap.PixelFormat() == ie24RGB && Scale == 1) {
      std::memcpy(row, bitmap.ScanLine(y), RowBytes());
      continue;
    }
    for (int x = 0; x < Width; ++x) {
      const TRGB c = bitmap.PixelRGB(x, y);
      for (int s = 0; s < Scale; ++s) {
        uint8_t* p = row + (size_t(x) * Scale + size_t(s)) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
    }
    for (int s = 1; s < Scale; ++s) std::memcpy(Row(y * Scale + s), row, ScaledRowBytes());
  }
}

TRGB TPixels::GetPixel(int x, int y) const {
  const uint8_t* p = Row(y) + size_t(x) * 3;
  return TRGB{p[0], p[1], p[2]};
}

void TPixels::SetPixel(int x, int y, uint8_t blue, uint8_t green, uint8_t red) {
  auto put = [&](int sx, int sy) {
    uint8_t* p = Row(sy) + size_t(sx) * 3;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
  };
  if (Scale == 1) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) put(x, y);
    return;
  }
  if (x < 0 || y < 0) return;
  for (int j = 0; j < Scale; ++j)
    for (int i = 0; i < Scale; ++i) {
      const int sx = x * Scale + i, sy = y * Scale + j;
      if (sx < ScaledWidth - 1 && sy < ScaledHeight - 1) put(sx, sy);
    }
}

namespace {

// Smoothing of a picture painted at scale 1: each pixel becomes the average of itself and
// its right, lower and lower-right neighbours; the two right columns repeat the third from
// the right and the bottom row repeats the row above it. Needs W >= 3 and H >= 2.
void SmoothPainted(uint8_t* data, int width, int height, size_t stride) {
  for (int y = 0; y + 1 < height; ++y) {
    uint8_t* a = data + size_t(y) * stride;
    const uint8_t* b = a + stride;
    for (int x = 0; x + 2 < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = size_t(x) * 3 + size_t(c);
        a[i] = uint8_t((unsigned(a[i]) + a[i + 3] + b[i] + b[i + 3]) / 4);
      }
    std::memcpy(a + size_t(width - 2) * 3, a + size_t(width - 3) * 3, 3);
    std::memcpy(a + size_t(width - 1) * 3, a + size_t(width - 3) * 3, 3);
  }
  std::memcpy(data + size_t(height - 1) * stride, data + size_t(height - 2) * stride, size_t(width) * 3);
}

}  // namespace

void TPixels::Downsample() {
  if (Scale != 2) return;
  TPixels out;
  out.SetSize(Width, Height, 1, 0);
  if (Width >= 3 && Height >= 2) {
    for (int y = 0; y + 1 < Height; ++y) {
      const uint8_t* r1 = Row(2 * y + 1);
      const uint8_t* r2 = Row(2 * y + 2);
      uint8_t* o = out.Row(y);
      for (int x = 0; x + 1 < Width; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t i = size_t(2 * x + 1) * 3 + size_t(c);
          o[size_t(x) * 3 + size_t(c)] = uint8_t((unsigned(r1[i]) + r1[i + 3] + r2[i] + r2[i + 3]) / 4);
        }
      std::memcpy(o + size_t(Width - 2) * 3, o + size_t(Width - 3) * 3, 3);
      std::memcpy(o + size_t(Width - 1) * 3, o + size_t(Width - 3) * 3, 3);
    }
    std::memcpy(out.Row(Height - 1), out.Row(Height - 2), out.RowBytes());
  } else {
    // Too small to smooth: each pixel keeps the colour of its block's first sub-pixel.
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const TRGB c = GetPixel(2 * x, 2 * y);
        out.SetPixel(x, y, c.b, c.g, c.r);
      }
  }
  *this = std::move(out);
}

void TPixels::SaveToBitmap(TIEBitmap& bitmap) {
  if (Scale != 1) Downsample();
  bitmap.Allocate(Width, Height, ie24RGB);
  for (int y = 0; y < Height; ++y) std::memcpy(bitmap.ScanLine(y), Row(y), RowBytes());
}

// ---- Masks ---------------------------------------------------------------------------------

void TBinaryMask::SetSize(int width, int height, int fill) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Open.assign(size_t(Width) * size_t(Height), fill != 0);
}

void TBinaryMask::Fill(int value) { std::fill(Open.begin(), Open.end(), uint8_t(value != 0)); }

void TBinaryMask::DrawLine(int x1, int y1, int value, int width, int y2, int x2) {
  const int hi = width / 2;
  const int lo = (width - 1) / 2;  // 0 for widths 0 and 1
  const int n = lo + hi + 1;
  // Nothing of the line can reach the mask.
  if (std::max(x1, x2) + hi < 0 || std::min(x1, x2) - lo >= Width || std::max(y1, y2) + hi < 0 ||
      std::min(y1, y2) - lo >= Height)
    return;
  auto block = [&](int xa, int xb, int ya, int yb) {
    xa = std::max(xa, 0);
    ya = std::max(ya, 0);
    xb = std::min(xb, Width - 1);
    yb = std::min(yb, Height - 1);
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) Open[size_t(y) * size_t(Width) + size_t(x)] = value != 0;
  };
  block(x1 - lo, x1 + hi, y1 - lo, y1 + hi);
  block(x2 - lo, x2 + hi, y2 - lo, y2 + hi);
  const int minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (x1 == x2) {
    block(x1 - lo, x1 + hi, minY - lo, maxY + hi);
    return;
  }
  // The end with the smaller y (the second end when y2 < y1).
  const int xa = y2 < y1 ? x2 : x1, ya = y2 < y1 ? y2 : y1;
  const int minX = std::min(x1, x2), maxX = std::max(x1, x2);
  if (std::abs(y2 - y1) < std::abs(x2 - x1)) {
    const double t = double(y2 - y1) / double(x2 - x1);
    const double u = ya - xa * t;
    for (int x = minX + lo, k = 0; x <= maxX - lo; ++x, ++k) {
      if (x < 0 || x >= Width) continue;
      const int y = Round(t * (minX + k) + u);
      block(x, x, y - lo, y - lo + n - 1);
    }
  } else {
    const double o = y1 == y2 ? 0.0 : double(x2 - x1) / double(y2 - y1);
    const double r = xa - o * minY;
    for (int y = minY + lo, k = 0; y <= maxY - lo; ++y, ++k) {
      if (y < 0 || y >= Height) continue;
      const int x = Round(o * (minY + k) + r);
      block(x - lo, x - lo + n - 1, y, y);
    }
  }
}

void TIndexMask::SetSize(int width, int height, int fill) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Labels.assign(size_t(Width) * size_t(Height), fill);
}

void TIndexMask::Fill(int value) { std::fill(Labels.begin(), Labels.end(), value); }

// ---- Points --------------------------------------------------------------------------------

TPoint RandomEdgePoint(int width, int height, int side, TRandomGen& random) {
  switch (side) {
    case 1: return {random.RandomRange(0, width - 1), 0};
    case 2: return {width - 1, random.RandomRange(0, height - 1)};
    case 3: return {random.RandomRange(0, width - 1), height - 1};
    default: return {0, random.RandomRange(0, height - 1)};
  }
}

TPoint RotateAround(TPoint point, TPoint centre, double angle) {
  const double a = angle * M_PI / 180.0;
  const double c = portable_math::Cos(a), s = portable_math::Sin(a);  // the same on every processor
  const double dx = point.X - centre.X, dy = point.Y - centre.Y;
  return {centre.X + Round(c * dx - s * dy), centre.Y + Round(s * dx + c * dy)};
}

// ---- Regions -------------------------------------------------------------------------------

int LabelRegions(TBinaryMask& mask, TIndexMask& index) {
  const int w = mask.Width, h = mask.Height;
  index.SetSize(w, h, 0);
  const size_t total = size_t(w) * size_t(h);
  uint8_t* open = mask.Open.data();
  int32_t* labels = index.Labels.data();
  std::vector<uint32_t> wave, next;  // linear positions; grow as needed
  int label = 0;
  size_t scan = 0;
  bool cornerDone = false;
  for (;;) {
    ++label;
    size_t seed = scan + 1;
    while (seed < total && !open[seed]) ++seed;
    if (seed >= total) {
      // The scan never tests the first pixel; when no fill reached it and it is open (a
      // 1 x 1 picture, or a corner walled off on both sides) it becomes a cell of its own.
      if (cornerDone || total == 0 || !open[0]) break;
      seed = 0;
      cornerDone = true;
    }
    scan = std::max(scan, seed);
    open[seed] = 0;
    labels[seed] = label;
    wave.assign(1, uint32_t(seed));
    while (!wave.empty()) {
      next.clear();
      auto take = [&](size_t p) {
        if (open[p]) {
          open[p] = 0;
          labels[p] = label;
          next.push_back(uint32_t(p));
        }
      };
      for (size_t i = 0; i < wave.size(); ++i) {
        const size_t p = wave[i];
        const size_t x = p % size_t(w);
        if (i == 0 && x > 0) take(p - 1);
        if (p + size_t(w) < total) take(p + size_t(w));
        if (x + 1 < size_t(w)) take(p + 1);
      }
      std::swap(wave, next);
    }
  }
  return label;
}

void FillContours(TIndexMask& index) {
  // Walls before the first labelled pixel (the top-left corner lies on a wall of most
  // lattices) take that first label rather than staying black.
  int32_t carried = 0;
  for (int32_t l : index.Labels)
    if (l >= 1) {
      carried = l;
      break;
    }
  for (int32_t& l : index.Labels) {
    if (l < 1) l = carried;
    carried = l;
  }
}

void PaintRegionAverages(int labelCount, const TIndexMask& index, const TPixels& source, TPixels& target) {
  struct Cell {
    uint64_t r = 0, g = 0, b = 0, n = 0;
    uint8_t ar = 0, ag = 0, ab = 0;
  };
  const size_t cellCount = size_t(std::max(labelCount, 0)) + 1;
  const int w = index.Width, h = index.Height;
  // The sums of the rows first..last-1 added into `cells`.
  auto sumRows = [&](std::vector<Cell>& cells, int first, int last) {
    for (int y = first; y < last; ++y) {
      const int32_t* l = &index.Labels[size_t(y) * size_t(w)];
      const uint8_t* p = source.Row(y * source.Scale);
      for (int x = 0; x < w; ++x) {
        if (l[x] < 1 || size_t(l[x]) >= cells.size()) continue;
        Cell& c = cells[size_t(l[x])];
        const uint8_t* q = p + size_t(x) * source.Scale * 3;
        c.b += q[0];
        c.g += q[1];
        c.r += q[2];
        ++c.n;
      }
    }
  };
  std::vector<Cell> cells(cellCount);
  // The sums are whole numbers, so adding the parts of a few row strips gives the very sums
  // of one pass. Strips are taken only while their tables stay small beside the picture.
  const int strips = std::min(ParallelThreads(), h);
  if (strips > 1 && int64_t(cellCount) * strips * 8 <= int64_t(w) * h) {
    std::vector<std::vector<Cell>> parts(static_cast<size_t>(strips));
    ParallelRows(strips, int64_t(w) * (h / strips + 1), [&](int first, int last) {
      for (int s = first; s < last; ++s) {
        parts[size_t(s)].resize(cellCount);
        sumRows(parts[size_t(s)], int(int64_t(h) * s / strips), int(int64_t(h) * (s + 1) / strips));
      }
    });
    for (const std::vector<Cell>& part : parts)
      for (size_t i = 0; i < part.size(); ++i) {
        cells[i].r += part[i].r;
        cells[i].g += part[i].g;
        cells[i].b += part[i].b;
        cells[i].n += part[i].n;
      }
  } else {
    sumRows(cells, 0, h);
  }
  for (Cell& c : cells)
    if (c.n) {
      c.ar = uint8_t(c.r / c.n);
      c.ag = uint8_t(c.g / c.n);
      c.ab = uint8_t(c.b / c.n);
    }
  // Each row paints only its own pixels (its Scale x Scale blocks).
  ParallelRows(h, int64_t(w) * target.Scale * target.Scale, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int32_t* l = &index.Labels[size_t(y) * size_t(w)];
      for (int x = 0; x < w; ++x) {
        const size_t i = l[x] > 0 && size_t(l[x]) < cells.size() ? size_t(l[x]) : 0;
        const Cell& c = cells[i];
        target.SetPixel(x, y, c.ab, c.ag, c.ar);
      }
    }
  });
}

// ---- The two effects -----------------------------------------------------------------------

namespace {

// Labels the cells, removes the walls when there are no contours, paints the averages into
// the picture and smooths it.
void FinishCells(TIEBitmap& bitmap, TBinaryMask& walls, int contour, bool smooth) {
  TPixels pixels;
  pixels.LoadFromBitmap(bitmap, 1);
  TIndexMask index;
  const int k = LabelRegions(walls, index);
  walls = TBinaryMask();
  if (k <= 1) return;  // all walls (cells no bigger than a pixel): no cell to paint
  if (contour < 1) FillContours(index);
  // Every cell sum is taken before the first pixel is painted, so the picture is painted in
  // place. A smoothed picture painted at 2 x 2 and downsampled equals the painted picture
  // with each pixel averaged with its right, lower and lower-right neighbours.
  PaintRegionAverages(k, index, pixels, pixels);
  index = TIndexMask();
  if (smooth && pixels.Width >= 3 && pixels.Height >= 2)
    SmoothPainted(pixels.Data.data(), pixels.Width, pixels.Height, pixels.ScaledRowBytes());
  pixels.SaveToBitmap(bitmap);
}

TPoint Add(TPoint a, TPoint b) { return {a.X + b.X, a.Y + b.Y}; }
TPoint Mul(int k, TPoint a) { return {k * a.X, k * a.Y}; }

}  // namespace

namespace {

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Narrows [lo, hi] to the i with k * i + c >= 0.
void AtLeastZero(int64_t k, int64_t c, int64_t& lo, int64_t& hi) {
  if (k > 0) lo = std::max(lo, CeilDiv(-c, k));
  else if (k < 0) hi = std::min(hi, FloorDiv(c, -k));
  else if (c < 0) hi = lo - 1;
}

// One row of lattice cells: cell i of the row has its edges from[e] + i * step ->
// to[e] + i * step. Draws the edges of the cells whose edges can reach the mask, i in
// first..last; DrawLine itself skips an edge whose brush box misses the mask, so only the
// cells it would skip are left out.
void DrawLatticeRow(TBinaryMask& walls, const TPoint* from, const TPoint* to, int edges, TPoint step, int first,
                    int last, int contour) {
  const int64_t hi = contour / 2, lo = (contour - 1) / 2;  // the brush reach, as DrawLine takes it
  const int64_t W = walls.Width, H = walls.Height;
  int64_t a = last + 1, b = first - 1;  // the union of the cells each edge reaches
  for (int e = 0; e < edges; ++e) {
    const int64_t minX = std::min(from[e].X, to[e].X), maxX = std::max(from[e].X, to[e].X);
    const int64_t minY = std::min(from[e].Y, to[e].Y), maxY = std::max(from[e].Y, to[e].Y);
    int64_t l = first, h = last;
    AtLeastZero(step.X, maxX + hi, l, h);             // right end of the box not left of 0
    AtLeastZero(-int64_t(step.X), W - 1 - minX + lo, l, h);  // left end not right of W - 1
    AtLeastZero(step.Y, maxY + hi, l, h);
    AtLeastZero(-int64_t(step.Y), H - 1 - minY + lo, l, h);
    if (l > h) continue;
    a = std::min(a, l);
    b = std::max(b, h);
  }
  for (int64_t i = a; i <= b; ++i)
    for (int e = 0; e < edges; ++e) {
      const int ii = int(i);
      walls.DrawLine(from[e].X + ii * step.X, from[e].Y + ii * step.Y, 0, contour, to[e].Y + ii * step.Y,
                     to[e].X + ii * step.X);
    }
}

}  // namespace

void DrawMosaicLattice(TBinaryMask& walls, int cells, double angle, int contour, int shape) {
  const int W = walls.Width, H = walls.Height;
  if (W < 1 || H < 1) return;
  const double area = double(W) * double(H) / double(std::max(cells, 1));
  // The lattice is laid over a square around the picture (row and column indices -m .. m);
  // each row is walked only across the cells whose edges reach the picture, so a tall
  // narrow picture costs what its transpose costs.
  if (shape == 1) {
    const int a = std::max(Round(std::sqrt(2.0 * area / 5.196152422706632)), 1);
    const int q = a / 2;
    const int h = Round(a * 1.7320508075688772 / 2.0);
    const TPoint centre{q / 2 + a, h};
    TPoint v[6] = {{q, 0}, {q + a, 0}, {2 * a, h}, {q + a, 2 * h}, {q, 2 * h}, {0, h}};
    for (TPoint& p : v) p = RotateAround(p, centre, angle);
    const TPoint f1 = PointDiff(v[5], v[1]), f2 = PointDiff(v[0], v[4]);
    const int m = Round(std::max(W, H) * 1.4142135623730951 / a);
    for (int j = -m - 1; j <= m - 1; ++j) {
      const TPoint o = Add(Mul(j, f2), TPoint{-q, -h});
      const TPoint from[3] = {Add(v[0], o), Add(v[1], o), Add(v[2], o)};
      const TPoint to[3] = {Add(v[1], o), Add(v[2], o), Add(v[3], o)};
      DrawLatticeRow(walls, from, to, 3, f1, -m - 1, m - 1, contour);
    }
  } else {
    const int s = std::max(Round(std::sqrt(area)), 1);
    const TPoint centre{s / 2, s / 2};
    TPoint c[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
    for (TPoint& p : c) p = RotateAround(p, centre, angle);
    const TPoint e1 = PointDiff(c[0], c[1]), e2 = PointDiff(c[0], c[3]);
    const int m = Round(2.0 * std::max(W, H) / s);
    for (int j = -m; j <= m; ++j) {
      const TPoint o = Mul(j, e2);
      const TPoint from[2] = {Add(c[0], o), Add(c[1], o)};
      const TPoint to[2] = {Add(c[1], o), Add(c[2], o)};
      DrawLatticeRow(walls, from, to, 2, e1, -m, m, contour);
    }
  }
}

void Mosaic(TIEBitmap& bitmap, int cells, double angle, bool smooth, int contour, int shape) {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (W < 1 || H < 1) return;
  if (bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
  TBinaryMask walls;
  walls.SetSize(W, H, -1);
  DrawMosaicLattice(walls, cells, angle, contour, shape);
  FinishCells(bitmap, walls, contour, smooth);
}

void Cubism(TIEBitmap& bitmap, int lines, int contour, bool smooth, TRandomGen& random) {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (W < 1 || H < 1) return;
  if (bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
  TBinaryMask walls;
  walls.SetSize(W, H, -1);
  for (int i = 0; i < lines; ++i) {
    const int side1 = random.RandomRange(1, 5);
    const TPoint p1 = RandomEdgePoint(W, H, side1, random);
    const int d = random.RandomRange(1, 4);
    const int side2 = d >= side1 ? d + 1 : d;
    const TPoint p2 = RandomEdgePoint(W, H, side2, random);
    walls.DrawLine(p1.X, p1.Y, 0, std::max(contour, 1), p2.Y, p2.X);
  }
  FinishCells(bitmap, walls, contour, smooth);
}
