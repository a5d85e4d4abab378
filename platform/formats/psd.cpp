// The composite (flattened) picture of PSD files: 8-bit RGB, RGBA or grey, raw or PackBits.
// Layers are not read: the composite is what the file shows.
#include <cstring>

#include "platform/formats/bytes.h"
#include "platform/formats/formats.h"

// 26 bytes is the length of the fixed header that ReadPSD goes through. Bytes 4 and 5 are the
// version, high byte first, and must be 1.
bool IsPSD(std::span<const uint8_t> d) {
  return d.size() >= 26 && std::memcmp(d.data(), "8BPS", 4) == 0 && d[4] == 0 && d[5] == 1;
}

// Walks the file strictly in order: header, three skipped sections, compression word, samples.
// With a null bitmap it returns after the header. The channels are gathered as separate planes
// first and interleaved into out afterwards.
void ReadPSD(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.empty()) throw EIEIOError("The file is empty.");
  TByteReader r(data, "PSD");
  if (std::memcmp(r.Take(4), "8BPS", 4) != 0) r.Damaged("the signature is wrong");
  if (r.BE16() != 1) r.Damaged("only version 1 files are read");
  r.Skip(6);
  const uint16_t channels = r.BE16();
  const uint32_t h = r.BE32(), w = r.BE32();
  const uint16_t depth = r.BE16(), mode = r.BE16();
  if (channels < 1 || channels > 56) r.Damaged("bad channel count");
  IECheckDimensions(w, h);
  if (depth != 8) throw EIEIOError("PSD files with " + std::to_string(depth) + " bits per channel are not supported.");
  const bool rgb = mode == 3, grey = mode == 1;
  if (!rgb && !grey) throw EIEIOError("Only RGB and greyscale PSD files are supported.");
  if (rgb && channels < 3) r.Damaged("an RGB file needs three channels");
  params.Width = int(w);
  params.Height = int(h);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = channels;
  params.DpiX = params.DpiY = 96;
  if (!bitmap) return;

  // Each section starts with its own 32-bit length, so all three are passed without being
  // understood. The compression word follows directly after them.
  for (int section = 0; section < 3; ++section) r.Skip(r.BE32());  // colour data, resources, layers
  const uint16_t compression = r.BE16();
  if (compression > 1) throw EIEIOError("This PSD compression is not supported.");
  // Colour takes up to four channels and grey up to two, the last of them as alpha. Further
  // channels are counted in the file layout but not decoded.
  const int used = rgb ? std::min<int>(channels, 4) : std::min<int>(channels, 2);
  const size_t plane = size_t(w) * h;
  std::vector<uint8_t> planes;
  if (compression == 0) {
    // Raw planes follow one another in channel order, so the needed ones are a single block at the
    // front and the rest can stay unread.
    if (r.Left() < plane * size_t(used)) r.Truncated();
    const uint8_t* p = r.Take(plane * size_t(used));
    planes.assign(p, p + plane * size_t(used));
  } else {
    // Byte counts of every row of every channel, then the PackBits rows.
    const size_t rows = size_t(h) * channels;
    if (r.Left() < rows * 2) r.Truncated();
    std::vector<uint16_t> counts(rows);
    size_t sum = 0;
    // The table covers unused channels too. It must be read whole, because the packed rows begin
    // only after its last entry.
    for (auto& c : counts) {
      c = r.BE16();
      sum += c;
    }
    if (r.Left() < sum) r.Truncated();
    // A PackBits row of w bytes needs at least 2 bytes per 128.
    for (size_t i = 0; i < size_t(h) * size_t(used); ++i)
      if (size_t(counts[i]) * 64 < w) r.Damaged("a compressed row is too short");
    planes.resize(plane * size_t(used));
    for (size_t row = 0; row < size_t(h) * size_t(used); ++row) {
      // Each row gets its own reader limited to its byte count, so a bad row cannot read into the
      // next. Bytes left over in a row are ignored, and r already stands at the following row.
      TByteReader rr(std::span<const uint8_t>(r.Take(counts[row]), counts[row]), "PSD");
      uint8_t* out = &planes[row * w];
      size_t x = 0;
      while (x < w) {
        // The sign picks the packet kind: 2 means three literal bytes follow, while 0xFC, which is
        // -4, repeats the next byte 1 + 4 = 5 times. -128 produces nothing and the next byte is a
        // new head.
        const int8_t n = int8_t(rr.U8());
        if (n >= 0) {
          const size_t k = size_t(n) + 1;
          // x is below w here, so w - x cannot wrap around, and the test bounds the copy to this
          // row.
          if (k > w - x) rr.Damaged("a row is too long");
          std::memcpy(out + x, rr.Take(k), k);
          x += k;
        } else if (n != -128) {
          const size_t k = size_t(1 - n);
          if (k > w - x) rr.Damaged("a row is too long");
          std::memset(out + x, rr.U8(), k);
          x += k;
        }
      }
    }
  }
  TIEBitmap out(int(w), int(h), rgb ? ie24RGB : ie8g);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* d = out.ScanLine(int(y));
    const size_t row = size_t(y) * w;
    if (rgb) {
      for (uint32_t x = 0; x < w; ++x) {
        // The planes are in red, green, blue order, but a row of out wants blue first.
        d[x * 3] = planes[2 * plane + row + x];
        d[x * 3 + 1] = planes[plane + row + x];
        d[x * 3 + 2] = planes[row + x];
      }
    } else {
      std::memcpy(d, &planes[row], w);
    }
  }
  // The index of the plane after the colours: 3 for RGB, 1 for grey. It exists only if used is
  // larger.
  const int alphaPlane = rgb ? 3 : 1;
  if (used > alphaPlane) {
    TIEBitmap& a = out.AlphaChannel();
    for (uint32_t y = 0; y < h; ++y) std::memcpy(a.ScanLine(int(y)), &planes[size_t(alphaPlane) * plane + size_t(y) * w], w);
    // Comes after all alpha rows are copied, because the Full test that follows must reflect the
    // new values. A channel that turns out full is dropped.
    a.SyncFull();
    if (a.Full()) out.RemoveAlphaChannel();
  }
  *bitmap = std::move(out);
}

