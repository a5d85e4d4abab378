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

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body) {
  if (count <= 0) return;
  const int threads = std::min(ParallelThreads(), count);
  const int64_t work = int64_t(count) * std::max<int64_t>(workPerRow, 1);
  if (threads <= 1 || work < kParallelMinWork || omp_in_parallel()) {
    body(0, count);
    return;
  }
  // A few bands per thread balance the load; no band is smaller than the minimum work.
  const int64_t minRows = std::max<int64_t>(1, kParallelMinWork / 4 / std::max<int64_t>(workPerRow, 1));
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
