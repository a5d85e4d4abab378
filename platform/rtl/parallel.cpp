// ParallelRows on OpenMP (libgomp, part of the compiler): a parallel loop over bands with
// dynamic hand-out, so a thread slowed by other work on the machine takes fewer bands.
#include "platform/rtl/parallel.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace {

// 0 = the machine's processors.
std::atomic<int> gThreads{0};

}  // namespace

int ParallelThreads() {
  const int n = gThreads.load(std::memory_order_relaxed);
  return n > 0 ? n : std::max(1, omp_get_num_procs());
}

void SetParallelThreads(int threads) { gThreads.store(threads > 0 ? threads : 0); }

TScopedParallelThreads::TScopedParallelThreads(int threads) : saved_(gThreads.load()) {
  SetParallelThreads(threads);
}

TScopedParallelThreads::~TScopedParallelThreads() { gThreads.store(saved_); }

namespace {

// Whether work of this size goes to several threads.
bool Spread(int count, int64_t workPerRow) {
  return count > 1 && ParallelThreads() > 1 && !omp_in_parallel() &&
         int64_t(count) * std::max<int64_t>(workPerRow, 1) >= kParallelMinWork;
}

void RunBands(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body) {
  const int threads = std::min(ParallelThreads(), count);
  if (threads <= 1) {
    body(0, count);
    return;
  }
  // A few bands per thread balance the load; no band is smaller than a quarter of the
  // minimum work.
  const int64_t perRow = std::max<int64_t>(workPerRow, 1);
  const int64_t minRows = std::max<int64_t>(1, kParallelMinWork / 4 / perRow);
  const int bands = int(std::max<int64_t>(threads, std::min<int64_t>(int64_t(threads) * 4, count / minRows)));
  std::exception_ptr error;
  std::mutex errorLock;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int b = 0; b < bands; ++b) {
    const int first = int(int64_t(count) * b / bands);
    const int last = int(int64_t(count) * (b + 1) / bands);
    if (first >= last) continue;
    try {
      body(first, last);
    } catch (...) {
      std::lock_guard<std::mutex> lock(errorLock);
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body) {
  if (count <= 0) return;
  if (Spread(count, workPerRow)) RunBands(count, workPerRow, body);
  else body(0, count);
}

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body,
                  const std::function<void(int row)>& report) {
  if (!report) {
    ParallelRows(count, workPerRow, body);
    return;
  }
  if (count <= 0) return;
  const bool spread = Spread(count, workPerRow);
  // Sixteen chunks: the progress bar moves in steps of about 6 %, and the threads wait for
  // each other only sixteen times.
  constexpr int kChunks = 16;
  const int chunks = std::max(1, std::min(count, kChunks));
  for (int c = 0; c < chunks; ++c) {
    const int first = int(int64_t(count) * c / chunks);
    const int last = int(int64_t(count) * (c + 1) / chunks);
    if (spread) RunBands(last - first, workPerRow, [&](int f, int l) { body(first + f, first + l); });
    else body(first, last);
    for (int y = first; y < last; ++y) report(y);
  }
}
