// Byte-level helpers for the generated fixtures of the reader tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fixtures {

// Takes ints so that character literals and values above 127 can stand side by side without
// narrowing errors; each is cut to its low 8 bits.
inline std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int x : v) out.push_back(uint8_t(x));
  return out;
}
inline void Append(std::vector<uint8_t>& d, const std::vector<uint8_t>& more) { d.insert(d.end(), more.begin(), more.end()); }
// Appends the low `bytes` bytes of v, highest first: 474 in 2 bytes gives 01 DA.
inline void AppendBE(std::vector<uint8_t>& d, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) d.push_back(uint8_t(v >> (8 * i)));
}
inline void AppendLE(std::vector<uint8_t>& d, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d.push_back(uint8_t(v >> (8 * i)));
}

inline void PngChunk(std::vector<uint8_t>& f, const char* type, const std::vector<uint8_t>& body) {
  AppendBE(f, uint32_t(body.size()), 4);
  // The checksum covers the type and the body but not the length, so its start is noted after the
  // length is written.
  const size_t at = f.size();
  f.insert(f.end(), type, type + 4);
  Append(f, body);
  AppendBE(f, uint32_t(crc32(0, f.data() + at, uInt(f.size() - at))), 4);
}

inline std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h, int depth, int colourType, int interlace = 0) {
  std::vector<uint8_t> f = Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  std::vector<uint8_t> ihdr;
  AppendBE(ihdr, w, 4);
  AppendBE(ihdr, h, 4);
  Append(ihdr, Bytes({depth, colourType, 0, 0, interlace}));
  PngChunk(f, "IHDR", ihdr);
  return f;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  // compressBound gives the largest possible output; compress2 then sets n to the real length, to
  // which the buffer is trimmed.
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, raw.data(), uLong(raw.size()), 9);
  z.resize(n);
  return z;
}

}  // namespace fixtures
