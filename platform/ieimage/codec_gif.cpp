// GIF through giflib's record interface: the first picture of the file; writing quantizes
// to at most 256 colours with our own quantizer.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ieimage/iecodecs.h"
#include "platform/ieimage/iequantize.h"

namespace {

// The caller's bytes and how far giflib has read into them. Nothing is copied: the bytes and this
// struct must outlive the open handle, which keeps the struct's address as its UserData.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadFunc(GifFileType* gif, GifByteType* buf, int n) {
  Reader* r = static_cast<Reader*>(gif->UserData);
  if (n <= 0 || r->pos >= r->size) return 0;
  // A request past the end gets what is left, say 10 bytes when 256 are asked for; giflib takes
  // the short count as a read error.
  const size_t k = std::min(size_t(n), r->size - r->pos);
  std::memcpy(buf, r->data + r->pos, k);
  r->pos += k;
  return int(k);
}

int WriteFunc(GifFileType* gif, const GifByteType* buf, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  // An exception must not unwind through giflib's C code, so a failed allocation becomes a count
  // of 0, which giflib reports as a write error.
  try {
    out->insert(out->end(), buf, buf + n);
  } catch (...) {
    return 0;
  }
  return n;
}

struct DCloser {
  void operator()(GifFileType* g) const {
    int err;
    DGifCloseFile(g, &err);
  }
};

std::string Why(int code) {
  const char* s = GifErrorString(code);
  // giflib gives null for a code it does not know, and a string cannot be built from null.
  return s ? s : "the data is damaged";
}

[[noreturn]] void Fail(int code) { throw EIEIOError("The GIF file cannot be read: " + Why(code) + "."); }

}  // namespace

void IEReadGIF(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.size() < 13) throw EIEIOError("The GIF file is empty or truncated.");
  Reader r{data.data(), data.size(), 0};
  int err = 0;
  std::unique_ptr<GifFileType, DCloser> gif(DGifOpen(&r, ReadFunc, &err));
  if (!gif) Fail(err);
  // The palette index that means transparent, or -1 for none. The last graphics control block
  // before the picture decides, even when it turns transparency off.
  int transparent = -1;
  while (true) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) Fail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) throw EIEIOError("The GIF file holds no picture.");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) Fail(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks are read up to the null that ends them; otherwise the next record
      // type would be taken from the middle of the extension.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) Fail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail(gif->Error);
    GifImageDesc desc = gif->Image;
    // The picture is the logical screen with the first frame drawn at its offset; a frame
    // reaching past the screen widens it rather than being cut. A screen vastly larger than
    // its frame (over 16 megapixels and 64 times the frame) would cost memory for pixels the
    // file does not hold: the frame alone is the picture then.
    if (desc.Left < 0 || desc.Top < 0) Fail(D_GIF_ERR_WRONG_RECORD);
    // A screen 100 wide with a frame 20 wide at Left 90 gives 110, so the rows decoded below stay
    // inside the bitmap.
    int64_t sw = std::max<int64_t>(gif->SWidth, int64_t(desc.Left) + desc.Width);
    int64_t sh = std::max<int64_t>(gif->SHeight, int64_t(desc.Top) + desc.Height);
    const int64_t frameArea = int64_t(desc.Width) * desc.Height;
    // A 20000 x 20000 screen around a 10 x 10 frame exceeds both limits and becomes a 10 x 10
    // picture. desc is a copy, so clearing its offset leaves giflib's own record alone.
    if (sw * sh > (int64_t(16) << 20) && sw * sh > 64 * frameArea) {
      sw = desc.Width;
      sh = desc.Height;
      desc.Left = desc.Top = 0;
    }
    IECheckDimensions(desc.Width, desc.Height);
    IECheckDimensions(sw, sh);
    const ColorMapObject* cmap = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!cmap || cmap->ColorCount <= 0) throw EIEIOError("The GIF file cannot be read: it has no colour table.");
    params.FileType = ioGIF;
    params.Width = int(sw);
    params.Height = int(sh);
    params.BitsPerSample = cmap->BitsPerPixel;
    params.SamplesPerPixel = 1;
    params.DpiX = params.DpiY = 96;
    if (!bitmap) return;

    const int w = desc.Width, h = desc.Height;
    TIEBitmap out(int(sw), int(sh), ie8p);
    std::vector<TRGB> pal;
    for (int i = 0; i < cmap->ColorCount && i < 256; ++i)
      pal.push_back(MakeRGB(cmap->Colors[i].Red, cmap->Colors[i].Green, cmap->Colors[i].Blue));
    out.SetPalette(pal);
    // Outside the frame: transparent when the file has transparency, else the background.
    const bool covers = desc.Left == 0 && desc.Top == 0 && w == sw && h == sh;
    if (!covers) {
      // A background index beyond the palette falls back to the last entry: 200 with 16 colours
      // gives 15.
      const int fill = transparent >= 0 ? transparent : std::min<int>(gif->SBackGroundColor, int(pal.size()) - 1);
      for (int y = 0; y < int(sh); ++y) std::memset(out.ScanLine(y), fill, size_t(sw));
    }
    // The picture row for each coded row in turn. Interlaced rows come in four passes: for h = 10
    // they are 0 8, then 4, then 2 6, then 1 3 5 7 9.
    std::vector<int> order;
    if (desc.Interlace) {
      for (int y = 0; y < h; y += 8) order.push_back(y);
      for (int y = 4; y < h; y += 8) order.push_back(y);
      for (int y = 2; y < h; y += 4) order.push_back(y);
      for (int y = 1; y < h; y += 2) order.push_back(y);
    } else {
      for (int y = 0; y < h; ++y) order.push_back(y);
    }
    for (int y : order)
      if (DGifGetLine(gif.get(), out.ScanLine(desc.Top + y) + desc.Left, w) == GIF_ERROR) Fail(gif->Error);
    if (transparent >= 0) {
      TIEBitmap& a = out.AlphaChannel();
      for (int y = 0; y < int(sh); ++y)
        for (int x = 0; x < int(sw); ++x)
          if (out.ScanLine(y)[x] == transparent) a.ScanLine(y)[x] = 0;
      a.SyncFull();
      if (a.Full()) out.RemoveAlphaChannel();
    }
    *bitmap = std::move(out);
    return;
  }
}

