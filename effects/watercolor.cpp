#include "effects/watercolor.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/forms/modal.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/random.h"
#include "platform/rtl/sysutils.h"

TMainWater* MainWater = nullptr;

const TWaterSetting kWaterPresets[4] = {
    // DifferenceColor, WaterMode, WaterTransferMode, PigmentMode, RandomPaper, HeightPaper,
    // RandomPigment, DifferencePigment, RandomWater, DifferenceWater
    {false, false, false, false, true, 1, false, 0, false, 0},
    {true, false, false, false, true, 1, false, 0, false, 0},
    {true, true, false, false, true, 1, false, 0, false, 0},
    {true, true, false, true, true, 1, false, 0, false, 0},
};

namespace {

// The paper textures are made at compile time by a fixed recipe with the program's random
// formula, so they are the same in every build.
struct TLcg {
  uint32_t seed;
  constexpr int Random(int n) {
    seed = seed * 134775813u + 1u;
    return int((uint64_t(seed) * uint64_t(uint32_t(n))) >> 32);
  }
};

// Water: 41 plus five draws that each add 1 with a chance of 56 in 100 (41..46, mean 43.8),
// and one pixel in 128 a fibre of any value 36..48.
constexpr std::array<uint8_t, kWaterMapRows * kWaterMapColumns> MakeWaterMap() {
  std::array<uint8_t, kWaterMapRows * kWaterMapColumns> map{};
  TLcg r{20260417u};
  for (uint8_t& v : map) {
    int value = 41;
    for (int i = 0; i < 5; ++i) value += r.Random(100) < 56 ? 1 : 0;
    if (r.Random(128) == 0) value = 36 + r.Random(13);
    v = uint8_t(value);
  }
  return map;
}

// Pigment: 43 or 44 with equal chance, and one pixel in 100 a grain of 42 or 45.
constexpr std::array<uint8_t, kPigmentMapRows * kPigmentMapColumns> MakePigmentMap() {
  std::array<uint8_t, kPigmentMapRows * kPigmentMapColumns> map{};
  TLcg r{19731121u};
  for (uint8_t& v : map) {
    int value = 43 + r.Random(2);
    if (r.Random(100) == 0) value = r.Random(2) ? 45 : 42;
    v = uint8_t(value);
  }
  return map;
}

constexpr auto kWaterMap = MakeWaterMap();
constexpr auto kPigmentMap = MakePigmentMap();

constexpr int kRowStep[4] = {-1, 1, 1, -1};
constexpr int kColumnStep[4] = {-1, -1, 1, 1};

}  // namespace

uint8_t WaterMap(int row, int column) {
  return kWaterMap[size_t(row % kWaterMapRows) * kWaterMapColumns + size_t(column % kWaterMapColumns)];
}

uint8_t PigmentMap(int row, int column) {
  return kPigmentMap[size_t(row % kPigmentMapRows) * kPigmentMapColumns + size_t(column % kPigmentMapColumns)];
}

int PigmentPortion(int w) {
  if (w < 26) return 1;
  if (w <= 37) return 2;
  if (w == 38) return 1;
  return 3;
}

TColor32 MaxColor(const TColor32 c[4]) { return std::max(std::max(c[0], c[1]), std::max(c[2], c[3])); }
TColor32 MinColor(const TColor32 c[4]) { return std::min(std::min(c[0], c[1]), std::min(c[2], c[3])); }

// ---- The grid ------------------------------------------------------------------------------

TWaterGrid::TWaterGrid(int width, int height, const TWaterSetting& setting)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FSetting(setting) {
  FSetting.HeightPaper = uint8_t(std::clamp<int>(FSetting.HeightPaper, 0, 15));
  FColour.Reset(FWidth, FHeight);
  FMixed.Reset(FWidth, FHeight);
  FMeta.Reset(FWidth, FHeight);
}

template <class T> void TWaterGrid::TArray<T>::Reset(int width, int height) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>);
  const size_t w = size_t(width);
  p_ = std::make_unique_for_overwrite<T[]>(std::max<size_t>(w * size_t(height), 1));
  T* p = p_.get();
  ParallelRows(height, width, [&](int first, int last) {
    std::memset(static_cast<void*>(p + size_t(first) * w), 0, size_t(last - first) * w * sizeof(T));
  });
}

void TWaterGrid::SetSteps(int row, int column, int k, int s) {
  TMeta& m = FMeta[Index(row, column)];
  m.Steps = uint16_t((m.Steps & ~(15u << (4 * k))) | (unsigned(std::clamp(s, 0, 15)) << (4 * k)));
}

