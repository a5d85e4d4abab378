// The text tool's re-render on the main window: two lines at 100 points with outline 7 and
// a shadow blurred by 20, drawn into the hidden image and placed as the caption layer of a
// 24-megapixel photo (the old caption taken away first).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/forms/forms.h"
#include "platform/rtl/paths.h"
#include "shell/core/mainform.h"

namespace {

void BM_CaptionReRender(benchmark::State& state) {
  EnsureApplication();
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  MainForm->show();  // the old caption goes without a question only while the panel shows
  MainForm->ResetCanvas(6000, 4000, 0xFF406080u);
  MainForm->N76Click(nullptr);
  MainForm->Rtf->SetText("Happy birthday\nto the family");
  MainForm->FoSize->SetText("100");
  MainForm->TextControlsQuiet = true;
  MainForm->Contas->SetChecked(true);
  MainForm->SC->SetPosition(7);
  MainForm->Shadas->SetChecked(true);
  MainForm->ShadPos->SetPosition(7);
  MainForm->SR->SetValue(20);
  MainForm->TextControlsQuiet = false;
  for (auto _ : state) MainForm->PlaceTextLayer(MainForm->Apllas);
  MainForm->IsModified = false;
  delete MainForm;
  MainForm = nullptr;
}
BENCHMARK(BM_CaptionReRender)->Unit(benchmark::kMillisecond);

}  // namespace
