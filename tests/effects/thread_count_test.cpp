// The effect routines that split their work across threads give the same bytes, and step
// their progress bars the same way, on 1, 2 and 8 threads. The picture is just big enough to
// be split, with sides that are multiples of no band or chunk height.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/effectprogress.h"
#include "effects/mosaic.h"
#include "effects/presets.h"
#include "effects/watercolor.h"
#include "platform/rtl/parallel.h"
#include "tests/imageops/thread_picture.h"
#include "platform/rtl/random.h"

namespace {

constexpr int kW = kThreadPictureW, kH = kThreadPictureH;

TBitmap32 Picture32() { return ThreadTestPicture(4321, true); }

TIEBitmap Picture24() {
  const TBitmap32 b = Picture32();
  TIEBitmap out;
  out.Assign(b, false);
  return out;
}

std::vector<uint8_t> Bytes(const TBitmap32& b) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.Bits());
  return std::vector<uint8_t>(p, p + size_t(b.Width()) * size_t(b.Height()) * 4);
}

std::vector<uint8_t> Bytes(const TIEBitmap& b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.ScanLine(y);
    out.insert(out.end(), row, row + size_t(b.Width()) * 3);
  }
  return out;
}

// Records every call a routine makes on its progress bar.
class TRecorder : public TEffectProgress {
public:
  void SetVisible(bool visible) override { calls.push_back(visible ? -1 : -2); }
  void SetMax(int max) override { calls.push_back(-1000000 - max); }
  void SetPosition(int position) override { calls.push_back(position); }
  std::vector<int> calls;
};

struct TOp {
  std::string name;
  std::function<std::vector<uint8_t>(TEffectProgress& progress)> run;
  bool reports;
  bool on32 = false;  // works on the 32-bit picture (else on the 24-bit one)
};

std::vector<TOp> Ops() {
  return {
      {"Watercolor, preset 1, 5 iterations",
       [](TEffectProgress&) {
         TBitmap32 b = Picture32();
         TRandomGen r(99);
         Watercolor(b, kWaterPresets[0], 5, r);
         return Bytes(b);
       },
       false, true},
      {"Watercolor, paper height 4, mixing by water and pigment",
       [](TEffectProgress&) {
         TBitmap32 b = Picture32();
         TWaterSetting s = kWaterPresets[1];
         s.HeightPaper = 4;
         TRandomGen r(7);
         Watercolor(b, s, 3, r);
         return Bytes(b);
       },
       false, true},
      {"Twirl, preset 8",
       [](TEffectProgress& p) {
         TIEBitmap b = Picture24();
         TwirlEffect(b, 8, kProgressFlag, &p);
         return Bytes(b);
       },
       true},
      // Cells few enough for their sums to be taken in strips; with and without contours
      // (walls painted over, or filled from the cell before them) and smoothing.
      {"Mosaic, 300 square cells, contour 3, smoothed",
       [](TEffectProgress&) {
         TIEBitmap b = Picture24();
         Mosaic(b, 300, 20.0, true, 3, 0);
         return Bytes(b);
       },
       false},
      {"Mosaic, 90 hexagons, no contour",
       [](TEffectProgress&) {
         TIEBitmap b = Picture24();
         Mosaic(b, 90, -35.0, false, 0, 1);
         return Bytes(b);
       },
       false},
      {"Fish eye, strength 3",
       [](TEffectProgress& p) {
         TIEBitmap b = Picture24();
         FishEyeEffect(b, kProgressFlag, 3, &p);
         return Bytes(b);
       },
       true},
  };
}

}  // namespace

TEST(EffectThreadCount, SameBytesAndProgressAtEveryThreadCount) {
  for (const TOp& op : Ops()) {
    SCOPED_TRACE(op.name);
    std::vector<uint8_t> first;
    std::vector<int> firstCalls;
    for (int threads : {1, 2, 8}) {
      TScopedParallelThreads scope(threads);
      TRecorder progress;
      const std::vector<uint8_t> bytes = op.run(progress);
      if (threads == 1) {
        first = bytes;
        firstCalls = progress.calls;
        EXPECT_EQ(progress.calls.empty(), !op.reports);
        EXPECT_NE(bytes, op.on32 ? Bytes(Picture32()) : Bytes(Picture24())) << "the routine changed nothing";
      } else {
        EXPECT_TRUE(bytes == first) << threads << " threads";
        EXPECT_EQ(progress.calls, firstCalls) << threads << " threads";
      }
    }
  }
}
