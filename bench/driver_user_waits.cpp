// The waits a user sees: every command of the main menu that changes the photo, the side
// panels' previews and OKs and the effects catalogue's hand-back, each run on a 24-megapixel
// photo through the same calls the main window makes (offscreen), with the repaint that
// follows. Prints one table: wall seconds and the process's CPU seconds (all threads, user and
// system), each the median of the runs of a row. On a machine shared with other work the CPU
// seconds are the steadier figure.
// Rows marked "in the window" go through the windows as a user meets them: the catalogue is
// opened from the main menu and the effect previewed on its reduced copy (not timed), then
// the time runs from the click on OK until the event loop is idle and every window shown has
// been painted again; the JPEG optimiser's opening runs from the menu click until its window
// is idle and painted. The other catalogue rows replay the step without the window.
//   driver_user_waits [--runs N] [--size WxH] [--only TEXT] [--folder PROGRAM_FOLDER]
// The photo is the benchmarks' test picture (6000 x 4000 unless --size says otherwise).
// Before each run the photo is put back and the history started afresh; that is not timed.
// LUMEREL_THREADS=N runs the pixel work on N threads (unset: every processor).
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/ppm_io.h"
#include "bench/test_picture.h"
#include "effects/catsidewindows.h"
#include "effects/curvesdlg.h"
#include "effects/effectprogress.h"
#include "effects/effectsteps.h"
#include "effects/levelsdlg.h"
#include "effects/maineffect.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "shell/panels/rasm.h"

namespace {

TScriptedModalService* gScript = nullptr;

struct TRow {
  const char* name;
  std::function<void()> before;  // not timed: opens a panel, chooses settings
  std::function<void()> run;     // timed, with the repaint after it
  // Timed until the event loop is idle and the windows are painted; the run may move the
  // start (MarkFrom) and the end (MarkTo) of the timed part into a window's showing.
  bool window = false;
};

// The process's CPU seconds (user and system, every thread) so far.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct TTimes {
  double wall, cpu;
};

TTimes Seconds(const std::function<void()>& f) {
  const double cpu0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  QCoreApplication::processEvents();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), CpuSeconds() - cpu0};
}

struct TInstant {
  std::chrono::steady_clock::time_point wall;
  double cpu;
};
TInstant Now() { return {std::chrono::steady_clock::now(), CpuSeconds()}; }
std::optional<TInstant> gFrom, gTo;
void MarkFrom() { gFrom = Now(); }
void MarkTo() { gTo = Now(); }

// Runs the event loop until nothing is left to do (posted events, timers due, updates), then
// paints every window shown once more, so that the picture on screen is counted.
void SettleAndPaint() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->repaint();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TTimes WindowSeconds(const std::function<void()>& f) {
  gFrom.reset();
  gTo.reset();
  const TInstant start = Now();
  f();
  SettleAndPaint();
  const TInstant end = Now();
  const TInstant from = gFrom.value_or(start), to = gTo.value_or(end);
  return {std::chrono::duration<double>(to.wall - from.wall).count(), to.cpu - from.cpu};
}

TBitmap32 TestPhoto(int w, int h) {
  TBitmap32 b;
  b.SetSize(w, h);
  bench_picture::MakeTestPicture(w, h, [&](int y, const std::string& rgb) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = 0xFF000000u | uint32_t(uint8_t(rgb[3 * x])) << 16 | uint32_t(uint8_t(rgb[3 * x + 1])) << 8 |
               uint32_t(uint8_t(rgb[3 * x + 2]));
  });
  return b;
}

// The catalogue's hand-back of one recorded step on the full-size photo, as its OK runs it
// when the window worked on a reduced copy.
void HandBack(TEffectId id) {
  TEffectStep step;
  step.Page = id.Page;
  step.Mode = id.Mode;
  step.Preset = id.Preset;
  step.Seed = 12345;
  TEffectSteps steps;
  steps.Record(step);
  TImageEnView view;
  TIEBitmap document;
  document.Assign(MainForm->ImgView->Bitmap());
  const TStepResult r =
      ReplayEffectSteps(view, document, steps, [] { QCoreApplication::processEvents(); }, NoEffectProgress());
  // A step whose pictures the program folder lacks does not run: its time means nothing.
  if (!r) std::fprintf(stderr, "the step did not run: %s is missing\n", r.MissingFile.toLocal8Bit().constData());
  document.AssignTo(MainForm->ImgView->Bitmap());
  MainForm->ImgView->Bitmap().Changed();
  MainForm->CommitHistoryStep(MainForm->Messages("sm_Effect"));
}

