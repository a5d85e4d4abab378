// ParallelRows on OpenMP (libgomp, part of the compiler): a parallel loop over bands with
// dynamic hand-out, so a thread slowed by other work on the machine takes fewer bands.
#include "platform/rtl/parallel.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// 0 = the machine's processors.
std::atomic<int> gThreads{0};

}  // namespace

int ParallelThreads() {
  const int n = gThreads.load(std::memory_order_relaxed);
  return n > 0 ? n : std::max(1, omp_get_num_procs());
}

// OpenMP's default team size follows the choice too: the pixel library's own loops use it.
void SetParallelThreads(int threads) {
  gThreads.store(threads > 0 ? threads : 0);
  omp_set_num_threads(ParallelThreads());
}

TScopedParallelThreads::TScopedParallelThreads(int threads) : saved_(gThreads.load()) {
  SetParallelThreads(threads);
}

TScopedParallelThreads::~TScopedParallelThreads() { SetParallelThreads(saved_); }

namespace {

// Whether work of this size goes to several threads.
bool Spread(int count, int64_t workPerRow) {
  return count > 1 && ParallelThreads() > 1 && !omp_in_parallel() &&
         int64_t(count) * std::max<int64_t>(workPerRow, 1) >= kParallelMinWork;
}

// Runs the bands; with a report, the calling thread (thread 0 of the team) reports the rows
// of every finished band in order whenever it has finished a band of its own, and the rest
// once all bands are done, so no thread waits for the reports.
void RunBands(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body,
              const std::function<void(int row)>* report) {
  const int threads = std::min(ParallelThreads(), count);
  // A few bands per thread balance the load; no band is smaller than a quarter of the
  // minimum work. Reported work takes more bands, so the reports come more often.
  const int64_t perRow = std::max<int64_t>(workPerRow, 1);
  const int64_t minRows = std::max<int64_t>(1, kParallelMinWork / 4 / perRow);
  const int64_t perThread = report ? 8 : 4;
  const int bands = int(std::max<int64_t>(threads, std::min<int64_t>(threads * perThread, count / minRows)));
  auto bandFirst = [&](int b) { return int(int64_t(count) * b / bands); };
  std::vector<std::atomic<bool>> done(report ? size_t(bands) : 0);
  int reported = 0;  // bands reported so far (thread 0 only)
  auto reportFinished = [&] {
    while (reported < bands && done[size_t(reported)].load(std::memory_order_acquire)) {
      for (int y = bandFirst(reported); y < bandFirst(reported + 1); ++y) (*report)(y);
      ++reported;
    }
  };
  std::exception_ptr error;
  std::mutex errorLock;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int b = 0; b < bands; ++b) {
    const int first = bandFirst(b), last = bandFirst(b + 1);
    try {
      if (first < last) body(first, last);
      if (report) {
        done[size_t(b)].store(true, std::memory_order_release);
        if (omp_get_thread_num() == 0) reportFinished();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(errorLock);
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
  if (report) reportFinished();
}

}  // namespace

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body) {
  if (count <= 0) return;
  if (Spread(count, workPerRow)) RunBands(count, workPerRow, body, nullptr);
  else body(0, count);
}

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body,
                  const std::function<void(int row)>& report) {
  if (!report) {
    ParallelRows(count, workPerRow, body);
    return;
  }
  if (count <= 0) return;
  if (Spread(count, workPerRow)) {
    RunBands(count, workPerRow, body, &report);
    return;
  }
  // One thread: rows in sixteen chunks, each reported as soon as it is done.
  constexpr int kChunks = 16;
  const int chunks = std::min(count, kChunks);
  for (int c = 0; c < chunks; ++c) {
    const int first = int(int64_t(count) * c / chunks);
    const int last = int(int64_t(count) * (c + 1) / chunks);
    body(first, last);
    for (int y = first; y < last; ++y) report(y);
  }
}
