// ZSoft PCX: 1-bit, 16-colour planar, 256-colour and 24-bit pictures, run-length encoded.
#include <cmath>
#include <cstring>

#include "platform/formats/bytes.h"
#include "platform/gr32/pixelmem.h"
#include "platform/formats/formats.h"

// The size test comes first because the bytes after it are indexed directly, and 128 is also the
// header length that ReadPCX takes in one piece. Version bytes 0 and 2 to 5 pass.
bool IsPCX(std::span<const uint8_t> d) {
  return d.size() >= 128 && d[0] == 0x0A && d[1] <= 5 && d[1] != 1 && d[2] == 1 &&
         (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8);
}

// Checks the header and fills params first; with a null bitmap it stops there. Otherwise the rows
// are unpacked into raw, converted into out, and moved to *bitmap as the last step, so an error on
// the way leaves the caller's picture as it was.
void ReadPCX(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.empty()) throw EIEIOError("The file is empty.");
  TByteReader r(data, "PCX");
  const uint8_t* h = r.Take(128);
  if (h[0] != 0x0A || h[2] > 1) r.Damaged("the signature is wrong");
  const int bpp = h[3];
  const int xmin = h[4] | (h[5] << 8), ymin = h[6] | (h[7] << 8);
  const int xmax = h[8] | (h[9] << 8), ymax = h[10] | (h[11] << 8);
  const int dpiX = h[12] | (h[13] << 8), dpiY = h[14] | (h[15] << 8);
  const int planes = h[65];
  const int bytesPerLine = h[66] | (h[67] << 8);
  // The limits are inclusive: 0 and 639 give a width of 640. A maximum below its minimum gives
  // zero or less, so the dimensions are checked before any size is computed from them.
  const int w = xmax - xmin + 1, ht = ymax - ymin + 1;
  IECheckDimensions(w, ht);
  const bool ok = (bpp == 1 && (planes == 1 || planes == 4)) || (bpp == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                  (bpp == 4 && planes == 1) || (bpp == 2 && planes == 1);
  if (!ok) r.Damaged("unsupported bit depth and plane count");
  // Compared in bits so that a partly used last byte counts: 10 pixels of 1 bit need 2 bytes,
  // since 1 byte holds just 8.
  if (int64_t(bytesPerLine) * 8 < int64_t(w) * bpp) r.Damaged("the rows are too short");
  // Writers pad a row to an even (at most a 4-byte) length; a row much longer than its
  // pixels is no real file and would only cost memory.
  if (int64_t(bytesPerLine) > (int64_t(w) * bpp + 7) / 8 + 4) r.Damaged("the rows are longer than the picture");
  params.Width = w;
  params.Height = ht;
  params.BitsPerSample = bpp;
  params.SamplesPerPixel = planes;
  // 0 and 65535 are not taken as resolutions; 96 is used instead.
  params.DpiX = dpiX > 0 && dpiX < 65535 ? dpiX : 96;
  params.DpiY = dpiY > 0 && dpiY < 65535 ? dpiY : 96;
  if (!bitmap) return;

  // One picture row is stored as its planes one after the other, each bytesPerLine long. All
  // offsets below rest on this layout.
  const size_t line = size_t(bytesPerLine) * size_t(planes);
  const size_t total = line * size_t(ht);
  // Every encoded byte yields at most 63 bytes.
  if (h[2] == 1 && r.Left() * 63 < total) r.Truncated();
  if (h[2] == 0 && r.Left() < total) r.Truncated();
  TPixelStore<uint8_t> raw(total);
  if (h[2] == 0) {
    std::memcpy(raw.data(), r.Take(total), total);
  } else {
    // The picture is unpacked as one stream, so a run may cross the end of a plane or row. A byte
    // with both top bits set holds a count in its low six bits: 0xC5 0x20 gives five bytes of
    // 0x20. Other bytes stand for themselves.
    size_t i = 0;
    while (i < total) {
      uint8_t b = r.U8();
      size_t n = 1;
      if ((b & 0xC0) == 0xC0) {
        n = b & 0x3F;
        b = r.U8();
      }
      // A last run that is longer than the space left is cut to fit, which keeps memset inside
      // raw. A count of 0 writes nothing, but the loop still advances because two bytes were read.
      n = std::min(n, total - i);
      std::memset(&raw[i], b, n);
      i += n;
    }
  }
  // Palette: 256 colours after a 12 marker at the end, else the 16 in the header.
  std::vector<TRGB> pal;
  if (bpp == 8 && planes == 1) {
    if (data.size() >= 769 && data[data.size() - 769] == 12) {
      const uint8_t* p = data.data() + data.size() - 768;
      for (int i = 0; i < 256; ++i) pal.push_back(MakeRGB(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]));
    } else if (h[1] == 5) {
      // Version 5 files keep their 256 colours at the end: without them the file is cut short.
      r.Truncated();
    } else {
      // Older versions without the marker get a grey ramp, so that index and brightness are equal.
      for (int i = 0; i < 256; ++i) pal.push_back(MakeRGB(uint8_t(i), uint8_t(i), uint8_t(i)));
    }
  } else {
    // The header table starts at byte 16 with three bytes per colour. Pictures with 2 bits per
    // pixel use just the first 4 entries.
    for (int i = 0; i < 16; ++i) pal.push_back(MakeRGB(h[16 + i * 3], h[17 + i * 3], h[18 + i * 3]));
  }

  TIEBitmap out;
  // Red, green and blue lie in planes 0, 1 and 2 of the row. A fourth plane is stepped over
  // through line but not read.
  if (bpp == 8 && planes >= 3) {
    out.Allocate(w, ht, ie24RGB);
    for (int y = 0; y < ht; ++y) {
      const uint8_t* s = &raw[size_t(y) * line];
      TRGB* d = out.RGBLine(y);
      for (int x = 0; x < w; ++x)
        d[x] = MakeRGB(s[x], s[size_t(bytesPerLine) + size_t(x)], s[2 * size_t(bytesPerLine) + size_t(x)]);
    }
  } else if (bpp == 1 && planes == 1) {
    out.Allocate(w, ht, ie1g);
    for (int y = 0; y < ht; ++y) std::memcpy(out.ScanLine(y), &raw[size_t(y) * line], out.RowLen());
  } else {
    out.Allocate(w, ht, ie8p);
    out.SetPalette(pal);
    for (int y = 0; y < ht; ++y) {
      const uint8_t* s = &raw[size_t(y) * line];
      uint8_t* d = out.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        if (bpp == 8) {
          d[x] = s[x];
        } else if (planes == 4) {
          // One bit of the index in each plane.
          uint8_t v = 0;
          // Plane 0 gives the lowest bit. For x = 10 the bit is in byte 1 at shift 5; if it is set
          // in planes 0 and 2, the index is 1 + 4 = 5.
          for (int p = 0; p < 4; ++p)
            v |= uint8_t(((s[size_t(p) * size_t(bytesPerLine) + size_t(x >> 3)] >> (7 - (x & 7))) & 1u) << p);
          d[x] = v;
        } else {
          // The leftmost pixel sits in the highest bits. With 2 bits per pixel, per is 4, so x = 5
          // is read from byte 1 with a shift of (3 - 1) * 2 = 4 and a mask of 3.
          const int per = 8 / bpp;
          d[x] = uint8_t((s[x / per] >> ((per - 1 - x % per) * bpp)) & ((1 << bpp) - 1));
        }
      }
    }
  }
  *bitmap = std::move(out);
}

