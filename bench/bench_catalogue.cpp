// The effects catalogue at full size on a 24-megapixel photo: the hand-back of one
// "Ночные свечения" step, alone and with the area "Овал по центру", and the full variant of
// every mode (preset 0, or the panel's defaults) so the slowest are known.
//
// The textures come from the program folder: the build's bin/ by default, or the folder
// named by LUMEREL_PROGRAM_FOLDER.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/test_picture.h"
#include "effects/catalogue.h"
#include "effects/effectsteps.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const TIEBitmap& Photo();

// Once per run, outside every timed loop: the application, the program folder, the photo.
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureApplication();
  const QString folder = qEnvironmentVariable("LUMEREL_PROGRAM_FOLDER", QStringLiteral(LUMEREL_BIN_DIR));
  SetProgramFolder(folder);
  Photo();
}

const TIEBitmap& Photo() {
  static std::unique_ptr<TIEBitmap> photo;
  if (!photo) {
    photo = std::make_unique<TIEBitmap>(kW, kH, ie24RGB);
    bench_picture::MakeTestPicture(kW, kH, [&](int y, const std::string& rgb) {
      TRGB* row = photo->RGBLine(y);
      for (int x = 0; x < kW; ++x)
        row[x] = MakeRGB(uint8_t(rgb[size_t(3 * x)]), uint8_t(rgb[size_t(3 * x + 1)]), uint8_t(rgb[size_t(3 * x + 2)]));
    });
  }
  return *photo;
}

void Replay(benchmark::State& state, int area) {
  Setup();
  TEffectStep step;
  step.Page = 1;
  step.Mode = 0;
  step.Preset = 3;
  step.Area = area;
  TEffectSteps steps;
  steps.Record(step);
  TImageEnView view;
  for (auto _ : state) {
    state.PauseTiming();
    TIEBitmap document = Photo();
    state.ResumeTiming();
    const TStepResult r = ReplayEffectSteps(view, document, steps, {}, NoEffectProgress());
    if (!r) {
      state.SkipWithError(("missing " + r.MissingFile.toStdString()).c_str());
      break;
    }
    benchmark::DoNotOptimize(document.ScanLine(0));
  }
}

void BM_Replay_NightGlow(benchmark::State& state) { Replay(state, 0); }
void BM_Replay_NightGlow_OvalArea(benchmark::State& state) { Replay(state, 4); }
BENCHMARK(BM_Replay_NightGlow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Replay_NightGlow_OvalArea)->Unit(benchmark::kMillisecond)->UseRealTime();

void FullVariant(benchmark::State& state, TEffectId id) {
  Setup();
  TImageEnView view;
  for (auto _ : state) {
    state.PauseTiming();
    view.Assign(Photo());
    state.ResumeTiming();
    const TCatalogueResult r = RunCatalogueEffect(view, id, {}, NoEffectProgress(), 1);
    if (!r) {
      state.SkipWithError(("not run " + r.MissingFile.toStdString()).c_str());
      break;
    }
  }
}

// One benchmark per mode, named by its page, mode and language key.
const bool kRegistered = [] {
  for (const TCatalogueMode& m : CatalogueModes()) {
    const TEffectId id{m.Page, m.Mode, m.Gallery > 0 ? 0 : -1};
    const std::string name = "BM_Full/" + std::to_string(m.Page) + "." + std::to_string(m.Mode) + "/" + m.Key;
    benchmark::RegisterBenchmark(name.c_str(), [id](benchmark::State& s) { FullVariant(s, id); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  return true;
}();

}  // namespace

