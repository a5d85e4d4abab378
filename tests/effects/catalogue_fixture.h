// A program folder of its own for catalogue tests: every texture, mask, wood, hatching and
// montage picture the catalogue reads, drawn small and deterministic (PNG content under the
// .jpg names: the readers go by content), so results do not depend on the shipped pictures.
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "effects/catalogue.h"
#include "effects/catalogueown.h"
#include "effects/textureeffects.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

namespace catalogue_test {

// Colours that change with x, y and k, so presets and kinds differ.
inline TIEBitmap Pattern(int w, int h, int k) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.RGBLine(y)[x] = MakeRGB(uint8_t(x * 37 + y * 91 + k * 53), uint8_t(x * 11 + k * 17 + 60),
                                uint8_t(y * 29 + k * 7 + 120));
  return b;
}

// A grey ramp from white (top) to black (bottom), or left to right.
inline TIEBitmap Ramp(int w, int h, bool across) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = across ? 255 - x * 255 / (w - 1) : 255 - y * 255 / (h - 1);
      b.RGBLine(y)[x] = MakeRGB(uint8_t(v), uint8_t(v), uint8_t(v));
    }
  return b;
}

// A small photo-like picture: smooth colour ramps with a bright disc and a dark bar, so that
// contour effects find edges.
inline TIEBitmap Photo(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = 40 + x * 180 / std::max(1, w - 1), g = 60 + y * 150 / std::max(1, h - 1), bl = 200 - x * 120 / std::max(1, w);
      const int dx = x - w / 3, dy = y - h / 2;
      if (dx * dx + dy * dy < (h / 4) * (h / 4)) r = g = bl = 240;
      if (x > w * 2 / 3 && x < w * 2 / 3 + 3) r = g = bl = 20;
      b.RGBLine(y)[x] = MakeRGB(uint8_t(r), uint8_t(g), uint8_t(bl));
    }
  return b;
}

inline void WritePicture(const QString& path, const TIEBitmap& pic) {
  ForceDirectories(ExtractFileDir(path));
  TIEBitmap copy = pic;
  TImageEnIO io(&copy);
  const QString tmp = path + ".png";
  io.SaveToFile(tmp.toStdString());
  QFile::remove(path);
  ASSERT_TRUE(QFile::rename(tmp, path)) << path.toStdString();
}

inline bool SameBytes(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
  return true;
}

// 64-bit FNV-1a of the size, format and rows.
inline uint64_t Checksum(const TIEBitmap& b) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  const int32_t head[3] = {b.Width(), b.Height(), int32_t(b.PixelFormat())};
  mix(reinterpret_cast<const uint8_t*>(head), sizeof head);
  const size_t used = size_t(b.Width()) * size_t(b.BitCount()) / 8;
  for (int y = 0; y < b.Height(); ++y) mix(b.ScanLine(y), used);
  return h;
}

// Moves a file out of the way for the length of a test and back afterwards.
class THiddenFile {
public:
  explicit THiddenFile(const QString& path) : FPath(path) { QFile::rename(FPath, FPath + ".hidden"); }
  ~THiddenFile() { QFile::rename(FPath + ".hidden", FPath); }
  THiddenFile(const THiddenFile&) = delete;
  THiddenFile& operator=(const THiddenFile&) = delete;

private:
  QString FPath;
};

// The folder is drawn once per test program; tests that take a file away use THiddenFile.
class CatalogueFolder : public testing::Test {
protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    if (!FDir) {
      FDir = new QTemporaryDir;
      SetProgramFolder(FDir->path());
      DrawFolder();
    }
  }
  CatalogueFolder() { SetProgramFolder(FDir->path()); }
  ~CatalogueFolder() override { SetProgramFolder(QString()); }

  static void DrawFolder() {
    int k = 0;
    for (const TTextureKindInfo& info : TextureKinds())
      for (int size = 0; size < 2; ++size)
        for (int n = 0; n < info.Presets; ++n)
          WritePicture(TexturePath(info.Kind, size, n), Pattern(size == 0 ? 9 : 5, size == 0 ? 7 : 4, ++k));
    WritePicture(ProgramPath("Area/Down.jpg"), Ramp(8, 8, false));
    WritePicture(ProgramPath("Area/Up.jpg"), Ramp(8, 8, false));
    WritePicture(ProgramPath("Area/Edges.jpg"), Ramp(8, 8, true));
    WritePicture(ProgramPath("Area/VinMax.jpg"), Ramp(8, 8, true));
    WritePicture(ProgramPath("Area/Center.jpg"), Ramp(6, 6, true));
    WritePicture(ProgramPath("Data/Pencil.jpg"), Pattern(6, 6, 500));
    WritePicture(ProgramPath("Data/Mix/7.jpg"), Pattern(7, 5, 600));
    WritePicture(ProgramPath("Canvas/paper.jpg"), Pattern(3, 2, 700));
  }

  static inline QTemporaryDir* FDir = nullptr;  // lives for the whole test program
};

}  // namespace catalogue_test
