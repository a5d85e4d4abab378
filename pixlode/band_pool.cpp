// The library's parallel loops on worker threads that wait without spinning.
#include "pixlode/band_pool.h"

#include <omp.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace pixlode_detail {

namespace {

// Set on the workers, and on a calling thread while it runs items: a loop inside a loop
// runs on its thread alone.
thread_local bool tInLoop = false;

// Set in a child process made by fork(), which has none of the parent's workers.
std::atomic<bool> gForked{false};

// One loop's shared state.
struct Loop {
  size_t count, chunk;
  ItemFn* fn;
  void* context;
  std::atomic<size_t> next{0};

  void Work(int slot) {
    for (size_t first = next.fetch_add(chunk); first < count; first = next.fetch_add(chunk)) {
      const size_t last = count - first < chunk ? count : first + chunk;
      for (size_t i = first; i < last; ++i) fn(context, i, slot);
    }
  }
};

// Workers started on first use, as many as a call has asked for, kept for the life of the
// process and asleep on a condition variable whenever no loop runs.
class Pool {
public:
  // Runs the loop on the calling thread (slot 0) and threads - 1 workers; false, with
  // nothing run, when another thread's loop has the pool.
  bool TryRun(int threads, Loop& loop) {
    std::unique_lock<std::mutex> job(busy_, std::try_to_lock);
    if (!job.owns_lock()) return false;
    int helpers = threads - 1;
    {
      std::lock_guard<std::mutex> lock(lock_);
      try {
        for (; started_ < helpers; ++started_) {
          const int slot = started_ + 1;
          std::thread([this, slot] { Serve(slot); }).detach();
        }
      } catch (const std::system_error&) {
        helpers = started_;  // the system gives no more threads: work with those there are
      } catch (const std::bad_alloc&) {
        helpers = started_;
      }
      loop_ = &loop;
      helpers_ = helpers;
      running_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    tInLoop = true;
    loop.Work(0);
    tInLoop = false;
    std::unique_lock<std::mutex> lock(lock_);
    finished_.wait(lock, [&] { return running_ == 0; });
    loop_ = nullptr;
    return true;
  }

private:
  void Serve(int slot) {
    tInLoop = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (slot > helpers_) continue;
      Loop* loop = loop_;
      lock.unlock();
      loop->Work(slot);
      lock.lock();
      if (--running_ == 0) finished_.notify_one();
    }
  }

  std::mutex busy_;  // held by the call that uses the workers
  std::mutex lock_;  // guards the fields below
  std::condition_variable wake_, finished_;
  int started_ = 0;  // workers started so far
  Loop* loop_ = nullptr;
  uint64_t generation_ = 0;
  int helpers_ = 0;  // workers taking part in the current loop
  int running_ = 0;  // of them, those not yet done
};

// A few pools, so that loops called from several threads at once (the program's own worker
// threads) each get one; a caller that finds all of them taken works alone.
constexpr int kPools = 4;

bool RunOnPool(int threads, Loop& loop) {
  // Never destroyed: workers sleep at exit.
  static Pool* pools = [] {
    pthread_atfork(nullptr, nullptr, [] { gForked.store(true); });
    return new Pool[kPools];
  }();
  if (gForked.exchange(false)) pools = new Pool[kPools];
  for (int i = 0; i < kPools; ++i)
    if (pools[i].TryRun(threads, loop)) return true;
  return false;
}

}  // namespace

void ParallelItems(size_t count, size_t chunk, int threads, ItemFn* fn, void* context) {
  if (count == 0) return;
  if (chunk == 0) chunk = 1;
  Loop loop{count, chunk, fn, context};
  const size_t chunks = (count + chunk - 1) / chunk;
  if (threads > 1 && size_t(threads) > chunks) threads = int(chunks);
  if (threads > 1 && !tInLoop) {
    try {
      if (RunOnPool(threads, loop)) return;
    } catch (...) {
      // No pool could be made: the calling thread does it all.
    }
  }
  loop.Work(0);
}

int LoopThreads() {
  const int n = omp_get_max_threads();
  return n > 0 ? n : 1;
}

}  // namespace pixlode_detail
