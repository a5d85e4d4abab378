// Calendar pages: layout plus render of every year layout and of a month page on an A4
// page, and a whole preview of the calendar panel (gradient, underlay, a 24-megapixel
// photo, flatten) on A4.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/forms/forms.h"
#include "platform/gr32/views/layers32.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "projects/calendargen.h"
#include "shell/core/mainform.h"

namespace {

TInfoOfGen A4Settings(int kind, int variant) {
  TInfoOfGen info;
  info.Kind = uint8_t(kind);
  info.Variant = uint8_t(variant);
  const bool upright = variant <= 1 || (variant >= 8 && variant <= 10);
  info.PageWidth = upright ? 2480 : 3508;
  info.PageHeight = upright ? 3508 : 2480;
  info.Data.Year = 2027;
  info.Data.Month = 8;
  info.Margin = 1;
  info.AntiAlias = 4;
  info.Presentation.RowGap = info.Presentation.ColumnGap = 3;
  info.Presentation.WeekOrient = 0;
  info.Presentation.DayNamesPlacement = 1;
  info.Head.Text = "2027";
  info.MonthInfo.WorkdayColor = 0xFF000000u;
  info.MonthInfo.HolidayColor = 0xFFFF0000u;
  info.MonthInfo.MonthHead.Color = 0xFF000000u;
  return info;
}

void BM_CalendarPage(benchmark::State& state) {
  EnsureApplication();
  const int variant = int(state.range(0));
  const TInfoOfGen info = A4Settings(variant <= 7 ? 0 : 2, variant);
  TBitmap32 page;
  for (auto _ : state) {
    TLayerCollection layers;
    GeneratorCalendar gen(page, layers);
    gen.Generate(info);
    benchmark::DoNotOptimize(layers.Count());
  }
}
BENCHMARK(BM_CalendarPage)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// The panel's "Просмотр" on A4 with a gradient, the underlay and a 24-megapixel photo.
void BM_CalendarPreview(benchmark::State& state) {
  EnsureApplication();
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  {
    TIEBitmap photo(6000, 4000);
    for (int y = 0; y < 4000; ++y)
      for (int x = 0; x < 6000; ++x) photo.SetPixelRGB(x, y, TRGB{uint8_t(x), uint8_t(y), 90});
    TImageEnIO io(&photo);
    io.SaveToFile(folder.filePath("CalenPhoto.bmp").toStdString());
  }
  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  MainForm->ResetCanvas(2480, 3508, 0xFFFFFFFFu);
  MainForm->MKWidth->SetText("2480");
  MainForm->MKHeight->SetText("3508");
  MainForm->CalendarPan->SetVisible(true);
  MainForm->AddFilename->SetText(folder.filePath("CalenPhoto.bmp"));
  MainForm->GK->SetChecked(true);
  MainForm->PodCnd->SetChecked(true);
  MainForm->HeadYear->SetChecked(true);
  for (auto _ : state) MainForm->Button1Click(nullptr);
  delete MainForm;
  MainForm = nullptr;
}
BENCHMARK(BM_CalendarPreview)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
