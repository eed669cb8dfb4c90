// The host's worker pool: every queued unit runs exactly once on a fixed set
// of N threads, N at a time; unregistering withdraws what has not started
// and waits for what has, also from the registration's own callback; shut
// down drains everything queued and joins the threads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Host/WorkerPool.h"
#include "tessel/InterfaceRef.h"
#include "tessel/Threads.h"

namespace {

using Host::WorkerPool;

// A registration whose callback counts its runs and the threads they ran on
// and, when set, does more work.
struct Counter {
  WorkerPool* pool = nullptr;
  ThreadedWorkHandle handle = 0;
  std::atomic<uint64_t> runs{0};
  std::function<void(Counter&)> extra;
  std::mutex mutex;
  std::set<uint32_t> threads;

  static void Run(void* context) {
    Counter& self = *static_cast<Counter*>(context);
    {
      std::lock_guard<std::mutex> lock(self.mutex);
      self.threads.insert(tessel::threads::GetCurrentThreadID());
    }
    if (self.extra) self.extra(self);
    ++self.runs;
  }
  void Register(WorkerPool& on) {
    pool = &on;
    ASSERT_EQ(on.Register(&Counter::Run, this, &handle), FpixSuccess);
    ASSERT_NE(handle, 0u);
  }
};

TEST(WorkerPool, EveryUnitRunsExactlyOnceOnAtMostNThreads) {
  WorkerPool pool(4);
  EXPECT_EQ(pool.ThreadCount(), 0u) << "threads start with the first unit";
  Counter counters[3];
  for (Counter& counter : counters) counter.Register(pool);
  std::atomic<int> current{0}, peak{0};
  for (Counter& counter : counters)
    counter.extra = [&](Counter&) {
      const int now = ++current;
      for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
      }
      --current;
    };
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < 1500; ++i) EXPECT_EQ(pool.Queue(counters[(i + p) % 3].handle), FpixSuccess);
    });
  for (std::thread& producer : producers) producer.join();
  pool.WaitIdle();
  std::set<uint32_t> threads;
  for (Counter& counter : counters) {
    EXPECT_EQ(counter.runs, 2000u);
    threads.insert(counter.threads.begin(), counter.threads.end());
  }
  EXPECT_EQ(pool.UnitsRun(), 6000u);
  EXPECT_LE(threads.size(), 4u) << "no thread per unit";
  EXPECT_LE(peak, 4);
  EXPECT_EQ(pool.ThreadCount(), 4u);
  EXPECT_EQ(threads.count(tessel::threads::GetCurrentThreadID()), 0u) << "units never run on the queuing thread";
}

TEST(WorkerPool, NUnitsRunAtOnce) {
  for (uint32_t workers : {1u, 3u, 8u}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    EXPECT_EQ(pool.WorkerCount(), workers);
    // Each unit waits until all have started: done only if N run at once.
    std::mutex mutex;
    std::condition_variable allStarted;
    uint32_t started = 0;
    std::atomic<bool> timedOut{false};
    Counter counter;
    counter.Register(pool);
    counter.extra = [&](Counter&) {
      std::unique_lock<std::mutex> lock(mutex);
      if (++started == workers) allStarted.notify_all();
      // The limit only keeps a broken pool from hanging the test.
      if (!allStarted.wait_for(lock, std::chrono::minutes(2), [&] { return started >= workers; })) timedOut = true;
    };
    for (uint32_t i = 0; i < workers; ++i) pool.Queue(counter.handle);
    pool.WaitIdle();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(counter.threads.size(), workers);
  }
  EXPECT_EQ(WorkerPool().WorkerCount(), tessel::threads::GetProcessorCount()) << "the default";
}

