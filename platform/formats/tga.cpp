// Truevision TGA: colour-mapped, true-colour and grey pictures, raw or run-length encoded.
#include <cstring>

#include "platform/formats/bytes.h"
#include "platform/gr32/pixelmem.h"
#include "platform/formats/formats.h"

namespace {

// Splits a 16-bit pixel into three 5-bit parts, red highest, and widens each with rounding: 31
// becomes 255 and 16 becomes 4095 / 31 = 132. The top bit is not used here; ReadTGA looks at it
// for alpha.
TRGB From16(uint16_t v) {
  auto c5 = [](unsigned x) { return uint8_t((x * 255 + 15) / 31); };
  return MakeRGB(c5((v >> 10) & 31), c5((v >> 5) & 31), c5(v & 31));
}

}  // namespace

// Reads the header, then the colour map, then all pixels in file order into px, and only then
// places them in out. With a null bitmap it returns once params is filled.
void ReadTGA(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  TByteReader r(data, "TGA");
  if (data.empty()) throw EIEIOError("The file is empty.");
  const uint8_t idLength = r.U8();
  const uint8_t cmapType = r.U8();
  const uint8_t type = r.U8();
  const uint16_t cmapFirst = r.LE16();
  const uint16_t cmapLength = r.LE16();
  const uint8_t cmapBits = r.U8();
  r.Skip(4);  // origin
  const int w = r.LE16();
  const int h = r.LE16();
  const uint8_t depth = r.U8();
  const uint8_t desc = r.U8();
  // Bit 3 of the type marks run-length encoding, so type 10 is base 2, true colour, with rle set.
  const int base = type & ~8;
  const bool rle = (type & 8) != 0;
  if (base != 1 && base != 2 && base != 3) r.Damaged("unknown picture type");
  if (type > 11 || cmapType > 1) r.Damaged("unknown picture type");
  if (base == 1 && (cmapType != 1 || depth != 8)) r.Damaged("bad colour map");
  if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) r.Damaged("unsupported bit depth");
  if (base == 3 && depth != 8 && depth != 16) r.Damaged("unsupported bit depth");
  // The map is checked even if the picture does not use it, because its entry size is needed to
  // find the pixels behind it.
  if (cmapType == 1 && cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32)
    r.Damaged("bad colour map");
  IECheckDimensions(w, h);
  // 16-bit grey pixels are a grey byte and an alpha byte.
  const bool greyAlpha = base == 3 && depth == 16;
  // The low four bits of desc give the number of alpha bits. Zero there means that the fourth
  // byte, or the top bit of a 16-bit pixel, is not treated as alpha.
  const bool alpha = ((desc & 0x0F) != 0 && (depth == 32 || depth == 16)) || greyAlpha;
  params.Width = w;
  params.Height = h;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = base == 2 ? (alpha ? 4 : 3) : greyAlpha ? 2 : 1;
  params.DpiX = params.DpiY = 96;
  if (!bitmap) return;

  r.Skip(idLength);
  std::vector<TRGB> cmap;
  std::vector<uint8_t> cmapAlpha;
  // A true-colour or grey file may carry a map too. Reading it leaves r at the first pixel, which
  // all later steps rely on.
  if (cmapType == 1) {
    const size_t entry = (cmapBits + 7) / 8;
    for (int i = 0; i < cmapLength; ++i) {
      const uint8_t* p = r.Take(entry);
      if (entry == 2) cmap.push_back(From16(uint16_t(p[0] | (p[1] << 8))));
      else cmap.push_back(TRGB{p[0], p[1], p[2]});
    }
  }
  // Rounds up to whole bytes, so a 15-bit pixel takes 2.
  const size_t bpp = (depth + 7) / 8;
  const size_t total = size_t(w) * size_t(h);
  // The data must be able to hold the picture before anything is allocated: raw pixels
  // take bpp bytes each, a run packet at most 128 pixels for 1 + bpp bytes.
  if (!rle && r.Left() < total * bpp) r.Truncated();
  // For 300 pixels of 3 bytes at least 3 packets are needed, so fewer than 3 * 4 = 12 bytes cannot
  // be enough.
  if (rle && r.Left() < (total + 127) / 128 * (1 + bpp)) r.Truncated();
  // Pixels in file order.
  TPixelStore<uint8_t> px(total * bpp);
  if (!rle) {
    std::memcpy(px.data(), r.Take(px.size()), px.size());
  } else {
    // i counts pixels, not bytes, and runs on over row ends, so a packet may cover the end of one
    // row and the start of the next.
    size_t i = 0;
    while (i < total) {
      const uint8_t head = r.U8();
      // The count is stored less one: 0x82 repeats one pixel 3 times, and 0x02 is followed by 3
      // separate pixels.
      const size_t n = size_t(head & 0x7F) + 1;
      if (n > total - i) r.Damaged("a run goes past the end of the picture");
      if (head & 0x80) {
        const uint8_t* v = r.Take(bpp);
        for (size_t k = 0; k < n; ++k) std::memcpy(&px[(i + k) * bpp], v, bpp);
      } else {
        std::memcpy(&px[i * bpp], r.Take(n * bpp), n * bpp);
      }
      i += n;
    }
  }
  TIEBitmap out(w, h, base == 3 ? ie8g : ie24RGB);
  std::vector<uint8_t> al;
  if (alpha) al.resize(total);
  const bool topDown = (desc & 0x20) != 0, rightToLeft = (desc & 0x10) != 0;
  for (int fy = 0; fy < h; ++fy) {
    // fx and fy give the place in the file, x and y the place in the picture. Without the top-down
    // bit, the first row of the file is the bottom one. p below must use the file pair, and d and
    // al the picture pair.
    const int y = topDown ? fy : h - 1 - fy;
    uint8_t* d = out.ScanLine(y);
    for (int fx = 0; fx < w; ++fx) {
      const int x = rightToLeft ? w - 1 - fx : fx;
      const uint8_t* p = &px[(size_t(fy) * size_t(w) + size_t(fx)) * bpp];
      if (base == 3) {
        d[x] = p[0];
        if (greyAlpha) al[size_t(y) * size_t(w) + size_t(x)] = p[1];
        continue;
      }
      TRGB c;
      uint8_t a = 255;
      if (base == 1) {
        // The map may start at a higher index: with cmapFirst 8, pixel value 10 is entry 2. Values
        // outside the map get a default colour instead of reading past it.
        const int idx = int(p[0]) - cmapFirst;
        c = idx >= 0 && size_t(idx) < cmap.size() ? cmap[size_t(idx)] : TRGB{};
      } else if (bpp == 2) {
        const uint16_t v = uint16_t(p[0] | (p[1] << 8));
        c = From16(v);
        // In 16-bit pixels the top bit is the whole alpha, either 0 or 255.
        a = (v & 0x8000) ? 255 : 0;
      } else {
        c = TRGB{p[0], p[1], p[2]};
        if (bpp == 4) a = p[3];
      }
      // The file's byte order, blue first, matches both TRGB and the rows of out, so three bytes
      // are copied as they are.
      std::memcpy(d + size_t(x) * 3, &c, 3);
      if (alpha) al[size_t(y) * size_t(w) + size_t(x)] = a;
    }
  }
  if (alpha) {
    // A picture whose alpha is 0 everywhere does not use it.
    bool any = false;
    for (uint8_t a : al) any |= a != 0;
    if (any) {
      TIEBitmap& a = out.AlphaChannel();
      for (int y = 0; y < h; ++y) std::memcpy(a.ScanLine(y), &al[size_t(y) * size_t(w)], size_t(w));
      // Follows the copying of the rows, so that the Full test sees the final alpha. A full
      // channel is removed again.
      a.SyncFull();
      if (a.Full()) out.RemoveAlphaChannel();
    }
  }
  *bitmap = std::move(out);
}

