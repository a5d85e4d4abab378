// Odd-but-valid files of every reader, generated here: each must give the picture every other
// program shows (pixels and transparency), or, for hostile ones, a refusal.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <cstring>
#include <functional>

#include "platform/formats/formats.h"
#include "platform/ieimage/iecodecs.h"
#include "tests/platform/formats/fixtures.h"
#include "tests/platform/ieimage/test_util.h"

namespace {

using namespace fixtures;
using Reader = void (*)(std::span<const uint8_t>, TIEBitmap*, TIOParams&);

// The picture a file must give: colours row by row, and alpha (empty: opaque everywhere).
struct Picture {
  int w = 0, h = 0;
  // Has w * h entries; alpha, when given, has as many in the same order.
  std::vector<TRGB> px;
  std::vector<int> alpha;
};

// Expands each level to equal red, green and blue, the way a reader's grey picture comes out of
// PixelRGB.
Picture Grey(int w, int h, std::vector<int> v, std::vector<int> alpha = {}) {
  Picture p{w, h, {}, std::move(alpha)};
  for (int g : v) p.px.push_back(MakeRGB(uint8_t(g), uint8_t(g), uint8_t(g)));
  return p;
}

// A file, its reader and the picture it must give. The test at the end runs all of them through
// the same checks.
struct Case {
  std::string name;
  std::vector<uint8_t> file;
  Reader read;
  Picture want;
  int tolerance = 1;  // per channel
};

// ---- PNG

// Adam7 passes: start column, start row, column step, row step.
constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// An interlaced 16-bit PNG whose sample c of pixel (x, y) is k * 257 (k 8-bit), so that
// every reader agrees on the 8-bit value k.
Case InterlacedPng16(const char* name, int colourType, int samples) {
  // One more than the 8 x 8 cell of Adam7, so that passes reach into a second cell and have rows
  // and columns that end early.
  const int w = 9, h = 9;
  auto k = [](int x, int y, int c) { return (x * 37 + y * 71 + c * 53) % 256; };
  const bool alpha = colourType == 4 || colourType == 6;
  // Every fourth diagonal is fully transparent; the colours there are not compared.
  auto alphaOf = [&](int x, int y) { return (x + y) % 4 == 0 ? 0 : (x * 40 + y * 25) % 256; };
  std::vector<uint8_t> raw;
  for (const auto& p : kAdam7)
    for (int y = p[1]; y < h; y += p[3]) {
      // A pass without columns has no rows at all, not even filter bytes. With w = 9 no pass is
      // empty.
      if (p[0] >= w) break;
      // Filter type 0: the samples of the row are stored as they are.
      raw.push_back(0);
      for (int x = p[0]; x < w; x += p[2])
        for (int c = 0; c < samples; ++c) {
          // Multiplying by 257 repeats the byte: 18 becomes 0x1212. Taking the high byte and
          // scaling by 255 / 65535 then both give 18 again.
          const int v = (alpha && c == samples - 1 ? alphaOf(x, y) : k(x, y, c)) * 257;
          AppendBE(raw, uint32_t(v), 2);
        }
    }
  std::vector<uint8_t> f = PngHeader(w, h, 16, colourType, 1);
  PngChunk(f, "IDAT", Deflate(raw));
  PngChunk(f, "IEND", {});
  Picture want{w, h, {}, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool grey = colourType == 0 || colourType == 4;
      // For the grey types sample 0 stands for all three channels; a second sample is alpha.
      want.px.push_back(grey ? MakeRGB(uint8_t(k(x, y, 0)), uint8_t(k(x, y, 0)), uint8_t(k(x, y, 0)))
                             : MakeRGB(uint8_t(k(x, y, 0)), uint8_t(k(x, y, 1)), uint8_t(k(x, y, 2))));
      if (alpha) want.alpha.push_back(alphaOf(x, y));
    }
  return {name, f, IEReadPNG, want};
}

// A 16-bit grey PNG of the levels 0x4040 and 0xC0C0 with the given chunks before its data.
std::vector<uint8_t> Png16WithChunks(const std::function<void(std::vector<uint8_t>&)>& chunks) {
  std::vector<uint8_t> f = PngHeader(2, 1, 16, 0);
  // Inserted between header and data, where PNG requires gAMA and iCCP to stand.
  chunks(f);
  // A filter byte, then two big-endian samples. Both bytes of a sample are equal, so they are 64
  // and 192 in 8 bits.
  PngChunk(f, "IDAT", Deflate({0, 0x40, 0x40, 0xC0, 0xC0}));
  PngChunk(f, "IEND", {});
  return f;
}

std::vector<uint8_t> IccpChunk() {
  // Profile name with its ending zero, then compression method 0. The compressed body is filler
  // and no usable profile, so the samples must come through unchanged.
  std::vector<uint8_t> body = Bytes({'i', 'c', 'c', 0, 0});
  Append(body, Deflate(std::vector<uint8_t>(200, 3)));
  return body;
}

// ---- TIFF

std::vector<TiffTag> TiffBase(uint32_t w, uint32_t h, std::vector<uint32_t> bps, uint32_t photometric) {
  // One uncompressed strip that holds all rows. Callers append what their case needs, such as
  // orientation, sample format or extra samples.
  return {{256, 4, {w}},   {257, 4, {h}}, {258, 3, bps}, {259, 3, {1}}, {262, 3, {photometric}},
          {277, 3, {uint32_t(bps.size())}}, {278, 4, {h}}};
}

// Stored rows 10 20 30 / 40 50 60; the pictures as seen for orientations 1 to 8.
const std::vector<int> kSeen[9] = {{},
                                             {10, 20, 30, 40, 50, 60},
                                             {30, 20, 10, 60, 50, 40},
                                             {60, 50, 40, 30, 20, 10},
                                             {40, 50, 60, 10, 20, 30},
                                             {10, 40, 20, 50, 30, 60},
                                             {40, 10, 50, 20, 60, 30},
                                             {60, 30, 50, 20, 40, 10},
                                             {30, 60, 20, 50, 10, 40}};

// The 3 x 2 stored grey levels `stored` (in the order 10 .. 60 above) as seen in orientation o.
Picture SeenAs(uint32_t o, const std::vector<int>& stored) {
  std::vector<int> seen;
  // The table's 10 .. 60 serve as names of the stored positions 0 .. 5. Orientation 6 begins with
  // 40, so its first pixel seen is stored[3], the start of the second row.
  for (int v : kSeen[o]) seen.push_back(stored[size_t(v / 10 - 1)]);
  // Orientations 5 to 8 swap rows and columns, so the 3 x 2 picture is seen as 2 x 3.
  return Grey(o >= 5 ? 2 : 3, o >= 5 ? 3 : 2, seen);
}

Case TiffOrientation(uint32_t o) {
  // Six different levels, so that each of the eight orientations gives a picture of its own.
  std::vector<TiffTag> tags = TiffBase(3, 2, {8}, 1);
  tags.push_back({274, 3, {o}});
  return {"tiff orientation " + std::to_string(o), HandTiff(tags, {10, 20, 30, 40, 50, 60}), IEReadTIFF,
          SeenAs(o, {10, 20, 30, 40, 50, 60})};
}

// A bilevel (1-bit, min-is-white) picture whose stored rows are black white white / black
// black white, so that each orientation gives a different picture.
const std::vector<int> kBilevelStored = {0, 255, 255, 0, 0, 255};

Case BilevelOrientation(uint32_t o) {
  // Photometric 0 is min-is-white. 0x80 starts with the bits 100 and 0xC0 with 110, which are the
  // two rows of kBilevelStored.
  std::vector<TiffTag> tags = TiffBase(3, 2, {1}, 0);
  tags.push_back({274, 3, {o}});
  // Min-is-white: 1 is black. Rows are padded to whole bytes.
  return {"tiff bilevel orientation " + std::to_string(o), HandTiff(tags, {0x80, 0xC0}), IEReadTIFF,
          SeenAs(o, kBilevelStored)};
}

// Values one after another in little-endian order, for 16-bit and 32-bit samples.
std::vector<uint8_t> LE(std::initializer_list<uint32_t> values, int bytes) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) AppendLE(out, v, bytes);
  return out;
}

