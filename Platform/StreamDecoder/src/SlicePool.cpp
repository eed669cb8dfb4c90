#include "SlicePool.h"

namespace StreamDecoder {

SlicePool::SlicePool(int threads) {
  for (int i = 1; i < threads; ++i) mWorkers.emplace_back([this] { Work(); });
}

SlicePool::~SlicePool() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  for (std::thread& t : mWorkers) t.join();
}

void SlicePool::Drain() {
  for (int i; (i = mNext.fetch_add(1, std::memory_order_relaxed)) < mCount;) (*mTask)(i);
}

void SlicePool::Run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTask = &task;
    mCount = count;
    mNext.store(0, std::memory_order_relaxed);
    mBusy = int(mWorkers.size());
    ++mGeneration;
  }
  mWake.notify_all();
  Drain();
  // Every worker checks in for this generation, so none still holds the task.
  std::unique_lock<std::mutex> lock(mMutex);
  mIdle.wait(lock, [this] { return mBusy == 0; });
  mTask = nullptr;
}

void SlicePool::Work() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
    if (mStop) return;
    seen = mGeneration;
    lock.unlock();
    Drain();
    lock.lock();
    if (--mBusy == 0) mIdle.notify_one();
  }
}

}  // namespace StreamDecoder
