// Windows bitmap files: 1, 4, 8, 16, 24 and 32 bits, uncompressed, RLE and bit fields.
#include <cmath>
#include <cstring>

#include "platform/ieimage/iecodecs.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

[[noreturn]] void Bad(const std::string& why) { throw EIEIOError("The BMP file is damaged: " + why + "."); }

// Value of a bit-field channel scaled to 0..255.
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  // An empty mask returns early, since the search for its lowest set bit would not end. 0x7C00
  // gives shift 10 and 5 bits.
  explicit Field(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1u)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
  }
  uint8_t Get(uint32_t v) const {
    if (!mask) return 0;
    const uint32_t x = (v & mask) >> shift;
    const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    // Scales with rounding: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255. The
    // 64-bit product leaves room for fields up to 32 bits wide.
    return uint8_t((uint64_t(x) * 255u + max / 2) / max);
  }
};

}  // namespace

namespace {

bool KnownHeaderSize(uint32_t hdr) {
  return hdr == 12 || hdr == 40 || hdr == 52 || hdr == 56 || hdr == 64 || hdr == 108 || hdr == 124;
}

// A bare device-independent bitmap (clipboard data, ".dib" files) is a BMP file without its
// 14-byte file header: the header is put back, with the pixels right after the colour masks
// and the palette. Empty when the data does not start with a plausible info header.
std::vector<uint8_t> WithFileHeader(std::span<const uint8_t> data) {
  if (data.size() < 16) return {};
  const uint8_t* h = data.data();
  const uint32_t hdr = U32(h);
  // The first 16 bytes are enough for size, planes and depth; this check makes sure the fields at
  // 16 and 32 of the longer headers can be read too.
  if (!KnownHeaderSize(hdr) || data.size() < hdr) return {};
  const bool core = hdr == 12;
  const int planes = core ? U16(h + 8) : U16(h + 12);
  const int bpp = core ? U16(h + 10) : U16(h + 14);
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return {};
  const uint32_t compression = core ? 0 : U32(h + 16);
  const uint32_t clrUsed = core ? 0 : U32(h + 32);
  // The offset of the pixels in the rebuilt file. A 40-byte header with 8 bits and no colour count
  // gives 14 + 40 + 256 * 4 = 1078. Longer headers hold the masks inside, so 12 or 16 bytes are
  // added just for the 40-byte one.
  size_t off = 14 + hdr;
  if (hdr == 40 && compression == 3) off += 12;
  if (hdr == 40 && compression == 6) off += 16;
  if (bpp <= 8) off += size_t(clrUsed && clrUsed < (1u << bpp) ? clrUsed : 1u << bpp) * (core ? 3 : 4);
  std::vector<uint8_t> out = {'B', 'M'};
  for (uint32_t v : {uint32_t(data.size() + 14), 0u, uint32_t(off)})
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

// Parses the headers into params, then decodes the pixels into a local picture that is moved into
// *bitmap at the very end. Damaged data so leaves the caller's picture as it was, though params
// may be filled in already. A null bitmap asks for params alone. Run-length and plain data both go
// through rowOf, which turns a file row into a picture row.
void IEReadBMP(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.size() >= 2 && !(data[0] == 'B' && data[1] == 'M')) {
    const std::vector<uint8_t> file = WithFileHeader(data);
    if (!file.empty()) {
      IEReadBMP(file, bitmap, params);
      return;
    }
  }
  const uint8_t* d = data.data();
  const size_t size = data.size();
  if (size < 14 + 12 || d[0] != 'B' || d[1] != 'M') Bad("the header is missing or truncated");
  const uint32_t offBits = U32(d + 10);
  const uint32_t hdr = U32(d + 14);
  if (!KnownHeaderSize(hdr)) Bad("unknown header size");
  if (14 + size_t(hdr) > size) Bad("the header is truncated");
  const uint8_t* h = d + 14;
  int64_t width, height;
  int bpp;
  uint32_t compression = 0, clrUsed = 0, xppm = 0, yppm = 0;
  if (hdr == 12) {
    width = U16(h + 4);
    height = int16_t(U16(h + 6));
    bpp = U16(h + 10);
  } else {
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    xppm = U32(h + 24);
    yppm = U32(h + 28);
    clrUsed = U32(h + 32);
  }
  // A negative height marks a file stored top row first. The 64-bit type makes the negation hold
  // for the lowest 32-bit value too.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Bad("unsupported bit depth");
  if (compression > 3 && compression != 6) Bad("unsupported compression");
  if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
      ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32))
    Bad("the compression does not fit the bit depth");
  if (topDown && (compression == 1 || compression == 2)) Bad("a compressed bitmap cannot be top-down");
  IECheckDimensions(width, height);
  const int w = int(width), ht = int(height);

  params.FileType = ioBMP;
  params.Width = w;
  params.Height = ht;
  params.BitsPerSample = bpp <= 8 ? bpp : 8;
  params.SamplesPerPixel = bpp <= 8 ? 1 : (bpp == 32 ? 4 : 3);
  // The file gives pixels per metre: 2835 / 39.37 rounds to 72. Zero is taken as not stated, and a
  // value as small as 10 rounds to 0; both end up as 96.
  params.DpiX = xppm ? int(std::nearbyint(xppm / 39.3700787)) : 96;
  params.DpiY = yppm ? int(std::nearbyint(yppm / 39.3700787)) : 96;
  if (params.DpiX <= 0) params.DpiX = 96;
  if (params.DpiY <= 0) params.DpiY = 96;
  if (!bitmap) return;

  // Bit masks.
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t after = 14 + hdr;
  if (compression == 3 || compression == 6) {
    const int n = compression == 6 ? 4 : 3;
    if (hdr >= 52) {
      // The second condition stays within the header: with 52 bytes the fourth mask would end at
      // 56, so it stays 0 and no alpha is read.
      for (int i = 0; i < n && 40 + 4 * i + 4 <= int(hdr); ++i) masks[i] = U32(h + 40 + 4 * i);
      if (hdr >= 56) masks[3] = U32(h + 52);
    } else {
      if (after + 4 * size_t(n) > size) Bad("the colour masks are truncated");
      for (int i = 0; i < n; ++i) masks[i] = U32(d + after + 4 * size_t(i));
      after += 4 * size_t(n);
    }
  } else if (bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
    if (hdr >= 56) masks[3] = U32(h + 52);
  }
  // Palette.
  std::vector<TRGB> pal;
  if (bpp <= 8) {
    const size_t entry = hdr == 12 ? 3 : 4;
    size_t n = clrUsed ? clrUsed : (1u << bpp);
    if (n > (1u << bpp)) n = 1u << bpp;
    if (after + n * entry > size) Bad("the palette is truncated");
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = d + after + i * entry;
      pal.push_back(TRGB{p[0], p[1], p[2]});
    }
  }
  if (offBits >= size) Bad("the pixel data is missing");
  const uint8_t* px = d + offBits;
  const size_t avail = size - offBits;

  TIEBitmap out(w, ht, bpp <= 8 ? ie8p : ie24RGB);
  if (bpp <= 8) out.SetPalette(pal);
  auto rowOf = [&](int fileRow) { return topDown ? fileRow : ht - 1 - fileRow; };

  if (compression == 1 || compression == 2) {
    // Run-length data; pixels skipped by a delta stay at index 0. A stream that ends before
    // its last row, or codes no pixel at all, cannot fill the picture: the file is truncated.
    size_t i = 0;
    int x = 0, y = 0;
    bool done = false;
    bool anyPixel = false;
    // Data comes in byte pairs. A nonzero first byte is a run length; zero makes the second byte a
    // command: 0 ends the row, 1 ends the picture, 2 skips, and 3 or more announces that many
    // literal pixels.
    while (!done) {
      if (i + 2 > avail) Bad("the compressed data is truncated");
      const uint8_t a = px[i], b = px[i + 1];
      i += 2;
      if (a) {
        anyPixel = true;
        for (int k = 0; k < a; ++k, ++x) {
          // Pixels beyond the edge are dropped while x still advances, so an overlong row does not
          // write outside the picture.
          if (x >= w || y >= ht) continue;
          // Four-bit runs alternate the two halves of the byte, high one first: length 5 with 0x12
          // gives 1, 2, 1, 2, 1.
          const uint8_t v = compression == 1 ? b : ((k & 1) ? (b & 0x0F) : (b >> 4));
          out.ScanLine(rowOf(y))[x] = v;
        }
      } else if (b == 0) {
        x = 0;
        ++y;
      } else if (b == 1) {
        done = true;
      } else if (b == 2) {
        if (i + 2 > avail) Bad("the compressed data is truncated");
        x += px[i];
        y += px[i + 1];
        i += 2;
      } else {
        const size_t bytes = compression == 1 ? b : (size_t(b) + 1) / 2;
        if (i + bytes > avail) Bad("the compressed data is truncated");
        anyPixel = true;
        for (int k = 0; k < b; ++k, ++x) {
          const uint8_t v = compression == 1 ? px[i + size_t(k)]
                                             : ((k & 1) ? (px[i + size_t(k) / 2] & 0x0F) : (px[i + size_t(k) / 2] >> 4));
          if (x < w && y < ht) out.ScanLine(rowOf(y))[x] = v;
        }
        // Literal data is padded to an even length: 5 four-bit pixels take 3 bytes and the next
        // pair starts after 4.
        i += (bytes + 1) & ~size_t(1);
      }
      if (y >= ht) done = true;
    }
    // Reaching the last row is enough; an end code there need not follow a full row.
    if (y < ht - 1 || !anyPixel) Bad("the compressed data ends before the picture is complete");
  } else {
    // Rows are padded to four bytes: 5 pixels at 24 bits need 15 and take 16.
    const size_t stride = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
    if (stride * size_t(ht) > avail) Bad("the pixel data is truncated");
    const Field fr(masks[0]), fg(masks[1]), fb(masks[2]), fa(masks[3]);
    bool anyAlpha = false;
    std::vector<uint8_t> alpha;
    if (masks[3] && bpp >= 16) alpha.assign(size_t(w) * size_t(ht), 255);
    for (int fy = 0; fy < ht; ++fy) {
      const uint8_t* s = px + size_t(fy) * stride;
      const int y = rowOf(fy);
      uint8_t* dst = out.ScanLine(y);
      switch (bpp) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
          for (int x = 0; x < w; ++x) dst[x] = (s[x >> 3] >> (7 - (x & 7))) & 1u;
          break;
        case 4:
          for (int x = 0; x < w; ++x) dst[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
          break;
        case 8: std::memcpy(dst, s, size_t(w)); break;
        case 24: std::memcpy(dst, s, size_t(w) * 3); break;
        default: {
          TRGB* o = out.RGBLine(y);
          for (int x = 0; x < w; ++x) {
            const uint32_t v = bpp == 16 ? U16(s + size_t(x) * 2) : U32(s + size_t(x) * 4);
            o[x] = MakeRGB(fr.Get(v), fg.Get(v), fb.Get(v));
            if (!alpha.empty()) {
              const uint8_t a = fa.Get(v);
              // Collected apart from the picture, because whether the field is used is known only
              // after the last row. The index takes the picture row, so the flip is already done.
              alpha[size_t(y) * size_t(w) + size_t(x)] = a;
              if (a) anyAlpha = true;
            }
          }
        }
      }
    }
    // An alpha field that is zero everywhere is unused, not a transparent picture.
    if (anyAlpha) {
      TIEBitmap& a = out.AlphaChannel();
      for (int y = 0; y < ht; ++y) std::memcpy(a.ScanLine(y), &alpha[size_t(y) * size_t(w)], size_t(w));
      a.SyncFull();
      if (a.Full()) out.RemoveAlphaChannel();
    }
  }
  if (bpp <= 8) {
    // Indices past the palette read as black; a black-and-white or grey-ramp palette gives
    // the matching grey format.
    const auto& p = out.Palette();
    // Only a full 256-entry ramp counts, since there the index equals the grey value and rows can
    // be copied as they are. p refers to out's palette, so it must not be read after out is
    // replaced.
    bool ramp = p.size() == 256;
    for (size_t i = 0; ramp && i < 256; ++i) ramp = p[i] == MakeRGB(uint8_t(i), uint8_t(i), uint8_t(i));
    if (ramp) {
      TIEBitmap g(w, ht, ie8g);
      for (int y = 0; y < ht; ++y) std::memcpy(g.ScanLine(y), out.ScanLine(y), size_t(w));
      out = std::move(g);
    } else if (bpp == 1 && p.size() == 2 && p[0] == MakeRGB(0, 0, 0) && p[1] == MakeRGB(255, 255, 255)) {
      TIEBitmap g(w, ht, ie1g);
      for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) g.SetPixel1g(x, y, out.ScanLine(y)[x] != 0);
      out = std::move(g);
    }
  }
  *bitmap = std::move(out);
}