TEST(WorkerPool, HandlesAndArguments) {
  WorkerPool pool(2);
  Counter counter;
  counter.Register(pool);
  ThreadedWorkHandle untouched = 77;
  EXPECT_EQ(pool.Register(nullptr, &counter, &untouched), FpixErrorArgument);
  EXPECT_EQ(pool.Register(&Counter::Run, &counter, nullptr), FpixErrorArgument);
  EXPECT_EQ(untouched, 77u);
  ThreadedWorkHandle second = 0;
  ASSERT_EQ(pool.Register(&Counter::Run, nullptr, &second), FpixSuccess);
  EXPECT_NE(second, counter.handle);
  EXPECT_EQ(pool.RegistrationCount(), 2u);

  EXPECT_EQ(pool.Queue(0), FpixErrorNotFound);
  EXPECT_EQ(pool.Queue(second + 100), FpixErrorNotFound);
  EXPECT_EQ(pool.Unregister(0), FpixErrorNotFound);
  EXPECT_EQ(pool.Unregister(second), FpixSuccess);
  EXPECT_EQ(pool.Unregister(second), FpixErrorNotFound) << "twice";
  EXPECT_EQ(pool.Queue(second), FpixErrorNotFound) << "after unregistering";
  ThreadedWorkHandle third = 0;
  ASSERT_EQ(pool.Register(&Counter::Run, nullptr, &third), FpixSuccess);
  EXPECT_NE(third, second) << "handles are not reused";
  EXPECT_EQ(pool.RegistrationCount(), 2u);
}