// A TIFF written by libtiff itself: `setup` sets the layout, rows are given as RGB.
std::vector<uint8_t> LibtiffFile(uint32_t w, uint32_t h, const std::function<void(TIFF*)>& setup,
                                 const std::function<TRGB(uint32_t, uint32_t)>& colour, bool tiled) {
  TempDir dir;
  const std::string path = dir.File("t.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  // The caller's tags must be set before the first row or tile is written, because libtiff then
  // fixes the layout.
  setup(t);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const TRGB c = colour(x, y);
      uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  if (tiled) {
    uint32_t tw = 0, th = 0;
    // The tile size is read back because it was chosen inside `setup`.
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    std::vector<uint8_t> tile(size_t(tw) * th * 3);
    for (uint32_t ty = 0; ty < h; ty += th)
      for (uint32_t tx = 0; tx < w; tx += tw) {
        // The same buffer serves all tiles. Clearing it keeps pixels of the previous tile out of
        // the padding: at 20 x 18 with tiles of 16, the right-hand tiles use 4 columns and the
        // lower ones 2 rows.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = ty; y < std::min(h, ty + th); ++y)
          for (uint32_t x = tx; x < std::min(w, tx + tw); ++x)
            std::memcpy(&tile[(size_t(y - ty) * tw + (x - tx)) * 3], &rgb[(size_t(y) * w + x) * 3], 3);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, &rgb[size_t(y) * w * 3], y, 0);
  }
  // Closing writes the directory, so the file is complete and can be read back only after this.
  TIFFClose(t);
  return ReadBytes(path);
}

// A TIFF of one-sample pixels written by libtiff: `setup` sets the layout (bits per sample
// 1 or 8, photometric, compression, tiles); `sample` gives the stored value of each pixel.
std::vector<uint8_t> LibtiffGreyFile(uint32_t w, uint32_t h, int bits, const std::function<void(TIFF*)>& setup,
                                     const std::function<uint8_t(uint32_t, uint32_t)>& sample) {
  TempDir dir;
  const std::string path = dir.File("g.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  setup(t);
  // Rows (of a tile or of the picture) packed most significant bit first.
  auto pack = [&](uint32_t x0, uint32_t y, uint32_t n, uint8_t* out) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t x = x0 + i;
      // Tiles reach beyond the picture; what lies outside is stored as 0 and `sample` is not
      // called for it.
      const uint8_t v = x < w && y < h ? sample(x, y) : 0;
      // For 1-bit samples only the set bits are written, so the buffer must start as zeros: i = 10
      // sets 0x20 in byte 1.
      if (bits == 8) out[i] = v;
      else if (v) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
  };
  // Set by the caller's tags: a tile width in `setup` makes the file tiled.
  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    // Rounded up to whole bytes: 16 pixels take 2 bytes at 1 bit and 16 at 8 bits.
    const size_t rowBytes = (size_t(tw) * size_t(bits) + 7) / 8;
    for (uint32_t ty = 0; ty < h; ty += th)
      for (uint32_t tx = 0; tx < w; tx += tw) {
        std::vector<uint8_t> tile(rowBytes * th, 0);
        // Packs all th rows, also those below the picture, which stay zero.
        for (uint32_t r = 0; r < th; ++r) pack(tx, ty + r, tw, &tile[r * rowBytes]);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    for (uint32_t y = 0; y < h; ++y) {
      std::vector<uint8_t> row((size_t(w) * size_t(bits) + 7) / 8, 0);
      pack(0, y, w, row.data());
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  }
  TIFFClose(t);
  return ReadBytes(path);
}

// Takes the same colour function as LibtiffFile, so that the file and the picture expected from it
// cannot drift apart.
Picture PictureOf(uint32_t w, uint32_t h, const std::function<TRGB(uint32_t, uint32_t)>& colour) {
  Picture p{int(w), int(h), {}, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) p.px.push_back(colour(x, y));
  return p;
}

// Files with compression or tiles, which are left to libtiff to write. The lossy ones get a
// tolerance of 6 levels.
std::vector<Case> LibtiffCases() {
  std::vector<Case> cases;
  // Smooth colours survive JPEG and chroma subsampling within a few levels.
  const auto smooth = [](uint32_t x, uint32_t y) { return MakeRGB(uint8_t(100 + x * 4), uint8_t(60 + y * 4), 150); };
  // Neighbouring pixels differ strongly, which suits lossless LZW only. Blue may wrap at 256 (31 *
  // 9 = 279 gives 23), the same in the file and in the expectation.
  const auto sharp = [](uint32_t x, uint32_t y) { return MakeRGB(uint8_t(x * 12), uint8_t(y * 13), uint8_t((x ^ y) * 9)); };
  cases.push_back({"tiff tiled lzw rgb",
                   LibtiffFile(20, 18, [](TIFF* t) {
                     TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
                     TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
                     // 20 x 18 pixels in tiles of 16 x 16 need four tiles, three of them partly
                     // empty.
                     TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(16));
                     TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(16));
                   }, sharp, true),
                   IEReadTIFF, PictureOf(20, 18, sharp)});
  cases.push_back({"tiff jpeg ycbcr",
                   LibtiffFile(16, 16, [](TIFF* t) {
                     // Compression comes first, because the JPEG colour mode and quality are tags
                     // that libtiff knows only once the JPEG codec is chosen.
                     TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG));
                     TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
                     // Lets the rows be handed over as RGB; libtiff converts them to the YCbCr
                     // that is stored.
                     TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                     TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
                     TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
                   }, smooth, false),
                   IEReadTIFF, PictureOf(16, 16, smooth), 6});
  // JPEG-compressed CMYK: written from ink amounts that make the same smooth colours.
  cases.push_back({"tiff jpeg cmyk",
                   [&] {
                     TempDir dir;
                     const std::string path = dir.File("c.tif");
                     TIFF* t = TIFFOpen(path.c_str(), "w");
                     TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(16));
                     TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(16));
                     TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
                     TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
                     TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
                     TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
                     TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG));
                     TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
                     TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
                     std::vector<uint8_t> row(16 * 4);
                     for (uint32_t y = 0; y < 16; ++y) {
                       for (uint32_t x = 0; x < 16; ++x) {
                         const TRGB c = smooth(x, y);
                         uint8_t* p = &row[x * 4];
                         // Ink is what the colour lacks: a red of 100 needs 155 of cyan. Without
                         // black ink, 255 - ink gives the colour back.
                         p[0] = uint8_t(255 - c.r), p[1] = uint8_t(255 - c.g), p[2] = uint8_t(255 - c.b), p[3] = 0;
                       }
                       TIFFWriteScanline(t, row.data(), y, 0);
                     }
                     TIFFClose(t);
                     return ReadBytes(path);
                   }(),
                   IEReadTIFF, PictureOf(16, 16, smooth), 6});
  return cases;
}