void TWaterGrid::FillWaterAndPigment(TRandomGen& random) {
  auto offsets = [&](bool randomised, int difference, int count) {
    std::vector<int> o(size_t(count), difference);
    if (randomised && difference != 0)
      for (int& v : o) v = difference < 1 ? random.RandomRange(difference, 0) : random.RandomRange(0, difference);
    return o;
  };
  const std::vector<int> water = offsets(FSetting.RandomWater, FSetting.DifferenceWater, kWaterMapColumns);
  const std::vector<int> pigment = offsets(FSetting.RandomPigment, FSetting.DifferencePigment, kPigmentMapColumns);
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* waterRow = &kWaterMap[size_t(y % kWaterMapRows) * kWaterMapColumns];
    const uint8_t* pigmentRow = &kPigmentMap[size_t(y % kPigmentMapRows) * kPigmentMapColumns];
    TMeta* m = &FMeta[Index(y, 0)];
    for (int x = 0, wc = 0, pc = 0; x < FWidth; ++x) {
      m[x].Water = uint8_t(waterRow[wc] + water[size_t(wc)]);
      m[x].Pigment = uint8_t(pigmentRow[pc] + pigment[size_t(pc)]);
      if (++wc == kWaterMapColumns) wc = 0;
      if (++pc == kPigmentMapColumns) pc = 0;
    }
  }
}

namespace {

// The generator's state after `n` more draws from `seed`: the step seed * a + 1 composed with
// itself by squaring, so a band of pixels can start its own copy of the sequence where a
// single loop over the picture would have it.
uint32_t SeedAfter(uint32_t seed, uint64_t n) {
  uint32_t a = 134775813u, c = 1u;        // one step: x * a + c
  uint32_t totalA = 1u, totalC = 0u;      // n steps so far: x * totalA + totalC
  for (; n; n >>= 1) {
    if (n & 1) {
      totalA *= a;
      totalC = totalC * a + c;
    }
    c = c * a + c;  // two steps: (x * a + c) * a + c
    a *= a;
  }
  return seed * totalA + totalC;
}

}  // namespace

void TWaterGrid::LoadColours(const TBitmap32& picture, TRandomGen& random) {
  const int h = FSetting.HeightPaper;
  // Four draws a pixel, rows top to bottom: each band of rows starts its own generator where
  // the sequence stands at its first pixel, so the steps do not depend on the banding.
  const uint64_t drawsPerRow = FSetting.RandomPaper ? 4 * uint64_t(FWidth) : 0;
  const uint32_t seed = random.Seed();
  ParallelRows(FHeight, FWidth, [&](int first, int last) {
    TRandomGen band(SeedAfter(seed, drawsPerRow * uint64_t(first)));
    for (int y = first; y < last; ++y) {
      const TColor32* src = picture.ScanLine(y);
      for (int x = 0; x < FWidth; ++x) {
        const size_t i = Index(y, x);
        FColour[i] = FMixed[i] = src[x];
        FMeta[i].Arrivals = 0;
        uint16_t steps = 0;
        for (int k = 0; k < 4; ++k) steps |= uint16_t((FSetting.RandomPaper ? band.Random(h + 1) : h) << (4 * k));
        FMeta[i].Steps = steps;
      }
    }
  });
  random.SetSeed(SeedAfter(seed, drawsPerRow * uint64_t(FHeight)));
}

void TWaterGrid::MoveParticle(int row, int column, int k, TColor32 c) {
  TMeta& p = FMeta[Index(row, column)];
  const int s = (p.Steps >> (4 * k)) & 15;
  const int d = PigmentPortion(p.Water);
  const int tr = row + kRowStep[k] * s, tc = column + kColumnStep[k] * s;
  (void)c;  // the colour is found again from the pusher's position when the target mixes
  if (tr >= 0 && tc >= 0 && tr < FHeight && tc < FWidth) {
    TMeta& t = FMeta[Index(tr, tc)];
    t.Arrivals = uint16_t((t.Arrivals & ~(15u << (4 * k))) | (unsigned(s) << (4 * k)));
    if (FSetting.PigmentMode) t.Pigment = uint8_t(t.Pigment + d);
    if (FSetting.WaterTransferMode) {
      t.Water = uint8_t(t.Water + 1);
      if (p.Water > 0) --p.Water;
    }
  }
  if (FSetting.PigmentMode && p.Pigment >= d) p.Pigment = uint8_t(p.Pigment - d);
  if (FSetting.WaterMode && p.Water > 0) --p.Water;
}

