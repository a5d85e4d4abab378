/*
 * Turns a 24-bit picture into an indexed one in two separate steps: IEQuantizePalette picks the
 * colours, then IEMapToPalette gives each pixel an index into them. The first step collects the
 * exact colours and falls back to median cut when there are too many. Boxes are split on a coarse
 * histogram, but their final colours are averaged from the full 8-bit pixels in another pass over
 * the picture.
 */
#include "platform/ieimage/iequantize.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace {

uint32_t Key24(TRGB c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// One box of the 32 x 32 x 32 histogram (inclusive bounds per channel).
struct Box {
  int lo[3], hi[3];
  uint64_t count = 0;
};

// Takes channel values 0 to 31; (31, 31, 31) gives 32767, the last cell of the histogram.
constexpr int Hidx(int r, int g, int b) { return (r << 10) | (g << 5) | b; }

// Pulls the bounds in to the occupied cells and recounts the pixels. Afterwards the first and last
// plane on each axis hold pixels, so a cut between them leaves neither half empty. A box without
// pixels keeps its bounds.
void Shrink(Box& box, const std::vector<uint32_t>& hist) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  uint64_t count = 0;
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
        uint32_t n = hist[Hidx(r, g, b)];
        if (!n) continue;
        count += n;
        const int v[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
          lo[c] = std::min(lo[c], v[c]);
          hi[c] = std::max(hi[c], v[c]);
        }
      }
  box.count = count;
  if (count) {
    for (int c = 0; c < 3; ++c) {
      box.lo[c] = lo[c];
      box.hi[c] = hi[c];
    }
  }
}

}  // namespace

