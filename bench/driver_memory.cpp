// Peak memory of the editor's document: opens a JPEG through the main window's own code
// (offscreen), makes seven history steps (quarter turns, as a user's edits each keep a
// snapshot), and prints the process's peak resident size.
//   driver_memory IN.jpg
// Prints "peak_rss_mb M" and "kernel_seconds S" (the open and the seven steps).
#include <sys/resource.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "bench/ppm_io.h"
#include "platform/rtl/paths.h"
#include "shell/jpegsimple.h"
#include "shell/mainform.h"
#include "shell/recents.h"
#include "shell/setta.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: driver_memory IN.jpg\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication app(argc, argv);
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  MainForm = new TMainForm;
  MainForm->Tima->SetEnabled(false);
  Recents = new TRecents;
  JpegSimple = new TJpegSimple;
  Setta = new TSetta;
  MainForm->resize(1200, 900);
  MainForm->show();
  QCoreApplication::processEvents();

  bool opened = false;
  const double seconds = bench_io::TimeSeconds([&] {
    opened = MainForm->LoadPhoto(QString::fromLocal8Bit(argv[1]));
    if (!opened) return;
    for (int i = 1; i <= 7; ++i) {
      MainForm->ImgView->Bitmap().Rotate90();
      MainForm->ImgView->Bitmap().Changed();
      MainForm->CommitHistoryStep(QString("step %1").arg(i));
      QCoreApplication::processEvents();
    }
  });
  if (!opened) {
    std::fprintf(stderr, "driver_memory: cannot open %s\n", argv[1]);
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
  bench_io::ReportKernelSeconds(seconds);

  delete Setta;
  delete JpegSimple;
  delete Recents;
  MainForm->IsModified = false;
  delete MainForm;
  return 0;
}