void TWaterGrid::MovePhase() {
  if (StaticPushes()) {
    // No water or pigment changes hands, so each target only has to learn who pushes into
    // it: for slot k the pushers lie on one diagonal, and the last of them in row order wins
    // (the nearest one above for directions 1 and 2, the farthest one below for 0 and 3).
    const int h = FSetting.HeightPaper;
    // A pusher at distance 1 in direction k: it has water and its step k is 1.
    auto one = [](const TMeta& p, int k) {
      return unsigned(p.Water > 0) & unsigned(((p.Steps >> (4 * k)) & 15u) == 1u);
    };
    // Each pixel writes only its own arrivals and reads only steps and water, which this
    // phase leaves alone: rows go to the cores in bands.
    ParallelRows(FHeight, FWidth, [&](int firstRow, int lastRow) {
      for (int y = firstRow; y < lastRow; ++y)
        for (int x = 0; x < FWidth; ++x) {
          if (h == 1 && y > 0 && x > 0 && y + 1 < FHeight && x + 1 < FWidth) {
            // Inside, with steps of at most 1: the four diagonal neighbours, unchecked.
            const TMeta* up = &FMeta[Index(y - 1, x)];
            const TMeta* down = &FMeta[Index(y + 1, x)];
            FMeta[Index(y, x)].Arrivals = uint16_t(one(down[1], 0) | one(up[1], 1) << 4 | one(up[-1], 2) << 8 |
                                                   one(down[-1], 3) << 12);
            continue;
          }
          unsigned arrivals = 0;
          for (int k = 0; k < 4; ++k) {
            unsigned best = 0;
            for (int sd = 1; sd <= h; ++sd) {
              const int sr = y - kRowStep[k] * sd, sc = x - kColumnStep[k] * sd;
              if (sr < 0 || sc < 0 || sr >= FHeight || sc >= FWidth) continue;
              const TMeta& p = FMeta[Index(sr, sc)];
              const bool pushes = p.Water > 0 && ((p.Steps >> (4 * k)) & 15u) == unsigned(sd);
              if (pushes && (kRowStep[k] < 0 || best == 0)) best = unsigned(sd);
            }
            arrivals |= best << (4 * k);
          }
          FMeta[Index(y, x)].Arrivals = uint16_t(arrivals);
        }
    });
    return;
  }
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) {
      const size_t i = Index(y, x);
      if (FMeta[i].Water == 0) continue;
      const TColor32 c = FColour[i];
      for (int k = 0; k < 4; ++k)
        if ((FMeta[i].Steps >> (4 * k)) & 15) MoveParticle(y, x, k, c);
    }
}

template <class F>
TColor32 TWaterGrid::ResolveSlot(int row, int column, int k, const F& colourOf) const {
  const size_t i = Index(row, column);
  const int s = (FMeta[i].Arrivals >> (4 * k)) & 15;
  if (s == 0) return FMixed[i];
  return colourOf(row - kRowStep[k] * s, column - kColumnStep[k] * s);
}

TColor32 TWaterGrid::Received(int row, int column, int k) const {
  return ResolveSlot(row, column, k, [this](int r, int c) { return FColour[Index(r, c)]; });
}

void TWaterGrid::MixPhase() { MixPhase(false); }

void TWaterGrid::MixPhase(bool keepArrivals) {
  // A pusher's colour is its colour before this phase. The rows are mixed in place in chunks
  // of consecutive rows, several chunks at a time. Within a chunk, rows above the current one
  // have been mixed already, so their earlier colours are kept in a ring of HeightPaper + 1
  // rows; the rows a chunk reads from its neighbour chunks are copied before any is mixed.
  const int h = FSetting.HeightPaper;
  const int ringRows = h + 1;
  const size_t w = size_t(FWidth);
  const int chunkRows = std::max(64, h);  // at least h: a chunk reads only its two neighbours
  const int chunks = (FHeight + chunkRows - 1) / chunkRows;
  // Per chunk: the pre-mix copies of its first h rows, then of its last h rows.
  std::vector<TColor32> edges(size_t(chunks) * 2 * size_t(h) * w);
  auto edgeRow = [&](int chunk, int part, int i) { return &edges[((size_t(chunk) * 2 + size_t(part)) * size_t(h) + size_t(i)) * w]; };
  for (int c = 0; c < chunks; ++c) {
    const int start = c * chunkRows, end = std::min(FHeight, start + chunkRows);
    for (int i = 0; i < h; ++i) {
      if (start + i < end) std::memcpy(edgeRow(c, 0, i), &FColour[Index(start + i, 0)], w * sizeof(TColor32));
      if (end - h + i >= start) std::memcpy(edgeRow(c, 1, i), &FColour[Index(end - h + i, 0)], w * sizeof(TColor32));
    }
  }
  ParallelRows(chunks, int64_t(chunkRows) * FWidth, [&](int firstChunk, int lastChunk) {
    std::vector<TColor32> ring(size_t(ringRows) * w);
    for (int c = firstChunk; c < lastChunk; ++c) {
      const int start = c * chunkRows, end = std::min(FHeight, start + chunkRows);
      for (int y = start; y < end; ++y) MixRow(y, start, end, ring, [&](int part, int i) {
        return edgeRow(c + (part == 0 ? 1 : -1), part, i);
      }, keepArrivals);
    }
  });
}

