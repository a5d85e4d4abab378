// Portable any-map: P1 to P6 (bitmap, grey and colour, as text or binary).
#include <cstring>

#include "platform/formats/bytes.h"
#include "platform/formats/formats.h"

// The third byte must end the two-character signature, so text that merely starts with P and a
// digit, such as "P12", is refused.
bool IsPNM(std::span<const uint8_t> d) {
  return d.size() >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
         (d[2] == ' ' || d[2] == '\n' || d[2] == '\r' || d[2] == '\t' || d[2] == '#');
}

namespace {

bool Space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and comments, then reads a decimal number.
uint32_t Number(TByteReader& r, uint32_t limit) {
  while (true) {
    if (r.AtEnd()) r.Truncated();
    const uint8_t c = r.U8();
    if (Space(c)) continue;
    if (c == '#') {
      // A comment runs through its newline, or to the end of the data. A carriage return alone
      // does not end it.
      while (!r.AtEnd() && r.U8() != '\n') {
      }
      continue;
    }
    if (c < '0' || c > '9') r.Damaged("a number was expected");
    // The sum is 64 bits wide and is compared with limit after each further digit. As the callers
    // pass at most 1 << 30, multiplying by ten cannot overflow before the check.
    uint64_t v = c - '0';
    while (!r.AtEnd()) {
      const size_t pos = r.Pos();
      const uint8_t k = r.U8();
      if (k < '0' || k > '9') {
        // Puts the byte after the number back. ReadPNM needs this for binary kinds: after "255\n"
        // the newline is still unread and can be checked as the separator, so the first sample is
        // not lost.
        r.Seek(pos);
        break;
      }
      v = v * 10 + (k - '0');
      if (v > limit) r.Damaged("a value is out of range");
    }
    return uint32_t(v);
  }
}

}  // namespace

// Reads the text header through Number, fills params and stops there if bitmap is null. The
// samples are decoded into out, which replaces *bitmap only once all rows have been read.
void ReadPNM(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.empty()) throw EIEIOError("The file is empty.");
  TByteReader r(data, "PNM");
  if (!IsPNM(data)) r.Damaged("the signature is wrong");
  const int kind = data[1] - '0';
  r.Skip(2);
  // Width comes before height in the file, and the two declarators are evaluated in that order.
  // The limit keeps both values within int.
  const uint32_t w = Number(r, 1u << 30), h = Number(r, 1u << 30);
  IECheckDimensions(w, h);
  const bool bits = kind == 1 || kind == 4;
  // Kinds 1 and 4 have no largest value in the header. Asking for one would swallow the first
  // pixels.
  const uint32_t maxval = bits ? 1 : Number(r, 65535);
  if (maxval == 0) r.Damaged("the largest value is 0");
  const int channels = (kind == 3 || kind == 6) ? 3 : 1;
  params.Width = int(w);
  params.Height = int(h);
  // Describes the file, not the result: 16-bit samples are reported as 16 but end up as 8 bits in
  // out.
  params.BitsPerSample = bits ? 1 : (maxval > 255 ? 16 : 8);
  params.SamplesPerPixel = channels;
  params.DpiX = params.DpiY = 96;
  if (!bitmap) return;

  const size_t samples = size_t(w) * size_t(h) * size_t(channels);
  const bool binary = kind >= 4;
  if (binary) {
    // Exactly one white-space byte separates the header from the data.
    if (r.AtEnd() || !Space(r.U8())) r.Damaged("the header does not end in white space");
    // Rows of kind 4 are padded to whole bytes, so 10 pixels take 2 bytes. In the other binary
    // kinds a sample takes two bytes once maxval is above 255.
    const size_t need = kind == 4 ? size_t((w + 7) / 8) * h : samples * (maxval > 255 ? 2 : 1);
    if (r.Left() < need) r.Truncated();
  } else if (r.Left() < samples) {
    // Text samples take at least one byte each (P1 digits may be unseparated).
    r.Truncated();
  }
  TIEBitmap out(int(w), int(h), bits ? ie1g : channels == 3 ? ie24RGB : ie8g);
  // Maps 0..maxval to 0..255, rounding to the nearest value. With maxval 15, a 7 becomes (1785 +
  // 7) / 15 = 119. With maxval 255 values stay unchanged.
  auto scale = [maxval](uint32_t v) { return uint8_t((uint64_t(v) * 255 + maxval / 2) / maxval); };
  if (kind == 4) {
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* s = r.Take((w + 7) / 8);
      uint8_t* d = out.ScanLine(int(y));
      for (size_t i = 0; i < out.RowLen(); ++i) d[i] = uint8_t(~s[i]);  // 1 is black in the file
    }
  } else if (kind == 1) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t c;
        // Number cannot be used here, because it would read the unseparated pixels "0110" as one
        // value. The loop takes one character at a time and passes over white space and comments
        // between pixels.
        do {
          if (r.AtEnd()) r.Truncated();
          c = r.U8();
          if (c == '#')
            while (!r.AtEnd() && r.U8() != '\n') {
            }
        } while (Space(c) || c == '#');
        if (c != '0' && c != '1') r.Damaged("a pixel is neither 0 nor 1");
        // A set bit is white in the bitmap, while 1 is black in the file, so the test is for '0'.
        out.SetPixel1g(int(x), int(y), c == '0');
      }
  } else {
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* d = out.ScanLine(int(y));
      for (uint32_t i = 0; i < w * uint32_t(channels); ++i) {
        uint32_t v;
        if (binary) {
          v = maxval > 255 ? r.BE16() : r.U8();
          if (v > maxval) r.Damaged("a value is above the largest value");
        } else {
          v = Number(r, maxval);
        }
        // Colour samples come as red, green, blue; rows here are blue, green, red.
        const uint32_t x = i / uint32_t(channels), c = i % uint32_t(channels);
        // For i = 3, the red sample of pixel 1, x is 1 and c is 0, so it goes to byte 5, the last
        // of that pixel's three.
        d[channels == 3 ? x * 3 + (2 - c) : x] = scale(v);
      }
    }
  }
  *bitmap = std::move(out);
}

