// SGI image files: 1 to 4 channels of 8 or 16 bits, verbatim or run-length encoded.
#include <cstring>

#include "platform/formats/bytes.h"
#include "platform/gr32/pixelmem.h"
#include "platform/formats/formats.h"

// The two bytes are 474 as a big-endian number, the value that ReadSGI checks. 512 is the header
// length.
bool IsSGI(std::span<const uint8_t> d) { return d.size() >= 512 && d[0] == 0x01 && d[1] == 0xDA; }

// Fills params from the header and returns there if bitmap is null. Otherwise both storage kinds
// are unpacked into the same planes buffer, so the conversion below needs no knowledge of how the
// file was stored.
void ReadSGI(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.empty()) throw EIEIOError("The file is empty.");
  TByteReader r(data, "SGI");
  if (data.size() < 512) r.Truncated();
  if (r.BE16() != 474) r.Damaged("the signature is wrong");
  const uint8_t storage = r.U8();
  const uint8_t bpc = r.U8();
  const uint16_t dim = r.BE16();
  const uint32_t w = r.BE16();
  // Sizes the file does not use count as 1, but their two bytes are still skipped, so that the
  // next field is read from the right place.
  const uint32_t h = dim >= 2 ? r.BE16() : (r.Skip(2), 1u);
  const uint32_t z = dim >= 3 ? r.BE16() : (r.Skip(2), 1u);
  if (storage > 1 || (bpc != 1 && bpc != 2) || dim < 1 || dim > 3) r.Damaged("unsupported storage");
  if (z < 1 || z > 4) r.Damaged("unsupported channel count");
  IECheckDimensions(w, h);
  r.Seek(104);
  if (r.BE32() != 0) r.Damaged("colour-map files are not supported");
  params.Width = int(w);
  params.Height = int(h);
  params.BitsPerSample = bpc * 8;
  params.SamplesPerPixel = int(z);
  params.DpiX = params.DpiY = 96;
  if (!bitmap) return;

  const size_t rowSamples = w;
  const size_t planeSize = rowSamples * h;
  // The subtraction cannot wrap, as shorter data was refused at the top.
  if (storage == 0 && data.size() - 512 < planeSize * z * bpc) r.Truncated();
  // Run-length files start with two tables of 4 bytes per row and channel, which makes 8 bytes for
  // each row.
  if (storage == 1 && data.size() - 512 < size_t(h) * z * 8) r.Truncated();
  // The planes as 8-bit samples, rows bottom-up as in the file.
  // Zero pages are only mapped here; a file that cannot fill them fails on its first rows.
  TPixelStore<uint8_t> planes(planeSize * z);
  // 16-bit samples are big-endian: their first byte is the 8-bit value.
  auto sample = [](const uint8_t* p) { return p[0]; };
  if (storage == 0) {
    r.Seek(512);
    // Taking bpc bytes at a time moves one whole sample on, even though just one byte of it is
    // kept.
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = sample(r.Take(bpc));
  } else {
    r.Seek(512);
    const size_t rows = size_t(h) * z;
    std::vector<uint32_t> starts(rows), lengths(rows);
    // All starts come first, then all lengths; reading them as pairs would mix the two.
    for (auto& s : starts) s = r.BE32();
    for (auto& l : lengths) l = r.BE32();
    for (size_t row = 0; row < rows; ++row) {
      // The length is compared with what remains after the start, rather than adding the two.
      // Starts are counted from the beginning of the file, so rows may be stored in any order.
      if (starts[row] > data.size() || lengths[row] > data.size() - starts[row]) r.Truncated();
      TByteReader rr(data.subspan(starts[row], lengths[row]), "SGI");
      uint8_t* out = &planes[row * rowSamples];
      size_t x = 0;
      while (true) {
        const uint8_t* hp = rr.Take(bpc);
        // The head is as wide as a sample. In 16-bit files the count is in the second, low byte,
        // unlike the sample values, which are taken from the first.
        const uint8_t head = bpc == 1 ? hp[0] : hp[1];
        // The low seven bits are the count and the top bit marks literals. With one byte per
        // sample, 83 01 02 03 05 09 00 gives 1 2 3 and then five times 9; the zero ends the row.
        const size_t n = head & 0x7F;
        if (!n) {
          // Every row must be filled by its own runs.
          if (x != rowSamples) rr.Truncated();
          break;
        }
        if (n > rowSamples - x) rr.Damaged("a run goes past the end of a row");
        if (head & 0x80) {
          for (size_t k = 0; k < n; ++k) out[x++] = sample(rr.Take(bpc));
        } else {
          const uint8_t v = sample(rr.Take(bpc));
          std::memset(out + x, v, n);
          x += n;
        }
      }
    }
  }
  const bool colour = z >= 3;
  TIEBitmap out(int(w), int(h), colour ? ie24RGB : ie8g);
  for (uint32_t fy = 0; fy < h; ++fy) {
    // The first row in the file is the bottom one, so it goes to line h - 1.
    const uint32_t y = h - 1 - fy;
    uint8_t* d = out.ScanLine(int(y));
    for (uint32_t x = 0; x < w; ++x) {
      auto at = [&](uint32_t c) { return planes[size_t(c) * planeSize + size_t(fy) * rowSamples + x]; };
      if (colour) {
        d[x * 3] = at(2);
        d[x * 3 + 1] = at(1);
        d[x * 3 + 2] = at(0);
      } else {
        d[x] = at(0);
      }
    }
  }
  // With two or four channels the last plane, z - 1, is the alpha. It is flipped in the same way
  // as the colours.
  if (z == 2 || z == 4) {
    TIEBitmap& a = out.AlphaChannel();
    for (uint32_t fy = 0; fy < h; ++fy)
      std::memcpy(a.ScanLine(int(h - 1 - fy)), &planes[size_t(z - 1) * planeSize + size_t(fy) * rowSamples], w);
    // Must follow the copying of the rows, since Full is asked next and a full channel is removed.
    a.SyncFull();
    if (a.Full()) out.RemoveAlphaChannel();
  }
  *bitmap = std::move(out);
}