// The catalogue opened from the main menu on the photo (reduced for the window), the effect
// chosen and previewed, then OK: timed from the click on OK until the main window is idle and
// painted with the result.
TRow WindowHandBack(const char* name, TEffectId id) {
  return {name,
          [name, id] {
            gScript->QueueModal("FormEffect", mrOk, [name, id](TForm& form) {
              auto& f = static_cast<TFormEffect&>(form);
              f.SelectCategory(id.Page);
              f.ModeLists[size_t(id.Page)]->SetItemIndex(id.Mode);
              if (id.Preset >= 0) f.Galleries[size_t(id.Page)]->SetSelectedImage(id.Preset);
              f.OkFilter->Click();
              if (!f.OkButa->Enabled()) std::fprintf(stderr, "%s: the preview recorded no step\n", name);
              SettleAndPaint();
              MarkFrom();
              f.OkButa->Click();
            });
          },
          [] { MainForm->N107->Click(); }, true};
}

std::vector<TRow> Rows() {
  TMainForm* f = MainForm;
  auto click = [](TMenuItem* item) { return [item] { item->Click(); }; };
  auto none = [] {};
  std::vector<TRow> rows = {
      {"auto contrast", none, click(f->N93)},
      {"auto levels", none, click(f->N79)},
      {"monochrome", none, click(f->N150)},
      {"negative", none, click(f->N152)},
      {"sharpen", none, click(f->N155)},
      {"strong sharpen", none, click(f->N154)},
      {"blur", none, click(f->N156)},
      {"strong blur", none, click(f->N153)},
      {"rotate 90 right", none, click(f->N903)},
      {"rotate 90 left", none, click(f->N904)},
      {"rotate 180", none, click(f->N1802)},
      {"noise removal", none, click(f->N82)},
      {"too light", none, click(f->N159)},
      {"too dark", none, click(f->N160)},
      {"pale colours", none, click(f->N161)},
      {"lacks sharpness", none, click(f->N164)},
      {"colour balance off", none, click(f->N165)},
      {"add shadow", none, click(f->N166)},
      {"emboss", none, click(f->N173)},
      {"colour relief", none, click(f->N178)},
      {"watercolor", none, click(f->N175)},
      {"wet glass", none, click(f->N174)},
      {"ripple", none, click(f->N176)},
      {"hoarfrost", none, click(f->N180)},
      {"scatter", none, click(f->N177)},
      {"tunnel", none, click(f->N184)},
      {"deep tunnel", none, click(f->N187)},
      {"pyramid", none, click(f->N185)},
      {"zoom out (lens)", none, click(f->N193)},
      {"strong zoom out (lens)", none, click(f->N197)},
      {"zoom in (lens)", none, click(f->N194)},
      {"strong zoom in (lens)", none, click(f->N199)},
      {"fish-eye lens", none, click(f->N195)},
      {"pseudo HDR", none, click(f->HDR2)},
      {"contrast HDR", none, click(f->HDR3)},
      {"maximum detail", none, click(f->N216)},
      {"fade the effect", [f] { f->N152->Click(); }, click(f->Fade1)},
      {"levels, automatic, OK",
       [] {
         gScript->QueueModal("LevelsMod", mrOk, [](TForm& form) {
           auto& levels = static_cast<TLevelsMod&>(form);
           levels.btnAutoAdjustmentClick(nullptr);
           levels.btbtnOKClick(nullptr);
         });
       },
       click(f->N140)},
      {"curves, one point, OK",
       [] {
         gScript->QueueModal("CurvesMod", mrOk, [](TForm& form) {
           auto& curves = static_cast<TCurvesMod&>(form);
           curves.img32GraphMouseDown(128, 128);
           curves.img32GraphMouseMove(128, 90);
           curves.img32GraphMouseUp();
         });
       },
       click(f->N141)},
      {"brightness and contrast, preview",
       [f] {
         f->N73->Click();
         f->EBrid->SetPosition(20);
         f->EContrast->SetPosition(15);
       },
       [f] { f->EBridMouseUp(nullptr); }},
      {"colour balance, preview",
       [f] {
         f->N85->Click();
         f->ERed->SetPosition(20);
       },
       [f] { f->ERedMouseUp(nullptr); }},
      {"hue and saturation, preview",
       [f] {
         f->N86->Click();
         f->ESat->SetPosition(30);
       },
       [f] { f->EHueMouseUp(nullptr); }},
      {"free rotation 7 degrees, preview",
       [f] {
         f->N96->Click();
         f->ALV->SetPosition(7);
       },
       [f] { f->ALVMouseUp(nullptr); }},
      {"unsharp mask panel, preview", [f] { f->N158->Click(); }, [f] { f->Button17Click(nullptr); }},
      {"unsharp mask panel, OK", [f] { f->N158->Click(); }, [f] { f->Button21Click(nullptr); }},
      {"resize to 50 %, cubic",
       [f] {
         gScript->QueueModal("Rasm", mrOk, [f](TForm&) {
           Rasm->Resample->SetItemIndex(2);
           Rasm->PxWidth->SetValue(f->ImgView->Bitmap().Width() / 2);
           Rasm->PxHeight->SetValue(f->ImgView->Bitmap().Height() / 2);
         });
       },
       [f] { f->N89Click(nullptr); }},
      {"reflection, preview", [f] { f->N217Click(nullptr); }, [f] { f->Button43Click(nullptr); }},
      {"reflection, OK", [f] { f->N217Click(nullptr); }, [f] { f->Button23Click(nullptr); }},
      {"3D composition 1, preview",
       [f] {
         f->N3D1Click(nullptr);
         f->Compos3D->SetSelectedImage(0);
       },
       [f] { f->Button37Click(nullptr); }},
      {"3D composition 1, OK",
       [f] {
         f->N3D1Click(nullptr);
         f->Compos3D->SetSelectedImage(0);
       },
       [f] { f->Button38Click(nullptr); }},
      {"old scroll, preview", [f] { f->N181Click(nullptr); }, [f] { f->Button34Click(nullptr); }},
      {"old scroll, OK", [f] { f->N181Click(nullptr); }, [f] { f->Button35Click(nullptr); }},
      {"calendar: wizard to the first page shown", [] { gScript->QueueModal("Templas", mrOk); },
       [f] {
         f->N17Click(nullptr);
         f->CndmakeTimer(nullptr);
       }},
      {"JPEG optimiser, opening", [] { gScript->QueueModal("VisualJPEG", mrCancel); }, click(f->JPEG2)},
      {"catalogue hand-back: twirl (preset 8)", none, [] { HandBack({2, 1, 8}); }},
      {"catalogue hand-back: fish eye (preset 3)", none, [] { HandBack({2, 0, 3}); }},
      {"catalogue hand-back: mosaic", none, [] { HandBack({4, 0, -1}); }},
      {"catalogue hand-back: old photograph (preset 0)", none, [] { HandBack({5, 0, 0}); }},
      WindowHandBack("catalogue hand-back in the window: twirl (preset 8)", {2, 1, 8}),
      WindowHandBack("catalogue hand-back in the window: fish eye (preset 3)", {2, 0, 3}),
      WindowHandBack("catalogue hand-back in the window: mosaic", {4, 0, -1}),
      {"JPEG optimiser, opening in the window (until idle and painted)",
       [] { gScript->QueueModal("VisualJPEG", mrCancel, [](TForm&) {
              SettleAndPaint();
              MarkTo();
            }); },
       click(f->JPEG2), true},
  };
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, w = 6000, h = 4000;
  std::string only;
  QString folder = QString::fromUtf8(LUMEREL_BIN_DIR);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &w, &h) == 2) {
    } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) folder = QString::fromLocal8Bit(argv[++i]);
    else {
      std::fprintf(stderr, "usage: driver_user_waits [--runs N] [--size WxH] [--only TEXT] [--folder DIR]\n");
      return 2;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir config;
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  TApplication app(argc, argv);
  SetProgramFolder(folder);
  TScopedModalScript script;  // every question is answered from the rows' queues
  gScript = &script;
  CreateForms();
  MainForm->Tima->SetEnabled(false);
  MainForm->resize(1400, 950);
  MainForm->show();
  QCoreApplication::processEvents();

  const TBitmap32 original = TestPhoto(w, h);
  std::printf("| command (%d x %d, %d threads, median of %d) | wall s | CPU s |\n|---|---|---|\n", w, h,
              bench_io::kThreads, runs);
  for (const TRow& row : Rows()) {
    if (!only.empty() && std::string(row.name).find(only) == std::string::npos) continue;
    std::vector<double> times, cpu;
    for (int r = 0; r < runs; ++r) {
      MainForm->HideSidePanels();
      MainForm->ImgView->Bitmap().Assign(original);
      MainForm->ImgView->Bitmap().Changed();
      MainForm->StartHistory();
      QCoreApplication::processEvents();
      row.before();
      QCoreApplication::processEvents();
      const TTimes t = row.window ? WindowSeconds(row.run) : Seconds(row.run);
      times.push_back(t.wall);
      cpu.push_back(t.cpu);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("| %s | %.2f | %.2f |\n", row.name, times[times.size() / 2], cpu[cpu.size() / 2]);
    std::fflush(stdout);
  }
  MainForm->IsModified = false;
  DestroyForms();
  return 0;
}