TEST(WorkerPool, UnregisterWithdrawsWhatWaitsAndWaitsForWhatRuns) {
  WorkerPool pool(1);
  Counter counter;
  counter.Register(pool);
  tessel::threads::Gate release;
  std::atomic<bool> firstStarted{false}, firstFinished{false};
  counter.extra = [&](Counter& self) {
    if (self.runs == 0) {
      firstStarted = true;
      release.PassThrough();
      firstFinished = true;
    }
  };
  for (int i = 0; i < 10; ++i) pool.Queue(counter.handle);
  while (!firstStarted) std::this_thread::yield();
  std::atomic<bool> finishedWhenUnregistered{false};
  std::thread unregistering([&] {
    EXPECT_EQ(pool.Unregister(counter.handle), FpixSuccess);
    finishedWhenUnregistered = firstFinished.load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets Unregister start waiting (not required)
  release.Open();
  unregistering.join();
  EXPECT_TRUE(finishedWhenUnregistered) << "Unregister returned while the callback ran";
  pool.WaitIdle();
  EXPECT_EQ(counter.runs, 1u) << "the nine waiting units were withdrawn";
}

TEST(WorkerPool, NoCallbackRunsAfterUnregisterReturns) {
  WorkerPool pool(4);
  for (int round = 0; round < 40; ++round) {
    Counter counter;
    counter.Register(pool);
    std::atomic<bool> unregistered{false};
    std::atomic<int> late{0};
    counter.extra = [&](Counter&) {
      if (unregistered) ++late;
    };
    std::atomic<bool> stop{false};
    std::thread producer([&] {
      while (!stop && pool.Queue(counter.handle) == FpixSuccess) {
      }
    });
    while (counter.runs < 50) std::this_thread::yield();
    EXPECT_EQ(pool.Unregister(counter.handle), FpixSuccess);
    unregistered = true;
    stop = true;
    producer.join();
    pool.WaitIdle();
    EXPECT_EQ(late, 0) << "round " << round;
  }
}

// A counted object whose units each hold a reference, and which unregisters
// when the last reference goes: the way an importer's queue uses the suite.
// The last reference often goes inside the callback, which then unregisters
// its own registration.
class CountedWork : public tessel::classref::Unknown {
 public:
  CountedWork(WorkerPool& pool, std::atomic<int>& destroyed, std::atomic<int>& runs)
      : mPool(pool), mDestroyed(destroyed), mRuns(runs) {
    EXPECT_EQ(pool.Register(&CountedWork::Callback, this, &mHandle), FpixSuccess);
  }
  ~CountedWork() override {
    EXPECT_EQ(mPool.Unregister(mHandle), FpixSuccess);
    ++mDestroyed;
  }
  void Schedule() {
    AddRef();  // the unit's reference
    EXPECT_EQ(mPool.Queue(mHandle), FpixSuccess);
  }

 private:
  static void Callback(void* context) {
    auto* self = static_cast<CountedWork*>(context);
    ++self->mRuns;
    self->Release();
  }
  WorkerPool& mPool;
  std::atomic<int>& mDestroyed;
  std::atomic<int>& mRuns;
  ThreadedWorkHandle mHandle = 0;
};

TEST(WorkerPool, AnObjectReleasedByItsLastUnitUnregistersFromItsCallback) {
  WorkerPool pool(4);
  std::atomic<int> destroyed{0}, runs{0};
  constexpr int kObjects = 300, kUnits = 8;
  std::vector<std::thread> owners;
  for (int t = 0; t < 3; ++t)
    owners.emplace_back([&] {
      for (int i = 0; i < kObjects / 3; ++i) {
        tessel::classref::InterfaceRef<CountedWork> work(new CountedWork(pool, destroyed, runs));
        for (int u = 0; u < kUnits; ++u) work->Schedule();
      }  // the owner's reference goes, usually while units are queued
    });
  for (std::thread& owner : owners) owner.join();
  pool.WaitIdle();
  EXPECT_EQ(runs, kObjects * kUnits);
  EXPECT_EQ(destroyed, kObjects);
  EXPECT_EQ(pool.RegistrationCount(), 0u);
}

TEST(WorkerPool, ShutdownDrainsEverythingQueuedAndJoins) {
  WorkerPool pool(3);
  Counter counter;
  counter.Register(pool);
  // Each first-generation unit queues two more, which queue nothing.
  std::atomic<int> generationOne{0};
  counter.extra = [&](Counter& self) {
    if (generationOne.fetch_add(1) < 200) {
      EXPECT_EQ(self.pool->Queue(self.handle), FpixSuccess);
      EXPECT_EQ(self.pool->Queue(self.handle), FpixSuccess);
    }
  };
  for (int i = 0; i < 200; ++i) pool.Queue(counter.handle);
  pool.Shutdown();
  EXPECT_EQ(counter.runs, 600u);
  EXPECT_EQ(pool.ThreadCount(), 0u);

  // Work queued afterwards starts the threads again; the destructor drains.
  counter.extra = {};
  auto later = std::make_unique<WorkerPool>(2);
  Counter second;
  second.Register(*later);
  for (int i = 0; i < 100; ++i) later->Queue(second.handle);
  later.reset();
  EXPECT_EQ(second.runs, 100u);
  pool.Queue(counter.handle);
  pool.WaitIdle();
  EXPECT_EQ(counter.runs, 601u);
  EXPECT_EQ(pool.ThreadCount(), 3u);
}

TEST(WorkerPool, WaitsThatWouldWaitForThemselvesAreRefused) {
  WorkerPool pool(1);
  Counter counter;
  counter.Register(pool);
  std::atomic<int> refused{0};
  counter.extra = [&](Counter& self) {
    try {
      self.pool->Shutdown();
    } catch (const std::logic_error&) {
      ++refused;
    }
    try {
      self.pool->WaitIdle();
    } catch (const std::logic_error&) {
      ++refused;
    }
  };
  pool.Queue(counter.handle);
  pool.WaitIdle();
  EXPECT_EQ(refused, 2);
}

TEST(WorkerPool, SetWorkerCountTakesEffectWithTheNextUnit) {
  WorkerPool pool(2);
  Counter counter;
  counter.Register(pool);
  for (int i = 0; i < 50; ++i) pool.Queue(counter.handle);
  pool.SetWorkerCount(5);
  EXPECT_EQ(counter.runs, 50u) << "the old threads drained first";
  EXPECT_EQ(pool.ThreadCount(), 0u);
  pool.Queue(counter.handle);
  pool.WaitIdle();
  EXPECT_EQ(pool.ThreadCount(), 5u);
  pool.SetWorkerCount(0);
  EXPECT_EQ(pool.WorkerCount(), tessel::threads::GetProcessorCount());
}

}  // namespace

namespace {

// What a host waiting for queued work relies on: the wait ends when a unit
// finishes, at once when the pool is idle, and at the time limit otherwise.
TEST(WorkerPool, AWaitForWorkEndsWithTheNextUnitOrWhenIdleOrAtItsLimit) {
  WorkerPool pool(1);
  Counter counter;
  counter.Register(pool);
  EXPECT_TRUE(pool.IsIdle());
  EXPECT_TRUE(pool.WaitForUnitsPast(pool.UnitsRun(), 60000)) << "idle: returns at once";

  tessel::threads::Gate release;
  counter.extra = [&](Counter&) { release.PassThrough(); };
  const uint64_t seen = pool.UnitsRun();
  pool.Queue(counter.handle);
  EXPECT_FALSE(pool.IsIdle());
  EXPECT_FALSE(pool.WaitForUnitsPast(seen, 50)) << "a unit still running: the limit ends the wait";
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.Open();
  });
  EXPECT_TRUE(pool.WaitForUnitsPast(seen, 60000));
  EXPECT_GT(pool.UnitsRun(), seen);
  opener.join();
  pool.WaitIdle();
  EXPECT_TRUE(pool.IsIdle());
  EXPECT_EQ(pool.Unregister(counter.handle), FpixSuccess);
}

}  // namespace
