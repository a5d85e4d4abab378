// Command-line driver for bench/peers.sh: one photo of the batch run, through the code the
// batch page runs (RunBatch): decode the JPEG, resize it to 800 pixels wide with the
// "neutral" filter, save it as JPEG quality 80 with its EXIF block and 160-pixel thumbnail.
//   driver_batch run IN.jpg OUT.jpg      prints "kernel_seconds S" (the whole run)
//   driver_batch tojpeg IN.ppm OUT.jpg   the test picture as a JPEG of quality 95
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/ppm_io.h"
#include "browser/batch.h"
#include "platform/ieimage/ieio.h"

#include <QString>

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "tojpeg") == 0) {
    TBitmap32 picture;
    if (!bench_io::ReadPpm(argv[2], picture)) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    TImageEnIO io;
    io.IEBitmap().Assign(picture, false);
    io.Params.JPEG_Quality = 95;
    io.SaveToFile(argv[3]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "run") == 0) {
    TBatchSettings s;
    s.resize = true;
    s.width = 800;
    s.filterItem = 6;  // "neutral"
    s.format = bfJPEG;
    s.quality = 80;
    TImageEnIO io;
    TBatchReport r;
    const double seconds = bench_io::TimeSeconds([&] {
      r = RunBatch(s, {QString::fromLocal8Bit(argv[2])}, {QString::fromLocal8Bit(argv[3])}, io);
    });
    if (r.written != 1) {
      for (const auto* list : {&r.unreadable, &r.failed})
        for (const TBatchProblem& p : *list) std::fprintf(stderr, "failed: %s: %s\n", qPrintable(p.path), qPrintable(p.reason));
      return 1;
    }
    bench_io::ReportKernelSeconds(seconds);
    return 0;
  }
  std::fprintf(stderr, "usage: driver_batch run IN.jpg OUT.jpg | driver_batch tojpeg IN.ppm OUT.jpg\n");
  return 2;
}
