// ParallelRows on a pool of worker threads of its own: the bands are handed out one at a time,
// so a thread slowed by other work on the machine takes fewer bands. OpenMP (libgomp, part
// of the compiler) still gives the machine's processor count and the team size of the pixel
// library's own loops.
#include "platform/rtl/parallel.h"

#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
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

// Set on the pool's workers, and on a calling thread while it runs bands: a call made from
// inside a band runs on its thread alone.
thread_local bool tInBand = false;

// Set in a child process made by fork().
std::atomic<bool> gForked{false};

// The worker threads of the bands: started on first use, as many as a call has asked for,
// and kept for the life of the program. Between calls they sleep on a condition variable,
// so an idle program uses no processor time (OpenMP's workers spin for a while after each
// parallel loop, which cost short operations up to a fifth more processor time).
class TBandPool {
public:
  // Runs work(true) on the calling thread and work(false) on threads - 1 workers of one of
  // the pools, and returns when every one of them has returned. Calls from several threads at
  // once (a background loader beside the window) each take a pool of their own; false, with
  // nothing run, when all are taken: that caller then works alone.
  static bool Run(int threads, const std::function<void(bool caller)>& work) {
    constexpr int kPools = 4;
    // Never destroyed: workers sleep at exit. A child process made by fork() has none of the
    // parent's workers, so it starts pools of its own.
    static TBandPool* pools = [] {
      pthread_atfork(nullptr, nullptr, [] { gForked.store(true); });
      return new TBandPool[kPools];
    }();
    if (gForked.exchange(false)) pools = new TBandPool[kPools];
    for (int i = 0; i < kPools; ++i)
      if (pools[i].TryRun(threads, work)) return true;
    return false;
  }

private:
  bool TryRun(int threads, const std::function<void(bool caller)>& work) {
    std::unique_lock<std::mutex> job(busy_, std::try_to_lock);
    if (!job.owns_lock()) return false;
    int helpers = threads - 1;
    {
      std::lock_guard<std::mutex> lock(lock_);
      try {
        for (; started_ < helpers; ++started_) {
          const int index = started_;
          std::thread([this, index] { Loop(index); }).detach();
        }
      } catch (const std::system_error&) {
        helpers = started_;  // the system gives no more threads: work with those there are
      }
      work_ = &work;
      helpers_ = helpers;
      running_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    tInBand = true;
    work(true);
    tInBand = false;
    std::unique_lock<std::mutex> lock(lock_);
    finished_.wait(lock, [&] { return running_ == 0; });
    work_ = nullptr;
    return true;
  }

  void Loop(int index) {
    tInBand = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (index >= helpers_) continue;
      const std::function<void(bool)>* work = work_;
      lock.unlock();
      (*work)(false);
      lock.lock();
      if (--running_ == 0) finished_.notify_one();
    }
  }

  std::mutex busy_;  // held by the call that uses the workers
  std::mutex lock_;  // guards the fields below
  std::condition_variable wake_, finished_;
  int started_ = 0;  // workers started so far
  const std::function<void(bool)>* work_ = nullptr;
  uint64_t generation_ = 0;
  int helpers_ = 0;  // workers taking part in the current call
  int running_ = 0;  // of them, those not yet done
};

// Whether work of this size goes to several threads.
bool Spread(int count, int64_t workPerRow) {
  return count > 1 && ParallelThreads() > 1 && !tInBand &&
         int64_t(count) * std::max<int64_t>(workPerRow, 1) >= kParallelMinWork;
}

// Runs the bands, handed out one at a time to whichever thread is free; with a report, the
// calling thread reports the rows of every finished band in order whenever it has finished
// a band of its own, and the rest once all bands are done, so no thread waits for the
// reports. False, with nothing run, when the workers are busy with another thread's call.
bool RunBands(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body,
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
  int reported = 0;  // bands reported so far (calling thread only)
  auto reportFinished = [&] {
    while (reported < bands && done[size_t(reported)].load(std::memory_order_acquire)) {
      for (int y = bandFirst(reported); y < bandFirst(reported + 1); ++y) (*report)(y);
      ++reported;
    }
  };
  std::atomic<int> next{0};
  std::exception_ptr error;
  std::mutex errorLock;
  const std::function<void(bool)> work = [&](bool caller) {
    for (int b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) {
      const int first = bandFirst(b), last = bandFirst(b + 1);
      try {
        if (first < last) body(first, last);
        if (report) {
          done[size_t(b)].store(true, std::memory_order_release);
          if (caller) reportFinished();
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!error) error = std::current_exception();
      }
    }
  };
  if (!TBandPool::Run(threads, work)) return false;
  if (error) std::rethrow_exception(error);
  if (report) reportFinished();
  return true;
}

}  // namespace

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body) {
  if (count <= 0) return;
  if (!Spread(count, workPerRow) || !RunBands(count, workPerRow, body, nullptr)) body(0, count);
}

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body,
                  const std::function<void(int row)>& report) {
  if (!report) {
    ParallelRows(count, workPerRow, body);
    return;
  }
  if (count <= 0) return;
  if (Spread(count, workPerRow) && RunBands(count, workPerRow, body, &report)) return;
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
