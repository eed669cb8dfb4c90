// Processor-bound tasks: each runs exactly once, in parallel on a fixed pool
// of threads shared by all callers, also when called from a task, and the
// first exception reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tessel/Threads.h"

namespace {

using tessel::threads::ExecuteCPUBoundTaskOnAllProcessors;
using tessel::threads::GetProcessorCount;

// How often each index ran.
struct RunCounts {
  explicit RunCounts(size_t n) : counts(new std::atomic<int>[n]), size(n) {
    for (size_t i = 0; i < n; ++i) counts[i] = 0;
  }
  void Expect(int times) const {
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(counts[i], times) << "task " << i << " of " << size;
  }
  std::unique_ptr<std::atomic<int>[]> counts;
  size_t size;
};

TEST(CPUBoundTasks, EveryTaskRunsExactlyOnce) {
  for (size_t n : {0, 1, 2, 31, 32, 33, 511, 4096}) {
    SCOPED_TRACE(n);
    RunCounts runs(n);
    ExecuteCPUBoundTaskOnAllProcessors(n, [&](size_t i) { ++runs.counts[i]; });
    runs.Expect(1);
  }
  std::vector<size_t> written(100, 0);
  std::vector<std::function<void()>> tasks;
  for (size_t i = 0; i < written.size(); ++i) tasks.push_back([&written, i] { written[i] = i + 1; });
  ExecuteCPUBoundTaskOnAllProcessors(tasks);
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], i + 1);
}

TEST(CPUBoundTasks, TasksRunOnAllProcessorsAtOnceOnAFixedSetOfThreads) {
  const uint32_t processors = GetProcessorCount();
  ASSERT_GE(processors, 1u);
  // Every task waits until all have started: this finishes only if as many
  // tasks as there are processors run at the same time.
  std::mutex mutex;
  std::condition_variable allStarted;
  uint32_t started = 0;
  bool timedOut = false;
  std::set<uint32_t> threads;
  ExecuteCPUBoundTaskOnAllProcessors(processors, [&](size_t) {
    std::unique_lock<std::mutex> lock(mutex);
    threads.insert(tessel::threads::GetCurrentThreadID());
    if (++started == processors) allStarted.notify_all();
    // The limit only keeps a broken pool from hanging the test.
    if (!allStarted.wait_for(lock, std::chrono::minutes(2), [&] { return started == processors; })) timedOut = true;
  });
  EXPECT_FALSE(timedOut) << "the tasks did not all run at once";
  EXPECT_EQ(threads.size(), processors);

  // Later calls reuse the same threads: no thread per task or per call.
  for (int call = 0; call < 3; ++call)
    ExecuteCPUBoundTaskOnAllProcessors(2000, [&](size_t) {
      std::lock_guard<std::mutex> lock(mutex);
      threads.insert(tessel::threads::GetCurrentThreadID());
    });
  EXPECT_LE(threads.size(), processors);
}

TEST(CPUBoundTasks, CallersAndNestedCallsShareThePool) {
  constexpr size_t kOuter = 24, kInner = 50;
  RunCounts runs(kOuter * kInner);
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c)
    callers.emplace_back([&] {
      // Each caller runs the whole table once; tasks start tasks of their own.
      ExecuteCPUBoundTaskOnAllProcessors(kOuter, [&](size_t outer) {
        ExecuteCPUBoundTaskOnAllProcessors(kInner, [&](size_t inner) { ++runs.counts[outer * kInner + inner]; });
      });
    });
  for (std::thread& caller : callers) caller.join();
  runs.Expect(4);
}

TEST(CPUBoundTasks, TheFirstExceptionReachesTheCallerAndThePoolStaysUsable) {
  std::atomic<int> ran{0};
  try {
    ExecuteCPUBoundTaskOnAllProcessors(1000, [&](size_t i) {
      ++ran;
      if (i == 3) throw std::runtime_error("task 3 failed");
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "task 3 failed");
  }
  EXPECT_GE(ran, 1);
  EXPECT_LE(ran, 1000);
  RunCounts runs(500);
  ExecuteCPUBoundTaskOnAllProcessors(500, [&](size_t i) { ++runs.counts[i]; });
  runs.Expect(1);
}

}  // namespace