std::vector<uint8_t> IEWriteGIF(const TIEBitmap& bitmap, const TIOParams&) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w > 65535 || h > 65535) throw EIEIOError("The picture is too large for a GIF file.");
  // Transparent pixels (alpha below 128) take an entry of their own at the end.
  const TIEBitmap* alpha = bitmap.IsAlphaFullyOpaque() ? nullptr : bitmap.AlphaChannelIfAny();
  TIEBitmap indexed;
  // An existing palette is kept unless transparency needs an entry and all 256 are taken; such a
  // picture is quantized again to 255 colours.
  if (bitmap.PixelFormat() == ie8p && bitmap.PaletteLength() > 0 && (!alpha || bitmap.PaletteLength() < 256)) {
    indexed = bitmap;
    indexed.RemoveAlphaChannel();
  } else {
    const TIEBitmap rgb = IEAs24(bitmap);
    indexed = IEMapToPalette(rgb, IEQuantizePalette(rgb, alpha ? 255 : 256));
  }
  std::vector<TRGB> pal = indexed.Palette();
  int transparent = -1;
  if (alpha) {
    transparent = int(pal.size());
    pal.push_back(TRGB{});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (alpha->ScanLine(y)[x] < 128) indexed.ScanLine(y)[x] = uint8_t(transparent);
  }
  // The table size must be a power of two, and at least 2. Five colours give bits = 3 and a table
  // of 8, whose last three entries stay zero.
  int bits = 1;
  while ((1 << bits) < int(pal.size())) ++bits;
  std::vector<GifColorType> colors(size_t(1) << bits);
  for (size_t i = 0; i < pal.size(); ++i) colors[i] = GifColorType{pal[i].r, pal[i].g, pal[i].b};

  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, WriteFunc, &err);
  if (!gif) throw EIEIOError("The GIF file cannot be written: " + Why(err) + ".");
  ColorMapObject* cmap = GifMakeMapObject(1 << bits, colors.data());
  bool ok = cmap != nullptr;
  if (ok) {
    // Transparency needs the 89a version, and the version goes out with the screen descriptor, so
    // it is chosen first.
    EGifSetGifVersion(gif, transparent >= 0);
    ok = EGifPutScreenDesc(gif, w, h, bits, 0, cmap) != GIF_ERROR;
  }
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) != GIF_ERROR;
  }
  if (ok) ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indexed.ScanLine(y), w) != GIF_ERROR;
  // Closing frees gif, so its error code is saved before that.
  const int code = gif->Error;
  GifFreeMapObject(cmap);
  int closeErr = 0;
  // The close runs after a failure too, since it releases the handle. It also writes the file's
  // trailer, so its own failure spoils an otherwise good file.
  if (EGifCloseFile(gif, &closeErr) == GIF_ERROR && ok) {
    ok = false;
  }
  if (!ok) throw EIEIOError("The GIF file cannot be written: " + Why(code ? code : closeErr) + ".");
  return out;
}
