// Small helpers shared by the image file tests.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ieimage/iebitmap.h"

// A private temporary folder, removed with its contents at the end of the test.
class TempDir {
public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "lumerel-ieimage-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    FPath = t;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A 24-bit picture with smooth gradients and a few hard edges; odd sizes exercise row padding.
inline TIEBitmap TestPicture(int w = 37, int h = 23) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.RGBLine(y)[x] = MakeRGB(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)),
                                uint8_t((x / 8 + y / 8) % 2 ? 200 : 40));
  return b;
}

// A little-endian TIFF written by hand, for layouts our writer never makes: `tags` are
// (tag, type, values) entries (type 5 takes numerator, denominator pairs); StripOffsets and
// StripByteCounts are added for `pixels` cut into `strips` equal strips (the last one takes
// the rest).
struct TiffTag {
  uint16_t tag, type;
  std::vector<uint32_t> values;
};
inline std::vector<uint8_t> HandTiff(std::vector<TiffTag> tags, const std::vector<uint8_t>& pixels, int strips = 1) {
  auto put = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  const size_t part = pixels.size() / size_t(strips);
  std::vector<uint32_t> counts(static_cast<size_t>(strips), static_cast<uint32_t>(part));
  counts.back() = uint32_t(pixels.size() - part * size_t(strips - 1));
  std::sort(tags.begin(), tags.end(), [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
  auto build = [&](uint32_t dataAt) {
    std::vector<TiffTag> all = tags;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < strips; ++i) offsets.push_back(dataAt + uint32_t(part) * uint32_t(i));
    all.push_back({273, 4, offsets});
    all.push_back({279, 4, counts});
    std::sort(all.begin(), all.end(), [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
    std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const size_t extraAt = 8 + 2 + all.size() * 12 + 4;
    std::vector<uint8_t> ifd, extra;
    put(ifd, uint32_t(all.size()), 2);
    for (const TiffTag& t : all) {
      const int size = t.type == 3 ? 2 : t.type == 1 ? 1 : 4;
      put(ifd, t.tag, 2);
      put(ifd, t.type, 2);
      put(ifd, uint32_t(t.type == 5 ? t.values.size() / 2 : t.values.size()), 4);
      std::vector<uint8_t> v;
      for (uint32_t x : t.values) put(v, x, size);
      if (v.size() <= 4) {
        v.resize(4, 0);
        ifd.insert(ifd.end(), v.begin(), v.end());
      } else {
        put(ifd, uint32_t(extraAt + extra.size()), 4);
        extra.insert(extra.end(), v.begin(), v.end());
      }
    }
    put(ifd, 0, 4);
    f.insert(f.end(), ifd.begin(), ifd.end());
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
  };
  std::vector<uint8_t> f = build(uint32_t(build(0).size()));
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}