std::vector<Case> TiffCases() {
  std::vector<Case> cases = LibtiffCases();
  // All eight values of the orientation tag, with plain 8-bit rows.
  for (uint32_t o = 1; o <= 8; ++o) cases.push_back(TiffOrientation(o));
  {
    std::vector<TiffTag> t = TiffBase(3, 1, {8, 8, 8, 8}, 2);
    // The stored colours are already multiplied by alpha and must be divided again: 100 * 255 /
    // 128 is 199, 50 gives 100 and 20 gives 40. The middle pixel has alpha 0 and so no colour to
    // recover.
    t.push_back({338, 3, {1}});  // associated alpha
    cases.push_back({"tiff 8-bit associated alpha", HandTiff(t, {100, 50, 20, 128, 0, 0, 0, 0, 30, 60, 90, 255}),
                     IEReadTIFF, {3, 1, {MakeRGB(199, 100, 40), {}, MakeRGB(30, 60, 90)}, {128, 0, 255}}});
  }
  // n-bit samples scale to 8 bits rounded, (v * 255 + max / 2) / max: 2048 of 4095 is 128
  // (127.53), 9 is 1 (0.56), and 32896 of 65535 is 128 (128.0).
  cases.push_back({"tiff 12-bit grey", HandTiff(TiffBase(4, 1, {12}, 1), {0x00, 0x0F, 0xFF, 0x80, 0x00, 0x09}),
                   IEReadTIFF, Grey(4, 1, {0, 255, 128, 1}), 0});
  // 129 is the lowest 16-bit level that becomes 1: (129 * 255 + 32767) / 65535 is just above 1,
  // while 128 stays below it.
  cases.push_back({"tiff 16-bit grey", HandTiff(TiffBase(3, 1, {16}, 1), LE({32896, 129, 65535}, 2)), IEReadTIFF,
                   Grey(3, 1, {128, 1, 255}), 0});
  // 0x1B is 00 01 10 11, the four possible levels, and 255 / 3 = 85 is the step between them.
  cases.push_back({"tiff 2-bit grey", HandTiff(TiffBase(4, 1, {2}, 1), {0x1B}), IEReadTIFF, Grey(4, 1, {0, 85, 170, 255}), 0});
  // A 16-bit grey file that only uses 0 and 1 is still scaled by its depth: both are black.
  cases.push_back({"tiff 16-bit grey of the levels 0 and 1", HandTiff(TiffBase(2, 1, {16}, 1), LE({0, 1}, 2)),
                   IEReadTIFF, Grey(2, 1, {0, 0}), 0});
  // Signed samples: -32768 .. 32767 shifted by 32768 onto 0 .. 65535, then scaled.
  for (uint32_t photometric : {1u, 0u}) {
    std::vector<TiffTag> t = TiffBase(5, 1, {16}, photometric);
    // Tag 339 is the sample format; 2 means signed integers.
    t.push_back({339, 3, {2}});
    // -1 is shifted to 32767 and rounds to 127, while 0 and 1 become 32768 and 32769 and round to
    // 128. A tolerance of 0 keeps the two sides of the middle apart.
    const std::vector<int> levels = {0, 128, 255, 127, 128};
    std::vector<int> seen = levels;
    // Min-is-white turns the scale round after the shift, so 128 is seen as 127 and 0 as 255.
    if (photometric == 0)
      for (int& v : seen) v = 255 - v;
    cases.push_back({photometric ? "tiff 16-bit signed grey" : "tiff 16-bit signed grey, min-is-white",
                     HandTiff(t, LE({0x8000, 0, 0x7FFF, 0xFFFF, 1}, 2)), IEReadTIFF, Grey(5, 1, seen), 0});
  }
  {
    std::vector<TiffTag> t = TiffBase(2, 1, {16, 16, 16}, 2);
    // One format value for each sample. 0xC000 is -16384, shifted to 16384, which is 63.75 and so
    // 64.
    t.push_back({339, 3, {2, 2, 2}});
    cases.push_back({"tiff 16-bit signed rgb", HandTiff(t, LE({0x7FFF, 0x8000, 0, 0x8000, 0x7FFF, 0xC000}, 2)),
                     IEReadTIFF, {2, 1, {MakeRGB(255, 0, 128), MakeRGB(0, 255, 64)}, {}}, 0});
  }
  {
    std::vector<TiffTag> t = TiffBase(3, 1, {8}, 1);
    // At 8 bits the shift is 128: 0x80 is -128 and becomes 0, while 0x7F becomes 255.
    t.push_back({339, 3, {2}});
    cases.push_back({"tiff 8-bit signed grey", HandTiff(t, {0x80, 0x00, 0x7F}), IEReadTIFF, Grey(3, 1, {0, 128, 255}), 0});
  }
  // Floating-point samples: 0 .. 1 onto 0 .. 255, clamped, not-a-number as 0.
  {
    std::vector<uint8_t> f;
    // 0.5 is 127.5 and rounds to 128. 1.5 and infinity end at 255, -0.25 at 0, and 0.2 is exactly
    // 51.
    for (float v : {0.0f, 0.5f, 1.0f, 1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 0.2f,
                    std::numeric_limits<float>::infinity()})
      AppendLE(f, std::bit_cast<uint32_t>(v), 4);
    std::vector<TiffTag> t = TiffBase(8, 1, {32}, 1);
    // Sample format 3 is floating point. Without this tag the same 32 bits would be taken as
    // integers.
    t.push_back({339, 3, {3}});
    cases.push_back({"tiff 32-bit float grey", HandTiff(t, f), IEReadTIFF, Grey(8, 1, {0, 128, 255, 255, 0, 0, 51, 255}), 0});
    std::vector<uint8_t> d;
    // Doubles are written byte by byte because AppendLE takes 32 bits at most. 0.9 is 229.5 and is
    // expected as 230.
    for (double v : {0.0, 0.5, 1.0, 7.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 0.2, 0.9})
      for (int i = 0; i < 8; ++i) d.push_back(uint8_t(std::bit_cast<uint64_t>(v) >> (8 * i)));
    std::vector<TiffTag> g64 = TiffBase(8, 1, {64}, 1);
    g64.push_back({339, 3, {3}});
    cases.push_back({"tiff 64-bit float grey", HandTiff(g64, d), IEReadTIFF, Grey(8, 1, {0, 128, 255, 255, 0, 0, 51, 230}), 0});
    std::vector<TiffTag> rgb = TiffBase(2, 1, {32, 32, 32}, 2);
    rgb.push_back({339, 3, {3, 3, 3}});
    std::vector<uint8_t> px;
    // 0.25 is 63.75 and gives 64, 0.6 gives 153, and 2.0 is cut to 255.
    for (float v : {1.0f, 0.0f, 0.25f, 0.0f, 0.6f, 2.0f}) AppendLE(px, std::bit_cast<uint32_t>(v), 4);
    cases.push_back({"tiff 32-bit float rgb", HandTiff(rgb, px), IEReadTIFF,
                     {2, 1, {MakeRGB(255, 0, 64), MakeRGB(0, 153, 255)}, {}}, 0});
  }
  // Written by libtiff: floating-point samples with the floating-point predictor.
  cases.push_back({"tiff 32-bit float rgb, lzw with predictor",
                   [] {
                     TempDir dir;
                     const std::string path = dir.File("f.tif");
                     TIFF* t = TIFFOpen(path.c_str(), "w");
                     TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(4));
                     TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(2));
                     TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(32));
                     TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
                     TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
                     TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
                     TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
                     TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
                     // The predictor belongs to the LZW codec, so it is set after the compression.
                     // It rearranges the bytes of the floats before coding, and reading has to
                     // undo this.
                     TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_FLOATINGPOINT));
                     for (uint32_t y = 0; y < 2; ++y) {
                       std::vector<float> row;
                       for (uint32_t x = 0; x < 4; ++x)
                         for (uint32_t c = 0; c < 3; ++c) row.push_back(float(x * 20 + y * 100 + c * 10) / 255.0f);
                       TIFFWriteScanline(t, row.data(), y, 0);
                     }
                     TIFFClose(t);
                     return ReadBytes(path);
                   }(),
                   IEReadTIFF, PictureOf(4, 2, [](uint32_t x, uint32_t y) {
                     // The stored value is this number divided by 255, so the exact 8-bit level
                     // must come back. The largest is 60 + 100 + 20 = 180.
                     const int v = int(x * 20 + y * 100);
                     return MakeRGB(uint8_t(v), uint8_t(v + 10), uint8_t(v + 20));
                   }), 0});
  {
    std::vector<TiffTag> t = TiffBase(2, 1, {32, 32, 32}, 2);
    // Format 1, unsigned integers: 32 bits alone must not make the reader take the samples for
    // floats. 0x80000000 is half the range and gives 128.
    t.push_back({339, 3, {1, 1, 1}});
    cases.push_back({"tiff 32-bit integer rgb", HandTiff(t, LE({0xFFFFFFFF, 0, 0x80000000, 0, 0xFFFFFFFF, 0}, 4)),
                     IEReadTIFF, {2, 1, {MakeRGB(255, 0, 128), MakeRGB(0, 255, 0)}, {}}});
  }
  // Full cyan, full black, no ink, and magenta with yellow. No ink must be white, so a reader with
  // the scale turned round fails at once.
  cases.push_back({"tiff 16-bit cmyk",
                   HandTiff(TiffBase(4, 1, {16, 16, 16, 16}, 5),
                            LE({65535, 0, 0, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 0, 65535, 65535, 0}, 2)),
                   IEReadTIFF,
                   {4, 1, {MakeRGB(0, 255, 255), MakeRGB(0, 0, 0), MakeRGB(255, 255, 255), MakeRGB(255, 0, 0)}, {}}});
  {
    std::vector<TiffTag> t = TiffBase(2, 1, {16, 16, 16}, 2);
    // The data holds both reds, then both greens, then both blues. The first pixel is made of
    // values 1, 3 and 5 of the list.
    t.push_back({284, 3, {2}});  // one plane per sample
    cases.push_back({"tiff 16-bit separate planes", HandTiff(t, LE({65535, 0, 0, 128 * 257, 50 * 257, 65535}, 2), 3),
                     IEReadTIFF, {2, 1, {MakeRGB(255, 0, 50), MakeRGB(0, 128, 255)}, {}}});
  }
  {
    std::vector<TiffTag> t = TiffBase(2, 1, {4}, 3);
    // A TIFF colour map lists all reds, then all greens, then all blues, in 16 bits. Here red
    // rises and blue falls by 17 * 257 a step, which is 17 in 8 bits.
    std::vector<uint32_t> map;
    for (int c = 0; c < 3; ++c)
      for (uint32_t i = 0; i < 16; ++i) map.push_back(c == 0 ? i * 17 * 257 : c == 1 ? 0 : 65535 - i * 17 * 257);
    t.push_back({320, 3, map});
    // 0x1E holds the indices 1 and 14: red 17 with blue 238, then the reverse.
    cases.push_back({"tiff 4-bit palette", HandTiff(t, {0x1E}), IEReadTIFF,
                     {2, 1, {MakeRGB(17, 0, 238), MakeRGB(238, 0, 17)}, {}}});
  }
  // Every decoding path applies the orientation: bilevel rows, CCITT Group 4 in strips and
  // in tiles, 8-bit tiles, and the RGBA interface (uncompressed YCbCr).
  const auto stored = [](const std::vector<int>& v) {
    // The vector is captured by value, so the returned function stays usable after the call. The 3
    // is the width of the stored picture.
    return [v](uint32_t x, uint32_t y) { return uint8_t(v[size_t(y) * 3 + x]); };
  };
  const std::vector<int> grey = {10, 20, 30, 40, 50, 60};
  for (uint32_t o = 1; o <= 8; ++o) {
    const std::string n = " orientation " + std::to_string(o);
    cases.push_back(BilevelOrientation(o));
    // Min-is-white: the stored 1s are the black pixels.
    const auto ink = [](uint32_t x, uint32_t y) { return uint8_t(kBilevelStored[size_t(y) * 3 + x] == 0); };
    for (bool tiled : {false, true})
      cases.push_back({std::string("tiff group 4") + (tiled ? " tiles" : " strips") + n,
                       LibtiffGreyFile(3, 2, 1, [o, tiled](TIFF* t) {
                         TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
                         TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
                         TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(o));
                         if (tiled) {
                           // TIFF tile sides are multiples of 16, so the 3 x 2 picture sits in the
                           // corner of one tile. Turning the whole tile instead of the picture
                           // would bring padding into view.
                           TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(16));
                           TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(16));
                         }
                       }, ink),
                       IEReadTIFF, SeenAs(o, kBilevelStored)});
    cases.push_back({"tiff grey tiles" + n,
                     LibtiffGreyFile(3, 2, 8, [o](TIFF* t) {
                       TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
                       TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
                       TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(o));
                       TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(16));
                       TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(16));
                     }, stored(grey)),
                     IEReadTIFF, SeenAs(o, grey)});
    // YCbCr of neutral colours (Cb = Cr = 128) without subsampling: Y is the grey level.
    std::vector<TiffTag> t = TiffBase(3, 2, {8, 8, 8}, 6);
    t.push_back({274, 3, {o}});
    // Tag 530 gives the chroma subsampling. 1 x 1 is stated because the default of 2 x 2 would
    // store the samples in another arrangement.
    t.push_back({530, 3, {1, 1}});
    std::vector<uint8_t> ycc;
    for (int v : grey) Append(ycc, Bytes({v, 128, 128}));
    // The tolerance of 2 allows for rounding in the conversion from YCbCr.
    cases.push_back({"tiff ycbcr through the rgba interface" + n, HandTiff(t, ycc), IEReadTIFF, SeenAs(o, grey), 2});
  }
  return cases;
}

