// JPEG reading and writing through the C layer in jpeg_glue.c.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/ieimage/iecodecs.h"
#include "platform/ieimage/jpeg_glue.h"
#include "platform/rtl/parallel.h"

namespace {

struct DecDeleter {
  void operator()(lumj_dec* d) const { lumj_dec_destroy(d); }
};
struct EncDeleter {
  void operator()(lumj_enc* e) const { lumj_enc_destroy(e); }
};

constexpr int kJCS_GRAYSCALE = 1, kJCS_CMYK = 4, kJCS_YCCK = 5;
constexpr int kJCS_RGB = 2, kJCS_YCbCr = 3;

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

// Where a JPEG file's frame header keeps the picture's height, and where the coded data of
// its first scan begins (just after the scan header); 0 for what is not found.
struct TJpegLayout {
  size_t heightAt = 0;
  size_t dataAt = 0;
};

TJpegLayout FindLayout(std::span<const uint8_t> f) {
  TJpegLayout l;
  size_t pos = 2;  // after the start-of-image marker
  while (pos + 4 <= f.size() && f[pos] == 0xFF) {
    const int marker = f[pos + 1];
    if (marker == 0xFF) {  // a fill byte
      ++pos;
      continue;
    }
    const size_t len = size_t(f[pos + 2]) << 8 | f[pos + 3];
    if ((marker == 0xC0 || marker == 0xC1) && pos + 9 <= f.size()) l.heightAt = pos + 5;
    if (marker == 0xDA) {
      l.dataAt = pos + 2 + len;
      break;
    }
    pos += 2 + len;
  }
  return l;
}

// Decodes a sequential picture whose restart intervals are whole rows of MCUs (the files this
// program writes, and those of many cameras) segment by segment on several threads. Each
// segment is handed to a decoder of its own as a file of its own: the file's headers with
// the segment's height, its coded data, then a restart marker and the first MCU row of the
// next segment. Chroma upsampling looks one chroma row across a segment's edge, so the first
// row a decoder gives is wrong (it sees an edge there) and is taken from the decoder above
// instead, which decoded it with the right neighbours as its extra row; every other row is
// the one a single decoder gives, so the picture is the same bytes. `out` is allocated only
// once the file's layout allows this. False, with `out` left in any state, when the file is
// not of that kind or a segment's decoder meets damage: the caller then decodes the file in
// one piece, which also words the errors.
bool DecodeSegments(std::span<const uint8_t> data, const lumj_info& info, bool grey, TIEBitmap& out) {
  const int w = info.width, h = info.height;
  if (ParallelThreads() < 2 || info.progressive || info.arithmetic || info.restart_interval <= 0 ||
      info.comps_in_scan != info.components || info.scan_offset < 4 || info.scan_offset >= data.size())
    return false;
  if (!(grey && info.components == 1) &&
      !(info.components == 3 && (info.color_space == kJCS_YCbCr || info.color_space == kJCS_RGB)))
    return false;
  // MCUs: one 8 x 8 block in a single-component scan, else the largest sampling factors'.
  const int mcuW = info.components == 1 ? 8 : 8 * info.max_h_samp;
  const int mcuH = info.components == 1 ? 8 : 8 * info.max_v_samp;
  if (mcuW <= 0 || mcuH <= 0) return false;
  const int mcusPerRow = (w + mcuW - 1) / mcuW;
  if (info.restart_interval % mcusPerRow != 0) return false;
  const int64_t segRows64 = int64_t(info.restart_interval / mcusPerRow) * mcuH;
  const int segments = int((h + segRows64 - 1) / segRows64);
  // Each decoder also decodes one MCU row of the next segment and reads the file's headers
  // again: segments of a few MCU rows (one row is common in camera files) would waste more
  // than they win, so they are decoded in one piece.
  if (segments < 2 || int64_t(w) * h < kParallelMinWork || segRows64 < 4 * mcuH ||
      int64_t(w) * segRows64 < kParallelMinWork / 4)
    return false;
  const int segRows = int(segRows64);

  // The restart markers, RST0..RST7 in turn, one between each two segments.
  const uint8_t* d = data.data();
  const size_t n = data.size();
  std::vector<size_t> marks;
  size_t end = n;
  for (size_t i = info.scan_offset; i + 1 < n;) {
    const void* ff = std::memchr(d + i, 0xFF, n - 1 - i);
    if (!ff) break;
    i = size_t(static_cast<const uint8_t*>(ff) - d);
    const uint8_t m = d[i + 1];
    if (m == 0x00) {
      i += 2;
    } else if (m == 0xFF) {
      ++i;
    } else if (m >= 0xD0 && m <= 0xD7) {
      if (m != 0xD0 + marks.size() % 8 || marks.size() + 1 >= size_t(segments)) return false;
      marks.push_back(i);
      i += 2;
    } else {
      // The scan ends here. Only the end marker may follow it: the one-piece decoder reads
      // every other marker (an unknown one, a second scan or frame, a second file's start)
      // and may fail on it, so such a file is left to that decoder, whose outcome is then the
      // same at every thread count. Data that simply ends is complete, as it is there.
      if (m != 0xD9) return false;
      end = i;
      break;
    }
  }
  if (marks.size() + 1 != size_t(segments)) return false;
  // The frame header's height field, found where libjpeg found the scan.
  const TJpegLayout layout = FindLayout(data);
  if (layout.heightAt == 0 || layout.dataAt != info.scan_offset) return false;
  const size_t heightAt = layout.heightAt;

  out = TIEBitmap(w, h, grey ? ie8g : ie24RGB);
  static const uint8_t kRestart0[2] = {0xFF, 0xD0}, kEnd[2] = {0xFF, 0xD9};
  std::atomic<bool> failed{false};
  const int comps = grey ? 1 : 3;
  ParallelRows(segments, int64_t(w) * segRows, [&](int first, int last) {
    std::vector<uint8_t> scratch(size_t(w) * size_t(comps));
    for (int k = first; k < last && !failed.load(); ++k) {
      const int y0 = k * segRows, rows = std::min(segRows, h - y0);
      const bool more = k + 1 < segments;
      const int height = rows + (more ? std::min(mcuH, h - y0 - rows) : 0);
      const uint8_t heightBytes[2] = {uint8_t(height >> 8), uint8_t(height & 0xFF)};
      const size_t from = k == 0 ? info.scan_offset : marks[size_t(k) - 1] + 2;
      const size_t to = more ? marks[size_t(k)] : end;
      const unsigned char* chunks[7] = {d, heightBytes, d + heightAt + 2, d + from, kRestart0, nullptr, kEnd};
      size_t sizes[7] = {heightAt, 2, info.scan_offset - heightAt - 2, to - from, 0, 0, 2};
      if (more) {
        const size_t nextTo = k + 2 < segments ? marks[size_t(k) + 1] : end;
        sizes[4] = 2;
        chunks[5] = d + to + 2;
        sizes[5] = nextTo - (to + 2);
      }
      std::unique_ptr<lumj_dec, DecDeleter> dec(lumj_dec_create_chunks(chunks, sizes, 7));
      lumj_info segInfo;
      int sw = 0, sh = 0, sc = 0;
      bool ok = dec && lumj_dec_header(dec.get(), &segInfo) && lumj_dec_warnings(dec.get()) == 0 &&
                lumj_dec_start(dec.get(), 1, grey ? 1 : 3, &sw, &sh, &sc) && sw == w && sh == height &&
                sc == comps;
      // Its own rows, the first one aside for all but the top segment, and the next one's first.
      const int decodeRows = rows + (more ? 1 : 0);
      for (int r = 0; ok && r < decodeRows; ++r)
        ok = lumj_dec_read_row(dec.get(), k > 0 && r == 0 ? scratch.data() : out.ScanLine(y0 + r)) != 0;
      if (!ok || lumj_dec_warnings(dec.get()) > 0) failed.store(true);
    }
  });
  return !failed.load();
}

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
  // Headers that drew a warning (a harmless one such as an unknown JFIF revision, or damage
  // libjpeg worked around) would draw it again in every segment's decoder, which then gives
  // up: such a file goes straight to the one-piece decoder.
  if (!cmyk && params.JPEG_Scale != 2 && params.JPEG_Scale != 4 && params.JPEG_Scale != 8 &&
      lumj_dec_warnings(dec.get()) == 0) {
    TIEBitmap whole;
    if (DecodeSegments(data, info, grey, whole)) {
      *bitmap = std::move(whole);
      return;
    }
  }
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

namespace {

// The encoder's sink: appends to a byte vector.
int AppendBytes(void* ctx, const unsigned char* data, size_t size) {
  try {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), data, data + size);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Encodes rows first..last-1 of the picture as a JPEG file of their own, with a restart
// marker every restartRows rows of MCUs (none at 0) and the EXIF segment when given.
void EncodeRows(const TIEBitmap& img, int first, int last, const TIOParams& params,
                const std::vector<uint8_t>& exif, int restartRows, std::vector<uint8_t>& out) {
  const bool grey = img.PixelFormat() == ie8g;
  std::unique_ptr<lumj_enc, EncDeleter> enc(lumj_enc_create());
  if (!enc) throw EIEIOError("Not enough memory to write the JPEG file.");
  if (!lumj_enc_start(enc.get(), img.Width(), last - first, grey ? 1 : -3, params.JPEG_Quality,
                      params.JPEG_Smooth, params.JPEG_OptimalHuffman, params.JPEG_Progressive,
                      params.DpiX, params.DpiY, restartRows, AppendBytes, &out))
    throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  if (!exif.empty() &&
      !lumj_enc_marker(enc.get(), 0xE1, exif.data(), unsigned(exif.size())))
    throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  constexpr int kBatch = 16;
  const unsigned char* rows[kBatch];
  for (int y = first; y < last; y += kBatch) {
    const int n = std::min(kBatch, last - y);
    for (int i = 0; i < n; ++i) rows[i] = img.ScanLine(y + i);
    if (!lumj_enc_write_rows(enc.get(), rows, n))
      throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
  }
  if (!lumj_enc_finish(enc.get()))
    throw EIEIOError(Fail("The JPEG file cannot be written", lumj_enc_error(enc.get())));
}

// Pictures are cut into strips of about this many pixels, encoded side by side.
constexpr int64_t kStripPixels = int64_t(1) << 20;

}  // namespace

// A baseline picture of more than one strip is encoded strip by strip on several threads and
// the strips joined with restart markers: each strip is a whole number of MCU rows and a
// restart interval of its own, so the file is exactly the one a single encoder writes with
// that restart interval, whatever the number of threads. Progressive files, optimised
// Huffman tables (one set for the whole picture) and smoothing (which looks across rows) are
// encoded in one piece.
std::vector<uint8_t> IEWriteJPEG(const TIEBitmap& bitmap, const TIOParams& params, bool withExif) {
  if (bitmap.IsEmpty()) throw EIEIOError("There is no picture to save.");
  // Grey and 24-bit pictures are encoded from their own rows; others from a 24-bit copy.
  const bool grey = bitmap.PixelFormat() == ie8g;
  const bool direct = grey || bitmap.PixelFormat() == ie24RGB;
  const TIEBitmap src = direct ? TIEBitmap() : IEAs24(bitmap);
  const TIEBitmap& img = direct ? bitmap : src;
  std::vector<uint8_t> exif;
  if (withExif) exif = IEBuildExifApp1(params, img.Width(), img.Height());
  const int w = img.Width(), h = img.Height();
  if (w > 65500 || h > 65500) throw EIEIOError("The picture is too large for a JPEG file.");

  // MCUs of 8 x 8 pixels for grey, 16 x 16 for colour (chroma halved both ways).
  const int mcu = grey ? 8 : 16;
  const int64_t mcusPerRow = (w + mcu - 1) / mcu;
  const int64_t wanted = std::max<int64_t>(1, (kStripPixels + int64_t(w) * mcu - 1) / (int64_t(w) * mcu));
  const int stripMcuRows = int(std::min<int64_t>(wanted, 65535 / mcusPerRow));
  const int stripRows = stripMcuRows * mcu;
  const int strips = (h + stripRows - 1) / stripRows;
  const bool split = strips > 1 && !params.JPEG_Progressive && !params.JPEG_OptimalHuffman &&
                     params.JPEG_Smooth <= 0;
  std::vector<uint8_t> out;
  if (!split || ParallelThreads() == 1) {
    // One encoder writes the same file, restart markers and all, without joining strips.
    out.reserve(size_t(w) * size_t(h) / 2 + 4096);
    EncodeRows(img, 0, h, params, exif, split ? stripMcuRows : 0, out);
    return out;
  }

  std::vector<std::vector<uint8_t>> parts(static_cast<size_t>(strips));
  ParallelRows(strips, int64_t(w) * stripRows, [&](int first, int last) {
    for (int s = first; s < last; ++s) {
      const int y0 = s * stripRows, y1 = std::min(h, y0 + stripRows);
      std::vector<uint8_t>& part = parts[size_t(s)];
      part.reserve(size_t(w) * size_t(y1 - y0) / 2 + 4096);
      EncodeRows(img, y0, y1, params, s == 0 ? exif : std::vector<uint8_t>(), stripMcuRows, part);
    }
  });
  // The first strip brings the file's headers (its height set to the whole picture's) and
  // its data; each further strip its data after the next restart marker, RST0..RST7 in turn.
  size_t total = 2;
  for (const auto& p : parts) total += p.size() + 2;
  out.reserve(total);
  // The layout of a strip this encoder wrote.
  auto layoutOf = [](const std::vector<uint8_t>& part) {
    const TJpegLayout l = FindLayout(part);
    if (l.heightAt == 0 || l.dataAt == 0 || l.dataAt + 2 > part.size())
      throw EIEIOError("The JPEG file cannot be written: the encoder's output is not as expected.");
    return l;
  };
  const TJpegLayout first = layoutOf(parts[0]);
  out.insert(out.end(), parts[0].begin(), parts[0].end() - 2);
  out[first.heightAt] = uint8_t(h >> 8);
  out[first.heightAt + 1] = uint8_t(h & 0xFF);
  for (int s = 1; s < strips; ++s) {
    const std::vector<uint8_t>& p = parts[size_t(s)];
    const TJpegLayout l = layoutOf(p);
    out.push_back(0xFF);
    out.push_back(uint8_t(0xD0 + (s - 1) % 8));
    out.insert(out.end(), p.begin() + std::ptrdiff_t(l.dataAt), p.end() - 2);
    std::vector<uint8_t>().swap(parts[size_t(s)]);
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}
