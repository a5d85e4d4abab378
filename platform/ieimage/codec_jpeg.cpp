// JPEG reading and writing through the C layer in jpeg_glue.c.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ieimage/iecodecs.h"
#include "platform/ieimage/jpeg_glue.h"

namespace {

struct DecDeleter {
  void operator()(lumj_dec* d) const { lumj_dec_destroy(d); }
};
struct EncDeleter {
  void operator()(lumj_enc* e) const { lumj_enc_destroy(e); }
};

constexpr int kJCS_GRAYSCALE = 1, kJCS_CMYK = 4, kJCS_YCCK = 5;

// The quality whose scaled standard luminance table is closest to the file's table.
int EstimateQuality(const unsigned short* table) {
  static const int kStd[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,
                               58, 60, 55, 14, 13,  16,  24,  40,  57, 69, 56, 14, 17,
                               22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103,
                               77, 24, 35, 55, 64,  81,  104, 113, 92, 49, 64, 78,  87,
                               103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  int best = 80;
  long bestDiff = -1;
  for (int q = 1; q <= 100; ++q) {
    const long scale = q < 50 ? 5000 / q : 200 - 2 * q;
    long diff = 0;
    for (int i = 0; i < 64; ++i) {
      long t = (kStd[i] * scale + 50) / 100;
      t = std::clamp(t, 1L, 255L);
      diff += std::labs(t - long(table[i]));
    }
    if (bestDiff < 0 || diff < bestDiff) {
      bestDiff = diff;
      best = q;
    }
  }
  return best;
}

std::string Fail(const char* what, const char* why) {
  return std::string(what) + ": " + why;
}

void ReadJpeg(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params, bool exif);

}  // namespace

void IEReadJPEG(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  ReadJpeg(data, bitmap, params, true);
}

bool IEReadExifThumbnail(std::span<const uint8_t> data, TIEBitmap& thumbnail) {
  try {
    TIOParams p;
    ReadJpeg(data, nullptr, p, false);
    if (p.Width > kIEMaxThumbnailSide || p.Height > kIEMaxThumbnailSide) return false;
    TIEBitmap b;
    ReadJpeg(data, &b, p, false);
    thumbnail = std::move(b);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

void ReadJpeg(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params, bool exif) {
  if (data.size() < 4) throw EIEIOError("The JPEG file is empty or truncated.");
  // Files that lack only their end marker are common and complete; when pixels are decoded
  // the decoder reads an end marker after the data, so that it can tell them from files cut
  // inside their data. The marker follows every file, whatever its last bytes: they may be
  // an end marker that belongs to something else (the thumbnail inside an EXIF segment), and
  // the decoder stops at the first end marker it meets.
  std::unique_ptr<lumj_dec, DecDeleter> dec(lumj_dec_create(data.data(), data.size(), bitmap ? 1 : 0));
  if (!dec) throw EIEIOError("Not enough memory to read the JPEG file.");
  lumj_info info;
  if (!lumj_dec_header(dec.get(), &info))
    throw EIEIOError(Fail("The JPEG file cannot be read", lumj_dec_error(dec.get())));
  IECheckDimensions(info.width, info.height);

  params.FileType = ioJPEG;
  params.Width = info.width;
  params.Height = info.height;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = info.components;
  if (info.density_unit == 1 && info.x_density > 0 && info.y_density > 0) {
    params.DpiX = info.x_density;
    params.DpiY = info.y_density;
  } else if (info.density_unit == 2 && info.x_density > 0 && info.y_density > 0) {
    params.DpiX = int(info.x_density * 254 / 100);
    params.DpiY = int(info.y_density * 254 / 100);
  } else {
    params.DpiX = params.DpiY = 96;
  }
  if (info.has_qtable0) params.JPEG_Quality = EstimateQuality(info.qtable0);

  params.ClearEXIF();
  const int markers = exif ? lumj_dec_marker_count(dec.get()) : 0;
  for (int i = 0; i < markers; ++i) {
    int code = 0;
    const unsigned char* m = nullptr;
    unsigned len = 0;
    if (!lumj_dec_marker(dec.get(), i, &code, &m, &len)) break;
    if (code == 0xE1 && len >= 6 && std::memcmp(m, "Exif\0\0", 6) == 0) {
      IEParseExif(std::span<const uint8_t>(m, len), params);
      break;
    }
  }
  if (!bitmap) return;
  // Huffman coding spends at least one bit on every block (its DC difference), so a file
  // shorter than that cannot fill its picture: it is refused before anything is allocated.
  if (!info.arithmetic && info.blocks > double(data.size()) * 8)
    throw EIEIOError("The JPEG file cannot be decoded: the data is too short for a picture of " +
                     std::to_string(info.width) + " x " + std::to_string(info.height) +
                     " pixels (truncated or damaged file).");

  const bool grey = info.color_space == kJCS_GRAYSCALE;
  const bool cmyk = info.color_space == kJCS_CMYK || info.color_space == kJCS_YCCK;
  int w = 0, h = 0, comps = 0;
  // Grey and colour rows are decoded straight into the picture (colour in its blue, green,
  // red order); only CMYK goes through a row of its own.
  if (!lumj_dec_start(dec.get(), params.JPEG_Scale, grey ? 1 : cmyk ? 4 : 3, &w, &h, &comps))
    throw EIEIOError(Fail("The JPEG file cannot be decoded", lumj_dec_error(dec.get())));
  TIEBitmap out(w, h, grey ? ie8g : ie24RGB);
  std::vector<uint8_t> row(comps == 4 ? size_t(w) * 4 : 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* target = comps == 4 ? row.data() : out.ScanLine(y);
    if (!lumj_dec_read_row(dec.get(), target))
      throw EIEIOError(Fail("The JPEG file cannot be decoded", lumj_dec_error(dec.get())));
    if (comps != 4) continue;
    // CMYK: files with an Adobe marker store inverted values (255 = no ink).
    TRGB* d = out.RGBLine(y);
    for (int x = 0; x < w; ++x) {
      int c = row[x * 4], m = row[x * 4 + 1], yy = row[x * 4 + 2], k = row[x * 4 + 3];
      if (!info.adobe_marker) {
        c = 255 - c;
        m = 255 - m;
        yy = 255 - yy;
        k = 255 - k;
      }
      d[x] = MakeRGB(uint8_t((c * k + 127) / 255), uint8_t((m * k + 127) / 255),
                     uint8_t((yy * k + 127) / 255));
    }
  }
  if (!lumj_dec_finish(dec.get()))
    throw EIEIOError(Fail("The JPEG file cannot be decoded", lumj_dec_error(dec.get())));
  *bitmap = std::move(out);
}

}  // namespace

std::vector<uint8_t> IEWriteJPEG(const TIEBitmap& bitmap, const TIOParams& params, bool withExif) {
  if (bitmap.IsEmpty()) throw EIEIOError("There is no picture to save.");
  // Grey and 24-bit pictures are encoded from their own rows; others from a 24-bit copy.
  const bool grey = bitmap.PixelFormat() == ie8g;
  const bool direct = grey || bitmap.PixelFormat() == ie24RGB;
  const TIEBitmap src = direct ? TIEBitmap() : IEAs24(bitmap);
  const TIEBitmap& img = direct ? bitmap : src;
  std::vector<uint8_t> exif;
  if (withExif) exif = IEBuildExifApp1(params, img.Width(), img.Height());

  std::unique_ptr<lumj_enc, EncDeleter> enc(lumj_enc_create());
  if (!enc) throw EIEIOError("Not enough memory to write the JPEG file.");
  const int w = img.Width(), h = img.Height();
  if (w > 65500 || h > 65500) throw EIEIOError("The picture is too large for a JPEG file.");
  if (!lumj_enc_start(enc.get(), w, h, grey ? 1 : -3, params.JPEG_Quality, params.JPEG_Smooth,
                      params.JPEG_OptimalHuffman, params.JPEG_Progressive, params.DpiX, params.DpiY))
    throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  if (!exif.empty() &&
      !lumj_enc_marker(enc.get(), 0xE1, exif.data(), unsigned(exif.size())))
    throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  for (int y = 0; y < h; ++y) {
    if (!lumj_enc_write_row(enc.get(), img.ScanLine(y)))
      throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  }
  const unsigned char* out = nullptr;
  size_t size = 0;
  if (!lumj_enc_finish(enc.get(), &out, &size))
    throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  return std::vector<uint8_t>(out, out + size);
}