namespace {

// Packs one plane of one row. A single byte of 0xC0 or more also needs a count byte, or a reader
// would take it for a count: 0xC1 becomes 0xC1 0xC1. A run of 100 is split into 63 and 37, written
// with count bytes 0xFF and 0xE5.
void EncodeRun(std::vector<uint8_t>& v, const uint8_t* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 63 && s[i + run] == s[i]) ++run;
    if (run > 1 || (s[i] & 0xC0) == 0xC0) v.push_back(uint8_t(0xC0 | run));
    v.push_back(s[i]);
    i += run;
  }
}

}  // namespace

// A paletted picture keeps its indices in one plane and gets a palette at the end; other formats
// go through 24 bits and three planes.
std::vector<uint8_t> WritePCX(const TIEBitmap& bitmap) {
  const bool paletted = bitmap.PixelFormat() == ie8p;
  const TIEBitmap src = paletted ? bitmap : IEAs24(bitmap);
  const int w = src.Width(), h = src.Height();
  if (w > 65535 || h > 65535) throw EIEIOError("The picture is too large for a PCX file.");
  const int planes = paletted ? 1 : 3;
  // Rounds up to an even length: 5 pixels take 6 bytes.
  const int bytesPerLine = (w + 1) & ~1;
  std::vector<uint8_t> v(128, 0);
  v[0] = 0x0A;
  v[1] = 5;
  v[2] = 1;
  v[3] = 8;
  // The minimum fields stay 0, so the maximum is the size less one, and ReadPCX adds the one back.
  v[8] = uint8_t((w - 1) & 0xFF);
  v[9] = uint8_t((w - 1) >> 8);
  v[10] = uint8_t((h - 1) & 0xFF);
  v[11] = uint8_t((h - 1) >> 8);
  v[12] = v[14] = 96;
  v[65] = uint8_t(planes);
  v[66] = uint8_t(bytesPerLine & 0xFF);
  v[67] = uint8_t(bytesPerLine >> 8);
  v[68] = 1;
  std::vector<uint8_t> line(size_t(bytesPerLine) * size_t(planes));
  for (int y = 0; y < h; ++y) {
    std::fill(line.begin(), line.end(), uint8_t(0));
    for (int x = 0; x < w; ++x) {
      if (paletted) {
        line[size_t(x)] = src.ScanLine(y)[x];
      } else {
        const TRGB c = src.RGBLine(y)[x];
        line[size_t(x)] = c.r;
        line[size_t(bytesPerLine) + size_t(x)] = c.g;
        line[2 * size_t(bytesPerLine) + size_t(x)] = c.b;
      }
    }
    for (int p = 0; p < planes; ++p) EncodeRun(v, &line[size_t(p) * size_t(bytesPerLine)], size_t(bytesPerLine));
  }
  if (paletted) {
    // The marker and 256 colours of three bytes make 769 bytes, and ReadPCX looks for the marker
    // at exactly that distance from the end. Shorter palettes are therefore filled up to 256
    // entries, and nothing may be appended after them.
    v.push_back(12);
    for (int i = 0; i < 256; ++i) {
      const TRGB c = i < src.PaletteLength() ? src.Palette()[size_t(i)] : TRGB{};
      v.insert(v.end(), {c.r, c.g, c.b});
    }
  }
  return v;
}