// Colours come from the 24-bit copy, alpha from the original bitmap. A fourth channel is written
// only if that alpha is not fully opaque.
std::vector<uint8_t> WritePSD(const TIEBitmap& bitmap, bool rle) {
  const TIEBitmap src = IEAs24(bitmap);
  const bool alpha = !bitmap.IsAlphaFullyOpaque();
  const uint32_t w = uint32_t(src.Width()), h = uint32_t(src.Height());
  const uint16_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> v = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  PutBE16(v, channels);
  PutBE32(v, h);
  PutBE32(v, w);
  PutBE16(v, 8);
  PutBE16(v, 3);
  // Three zero lengths stand for the empty sections, which ReadPSD steps over.
  for (int section = 0; section < 3; ++section) PutBE32(v, 0);
  PutBE16(v, rle ? 1 : 0);
  // Picks one channel out of the interleaved row: c = 0 is red, at byte 2 of the pixel. c = 3 is
  // asked for only when alpha is set, which is what allows the alpha channel to be used without a
  // null test.
  auto rowOf = [&](int c, uint32_t y) {
    std::vector<uint8_t> row(w);
    for (uint32_t x = 0; x < w; ++x)
      row[x] = c == 3 ? bitmap.AlphaChannelIfAny()->ScanLine(int(y))[x] : src.ScanLine(int(y))[x * 3 + size_t(2 - c)];
    return row;
  };
  if (!rle) {
    for (int c = 0; c < channels; ++c)
      for (uint32_t y = 0; y < h; ++y) {
        const auto row = rowOf(c, y);
        v.insert(v.end(), row.begin(), row.end());
      }
    return v;
  }
  // The packed rows are kept apart until all are done, since the file wants every byte count
  // before the first row.
  std::vector<std::vector<uint8_t>> packed;
  for (int c = 0; c < channels; ++c)
    for (uint32_t y = 0; y < h; ++y) {
      const auto row = rowOf(c, y);
      std::vector<uint8_t> p;
      size_t i = 0;
      // Runs of two or more become a repeat packet; a literal packet stops just before the next
      // equal pair. The row 7 7 7 1 2 2 is packed as FE 07, 00 01, FF 02. Both kinds end at 128
      // samples, the most one head byte can express.
      while (i < w) {
        size_t run = 1;
        while (i + run < w && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
          p.push_back(uint8_t(int8_t(1 - int(run))));
          p.push_back(row[i]);
          i += run;
        } else {
          size_t lit = 1;
          while (i + lit < w && lit < 128 && !(i + lit + 1 < w && row[i + lit] == row[i + lit + 1])) ++lit;
          p.push_back(uint8_t(lit - 1));
          p.insert(p.end(), row.begin() + std::ptrdiff_t(i), row.begin() + std::ptrdiff_t(i + lit));
          i += lit;
        }
      }
      // The count table has 16 bits per row, so a longer row could not be described.
      if (p.size() > 65535) throw EIEIOError("The picture is too wide for a compressed PSD file.");
      packed.push_back(std::move(p));
    }
  for (const auto& p : packed) PutBE16(v, unsigned(p.size()));
  for (const auto& p : packed) v.insert(v.end(), p.begin(), p.end());
  return v;
}