// ---- TGA, BMP, GIF

std::vector<uint8_t> TgaGreyAlpha(bool rle, bool topLeft) {
  // Type 3 is raw grey and 11 run-length grey. Each pixel has 16 bits, grey and alpha, and the
  // last byte states 8 alpha bits, with 0x20 for rows stored from the top.
  std::vector<uint8_t> f = Bytes({0, 0, rle ? 11 : 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 16, 8 | (topLeft ? 0x20 : 0)});
  // Rows as seen: (10, 255) (20, 0) / (30, 128) (30, 128).
  const std::vector<uint8_t> top = {10, 255, 20, 0}, bottom = {30, 128, 30, 128};
  // Without the top-left bit the lower row comes first in the file, so both layouts must give the
  // same picture.
  const std::vector<uint8_t>& first = topLeft ? top : bottom;
  const std::vector<uint8_t>& second = topLeft ? bottom : top;
  for (const auto* row : {&first, &second}) {
    if (!rle) {
      Append(f, *row);
    } else if ((*row)[0] == (*row)[2]) {
      // 0x81 is a run packet: the low seven bits plus one say that the pixel counts twice.
      Append(f, {0x81, (*row)[0], (*row)[1]});
    } else {
      // 0x01 announces two pixels stored one by one.
      f.push_back(0x01);
      Append(f, *row);
    }
  }
  return f;
}

