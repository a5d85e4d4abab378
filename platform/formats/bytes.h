// A bounds-checked cursor over the bytes of a file; reading past the end raises the
// format's "truncated" error.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/ieimage/ieio.h"

// Decodes integers of either byte order from bytes it borrows, so the data and the format name
// must outlive the reader. Each integer read goes through Take, which checks the length before
// moving, so a failed read leaves the position unchanged. The Put functions append the layouts
// that LE16, BE16 and BE32 read back.
class TByteReader {
public:
  TByteReader(std::span<const uint8_t> data, const char* format) : FData(data), FFormat(format) {}

  size_t Pos() const { return FPos; }
  size_t Size() const { return FData.size(); }
  size_t Left() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos >= FData.size(); }

  void Seek(size_t pos) {
    // The end itself is a valid position, so FPos never exceeds the size and Left() cannot wrap.
    if (pos > FData.size()) Truncated();
    FPos = pos;
  }
  void Skip(size_t n) {
    if (n > Left()) Truncated();
    FPos += n;
  }
  const uint8_t* Take(size_t n) {
    // Comparing with Left() avoids FPos + n, which could overflow for a huge n.
    if (n > Left()) Truncated();
    const uint8_t* p = FData.data() + FPos;
    FPos += n;
    return p;
  }
  uint8_t U8() { return *Take(1); }
  uint16_t LE16() {
    const uint8_t* p = Take(2);
    return uint16_t(p[0] | (p[1] << 8));
  }
  uint16_t BE16() {
    const uint8_t* p = Take(2);
    return uint16_t((p[0] << 8) | p[1]);
  }
  uint32_t BE32() {
    const uint8_t* p = Take(4);
    // Widened first, since a byte of 0x80 or more shifted by 24 would overflow int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }

  [[noreturn]] void Truncated() const {
    throw EIEIOError(std::string("The ") + FFormat + " file is truncated.");
  }
  [[noreturn]] void Damaged(const std::string& why) const {
    throw EIEIOError(std::string("The ") + FFormat + " file is damaged: " + why + ".");
  }

private:
  std::span<const uint8_t> FData;
  const char* FFormat;
  size_t FPos = 0;
};

// Keeps the low 16 bits: 0x12345 is stored as 45 23.
inline void PutLE16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void PutBE16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
inline void PutBE32(std::vector<uint8_t>& v, uint32_t x) {
  PutBE16(v, x >> 16);
  PutBE16(v, x & 0xFFFF);
}
