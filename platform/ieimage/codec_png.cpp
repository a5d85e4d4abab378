// PNG: reading through libpng's full interface (in the C layer of png_glue.c), writing
// through the C layer of png_write_glue.c, which picks the compression. The resolution chunk
// is read and written here.
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gr32/pixelmem.h"

#include "platform/ieimage/iecodecs.h"
#include "platform/ieimage/png_glue.h"
#include "platform/ieimage/png_write_glue.h"

namespace {

uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void PutBE32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

struct PngFree {
  void operator()(lump_png* p) const { lump_png_destroy(p); }
};

struct PngImage {
  png_image img;
  PngImage() {
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&img); }
};

}  // namespace

void IEReadPNG(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  const uint8_t* d = data.data();
  if (data.size() < 8 + 25 || std::memcmp(d + 12, "IHDR", 4) != 0)
    throw EIEIOError("The PNG file is empty or truncated.");
  const int64_t w = BE32(d + 16), h = BE32(d + 20);
  const int bitDepth = d[24], colorType = d[25];
  IECheckDimensions(w, h);
  params.FileType = ioPNG;
  params.Width = int(w);
  params.Height = int(h);
  params.BitsPerSample = bitDepth;
  params.SamplesPerPixel = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  params.DpiX = params.DpiY = 96;
  // Resolution and colour-space chunks (ahead of the image data).
  bool iccProfile = false;
  for (size_t pos = 8; pos + 12 <= data.size();) {
    const uint32_t len = BE32(d + pos);
    if (len > data.size() - pos - 12) break;
    if (std::memcmp(d + pos + 4, "IDAT", 4) == 0) break;
    if (std::memcmp(d + pos + 4, "iCCP", 4) == 0) iccProfile = true;
    if (std::memcmp(d + pos + 4, "pHYs", 4) == 0 && len == 9 && d[pos + 16] == 1) {
      const uint32_t px = BE32(d + pos + 8), py = BE32(d + pos + 12);
      if (px && py) {
        params.DpiX = std::max(1, int(std::nearbyint(px * 0.0254)));
        params.DpiY = std::max(1, int(std::nearbyint(py * 0.0254)));
      }
    }
    pos += 12 + size_t(len);
  }
  if (!bitmap) return;

  // Deflate turns one byte into at most 1032: image data shorter than that share of the
  // picture cannot fill it, and the file is refused before any memory is taken for it.
  uint64_t idat = 0;
  for (size_t pos = 8; pos + 12 <= data.size();) {
    const uint32_t len = BE32(d + pos);
    if (len > data.size() - pos - 12)
      throw EIEIOError("The PNG file is truncated: a chunk runs past the end of the file.");
    if (std::memcmp(d + pos + 4, "IDAT", 4) == 0) idat += len;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) break;
    pos += 12 + size_t(len);
  }
  const uint64_t pixelBytes = uint64_t(h) * ((uint64_t(w) * uint64_t(params.SamplesPerPixel) * uint64_t(bitDepth) + 7) / 8);
  if (idat * 1032 < pixelBytes)
    throw EIEIOError("The PNG file is truncated: its image data cannot fill a picture of " +
                     std::to_string(w) + " x " + std::to_string(h) + " pixels.");

  std::unique_ptr<lump_png, PngFree> png(lump_png_create(data.data(), data.size()));
  if (!png) throw IENoMemoryError();
  auto fail = [&] { return EIEIOError(std::string("The PNG file cannot be read: ") + lump_png_error(png.get()) + "."); };
  lump_png_info info;
  if (!lump_png_header(png.get(), &info)) throw fail();
  if (int64_t(info.width) != w || int64_t(info.height) != h)
    throw EIEIOError("The PNG file cannot be read: inconsistent header.");
  // Samples are taken as they are, unless a gamma chunk (without an sRGB chunk or an ICC
  // profile, which take precedence) says they are encoded otherwise than sRGB.
  const double gamma = info.has_gama && !info.has_srgb && !iccProfile && info.gamma > 0 ? info.gamma : 0;
  int channels = 0, passes = 0;
  if (!lump_png_start(png.get(), 1, gamma, &channels, &passes)) throw fail();
  const bool palette = colorType == 3 && channels == 1;
  const bool alpha = channels == 2 || channels == 4;
  const bool colour = channels >= 3;
  TIEBitmap out(int(w), int(h), palette ? ie8p : colour ? ie24RGB : ie8g);
  if (palette) {
    uint8_t rgb[768];
    int n = 0;
    lump_png_palette(png.get(), rgb, &n);
    std::vector<TRGB> pal;
    for (int i = 0; i < n; ++i) pal.push_back(MakeRGB(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]));
    out.SetPalette(pal);
  }
  TIEBitmap* a = alpha ? &out.AlphaChannel() : nullptr;
  const size_t rowLen = size_t(w) * size_t(channels);
  // Splits a row of samples with alpha into the picture and its alpha plane.
  auto split = [&](const uint8_t* s, int y) {
    uint8_t* d = out.ScanLine(y);
    uint8_t* al = a->ScanLine(y);
    const int c = channels - 1;
    for (size_t x = 0; x < size_t(w); ++x) {
      std::memcpy(d + x * size_t(c), s + x * size_t(channels), size_t(c));
      al[x] = s[x * size_t(channels) + size_t(c)];
    }
  };
  if (!alpha) {
    // Straight into the picture, row by row and pass by pass.
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < int(h); ++y) {
        uint8_t* row = out.ScanLine(y);
        if (!lump_png_read_rows(png.get(), &row, 1)) throw fail();
      }
  } else if (passes == 1) {
    std::vector<uint8_t> row(rowLen);
    for (int y = 0; y < int(h); ++y) {
      uint8_t* r = row.data();
      if (!lump_png_read_rows(png.get(), &r, 1)) throw fail();
      split(r, y);
    }
  } else {
    // Interlaced passes fill every row bit by bit: the rows with alpha wait in a store of
    // their own until the last pass.
    TPixelStore<uint8_t> rows(rowLen * size_t(h));
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < int(h); ++y) {
        uint8_t* r = rows.data() + size_t(y) * rowLen;
        if (!lump_png_read_rows(png.get(), &r, 1)) throw fail();
      }
    for (int y = 0; y < int(h); ++y) split(rows.data() + size_t(y) * rowLen, y);
  }
  lump_png_finish(png.get());  // a damaged chunk after the pixels costs nothing that was read
  if (a) {
    a->SyncFull();
    if (a->Full()) out.RemoveAlphaChannel();
  }
  if (bitDepth == 1 && colorType == 0 && !out.HasAlphaChannel()) out.SetPixelFormat(ie1g);
  *bitmap = std::move(out);
}