// Black-and-white, palette and grey pictures keep their depth; other formats are converted to 24
// bits by IEAs24, and conv holds that copy for as long as src points to it. The output has a
// 40-byte header, no compression and the bottom row first; no alpha is written.
std::vector<uint8_t> IEWriteBMP(const TIEBitmap& bitmap, const TIOParams& params) {
  const TIEPixelFormat f = bitmap.PixelFormat();
  TIEBitmap conv;
  const TIEBitmap* src = &bitmap;
  int bpp;
  std::vector<TRGB> pal;
  if (f == ie1g) {
    bpp = 1;
    pal = {MakeRGB(0, 0, 0), MakeRGB(255, 255, 255)};
  } else if (f == ie8p) {
    bpp = 8;
    pal = bitmap.Palette();
    // A colour count of 0 would be read back as the full 256 entries, so an empty palette gets
    // one.
    if (pal.empty()) pal.push_back(TRGB{});
  } else if (f == ie8g) {
    bpp = 8;
    for (int i = 0; i < 256; ++i) pal.push_back(MakeRGB(uint8_t(i), uint8_t(i), uint8_t(i)));
  } else {
    bpp = 24;
    conv = IEAs24(bitmap);
    src = &conv;
  }
  const int w = src->Width(), h = src->Height();
  const size_t stride = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
  const size_t palBytes = pal.size() * 4;
  const size_t off = 14 + 40 + palBytes;
  const size_t total = off + stride * size_t(h);
  if (total > 0xFFFFFFFFu) throw EIEIOError("The picture is too large for a BMP file.");
  std::vector<uint8_t> v;
  v.reserve(total);
  v.push_back('B');
  v.push_back('M');
  Put32(v, uint32_t(total));
  Put32(v, 0);
  Put32(v, uint32_t(off));
  Put32(v, 40);
  Put32(v, uint32_t(w));
  Put32(v, uint32_t(h));
  Put16(v, 1);
  Put16(v, uint32_t(bpp));
  Put32(v, 0);
  Put32(v, uint32_t(stride * size_t(h)));
  // The inverse of the reader's conversion: 96 dpi is stored as 3780 and comes back as 96. The
  // lower bound of 1 keeps 0 out of the file, which the reader takes as not stated.
  Put32(v, uint32_t(std::nearbyint(std::max(params.DpiX, 1) * 39.3700787)));
  Put32(v, uint32_t(std::nearbyint(std::max(params.DpiY, 1) * 39.3700787)));
  Put32(v, bpp <= 8 ? uint32_t(pal.size()) : 0);
  Put32(v, 0);
  for (const TRGB& c : pal) {
    v.push_back(c.b);
    v.push_back(c.g);
    v.push_back(c.r);
    v.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* s = src->ScanLine(y);
    // RowLen() must not exceed the stride, or the unsigned difference used for the padding would
    // wrap.
    const size_t used = src->RowLen();
    v.insert(v.end(), s, s + used);
    v.insert(v.end(), stride - used, uint8_t(0));
  }
  return v;
}