std::vector<uint8_t> Gif(bool transparency) {
  std::vector<uint8_t> f = Bytes({'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0x81, 3, 0});
  Append(f, Bytes({255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255}));  // red, blue, green, white
  // A graphic control extension whose flag makes index 2, green, transparent. The frame itself
  // does not use that index.
  if (transparency) Append(f, Bytes({0x21, 0xF9, 4, 1, 0, 0, 2, 0}));
  Append(f, Bytes({0x2C, 1, 0, 1, 0, 2, 0, 1, 0, 0}));  // a 2 x 1 frame at (1, 1)
  Append(f, Bytes({2, 2, 0x44, 0x0A, 0, 0x3B}));        // indices 0 and 1
  return f;
}

// The frame covers entries 5 and 6, row 1 and columns 1 and 2 of the 4 x 3 screen. Around it the
// opaque file shows the background colour, index 3, and the transparent one shows nothing.
Picture GifPicture(bool transparency) {
  const TRGB white = MakeRGB(255, 255, 255), red = MakeRGB(255, 0, 0), blue = MakeRGB(0, 0, 255);
  const TRGB out = transparency ? MakeRGB(0, 255, 0) : white;
  Picture p{4, 3, {out, out, out, out, out, red, blue, out, out, out, out, out}, {}};
  if (transparency) p.alpha = {0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0};
  return p;
}

std::vector<uint8_t> Saved(const TIEBitmap& b, TIOFileType type) {
  TIEBitmap copy = b;
  return TImageEnIO(&copy).SaveToBuffer(type);
}

// A progressive JPEG with an EXIF block (holding a thumbnail) moved behind its picture data,
// in place of the end marker: the file then ends with the thumbnail's end marker. With `cut`
// the block is cut short, so that it claims more bytes than the file holds.
std::vector<uint8_t> JpegWithExifAtTheEnd(const TIEBitmap& pic, bool cut) {
  TIEBitmap copy = pic;
  TImageEnIO io(&copy);
  io.Params.JPEG_Progressive = true;
  io.Params.EXIF_HasEXIFData = true;
  io.Params.EXIF_Software = "Lumerel";
  io.Params.EXIF_Bitmap = TestPicture(16, 9);
  std::vector<uint8_t> j = io.SaveToBuffer(ioJPEG);
  // Walks the segments to APP1, starting behind the two-byte start marker.
  size_t at = 2;
  while (j.at(at + 1) != 0xE1) at += 2 + ((size_t(j.at(at + 2)) << 8) | j.at(at + 3));
  const size_t end = at + 2 + ((size_t(j[at + 2]) << 8) | j[at + 3]);
  std::vector<uint8_t> exif(j.begin() + std::ptrdiff_t(at), j.begin() + std::ptrdiff_t(end));
  // Erased only after the copy was taken; `at` and `end` both refer to the file before this
  // change.
  j.erase(j.begin() + std::ptrdiff_t(at), j.begin() + std::ptrdiff_t(end));
  j.resize(j.size() - 2);  // the end marker
  // The length field stands at the front of the block and survives, so it now promises more than
  // is there.
  if (cut) exif.resize(exif.size() / 2);
  Append(j, exif);
  return j;
}

// Takes the expected picture from the reader itself. It can therefore show that moving the EXIF
// block changes nothing, but not that the JPEG is decoded correctly.
Picture Decoded(const std::vector<uint8_t>& file) {
  TIEBitmap b;
  TIOParams p;
  IEReadJPEG(file, &b, p);
  Picture want{b.Width(), b.Height(), {}, {}};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) want.px.push_back(b.PixelRGB(x, y));
  return want;
}

std::vector<Case> OtherCases() {
  std::vector<Case> cases;
  {
    // The picture data is whole; only the EXIF block is out of place or damaged.
    const TIEBitmap pic = TestPicture(40, 24);
    TIEBitmap copy = pic;
    TImageEnIO io(&copy);
    io.Params.JPEG_Progressive = true;
    // The same picture saved without EXIF. Since the coded data is the same, the cases built on it
    // allow no difference at all.
    const Picture whole = Decoded(io.SaveToBuffer(ioJPEG));
    cases.push_back({"jpeg progressive, exif block after the picture data", JpegWithExifAtTheEnd(pic, false),
                     IEReadJPEG, whole, 0});
    cases.push_back({"jpeg progressive, damaged exif block after the picture data", JpegWithExifAtTheEnd(pic, true),
                     IEReadJPEG, whole, 0});
  }
  for (bool rle : {false, true})
    for (bool topLeft : {false, true})
      cases.push_back({std::string("tga grey alpha") + (rle ? " rle" : "") + (topLeft ? " top-left" : " bottom-left"),
                       TgaGreyAlpha(rle, topLeft), ReadTGA, Grey(2, 2, {10, 20, 30, 30}, {255, 0, 128, 128})});
  const TIEBitmap pic = TestPicture(5, 3);
  TIEBitmap pal = pic;
  pal.SetPixelFormat(ie8p);
  // The cast gives both pointers the same type, which the braced list needs.
  for (const TIEBitmap* b : {&pic, static_cast<const TIEBitmap*>(&pal)}) {
    std::vector<uint8_t> dib = Saved(*b, ioBMP);
    // Removes the BMP file header, and with it the offset of the pixels: the reader has to work
    // out their place from the info header and the palette.
    dib.erase(dib.begin(), dib.begin() + 14);
    Picture want{5, 3, {}, {}};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) want.px.push_back(b->PixelRGB(x, y));
    // The case takes its colours from the bitmap that was saved, so the palette file is compared
    // with the picture after its reduction to a palette.
    cases.push_back({b == &pic ? "bare dib 24-bit" : "bare dib palette", dib, IEReadBMP, want});
  }
  cases.push_back({"gif frame inside the screen", Gif(false), IEReadGIF, GifPicture(false)});
  cases.push_back({"gif frame inside the screen, transparent", Gif(true), IEReadGIF, GifPicture(true)});
  return cases;
}

