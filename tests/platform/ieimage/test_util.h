// Small helpers shared by the image file tests.
#pragma once

#include <stdlib.h>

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
