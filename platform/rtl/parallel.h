// One parallel-for over row bands for the pixel operations.
//
//   ParallelRows(height, width, [&](int first, int last) {
//     for (int y = first; y < last; ++y) ...  // writes only rows first..last-1
//   });
//
// The rows 0..count-1 are cut into consecutive bands [first, last); each band is handed to
// `body` once, several bands at a time on the worker threads. A body must only write its own
// rows (or its own items: the "rows" may be column strips or any independent work items)
// and compute each of them the same way whatever the band, so the result never depends on
// the number of threads.
//
// Work of fewer than kParallelMinWork units (count * workPerRow, e.g. pixels) runs on the
// calling thread alone, as does a call made from inside a band: thumbnails and small
// pictures pay nothing for threads. An exception thrown by a body is rethrown on the
// calling thread once every band has ended.
#pragma once

#include <cstdint>
#include <functional>

// Below this much work (pixels, usually) a call runs on the calling thread alone.
constexpr int64_t kParallelMinWork = 256 * 1024;

// The number of threads ParallelRows may use: the machine's processors unless
// SetParallelThreads chose a number.
int ParallelThreads();

// Sets the number of threads for later calls; 0 (or less) goes back to the machine's
// processors. OpenMP's default team size (which the pixel library's own loops use) follows.
// Tests use it to compare results at 1, 2 and 8 threads.
void SetParallelThreads(int threads);

void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body);

// The same for work that reports progress row by row: report(row) is called for every row,
// in order, on the calling thread only, once the band holding that row is done (the calling
// thread reports between bands of its own, so no thread waits for it). A progress callback
// thus sees the values a plain row loop would show it. No report: the plain call.
void ParallelRows(int count, int64_t workPerRow, const std::function<void(int first, int last)>& body,
                  const std::function<void(int row)>& report);

// Sets the thread count for one scope and restores the previous choice when it ends.
class TScopedParallelThreads {
public:
  explicit TScopedParallelThreads(int threads);
  ~TScopedParallelThreads();
  TScopedParallelThreads(const TScopedParallelThreads&) = delete;
  TScopedParallelThreads& operator=(const TScopedParallelThreads&) = delete;

private:
  int saved_;
};