// The four interlaced colour types, then one pair of samples with different chunks. With a profile
// alone they stay 64 and 192. With linear gamma they get lighter, since 64 / 255 is 0.25 in linear
// light but about 0.54 in sRGB.
std::vector<Case> PngCases() {
  std::vector<Case> cases = {
      InterlacedPng16("png interlaced 16-bit grey", 0, 1),
      InterlacedPng16("png interlaced 16-bit rgb", 2, 3),
      InterlacedPng16("png interlaced 16-bit grey alpha", 4, 2),
      InterlacedPng16("png interlaced 16-bit rgba", 6, 4),
  };
  // An ICC profile without gAMA or sRGB: the samples are taken as they are.
  cases.push_back({"png 16-bit with only an icc profile", Png16WithChunks([](auto& f) { PngChunk(f, "iCCP", IccpChunk()); }),
                   IEReadPNG, Grey(2, 1, {64, 192})});
  // A gamma of 1.0 (linear samples) is converted to sRGB.
  cases.push_back({"png 16-bit of linear gamma", Png16WithChunks([](auto& f) { PngChunk(f, "gAMA", Bytes({0, 1, 0x86, 0xA0})); }),
                   IEReadPNG, Grey(2, 1, {136, 225})});
  return cases;
}

TEST(ReaderConformance, OddButValidFilesGiveThePictureEveryProgramShows) {
  std::vector<Case> cases = PngCases();
  // The case builders share one signature, so another group can be added by naming its function in
  // this list.
  for (auto* more : {TiffCases, OtherCases})
    for (Case& c : more()) cases.push_back(std::move(c));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    TIOParams p;
    try {
      c.read(c.file, &b, p);
    } catch (const std::exception& e) {
      // Records the failure and goes on, so one refused file does not hide the results of the
      // others.
      ADD_FAILURE() << "refused: " << e.what();
      continue;
    }
    if (b.Width() != c.want.w || b.Height() != c.want.h) {
      ADD_FAILURE() << "size " << b.Width() << " x " << b.Height();
      // The loops below use the expected size to index the bitmap, so they must not run on a
      // picture of another size.
      continue;
    }
    // A read of the header alone gives the size of the picture as it is shown.
    TIOParams header;
    // A null bitmap asks for the header only, and new parameters make sure the size comes from
    // this call. A TIFF of orientation 5 to 8 must report 2 x 3 here although it stores 3 x 2.
    c.read(c.file, nullptr, header);
    EXPECT_EQ(header.Width, c.want.w);
    EXPECT_EQ(header.Height, c.want.h);
    const TIEBitmap* a = b.AlphaChannelIfAny();
    // The channel must be present exactly when the case lists alpha values: an opaque file must
    // not gain one.
    EXPECT_EQ(a != nullptr, !c.want.alpha.empty());
    for (int y = 0; y < c.want.h; ++y)
      for (int x = 0; x < c.want.w; ++x) {
        const size_t i = size_t(y) * size_t(c.want.w) + size_t(x);
        // A case without alpha values is opaque everywhere, so all its colours are compared.
        const int alpha = c.want.alpha.empty() ? 255 : c.want.alpha[i];
        if (a) {
          EXPECT_NEAR(a->ScanLine(y)[x], alpha, 1) << "alpha at " << x << ", " << y;
        }
        if (alpha == 0) continue;  // no colour to see
        const TRGB got = b.PixelRGB(x, y), want = c.want.px[i];
        const int t = c.tolerance;
        // The channels are promoted to int before the subtraction, so a negative difference does
        // not wrap.
        EXPECT_TRUE(std::abs(got.r - want.r) <= t && std::abs(got.g - want.g) <= t && std::abs(got.b - want.b) <= t)
            << "at " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " for "
            << int(want.r) << " " << int(want.g) << " " << int(want.b);
      }
  }
}

}  // namespace
