// The effects catalogue window on a 24-megapixel document: opening (copy, 24 bits, reduce to
// 650 x 433) with the fill of "Ночные свечения", and the fill of every gallery mode. Reads the
// data folders of the build's program folder, or of LUMEREL_PROGRAM_FOLDER.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include "effects/catalogue.h"
#include "effects/editorhost.h"
#include "effects/maineffect.h"
#include "platform/forms/forms.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"

namespace {

// Stands in for the editor behind the effects window: it lends one bitmap as the document and
// ignores history calls, so no undo work enters the times. Texts come back as their own keys.
class TBenchHost final : public TEditorHost {
public:
  TBitmap32 Doc;
  TBitmap32& DocumentBitmap() override { return Doc; }
  bool DocumentEmpty() const override { return false; }
  void CommitHistoryStep(const QString&) override {}
  void RestoreHistoryState() override {}
  QString MessageText(const QString& key) const override { return key; }
  int LanguageIndex() const override { return 0; }
};

// The order of the steps matters: the application exists before any window, and the program
// folder, host and document are in place before the form is built. Form is declared after Host, so
// it is destroyed first, while the host it was given still exists.
struct TSetup {
  TBenchHost Host;
  std::unique_ptr<TFormEffect> Form;
  TSetup() {
    EnsureApplication();
    const QByteArray folder = qgetenv("LUMEREL_PROGRAM_FOLDER");
    SetProgramFolder(folder.isEmpty() ? QStringLiteral(LUMEREL_BIN_DIR) : QString::fromLocal8Bit(folder));
    SetEditorHost(&Host);
    Host.Doc.SetSize(6000, 4000);
    for (int y = 0; y < 4000; ++y) {
      uint32_t* row = Host.Doc.ScanLine(y);
      // Opaque pixels whose channels wrap at 256: x = 40, y = 60 gives red 280 & 255 = 24, green
      // 300 & 255 = 44 and blue 100.
      for (int x = 0; x < 6000; ++x) row[x] = 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255);
    }
    Form = std::make_unique<TFormEffect>();
  }
};

// Built on the first call, which both benchmarks make before their timed loops. They share the one
// window, so each selects its own page and mode.
TSetup& Setup() {
  static TSetup s;
  return s;
}

void BM_OpenWithNightGlows(benchmark::State& state) {
  TFormEffect& f = *Setup().Form;
  f.MegaTabs->SetActivePageIndex(1);
  f.SvetoModa->SetItemIndex(0);
  for (auto _ : state) {
    f.FormActivate();
    benchmark::DoNotOptimize(f.SvetaPR->ImageCount());
    // Closes the window in each pass so that the next FormActivate() opens it again; the closing
    // is timed too.
    f.FormClose();
  }
}
BENCHMARK(BM_OpenWithNightGlows)->Unit(benchmark::kMillisecond);

void BM_GalleryFill(benchmark::State& state) {
  TFormEffect& f = *Setup().Form;
  const int page = int(state.range(0)), mode = int(state.range(1));
  // Opened once outside the loop, so only the refill by ModaChange() is timed.
  f.FormActivate();
  f.MegaTabs->SetActivePageIndex(page);
  f.ModeLists[size_t(page)]->SetItemIndex(mode);
  state.SetLabel(QString::fromUtf8(FindCatalogueMode(page, mode)->Name).toStdString());
  for (auto _ : state) f.ModaChange(page);
  f.FormClose();
}

// Runs at registration, before main. The page goes first and the mode second, as BM_GalleryFill
// reads them, and each pair comes from the catalogue, which its label lookup relies on.
void GalleryModes(benchmark::internal::Benchmark* b) {
  for (const TCatalogueMode& m : CatalogueModes())
    if (m.Gallery > 0) b->Args({m.Page, m.Mode});
}
BENCHMARK(BM_GalleryFill)->Apply(GalleryModes)->Unit(benchmark::kMillisecond);

}  // namespace