template <class F>
void TWaterGrid::MixRow(int y, int start, int end, std::vector<TColor32>& ring, const F& neighbourEdge,
                        bool keepArrivals) {
  const int h = FSetting.HeightPaper;
  const int ringRows = h + 1;
  const size_t w = size_t(FWidth);
  TColor32* colour = &FColour[Index(y, 0)];
  TColor32* mixed = &FMixed[Index(y, 0)];
  TMeta* meta = &FMeta[Index(y, 0)];
  std::memcpy(&ring[size_t(y % ringRows) * w], colour, w * sizeof(TColor32));
  const TColor32* rowAt[31] = {};  // rowAt[15 + d]: the pre-mix colours of row y + d
  for (int d = -h; d <= h; ++d) {
    const int r = y + d;
    rowAt[15 + d] = r < 0 || r >= FHeight ? nullptr
                    : r < start          ? neighbourEdge(1, r - (start - h))  // the chunk above's last rows
                    : r < y              ? &ring[size_t(r % ringRows) * w]
                    : r < end            ? &FColour[Index(r, 0)]
                                         : neighbourEdge(0, r - end);  // the chunk below's first rows
  }
  // For slot k holding pusher distance s: the row to read and the column offset. Distance 0
  // reads the pixel's own mix value. Rows outside the picture are never named by a push.
  const TColor32* rows[4][16];
  int offsets[4][16];
  for (int k = 0; k < 4; ++k)
    for (int sd = 0; sd < 16; ++sd) {
      const TColor32* r = sd == 0 || sd > h ? nullptr : rowAt[15 - kRowStep[k] * sd];
      rows[k][sd] = r ? r : mixed;
      offsets[k][sd] = r ? -kColumnStep[k] * sd : 0;
    }
  for (int x = 0; x < FWidth; ++x) {
    TMeta& m = meta[x];
    const bool smallest = FSetting.DifferenceColor && m.Water < m.Pigment;
    const unsigned a = m.Arrivals;
    const unsigned s0 = a & 15u, s1 = (a >> 4) & 15u, s2 = (a >> 8) & 15u, s3 = (a >> 12) & 15u;
    const TColor32 r0 = rows[0][s0][x + offsets[0][s0]], r1 = rows[1][s1][x + offsets[1][s1]];
    const TColor32 r2 = rows[2][s2][x + offsets[2][s2]], r3 = rows[3][s3][x + offsets[3][s3]];
    const TColor32 hi = std::max(std::max(r0, r1), std::max(r2, r3));
    const TColor32 lo = std::min(std::min(r0, r1), std::min(r2, r3));
    const TColor32 g = smallest ? lo : hi;
    const TColor32 c = colour[x];
    colour[x] = smallest ? std::min(c, g) : std::max(c, g);
    mixed[x] = g;
    if (!keepArrivals) m.Arrivals = 0;
  }
}

void NeighbourhoodMax(const TColor32* colours, int width, int height, TColor32* out) {
  const size_t w = size_t(width);
  ParallelRows(height, width, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const bool innerRow = y > 0 && y + 1 < height;
      for (int x = 0; x < width; ++x) {
        if (innerRow && x > 0 && x + 1 < width) {
          const TColor32* c = colours + size_t(y) * w + size_t(x);
          const TColor32 a = std::max(std::max(c[-w - 1], c[-w]), std::max(c[-w + 1], c[-1]));
          const TColor32 b = std::max(std::max(c[1], c[w - 1]), std::max(c[w], c[w + 1]));
          out[size_t(y) * w + size_t(x)] = std::max(a, b);
          continue;
        }
        TColor32 m = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          const int yy = y + dy;
          if (yy < 0 || yy >= height) continue;
          const TColor32* row = colours + size_t(yy) * w;
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx;
            if ((dx == 0 && dy == 0) || xx < 0 || xx >= width) continue;
            m = std::max(m, row[xx]);
          }
        }
        out[size_t(y) * w + size_t(x)] = m;
      }
    }
  });
}

