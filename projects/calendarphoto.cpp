#include "projects/calendarphoto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ieimage/ieio.h"
#include "platform/rtl/fileio.h"
#include "platform/rtl/parallel.h"

namespace {

constexpr size_t kHeaderBytes = 14 + 40;
// About this many bytes of rows are converted, then written, at a time: a band that stays in
// the processor's cache. The conversion runs on the calling thread: it costs less than
// waking the worker threads for every band, above all on a busy machine.
constexpr size_t kBandBytes = size_t(1) << 20;

void Put16(uint8_t*& p, uint32_t v) {
  *p++ = uint8_t(v);
  *p++ = uint8_t(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
}

uint32_t PixelsPerMetre(int dpi) { return uint32_t(std::nearbyint(std::max(dpi, 1) * 39.3700787)); }

}  // namespace

void SaveCalendarPhotoFile(const std::string& path, const TBitmap32& picture, int dpiX, int dpiY) {
  const int w = picture.Width(), h = picture.Height();
  const size_t stride = ((size_t(w) * 24 + 31) / 32) * 4;
  const size_t total = kHeaderBytes + stride * size_t(h);
  if (total > 0xFFFFFFFFu) throw EIEIOError("The picture is too large for a BMP file.");

  uint8_t header[kHeaderBytes];
  uint8_t* p = header;
  *p++ = 'B';
  *p++ = 'M';
  Put32(p, uint32_t(total));
  Put32(p, 0);
  Put32(p, uint32_t(kHeaderBytes));
  Put32(p, 40);
  Put32(p, uint32_t(w));
  Put32(p, uint32_t(h));
  Put16(p, 1);
  Put16(p, 24);
  Put32(p, 0);
  Put32(p, uint32_t(stride * size_t(h)));
  Put32(p, PixelsPerMetre(dpiX));
  Put32(p, PixelsPerMetre(dpiY));
  Put32(p, 0);
  Put32(p, 0);

  TFileFailure why;
  TReplacingFile file;
  if (!file.Open(path, &why)) throw EIEIOError(why.text, why.key);
  file.Write(header, kHeaderBytes);  // a failed write is reported by Commit
  if (h > 0 && stride > 0) {
    const int bandRows = int(std::clamp<size_t>(kBandBytes / stride, 1, size_t(h)));
    std::vector<uint8_t> band(stride * size_t(bandRows));
    // The file's rows run from the picture's bottom row up; each band holds the file rows
    // first..first+rows-1.
    for (int first = 0; first < h && !file.Failed(); first += bandRows) {
      const int rows = std::min(bandRows, h - first);
      for (int r = 0; r < rows; ++r) {
        const TColor32* s = picture.ScanLine(h - 1 - (first + r));
        uint8_t* d = band.data() + size_t(r) * stride;
        for (int x = 0; x < w; ++x, d += 3) {
          const TColor32 c = s[x];
          d[0] = uint8_t(c);
          d[1] = uint8_t(c >> 8);
          d[2] = uint8_t(c >> 16);
        }
        std::memset(d, 0, stride - size_t(w) * 3);
      }
      file.Write(band.data(), stride * size_t(rows));
    }
  }
  if (!file.Commit(&why)) throw EIEIOError(why.text, why.key);
}

void MakeCalendarPhotoOpaque(TBitmap32& picture) {
  const int w = picture.Width();
  ParallelRows(picture.Height(), w, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      TColor32* row = picture.ScanLine(y);
      for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
    }
  });
}
