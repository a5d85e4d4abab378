// Windows bitmap files for TBitmap32.
#include <QByteArray>
#include <QFile>

#include <cstring>

#include "platform/gr32/bitmap32.h"
#include "platform/rtl/fileio.h"

namespace {

// The side limit alone would still let through 30000 x 30000 = 900 million pixels, so the pixel
// count has its own lower cap.
constexpr int kMaxSide = 30000;
constexpr int64_t kMaxPixels = 500'000'000;

// Bytes are joined one by one, so the read needs no alignment and no particular host byte order.
// The widening before each shift keeps a high top byte out of the sign bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Being noreturn, it lets callers use values set only on the branches that did not fail. Both
// arguments go into one arg() call, so a "%2" inside the file name is not replaced.
[[noreturn]] void Fail(const QString& fileName, const char* why) {
  throw EBitmapFileError(QStringLiteral("Cannot read the bitmap \"%1\": %2.").arg(fileName, QString::fromUtf8(why)).toStdString());
}

}  // namespace

// Reads the whole file, checks every offset against its size, decodes into a local bitmap and only
// then touches this one. Each Fail comes before that last step, so a rejected file leaves the old
// picture in place.
void TBitmap32::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) Fail(fileName, "the file cannot be opened");
  const QByteArray data = file.readAll();
  const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
  const int64_t size = data.size();
  if (size < 26 || p[0] != 'B' || p[1] != 'M') Fail(fileName, "not a bitmap file");
  const uint32_t offBits = U32(p + 10);
  const uint32_t infoSize = U32(p + 14);
  int64_t width, height;
  int bpp;
  uint32_t compression = 0, clrUsed = 0;
  int paletteEntrySize = 4;
  // The 12-byte header has 16-bit sizes and 3-byte palette entries. The minimum of 26 bytes
  // checked above covers it exactly (14 + 12).
  if (infoSize == 12) {
    width = U16(p + 18);
    height = int16_t(U16(p + 20));
    bpp = U16(p + 24);
    paletteEntrySize = 3;
  } else if (infoSize >= 40 && 14 + int64_t(infoSize) <= size) {
    width = int32_t(U32(p + 18));
    height = int32_t(U32(p + 22));
    bpp = U16(p + 28);
    compression = U32(p + 30);
    clrUsed = U32(p + 46);
  } else {
    Fail(fileName, "the header is damaged");
  }
  // A negative height means the rows are stored top first. The value is already 64 bits wide, so
  // negating even -2^31 cannot overflow.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    Fail(fileName, "the picture size is out of range");
  uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
  if (compression == 3 && bpp == 32) {
    // The masks sit at byte 54 in both layouts: right after a 40-byte header, or inside a longer
    // one. Only the masks that match TColor32 pass, so the pixel loop can copy words unchanged.
    const int64_t maskAt = 14 + 40;
    if (maskAt + 12 > size) Fail(fileName, "the header is damaged");
    masks[0] = U32(p + maskAt);
    masks[1] = U32(p + maskAt + 4);
    masks[2] = U32(p + maskAt + 8);
    if (infoSize >= 56 && maskAt + 16 <= size) masks[3] = U32(p + maskAt + 12);
    if (masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu ||
        (masks[3] != 0 && masks[3] != 0xFF000000u))
      Fail(fileName, "this colour layout is not supported");
  } else if (compression != 0) {
    Fail(fileName, "compressed bitmaps are not supported");
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) Fail(fileName, "this colour depth is not supported");
  std::vector<TColor32> palette;
  if (bpp <= 8) {
    const int64_t maxColors = int64_t(1) << bpp;
    const int64_t n = clrUsed == 0 ? maxColors : std::min<int64_t>(clrUsed, maxColors);
    const int64_t palAt = 14 + int64_t(infoSize);
    if (palAt + n * paletteEntrySize > size) Fail(fileName, "the palette is damaged");
    // The table gets the full 2^bpp entries even when the file supplies fewer. An index past the
    // stored colours then reads opaque black instead of running off the end.
    palette.resize(size_t(maxColors), 0xFF000000u);
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t* e = p + palAt + i * paletteEntrySize;
      palette[size_t(i)] = Color32(e[2], e[1], e[0]);
    }
  }
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  const int64_t stride = ((width * bpp + 31) / 32) * 4;
  if (int64_t(offBits) + stride * height > size) Fail(fileName, "the file is truncated");

  TBitmap32 out;
  out.SetSize(int(width), int(height));
  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* s = p + offBits + row * stride;
    TColor32* d = out.ScanLine(int(topDown ? row : height - 1 - row));
    for (int64_t x = 0; x < width; ++x) {
      switch (bpp) {
        case 32:
          d[x] = U32(s + 4 * x);
          anyAlpha = anyAlpha || (d[x] >> 24) != 0;
          break;
        case 24:
          d[x] = Color32(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
          break;
        case 8:
          d[x] = palette[s[x]];
          break;
        case 4:
          // The left pixel of a pair is in the high four bits: x = 3 takes the low half of byte 1.
          d[x] = palette[(s[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
          break;
        default:
          // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
          d[x] = palette[(s[x / 8] >> (7 - x % 8)) & 1];
          break;
      }
    }
  }
  // When every top byte is zero, the alpha is taken as unused and the picture becomes opaque. One
  // nonzero alpha keeps them all as stored.
  if (bpp == 32 && !anyAlpha)
    for (int y = 0; y < out.Height(); ++y)
      for (TColor32* d = out.ScanLine(y); d != out.ScanLine(y) + out.Width(); ++d) *d |= 0xFF000000u;
  // Keep this bitmap's properties; take the pixels.
  BeginUpdate();
  SetSize(0, 0);
  EndUpdate();
  FBits.swap(out.FBits);
  FWidth = out.FWidth;
  FHeight = out.FHeight;
  Changed();
}

// Writes uncompressed 32-bit pixels with alpha in the top byte. At 4 bytes per pixel the rows need
// no padding.
void TBitmap32::SaveToFile(const QString& fileName) const {
  const int64_t stride = int64_t(FWidth) * 4;
  const int64_t imageSize = stride * FHeight;
  const int64_t headerSize = 14 + 40;
  QByteArray data(int(headerSize), '\0');
  auto* h = reinterpret_cast<uint8_t*>(data.data());
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, uint32_t(headerSize + imageSize));
  Put32(h + 10, uint32_t(headerSize));
  Put32(h + 14, 40);
  Put32(h + 18, uint32_t(FWidth));
  // A positive height declares bottom-up rows, which is why the loop below starts at the last scan
  // line.
  Put32(h + 22, uint32_t(FHeight));
  Put16(h + 26, 1);
  Put16(h + 28, 32);
  Put32(h + 30, 0);
  Put32(h + 34, uint32_t(imageSize));
  Put32(h + 38, 3780);  // 96 pixels per inch
  Put32(h + 42, 3780);
  // Row by row into a file that replaces the target only once complete.
  TReplacingFile file;
  TFileFailure why;
  if (!file.Open(QFile::encodeName(fileName).toStdString(), &why)) throw EBitmapFileError(why.text);
  bool ok = file.Write(data.constData(), size_t(data.size()));
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  for (int y = FHeight - 1; ok && y >= 0; --y) {
    const TColor32* s = ScanLine(y);
    for (int x = 0; x < FWidth; ++x) Put32(row.data() + 4 * x, s[x]);
    ok = file.Write(row.data(), row.size());
  }
  if (!file.Commit(&why)) throw EBitmapFileError(why.text);
}