std::vector<TRGB> IEQuantizePalette(const TIEBitmap& source, int maxColours) {
  if (source.PixelFormat() != ie24RGB) throw std::invalid_argument("quantizer needs ie24RGB");
  maxColours = std::clamp(maxColours, 1, 256);
  std::vector<TRGB> palette;
  {
    // Exact palette when the picture has few enough colours.
    std::unordered_map<uint32_t, int> seen;
    bool tooMany = false;
    for (int y = 0; y < source.Height() && !tooMany; ++y) {
      const TRGB* row = source.RGBLine(y);
      for (int x = 0; x < source.Width(); ++x) {
        if (seen.emplace(Key24(row[x]), 0).second) {
          if (int(seen.size()) > maxColours) {
            tooMany = true;
            break;
          }
          palette.push_back(row[x]);
        }
      }
    }
    if (!tooMany) {
      // A picture without pixels still gets one entry, because IEMapToPalette refuses an empty
      // palette.
      if (palette.empty()) palette.push_back(TRGB{});
      return palette;
    }
  }
  palette.clear();

  std::vector<uint32_t> hist(32 * 32 * 32, 0);
  for (int y = 0; y < source.Height(); ++y) {
    const TRGB* row = source.RGBLine(y);
    for (int x = 0; x < source.Width(); ++x) {
      uint32_t& n = hist[Hidx(row[x].r >> 3, row[x].g >> 3, row[x].b >> 3)];
      // Stops at the top value; wrapping to 0 would make a full cell look empty to Shrink.
      if (n != UINT32_MAX) ++n;
    }
  }
  std::vector<Box> boxes(1);
  boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
  Shrink(boxes[0], hist);
  while (int(boxes.size()) < maxColours) {
    // Split the box with the largest (range x pixel count) along its longest side.
    int best = -1;
    uint64_t bestScore = 0;
    int bestAxis = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      int axis = 0;
      for (int c = 1; c < 3; ++c)
        if (b.hi[c] - b.lo[c] > b.hi[axis] - b.lo[axis]) axis = c;
      int range = b.hi[axis] - b.lo[axis];
      if (range == 0) continue;
      // A crowded box can beat a wider one: range 10 with 100 pixels scores 1000, range 31 with 20
      // pixels only 620.
      uint64_t score = uint64_t(range) * b.count;
      if (score > bestScore) {
        bestScore = score;
        best = int(i);
        bestAxis = axis;
      }
    }
    // Only single-cell boxes are left, so the palette may stay smaller than maxColours: the 512
    // colours from (0, 0, 0) to (7, 7, 7) share one cell and give one entry.
    if (best < 0) break;
    Box box = boxes[size_t(best)];
    // Median along the axis: the plane where the cumulative count reaches half.
    std::vector<uint64_t> planes(32, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
      for (int g = box.lo[1]; g <= box.hi[1]; ++g)
        for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
          const int v[3] = {r, g, b};
          planes[size_t(v[bestAxis])] += hist[Hidx(r, g, b)];
        }
    uint64_t half = box.count / 2, acc = 0;
    int cut = box.lo[bestAxis];
    // Ends before the last plane, so cut + 1 stays inside the box. With planes 4 to 7 holding 1,
    // 1, 1 and 5 pixels, half is 4, the sum reaches only 3, and the cut falls after plane 6.
    for (int p = box.lo[bestAxis]; p < box.hi[bestAxis]; ++p) {
      acc += planes[size_t(p)];
      cut = p;
      if (acc >= half) break;
    }
    Box a = box, b = box;
    a.hi[bestAxis] = cut;
    b.lo[bestAxis] = cut + 1;
    Shrink(a, hist);
    Shrink(b, hist);
    boxes[size_t(best)] = a;
    if (b.count) boxes.push_back(b);
  }
  // Each entry is the mean of the pixels in its box.
  std::vector<uint64_t> sums(boxes.size() * 4, 0);
  // Maps each histogram cell to its box. Boxes never overlap, and cells outside them stay -1.
  std::vector<int> boxOf(32 * 32 * 32, -1);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
      for (int g = b.lo[1]; g <= b.hi[1]; ++g)
        for (int bb = b.lo[2]; bb <= b.hi[2]; ++bb) boxOf[Hidx(r, g, bb)] = int(i);
  }
  for (int y = 0; y < source.Height(); ++y) {
    const TRGB* row = source.RGBLine(y);
    for (int x = 0; x < source.Width(); ++x) {
      int i = boxOf[Hidx(row[x].r >> 3, row[x].g >> 3, row[x].b >> 3)];
      if (i < 0) continue;
      uint64_t* s = &sums[size_t(i) * 4];
      s[0] += row[x].r;
      s[1] += row[x].g;
      s[2] += row[x].b;
      s[3] += 1;
    }
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    const uint64_t* s = &sums[i * 4];
    if (!s[3]) continue;
    // Adding half the count rounds to nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3.
    palette.push_back(MakeRGB(uint8_t((s[0] + s[3] / 2) / s[3]), uint8_t((s[1] + s[3] / 2) / s[3]),
                              uint8_t((s[2] + s[3] / 2) / s[3])));
  }
  if (palette.empty()) palette.push_back(TRGB{});
  return palette;
}

TIEBitmap IEMapToPalette(const TIEBitmap& source, const std::vector<TRGB>& palette) {
  if (source.PixelFormat() != ie24RGB) throw std::invalid_argument("palette mapping needs ie24RGB");
  if (palette.empty() || palette.size() > 256) throw std::invalid_argument("bad palette size");
  TIEBitmap out(source.Width(), source.Height(), ie8p);
  out.SetPalette(palette);
  // Each distinct colour searches the palette once; repeated pixels reuse the stored index, which
  // fits a byte because the palette has at most 256 entries.
  std::unordered_map<uint32_t, uint8_t> cache;
  for (int y = 0; y < source.Height(); ++y) {
    const TRGB* row = source.RGBLine(y);
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) {
      const uint32_t key = Key24(row[x]);
      auto it = cache.find(key);
      if (it == cache.end()) {
        int best = 0;
        int bestD = INT32_MAX;
        for (size_t i = 0; i < palette.size(); ++i) {
          int dr = int(palette[i].r) - row[x].r, dg = int(palette[i].g) - row[x].g,
              db = int(palette[i].b) - row[x].b;
          // At most 3 * 255 * 255 = 195075, so the first entry always beats the starting value.
          int d = dr * dr + dg * dg + db * db;
          if (d < bestD) {
            bestD = d;
            best = int(i);
          }
        }
        it = cache.emplace(key, uint8_t(best)).first;
      }
      dst[x] = it->second;
    }
  }
  return out;
}
