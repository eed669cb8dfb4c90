#include "SlicePool.h"

namespace StreamDecoder {

namespace {

// Rounds of waiting before a thread sleeps: some tens of microseconds.
constexpr int kSpins = 4000;

inline void Pause() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

SlicePool::SlicePool(int threads) {
  for (int i = 1; i < threads; ++i) mWorkers.emplace_back([this] { Work(); });
}

SlicePool::~SlicePool() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop.store(true);
  }
  mWake.notify_all();
  for (std::thread& t : mWorkers) t.join();
}

void SlicePool::Drain() {
  for (int i; (i = mNext.fetch_add(1, std::memory_order_relaxed)) < mCount;) (*mTask)(i);
}

void SlicePool::Run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  mTask = &task;
  mCount = count;
  mNext.store(0, std::memory_order_relaxed);
  mBusy.store(int(mWorkers.size()), std::memory_order_relaxed);
  {
    // Under the lock, so that a worker about to sleep sees the change.
    std::lock_guard<std::mutex> lock(mMutex);
    mGeneration.fetch_add(1, std::memory_order_release);
  }
  mWake.notify_all();
  Drain();
  // Every worker checks in for this generation, so none still holds the task.
  for (int spin = 0; spin < kSpins && mBusy.load(std::memory_order_acquire) != 0; ++spin) Pause();
  if (mBusy.load(std::memory_order_acquire) != 0) {
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mBusy.load(std::memory_order_acquire) == 0; });
  }
  mTask = nullptr;
}

void SlicePool::Work() {
  uint64_t seen = 0;
  for (;;) {
    for (int spin = 0; spin < kSpins && mGeneration.load(std::memory_order_acquire) == seen && !mStop.load(); ++spin)
      Pause();
    if (mGeneration.load(std::memory_order_acquire) == seen && !mStop.load()) {
      std::unique_lock<std::mutex> lock(mMutex);
      mWake.wait(lock, [&] { return mStop.load() || mGeneration.load(std::memory_order_acquire) != seen; });
    }
    if (mStop.load()) return;
    seen = mGeneration.load(std::memory_order_acquire);
    Drain();
    if (mBusy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mMutex);
      mIdle.notify_one();
    }
  }
}

}  // namespace StreamDecoder
