// The pixel operations give the same bytes on 1, 2 and 8 threads. The picture is just big
// enough for the work to be split (small pictures stay on one thread), with sides that are
// not multiples of any block or strip width.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imageops/gaussian_blur.h"
#include "platform/rtl/parallel.h"

namespace {

constexpr int kW = 643, kH = 421;
static_assert(int64_t(kW) * kH > kParallelMinWork);

// Smooth gradients with noise and a few hard edges: blurs, medians and histograms all have
// something to do.
uint32_t TestPixel(int x, int y, std::mt19937& rng) {
  const uint32_t noise = rng();
  const int edge = (x / 37 + y / 29) % 3 == 0 ? 90 : 0;
  const uint32_t b = uint32_t((x * 255 / kW + edge + int(noise & 31)) & 0xFF);
  const uint32_t g = uint32_t((y * 255 / kH + int((noise >> 8) & 15)) & 0xFF);
  const uint32_t r = uint32_t(((x + y) * 3 / 5 + edge / 2 + int((noise >> 16) & 63)) & 0xFF);
  return (((noise >> 24) | 0x0F) << 24) | (r << 16) | (g << 8) | b;
}

TBitmap32 Picture32() {
  TBitmap32 b;
  b.SetSize(kW, kH);
  std::mt19937 rng(1234);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) b.ScanLine(y)[x] = TestPixel(x, y, rng);
  return b;
}

std::vector<uint8_t> Bytes(const TBitmap32& b) {
  std::vector<uint8_t> out(size_t(b.Width()) * size_t(b.Height()) * 4);
  if (!out.empty()) std::memcpy(out.data(), b.Bits(), out.size());
  return out;
}

struct TOp32 {
  std::string name;
  std::function<void(TBitmap32&)> run;
};

}  // namespace

TEST(ThreadCount, Bitmap32OperationsGiveTheSameBytes) {
  const TOp32 ops[] = {
      {"GaussianBlur32 2", [](TBitmap32& b) { GaussianBlur32(b, 2); }},
      {"GaussianBlur32 10", [](TBitmap32& b) { GaussianBlur32(b, 10); }},
      {"GaussianBlur32Single 3", [](TBitmap32& b) { GaussianBlur32Single(b, 3); }},
  };
  const TBitmap32 source = Picture32();
  for (const TOp32& op : ops) {
    SCOPED_TRACE(op.name);
    std::vector<uint8_t> first;
    for (int threads : {1, 2, 8}) {
      TScopedParallelThreads scope(threads);
      TBitmap32 b;
      b.Assign(source);
      op.run(b);
      const std::vector<uint8_t> bytes = Bytes(b);
      if (threads == 1) first = bytes;
      else EXPECT_TRUE(bytes == first) << threads << " threads";
    }
    TBitmap32 untouched;
    untouched.Assign(source);
    EXPECT_FALSE(Bytes(untouched) == first) << "the operation changed nothing";
  }
}