// Always writes true colour, with 32 bits per pixel if the original's alpha is not fully opaque
// and 24 bits otherwise.
std::vector<uint8_t> WriteTGA(const TIEBitmap& bitmap, bool rle) {
  const TIEBitmap src = IEAs24(bitmap);
  const bool alpha = !bitmap.IsAlphaFullyOpaque();
  const int w = src.Width(), h = src.Height();
  if (w > 65535 || h > 65535) throw EIEIOError("The picture is too large for a TGA file.");
  const size_t bpp = alpha ? 4 : 3;
  std::vector<uint8_t> v = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLE16(v, unsigned(w));
  PutLE16(v, unsigned(h));
  v.push_back(uint8_t(bpp * 8));
  // Announces 8 alpha bits where there are any; without them ReadTGA would ignore the fourth byte.
  v.push_back(uint8_t((alpha ? 8 : 0) | 0x20));  // top-down rows
  // The whole picture is first laid out as file pixels, so the raw branch appends it unchanged and
  // the packing below can compare pixels bytewise, alpha included.
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGB c = src.RGBLine(y)[x];
      px.insert(px.end(), {c.b, c.g, c.r});
      if (alpha) px.push_back(bitmap.AlphaChannelIfAny()->ScanLine(y)[x]);
    }
  if (!rle) {
    v.insert(v.end(), px.begin(), px.end());
    return v;
  }
  const size_t n = px.size() / bpp;
  size_t i = 0;
  auto same = [&](size_t a, size_t b) { return std::memcmp(&px[a * bpp], &px[b * bpp], bpp) == 0; };
  // Two or more equal pixels form a run packet; a literal packet stops before the next equal pair.
  // For pixels A A A B this writes 82 A 00 B, each letter being bpp bytes. Packets hold at most
  // 128 pixels and may cross row ends, as ReadTGA accepts.
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      v.push_back(uint8_t(0x80 | (run - 1)));
      v.insert(v.end(), px.begin() + std::ptrdiff_t(i * bpp), px.begin() + std::ptrdiff_t((i + 1) * bpp));
      i += run;
    } else {
      size_t lit = 1;
      while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
      v.push_back(uint8_t(lit - 1));
      v.insert(v.end(), px.begin() + std::ptrdiff_t(i * bpp), px.begin() + std::ptrdiff_t((i + lit) * bpp));
      i += lit;
    }
  }
  return v;
}
