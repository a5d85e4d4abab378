#include "platform/rtl/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Every row is handed out exactly once, in bands of consecutive rows, whatever the thread
// count; big work really spreads over several threads.
TEST(ParallelRows, EveryRowOnceInBandsAtAnyThreadCount) {
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    TScopedParallelThreads scope(threads);
    EXPECT_EQ(ParallelThreads(), threads);
    const int count = 997;
    std::vector<std::atomic<int>> seen(count);
    std::set<std::thread::id> ids;
    int bands = 0;
    std::mutex lock;
    ParallelRows(count, 4000, [&](int first, int last) {
      ASSERT_LT(first, last);
      for (int y = first; y < last; ++y) seen[size_t(y)]++;
      std::lock_guard<std::mutex> g(lock);
      ids.insert(std::this_thread::get_id());
      ++bands;
    });
    for (int y = 0; y < count; ++y) ASSERT_EQ(seen[size_t(y)].load(), 1) << "row " << y;
    // One band on one thread; otherwise the rows are split into several bands (which
    // threads take them is up to the scheduler on a busy machine).
    if (threads == 1) {
      EXPECT_EQ(ids.size(), 1u);
      EXPECT_EQ(bands, 1);
    } else {
      EXPECT_GT(bands, 1);
    }
  }
}

// Small work, calls from inside a band and empty ranges stay on the calling thread in one
// band.
TEST(ParallelRows, SmallWorkAndNestedCallsRunInOneBandOnTheCaller) {
  TScopedParallelThreads scope(8);
  const auto caller = std::this_thread::get_id();
  int calls = 0;
  ParallelRows(100, 100, [&](int first, int last) {  // 10,000 pixels: a thumbnail
    ++calls;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(std::this_thread::get_id(), caller);
  });
  EXPECT_EQ(calls, 1);

  std::atomic<int> nestedBands{0}, outerBands{0};
  ParallelRows(64, kParallelMinWork, [&](int first, int last) {
    outerBands++;
    const auto me = std::this_thread::get_id();
    ParallelRows(1000, kParallelMinWork, [&](int f, int l) {
      nestedBands++;
      EXPECT_EQ(f, 0);
      EXPECT_EQ(l, 1000);
      EXPECT_EQ(std::this_thread::get_id(), me);
    });
    (void)first;
    (void)last;
  });
  EXPECT_EQ(nestedBands.load(), outerBands.load());

  ParallelRows(0, 1'000'000, [&](int, int) { ADD_FAILURE() << "no rows, no call"; });
}

// An exception of one band reaches the caller after the others ended; the thread choice is
// restored by the scope and 0 goes back to the machine's processors.
TEST(ParallelRows, ExceptionReachesTheCallerAndThreadChoiceIsRestored) {
  SetParallelThreads(0);
  const int machine = ParallelThreads();
  EXPECT_GE(machine, 1);
  {
    TScopedParallelThreads scope(4);
    std::atomic<int> rows{0};
    EXPECT_THROW(ParallelRows(400, kParallelMinWork, [&](int first, int last) {
                   rows += last - first;
                   if (first == 0) throw std::runtime_error("band failed");
                 }),
                 std::runtime_error);
    EXPECT_EQ(rows.load(), 400);
    EXPECT_EQ(ParallelThreads(), 4);
  }
  EXPECT_EQ(ParallelThreads(), machine);
}

// With a report, every row is reported once, in order, on the calling thread, and only after
// its own rows were done; small work too.
TEST(ParallelRows, ReportsEveryRowInOrderOnTheCaller) {
  for (int threads : {1, 8}) {
    for (int64_t perRow : {int64_t(10), int64_t(5000)}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(perRow));
      TScopedParallelThreads scope(threads);
      const int count = 300;
      std::vector<std::atomic<int>> done(count);
      std::vector<int> reported;
      const auto caller = std::this_thread::get_id();
      ParallelRows(
          count, perRow,
          [&](int first, int last) {
            for (int y = first; y < last; ++y) done[size_t(y)] = 1;
          },
          [&](int row) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(done[size_t(row)].load(), 1);
            reported.push_back(row);
          });
      ASSERT_EQ(reported.size(), size_t(count));
      for (int y = 0; y < count; ++y) EXPECT_EQ(reported[size_t(y)], y);
    }
  }
}

// Calls made from several threads at once (a background loader beside the window) each see
// every one of their rows once, call after call: the worker threads are shared out or the
// caller works alone, and no call waits for another's.
TEST(ParallelRows, CallsFromSeveralThreadsAtOnceEachCoverTheirRows) {
  TScopedParallelThreads scope(4);
  constexpr int kCallers = 6, kCalls = 25, kCount = 997;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&] {
      for (int call = 0; call < kCalls; ++call) {
        std::vector<std::atomic<int>> seen(kCount);
        ParallelRows(kCount, kParallelMinWork / 64, [&](int first, int last) {
          for (int y = first; y < last; ++y) seen[size_t(y)]++;
        });
        for (int y = 0; y < kCount; ++y)
          if (seen[size_t(y)].load() != 1) wrong++;
      }
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A child process made by fork() after the workers started spreads its own work too.
TEST(ParallelRows, AChildProcessRunsItsOwnBands) {
  TScopedParallelThreads scope(4);
  std::atomic<int> rows{0};
  ParallelRows(400, kParallelMinWork, [&](int first, int last) { rows += last - first; });
  ASSERT_EQ(rows.load(), 400);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> childRows{0};
    ParallelRows(400, kParallelMinWork, [&](int first, int last) { childRows += last - first; });
    _exit(childRows.load() == 400 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