std::vector<uint8_t> WritePNM(const TIEBitmap& bitmap, int kind) {
  if (kind < 1 || kind > 6) throw EIEIOError("Unknown PNM kind.");
  // Alpha removal and format conversion work on this copy, so the caller's picture keeps both.
  TIEBitmap src = bitmap;
  src.RemoveAlphaChannel();
  const TIEPixelFormat f = (kind == 1 || kind == 4) ? ie1g : (kind == 2 || kind == 5) ? ie8g : ie24RGB;
  src.SetPixelFormat(f);
  const int w = src.Width(), h = src.Height();
  std::string head(1, 'P');
  head += std::to_string(kind);
  head += "\n# Lumerel\n";
  head += std::to_string(w);
  head += ' ';
  head += std::to_string(h);
  head += '\n';
  // The header ends in a single newline after its last number. In binary kinds the data starts at
  // the very next byte, so nothing more may be added here.
  if (f != ie1g) head += "255\n";
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    if (kind == 4) {
      for (size_t i = 0; i < src.RowLen(); ++i) v.push_back(uint8_t(~s[i]));
    } else if (kind == 1) {
      for (int x = 0; x < w; ++x) {
        v.push_back(src.Pixel1g(x, y) ? '0' : '1');
        v.push_back(x + 1 == w ? '\n' : ' ');
      }
    } else {
      const int ch = f == ie24RGB ? 3 : 1;
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < ch; ++c) {
          // Turns the stored blue, green, red order back into the red, green, blue of the file.
          const uint8_t val = ch == 3 ? s[x * 3 + (2 - c)] : s[x];
          if (kind >= 4) {
            v.push_back(val);
          } else {
            const std::string t = std::to_string(val);
            v.insert(v.end(), t.begin(), t.end());
            // The space keeps neighbouring text samples apart; without it 12 and 7 would read as
            // 127.
            v.push_back(' ');
          }
        }
      if (kind < 4) v.push_back('\n');
    }
  }
  return v;
}