// Writes three colour planes from the 24-bit copy, plus the original's alpha as a fourth if it is
// not fully opaque.
std::vector<uint8_t> WriteSGI(const TIEBitmap& bitmap, bool rle) {
  const TIEBitmap src = IEAs24(bitmap);
  const bool alpha = !bitmap.IsAlphaFullyOpaque();
  const uint32_t w = uint32_t(src.Width()), h = uint32_t(src.Height());
  if (w > 65535 || h > 65535) throw EIEIOError("The picture is too large for an SGI file.");
  const uint32_t z = alpha ? 4 : 3;
  std::vector<uint8_t> v;
  PutBE16(v, 474);
  v.push_back(rle ? 1 : 0);
  v.push_back(1);
  PutBE16(v, 3);
  PutBE16(v, w);
  PutBE16(v, h);
  PutBE16(v, z);
  PutBE32(v, 0);
  PutBE32(v, 255);
  // Fills the header up to 512 bytes. The zeros include the field at byte 104, which ReadSGI
  // requires to be 0.
  v.resize(512, 0);
  // Here fy counts from the bottom, as in the file. Channel 3 is requested only when alpha is set.
  auto rowOf = [&](uint32_t c, uint32_t fy) {
    std::vector<uint8_t> row(w);
    const uint32_t y = h - 1 - fy;
    for (uint32_t x = 0; x < w; ++x)
      row[x] = c == 3 ? bitmap.AlphaChannelIfAny()->ScanLine(int(y))[x] : src.ScanLine(int(y))[x * 3 + (2 - c)];
    return row;
  };
  if (!rle) {
    for (uint32_t c = 0; c < z; ++c)
      for (uint32_t fy = 0; fy < h; ++fy) {
        const auto row = rowOf(c, fy);
        v.insert(v.end(), row.begin(), row.end());
      }
    return v;
  }
  const size_t rows = size_t(h) * z;
  const size_t table = v.size();
  // Room for both tables is kept free now, because the start and length of a row are known only
  // after it has been packed.
  v.resize(table + rows * 8, 0);
  for (uint32_t c = 0; c < z; ++c)
    for (uint32_t fy = 0; fy < h; ++fy) {
      const auto row = rowOf(c, fy);
      const size_t start = v.size();
      size_t i = 0;
      while (i < w) {
        size_t run = 1;
        while (i + run < w && run < 127 && row[i + run] == row[i]) ++run;
        // A pair costs two bytes as a run and also two inside a literal packet, so runs start at
        // three. The row 5 5 5 1 2 2 becomes 03 05, 83 01 02 02 and the closing 00.
        if (run >= 3) {
          v.push_back(uint8_t(run));
          v.push_back(row[i]);
          i += run;
        } else {
          size_t lit = 0;
          while (i + lit < w && lit < 127 &&
                 !(i + lit + 2 < w && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
            ++lit;
          if (!lit) lit = 1;
          v.push_back(uint8_t(0x80 | lit));
          v.insert(v.end(), row.begin() + std::ptrdiff_t(i), row.begin() + std::ptrdiff_t(i + lit));
          i += lit;
        }
      }
      // The closing zero belongs to the row and is counted in len. ReadSGI gives each row a reader
      // of just that length and would run out of data without it.
      v.push_back(0);
      // Rows are numbered through all channels: with h = 10, row 2 of channel 1 is entry 12. Its
      // start goes 48 bytes into the first table and its length 48 bytes into the second, which
      // begins rows * 4 bytes later. Both are stored high byte first.
      const size_t idx = size_t(c) * h + fy;
      const uint32_t len = uint32_t(v.size() - start);
      for (int k = 0; k < 4; ++k) {
        v[table + idx * 4 + size_t(k)] = uint8_t(uint32_t(start) >> (24 - 8 * k));
        v[table + rows * 4 + idx * 4 + size_t(k)] = uint8_t(len >> (24 - 8 * k));
      }
    }
  return v;
}
