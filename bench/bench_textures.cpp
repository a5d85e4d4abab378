// Texture effects and tone classes on a 24-megapixel picture (6000 x 4000): texture decode,
// bilinear stretch, each per-pixel rule pass and the screen merge timed apart, then the
// whole night-glow call from its file; the levels lookup table and the histogram on a
// 32-bit bitmap.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>

#include "bench/test_picture.h"
#include "effects/textureeffects.h"
#include "effects/tone.h"
#include "imageops/resample.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

namespace {

// Times the stages of a texture effect separately and then as one call, so that the total can be
// set against its parts. The large sources are function-local statics, built on first use and
// shared between benchmarks, so they are handed out as const. RulePass and the night-glow
// benchmark restore a private work bitmap before each pass, because the effect writes into it. The
// last two benchmarks read a 32-bit copy of the same photo.
constexpr int kW = 6000, kH = 4000;

TIEBitmap Photo(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  // The callback writes straight into the local b through a reference, so it is valid only while
  // this function runs.
  bench_picture::MakeTestPicture(w, h, [&](int y, const std::string& rgb) {
    TRGB* row = b.RGBLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = MakeRGB(uint8_t(rgb[3 * x]), uint8_t(rgb[3 * x + 1]), uint8_t(rgb[3 * x + 2]));
  });
  return b;
}

// A texture-like picture: the photo's colours turned and shifted.
TIEBitmap Texture(int w, int h) {
  TIEBitmap b = Photo(w, h);
  for (int y = 0; y < h; ++y) {
    TRGB* row = b.RGBLine(y);
    // The three arguments are evaluated before the pixel is overwritten, so no temporary is
    // needed: (10, 20, 30) becomes (20, 30 ^ 0x5A = 68, 10).
    for (int x = 0; x < w; ++x) row[x] = MakeRGB(row[x].g, uint8_t(row[x].b ^ 0x5A), row[x].r);
  }
  return b;
}

const TIEBitmap& BigPhoto() {
  static const TIEBitmap b = Photo(kW, kH);
  return b;
}
const TIEBitmap& BigTexture() {
  // Made at the photo's size, so the rule passes and the merge need no stretching and measure only
  // their own work.
  static const TIEBitmap b = Texture(kW, kH);
  return b;
}
const std::vector<uint8_t>& TextureJpeg() {
  // Encoded once and kept in memory, so the decode benchmark involves no disk access. The quality
  // must be set before SaveToBuffer, which does the encoding.
  static const std::vector<uint8_t> data = [] {
    TIEBitmap t = Texture(1600, 1200);
    TImageEnIO io(&t);
    io.Params.JPEG_Quality = 90;
    return io.SaveToBuffer(ioJPEG);
  }();
  return data;
}

void BM_TextureDecode(benchmark::State& state) {
  // Fetched before the loop so that the encoding on first use is not timed.
  const auto& data = TextureJpeg();
  for (auto _ : state) {
    // A new bitmap each time, so allocating and releasing the decoded picture belongs to the
    // measured time.
    TIEBitmap b;
    TImageEnIO io(&b);
    io.LoadFromBuffer(data);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}
BENCHMARK(BM_TextureDecode)->Unit(benchmark::kMillisecond);

void BM_TextureStretch(benchmark::State& state) {
  const TIEBitmap small = Texture(1600, 1200);
  for (auto _ : state) {
    // This copy is timed too, unlike in the rule passes; it holds 1.92 million pixels against the
    // 24 million the stretch produces.
    TIEBitmap b = small;
    ResampleIEBitmap(b, kW, kH, rfBilinear);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}
BENCHMARK(BM_TextureStretch)->Unit(benchmark::kMillisecond);

// A rule pass: the copy of the photo is made outside the timing.
template <class Rule>
void RulePass(benchmark::State& state, Rule rule) {
  const TIEBitmap& texture = BigTexture();  // made before the timing starts
  TIEBitmap work = BigPhoto();
  for (auto _ : state) {
    state.PauseTiming();
    // Copies all rows in one block into the existing memory, without reallocating. This relies on
    // both bitmaps having the same row length and on rows lying one after another upwards from row
    // 0; a rule must therefore leave the size and format of work alone.
    std::memcpy(work.ScanLine(0), BigPhoto().ScanLine(0), work.RowLen() * size_t(kH));
    state.ResumeTiming();
    rule(work, texture);
    benchmark::DoNotOptimize(work.ScanLine(0));
  }
}

void BM_RuleGradient(benchmark::State& state) {
  RulePass(state, [](TIEBitmap& b, const TIEBitmap& t) { MultiplyTextureRule(b, t); });
}
void BM_RuleNight(benchmark::State& state) {
  // The table is computed once, outside the timing, and the lambda only borrows it by reference.
  const auto table = RedOffsetTable(180, 80);
  RulePass(state, [&](TIEBitmap& b, const TIEBitmap& t) { RedOffsetRule(b, t, table); });
}
void BM_RuleSpot(benchmark::State& state) {
  RulePass(state, [](TIEBitmap& b, const TIEBitmap& t) { SpotTextureRule(b, t, 110); });
}
void BM_RuleSurface(benchmark::State& state) {
  // Runs the same rule as the night pass; only the centre given to the table differs, so the two
  // timings should be comparable.
  const auto table = RedOffsetTable(SurfaceCentre(4), 80);
  RulePass(state, [&](TIEBitmap& b, const TIEBitmap& t) { RedOffsetRule(b, t, table); });
}
void BM_RuleWood(benchmark::State& state) {
  RulePass(state, [](TIEBitmap& b, const TIEBitmap& t) { WoodBurnBlend(b, t, 0, 50); });
}
BENCHMARK(BM_RuleGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleNight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleSpot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleWood)->Unit(benchmark::kMillisecond);

void BM_MergeScreen(benchmark::State& state) {
  TIELayer base, layer;
  base.Bitmap = BigPhoto();
  layer.Bitmap = BigTexture();
  // The operation is set on the upper layer alone; the base keeps its default.
  layer.Operation = ielScreen;
  TIEBitmap out;
  for (auto _ : state) {
    IEMergeLayers({&base, &layer}, 0, out);
    benchmark::DoNotOptimize(out.ScanLine(0));
  }
}
BENCHMARK(BM_MergeScreen)->Unit(benchmark::kMillisecond);

// The whole call: read the texture file, stretch it, run the rule.
void BM_NightTextureCall(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  // The library may call this function several times while it settles the iteration count, and Qt
  // allows only one application object, so it is created once and kept until the process ends.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  QTemporaryDir dir;
  // The folder is set before the texture's path is asked for, and the directories are made before
  // the file is saved into them.
  SetProgramFolder(dir.path());
  const QString file = TexturePath(TTextureKind::Night, 0, 0);
  ForceDirectories(ExtractFileDir(file));
  {
    // The inner block releases the bitmap and the encoder before timing starts. The picture has
    // the same size as in the decode and stretch benchmarks, which keeps the figures comparable.
    TIEBitmap t = Texture(1600, 1200);
    TImageEnIO io(&t);
    io.SaveToFile(file.toStdString());
  }
  TImageEnView view;
  TIEBitmap work = BigPhoto();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.ScanLine(0), BigPhoto().ScanLine(0), work.RowLen() * size_t(kH));
    state.ResumeTiming();
    // A false result marks the run as failed, so a missing texture is not reported as a very fast
    // effect.
    if (!NightTexture(view, NoEffectProgress(), work, 0, 0, 80)) state.SkipWithError("no texture");
  }
  SetProgramFolder(QString());
}
BENCHMARK(BM_NightTextureCall)->Unit(benchmark::kMillisecond);

const TBitmap32& Big32() {
  static const TBitmap32 b = [] {
    TBitmap32 out;
    BigPhoto().AssignTo(out);
    return out;
  }();
  return b;
}

void BM_GimpLutApply(benchmark::State& state) {
  TGimpLevelsTool32 tool(Big32());
  tool.SetGamma(1.4);
  tool.SetLowInput(12);
  // The gamma and low input are set first because the table is built from them; the loop then
  // reads only the finished table.
  tool.BuildLut(3);
  TBitmap32 dst(kW, kH);
  for (auto _ : state) {
    // The source is only read and the result goes to dst, so no restoring copy or paused timer is
    // needed.
    GimpLutApply(tool.Lut, Big32(), dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_GimpLutApply)->Unit(benchmark::kMillisecond);

void BM_GimpHistogramCalculate(benchmark::State& state) {
  TGimpHistogram32 h;
  for (auto _ : state) {
    h.Calculate(Big32());
    // Reading one count is enough to keep the result in use.
    benchmark::DoNotOptimize(h.Value(0, 128));
  }
}
BENCHMARK(BM_GimpHistogramCalculate)->Unit(benchmark::kMillisecond);

}  // namespace