std::vector<uint8_t> IEWritePNG(const TIEBitmap& bitmap, const TIOParams& params) {
  PngImage png;
  png.img.width = png_uint_32(bitmap.Width());
  png.img.height = png_uint_32(bitmap.Height());
  const TIEBitmap* src = &bitmap;
  TIEBitmap conv;
  std::vector<uint8_t> buf;
  std::vector<uint8_t> cmap;
  const uint8_t* pixels = nullptr;
  png_int_32 stride = 0;
  const TIEPixelFormat f = bitmap.PixelFormat();
  if (f == ie8g || f == ie1g) {
    if (f == ie1g) {
      conv = bitmap;
      conv.SetPixelFormat(ie8g);
      src = &conv;
    }
    png.img.format = PNG_FORMAT_GRAY;
    pixels = src->ScanLine(0);
    stride = png_int_32(src->RowLen());
  } else if (f == ie8p && bitmap.IsAlphaFullyOpaque() && bitmap.PaletteLength() > 0) {
    png.img.format = PNG_FORMAT_RGB_COLORMAP;
    png.img.colormap_entries = png_uint_32(bitmap.PaletteLength());
    for (const TRGB& c : bitmap.Palette()) {
      cmap.push_back(c.r);
      cmap.push_back(c.g);
      cmap.push_back(c.b);
    }
    pixels = bitmap.ScanLine(0);
    stride = png_int_32(bitmap.RowLen());
  } else if (bitmap.IsAlphaFullyOpaque()) {
    if (f != ie24RGB) {
      conv = IEAs24(bitmap);
      src = &conv;
    }
    png.img.format = PNG_FORMAT_BGR;
    pixels = src->ScanLine(0);
    stride = png_int_32(src->RowLen());
  } else {
    if (f != ie24RGB) {
      conv = IEAs24(bitmap);
      src = &conv;
    }
    png.img.format = PNG_FORMAT_BGRA;
    const TIEBitmap& a = *bitmap.AlphaChannelIfAny();
    const int w = src->Width(), h = src->Height();
    buf.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src->ScanLine(y);
      const uint8_t* al = a.ScanLine(y);
      uint8_t* o = &buf[size_t(y) * size_t(w) * 4];
      for (int x = 0; x < w; ++x) {
        std::memcpy(o + size_t(x) * 4, s + size_t(x) * 3, 3);
        o[size_t(x) * 4 + 3] = al[x];
      }
    }
    pixels = buf.data();
    stride = png_int_32(w * 4);
  }
  // Level 1 with the "sub" filter on every row: a 24-megapixel photo compresses about as
  // well as with the defaults (level 6, every filter tried on every row) in a seventh of
  // the time.
  lump_image image{};
  image.width = int(png.img.width);
  image.height = int(png.img.height);
  image.pixels = pixels;
  image.stride = stride;
  image.level = 1;
  image.filters = PNG_FILTER_SUB;
  switch (png.img.format) {
    case PNG_FORMAT_GRAY: image.color_type = PNG_COLOR_TYPE_GRAY; break;
    case PNG_FORMAT_RGB_COLORMAP:
      image.color_type = PNG_COLOR_TYPE_PALETTE;
      image.palette = cmap.data();
      image.palette_entries = int(png.img.colormap_entries);
      // Palette indices are not differences of neighbours: no filter.
      image.filters = PNG_FILTER_NONE;
      break;
    case PNG_FORMAT_BGR: image.color_type = PNG_COLOR_TYPE_RGB; image.bgr = 1; break;
    default: image.color_type = PNG_COLOR_TYPE_RGB_ALPHA; image.bgr = 1; break;
  }
  std::vector<uint8_t> out;
  out.reserve(size_t(stride) * size_t(image.height) / 2 + 4096);
  char message[200];
  auto append = [](void* context, const unsigned char* data, size_t size) -> int {
    try {
      auto* o = static_cast<std::vector<uint8_t>*>(context);
      o->insert(o->end(), data, data + size);
      return 1;
    } catch (...) {
      return 0;
    }
  };
  if (!lump_write(&image, append, &out, message, sizeof message))
    throw EIEIOError(std::string("The PNG file cannot be written: ") + message);
  // The resolution chunk goes right after the header chunk (8 + 25 bytes).
  std::vector<uint8_t> phys;
  PutBE32(phys, 9);
  const size_t typeAt = phys.size();
  for (char c : {'p', 'H', 'Y', 's'}) phys.push_back(uint8_t(c));
  PutBE32(phys, uint32_t(std::nearbyint(std::max(params.DpiX, 1) / 0.0254)));
  PutBE32(phys, uint32_t(std::nearbyint(std::max(params.DpiY, 1) / 0.0254)));
  phys.push_back(1);
  PutBE32(phys, uint32_t(crc32(0, phys.data() + typeAt, uInt(phys.size() - typeAt))));
  out.insert(out.begin() + 33, phys.begin(), phys.end());
  return out;
}