TColor32 SmoothPixel(const TColor32* nm, int width, int height, int x, int y, TColor32 own) {
  const TColor32 mine = nm[size_t(y) * size_t(width) + size_t(x)];
  int count = 0, equal = 0;
  uint32_t r = 0, g = 0, b = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    const int yy = y + dy;
    if (yy < 0 || yy >= height) continue;
    for (int dx = -1; dx <= 1; ++dx) {
      const int xx = x + dx;
      if ((dx == 0 && dy == 0) || xx < 0 || xx >= width) continue;
      const TColor32 v = nm[size_t(yy) * size_t(width) + size_t(xx)];
      ++count;
      equal += v == mine;
      r += (v >> 16) & 0xFF;
      g += (v >> 8) & 0xFF;
      b += v & 0xFF;
    }
  }
  if (count == 0) return own;  // a 1 x 1 picture: nothing to smooth with
  if (equal >= 2) return mine;
  const double n = count;
  return 0xFF000000u | uint32_t(Round(r / n)) << 16 | uint32_t(Round(g / n)) << 8 | uint32_t(Round(b / n));
}

void TWaterGrid::Finish(TBitmap32& picture) {
  NeighbourhoodMax(FColour.data(), FWidth, FHeight, FMixed.data());
  const TColor32* nm = FMixed.data();
  const size_t w = size_t(FWidth);
  ParallelRows(FHeight, FWidth, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      TColor32* out = picture.ScanLine(y);
      const bool innerRow = y > 0 && y + 1 < FHeight;
      for (int x = 0; x < FWidth; ++x) {
        if (!innerRow || x == 0 || x + 1 == FWidth) {
          out[x] = SmoothPixel(nm, FWidth, FHeight, x, y, FColour[Index(y, x)]);
          continue;
        }
        // An inner pixel: its 8 neighbours without bounds checks.
        const TColor32* c = nm + size_t(y) * w + size_t(x);
        const TColor32 mine = *c;
        const TColor32 v[8] = {c[-w - 1], c[-w], c[-w + 1], c[-1], c[1], c[w - 1], c[w], c[w + 1]};
        int equal = 0;
        for (TColor32 n : v) equal += n == mine;
        if (equal >= 2) {
          out[x] = mine;
          continue;
        }
        uint32_t r = 0, g = 0, b = 0;
        for (TColor32 n : v) {
          r += (n >> 16) & 0xFF;
          g += (n >> 8) & 0xFF;
          b += n & 0xFF;
        }
        // Halves to even of sum / 8: (sum + 3 + ((sum >> 3) & 1)) >> 3.
        auto mean = [](uint32_t sum) { return (sum + 3 + ((sum >> 3) & 1)) >> 3; };
        out[x] = 0xFF000000u | mean(r) << 16 | mean(g) << 8 | mean(b);
      }
    }
  });
}

void Watercolor(TBitmap32& picture, const TWaterSetting& setting, int iterations, TRandomGen& random) {
  if (picture.Empty()) return;
  TWaterGrid grid(picture.Width(), picture.Height(), setting);
  grid.FillWaterAndPigment(random);
  grid.LoadColours(picture, random);
  if (grid.StaticPushes()) {
    // Nothing moves water or pigment: every pixel pushes into the same targets in every
    // iteration, so the pushes are found once and each iteration only mixes.
    if (iterations > 0) grid.MovePhase();
    for (int i = 0; i < iterations; ++i) grid.MixPhase(true);
  } else {
    for (int i = 0; i < iterations; ++i) {
      grid.MovePhase();
      grid.MixPhase();
    }
  }
  grid.Finish(picture);
}

// ---- The engine object ---------------------------------------------------------------------

TMainWater::TMainWater() = default;

void TMainWater::GetSetting(TWaterSetting& setting) const { setting = kWaterPresets[std::clamp(PresetIndex, 0, 3)]; }

void TMainWater::RunClick(QObject*) {
  if (FPicture.Width() == 0) {
    ShowMessage(QStringLiteral("Изображение не загружено"));
    return;
  }
  Randomize();
  TWaterSetting setting;
  GetSetting(setting);
  const int n = DetailLevel ? DetailLevel() : 1;
  Watercolor(FPicture, setting, n, DefaultRandom());
}
