// The slice pool runs every task of a call exactly once, on any number of
// threads, call after call, and returns only when all are done.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "SlicePool.h"

namespace {

using StreamDecoder::SlicePool;

TEST(StreamDecoderSlicePool, EveryTaskRunsOnceAndIsDoneOnReturn) {
  for (int threads : {1, 2, 4, 7}) {
    SlicePool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    // Counts below, at and above the thread count, and none at all; many
    // calls in a row, so that a worker late for one call cannot take a task
    // of the next.
    for (int call = 0; call < 300; ++call) {
      const int count = (call * 7) % 70;
      std::vector<std::atomic<int>> runs(size_t(count) + 1);
      pool.Run(count, [&](int i) {
        runs[size_t(i)].fetch_add(1);
        if (i % 5 == 0) std::this_thread::yield();
      });
      for (int i = 0; i < count; ++i) ASSERT_EQ(runs[size_t(i)].load(), 1) << threads << " threads, task " << i;
      ASSERT_EQ(runs[size_t(count)].load(), 0);
    }
  }
}

TEST(StreamDecoderSlicePool, TasksRunSideBySide) {
  // Four tasks that each wait for all four to have started finish only when
  // four threads run them at once.
  SlicePool pool(4);
  std::atomic<int> started{0};
  pool.Run(4, [&](int) {
    started.fetch_add(1);
    while (started.load() < 4) std::this_thread::yield();
  });
  EXPECT_EQ(started.load(), 4);
}

}  // namespace
