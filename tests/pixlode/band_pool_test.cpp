// The pixel library's parallel loops: every item once, each thread in a slot of its own, a
// loop inside a loop on its caller's thread, loops called from several threads at once, and
// workers that take no processor time between loops.
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "pixlode/band_pool.h"
#include "pixlode/pixlode.h"

using pixlode_detail::ParallelItems;

namespace {

TEST(BandPool, EveryItemOnceAndEachThreadInItsOwnSlot) {
  for (int threads : {1, 2, 3, 8}) {
    for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
      for (size_t chunk : {size_t(1), size_t(2), size_t(64)}) {
        std::vector<std::atomic<int>> seen(count);
        const size_t slots = size_t(threads);
        std::vector<std::atomic<int>> busy(slots);
        std::atomic<bool> badSlot{false}, shared{false};
        auto body = [&](size_t i, int slot) {
          if (slot < 0 || slot >= threads) {
            badSlot = true;
            return;
          }
          if (busy[size_t(slot)].fetch_add(1) != 0) shared = true;
          seen[i].fetch_add(1);
          std::this_thread::yield();
          busy[size_t(slot)].fetch_sub(1);
        };
        ParallelItems(count, chunk, threads, body);
        ASSERT_FALSE(badSlot) << threads << " threads";
        ASSERT_FALSE(shared) << threads << " threads";
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i << ", " << threads << " threads";
      }
    }
  }
}

// A thread count of zero or less is one thread: the caller's.
TEST(BandPool, NoThreadsMeansTheCallerAlone) {
  for (int threads : {0, -3}) {
    const std::thread::id me = std::this_thread::get_id();
    std::atomic<int> total{0}, elsewhere{0};
    auto body = [&](size_t, int slot) {
      if (std::this_thread::get_id() != me || slot != 0) ++elsewhere;
      ++total;
    };
    ParallelItems(100, 1, threads, body);
    EXPECT_EQ(total.load(), 100) << threads;
    EXPECT_EQ(elsewhere.load(), 0) << threads;
  }
}

TEST(BandPool, LoopInsideALoopRunsOnItsCallersThread) {
  std::atomic<int> total{0}, elsewhere{0};
  auto outer = [&](size_t, int) {
    const std::thread::id me = std::this_thread::get_id();
    auto inner = [&](size_t, int slot) {
      if (std::this_thread::get_id() != me || slot != 0) ++elsewhere;
      ++total;
    };
    ParallelItems(10, 1, 4, inner);
  };
  ParallelItems(16, 1, 4, outer);
  EXPECT_EQ(total.load(), 160);
  EXPECT_EQ(elsewhere.load(), 0);
}

// More callers at once than there are pools: each loop still runs every item once.
TEST(BandPool, CallersOnSeveralThreadsEachGetEveryItem) {
  constexpr int kCallers = 6;
  std::vector<std::atomic<long>> sums(kCallers);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 20; ++round) {
        auto body = [&](size_t i, int) { sums[size_t(c)] += long(i); };
        ParallelItems(500, 3, 4, body);
      }
    });
  for (std::thread& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) EXPECT_EQ(sums[size_t(c)].load(), 20L * 499 * 500 / 2) << "caller " << c;
}

// After blur32 has run on eight threads, its workers sleep: the process takes (next to) no
// processor time while the calling thread waits. Workers that spin while they wait for the
// next loop would take several milliseconds each.
TEST(BandPool, WorkersTakeNoProcessorTimeBetweenLoops) {
  auto cpuSeconds = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  };
  const int saved = omp_get_max_threads();
  omp_set_num_threads(8);
  std::vector<uint32_t> pixels(size_t(1203) * 1001, 0xFF808080u);
  for (int i = 0; i < 5; ++i) blur32(pixels.data(), 1203, 1001, 5.0);
  omp_set_num_threads(saved);
  const double before = cpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(cpuSeconds() - before, 0.01);
}

}  // namespace
