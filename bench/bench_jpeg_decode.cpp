// Decoding JPEG files whose restart intervals are whole rows of MCUs, which are decoded
// segment by segment on several threads, against the one-piece decode (one thread). The
// parallel decode must never cost much more than the one-piece decode of the same file,
// whatever the file carries in front of its picture:
//   plain     a 2048 x 16384 grey picture with a restart marker every 4 MCU rows
//   metadata  the same with 300 APP1 segments of 64 KB in front (about 19 MB of metadata)
// The argument is the thread count (0: the machine's processors).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/ieimage/ieio.h"
#include "platform/ieimage/jpeg_glue.h"
#include "platform/rtl/parallel.h"

namespace {

int Append(void* ctx, const unsigned char* data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  out->insert(out->end(), data, data + size);
  return 1;
}

std::vector<uint8_t> RestartFile(int appSegments) {
  constexpr int w = 2048, h = 16384;
  std::vector<uint8_t> file;
  lumj_enc* enc = lumj_enc_create();
  lumj_enc_start(enc, w, h, 1, 85, 0, 0, 0, 72, 72, 4, Append, &file);
  std::vector<uint8_t> row(w);
  uint32_t seed = 20261218;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 134775813u + 1;
      row[size_t(x)] = uint8_t((x / 8 + y / 4) % 200 + (seed >> 28));
    }
    const unsigned char* rows[1] = {row.data()};
    lumj_enc_write_rows(enc, rows, 1);
  }
  lumj_enc_finish(enc);
  lumj_enc_destroy(enc);
  // APP1 segments of 64 KB (the largest a segment holds) just after the start marker.
  std::vector<uint8_t> app = {0xFF, 0xE1, 0xFF, 0xFF};
  app.resize(2 + 0xFFFF, 'm');
  for (int i = 0; i < appSegments; ++i) file.insert(file.begin() + 2, app.begin(), app.end());
  return file;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  TScopedParallelThreads threads(int(state.range(0)));
  TImageEnIO io;
  for (auto _ : state) {
    io.LoadFromBuffer(file);
    benchmark::DoNotOptimize(io.IEBitmap().ScanLine(0));
  }
  state.counters["MB"] = double(file.size()) / 1e6;
}

void BM_JpegRestartRows_Plain(benchmark::State& state) {
  static const std::vector<uint8_t> file = RestartFile(0);
  Decode(state, file);
}
void BM_JpegRestartRows_Metadata(benchmark::State& state) {
  static const std::vector<uint8_t> file = RestartFile(300);
  Decode(state, file);
}

BENCHMARK(BM_JpegRestartRows_Plain)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegRestartRows_Metadata)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
