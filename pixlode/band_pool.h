// The library's parallel loops: items handed out one chunk at a time to the calling thread and
// to worker threads of the library's own, which sleep on a condition variable between and
// after calls. OpenMP's worker threads spin for a while at every barrier and after every
// loop (how long is fixed by the environment when its runtime starts, before any code of
// ours runs), which on a busy machine takes processor time from the threads that work.
#pragma once

#include <cstddef>

namespace pixlode_detail {

// The body of a loop: item i on the thread in slot 0 .. threads - 1 (the calling thread has
// slot 0; no two threads share a slot at once, so a slot may index per-thread memory).
typedef void ItemFn(void* context, size_t item, int slot);

// Runs fn(context, i, slot) for every i in 0 .. count - 1, `chunk` consecutive items at a
// time, on up to `threads` threads, and returns when all are done. With threads <= 1, when
// called from inside such a loop, or when the system gives no threads, the calling thread
// does everything. fn must not throw.
void ParallelItems(size_t count, size_t chunk, int threads, ItemFn* fn, void* context);

// The same with a callable body(i, slot).
template <class Body>
void ParallelItems(size_t count, size_t chunk, int threads, Body& body) {
  ParallelItems(count, chunk, threads,
                [](void* c, size_t i, int slot) { (*static_cast<Body*>(c))(i, slot); }, &body);
}

// The number of threads the library's loops use: OpenMP's default team size, which the
// program sets (omp_set_num_threads) and OMP_NUM_THREADS gives.
int LoopThreads();

}  // namespace pixlode_detail
