// PNG read through libpng's simplified interface, which reports errors by return value (it
// keeps libpng's own longjmp inside libpng), and written through png_glue.c, which picks the
// compression. The resolution chunk is read and written here.
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "platform/ieimage/iecodecs.h"
#include "platform/ieimage/png_glue.h"

namespace {

uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void PutBE32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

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
  bool colourSpace = false;
  for (size_t pos = 8; pos + 12 <= data.size();) {
    const uint32_t len = BE32(d + pos);
    if (len > data.size() - pos - 12) break;
    if (std::memcmp(d + pos + 4, "IDAT", 4) == 0) break;
    for (const char* tag : {"gAMA", "sRGB", "iCCP", "cHRM"})
      if (std::memcmp(d + pos + 4, tag, 4) == 0) colourSpace = true;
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

  // Without colour-space information libpng takes 16-bit samples as linear light and would
  // brighten them on the way to 8 bits; such files are in practice sRGB-encoded, so an sRGB
  // chunk is put in front of the pixels to say so.
  std::vector<uint8_t> tagged;
  if (bitDepth == 16 && !colourSpace) {
    tagged.assign(data.begin(), data.end());
    std::vector<uint8_t> chunk;
    PutBE32(chunk, 1);
    for (char c : {'s', 'R', 'G', 'B'}) chunk.push_back(uint8_t(c));
    chunk.push_back(0);
    PutBE32(chunk, uint32_t(crc32(0, chunk.data() + 4, 5)));
    tagged.insert(tagged.begin() + 33, chunk.begin(), chunk.end());
    d = tagged.data();
  }
  const size_t dataSize = tagged.empty() ? data.size() : tagged.size();

  PngImage png;
  if (!png_image_begin_read_from_memory(&png.img, d, dataSize))
    throw EIEIOError(std::string("The PNG file cannot be read: ") + png.img.message);
  if (int64_t(png.img.width) != w || int64_t(png.img.height) != h)
    throw EIEIOError("The PNG file cannot be read: inconsistent header.");
  const bool hasAlpha = (png.img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool isColor = (png.img.format & PNG_FORMAT_FLAG_COLOR) != 0;
  const bool palette = colorType == 3 && !hasAlpha;
  TIEBitmap out;
  if (palette) {
    png.img.format = PNG_FORMAT_RGB_COLORMAP;
    out.Allocate(int(w), int(h), ie8p);
    std::vector<uint8_t> cmap(PNG_IMAGE_COLORMAP_SIZE(png.img));
    if (!png_image_finish_read(&png.img, nullptr, out.ScanLine(0), png_int_32(out.RowLen()), cmap.data()))
      throw EIEIOError(std::string("The PNG file cannot be read: ") + png.img.message);
    std::vector<TRGB> pal;
    for (png_uint_32 i = 0; i < png.img.colormap_entries && i < 256; ++i)
      pal.push_back(MakeRGB(cmap[i * 3], cmap[i * 3 + 1], cmap[i * 3 + 2]));
    out.SetPalette(pal);
  } else if (!isColor && !hasAlpha) {
    png.img.format = PNG_FORMAT_GRAY;
    out.Allocate(int(w), int(h), ie8g);
    if (!png_image_finish_read(&png.img, nullptr, out.ScanLine(0), png_int_32(out.RowLen()), nullptr))
      throw EIEIOError(std::string("The PNG file cannot be read: ") + png.img.message);
    if (bitDepth == 1) out.SetPixelFormat(ie1g);
  } else if (!hasAlpha) {
    png.img.format = PNG_FORMAT_BGR;
    out.Allocate(int(w), int(h), ie24RGB);
    if (!png_image_finish_read(&png.img, nullptr, out.ScanLine(0), png_int_32(out.RowLen()), nullptr))
      throw EIEIOError(std::string("The PNG file cannot be read: ") + png.img.message);
  } else {
    png.img.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> buf;
    try {
      buf.resize(size_t(w) * size_t(h) * 4);
    } catch (const std::bad_alloc&) {
      throw EBitmapAllocError();
    }
    if (!png_image_finish_read(&png.img, nullptr, buf.data(), png_int_32(w * 4), nullptr))
      throw EIEIOError(std::string("The PNG file cannot be read: ") + png.img.message);
    out.Allocate(int(w), int(h), ie24RGB);
    TIEBitmap& a = out.AlphaChannel();
    for (int y = 0; y < int(h); ++y) {
      const uint8_t* s = &buf[size_t(y) * size_t(w) * 4];
      uint8_t* rgb = out.ScanLine(y);
      uint8_t* al = a.ScanLine(y);
      for (int x = 0; x < int(w); ++x) {
        std::memcpy(rgb + size_t(x) * 3, s + size_t(x) * 4, 3);
        al[x] = s[size_t(x) * 4 + 3];
      }
    }
    a.SyncFull();
  }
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
