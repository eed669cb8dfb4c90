// The process-wide pool behind ExecuteCPUBoundTaskOnAllProcessors.
//
// A call is one Batch: its tasks are claimed by index from an atomic
// counter, by the calling thread and by every pool thread that finds the
// batch in the pool's list. The caller works on its own batch until no task
// is left to claim, then waits for the ones other threads still run.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "tessel/Threads.h"

namespace tessel {
namespace threads {
namespace {

class Batch {
 public:
  Batch(size_t count, const std::function<void(size_t)>& task) : mCount(count), mTask(task) {}

  // Claims and runs tasks until none is left to claim.
  void Work() {
    size_t finished = 0;
    for (;;) {
      const size_t index = mNext.fetch_add(1, std::memory_order_relaxed);
      if (index >= mCount) break;
      if (!mFailed.load(std::memory_order_relaxed)) {
        try {
          mTask(index);
        } catch (...) {
          std::lock_guard<std::mutex> lock(mMutex);
          if (!mError) mError = std::current_exception();
          mFailed.store(true, std::memory_order_relaxed);
        }
      }
      ++finished;
    }
    if (finished) {
      std::lock_guard<std::mutex> lock(mMutex);
      mFinished += finished;
      if (mFinished == mCount) mDone.notify_all();
    }
  }
  bool Exhausted() const { return mNext.load(std::memory_order_relaxed) >= mCount; }

  // Waits for the last task, then rethrows the first exception, if any.
  void Wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [&] { return mFinished == mCount; });
    // Taken out, so that the exception lives with the caller alone and not
    // with a pool thread that may hold the batch a little longer.
    if (std::exception_ptr error = std::exchange(mError, nullptr)) std::rethrow_exception(error);
  }

 private:
  const size_t mCount;
  // Only touched while an unclaimed index remains, which the caller outlives.
  const std::function<void(size_t)>& mTask;
  std::atomic<size_t> mNext{0};
  std::atomic<bool> mFailed{false};
  std::mutex mMutex;
  std::condition_variable mDone;
  size_t mFinished = 0;
  std::exception_ptr mError;
};

class Pool {
 public:
  static Pool& Instance() {
    static Pool pool;
    return pool;
  }

  void Run(size_t count, const std::function<void(size_t)>& task) {
    auto batch = std::make_shared<Batch>(count, task);
    if (count > 1) {
      std::lock_guard<std::mutex> lock(mMutex);
      StartThreads();
      mBatches.push_back(batch);
      // One task stays for the caller; wake no more threads than are useful.
      if (count - 1 >= mThreads.size())
        mWork.notify_all();
      else
        for (size_t i = 0; i + 1 < count; ++i) mWork.notify_one();
    }
    batch->Work();
    Remove(batch);
    batch->Wait();
  }

  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStopping = true;
    }
    mWork.notify_all();
    for (std::thread& thread : mThreads) thread.join();
  }

 private:
  void StartThreads() {
    if (mStarted) return;
    mStarted = true;
    const uint32_t helpers = GetProcessorCount() - 1;
    for (uint32_t i = 0; i < helpers; ++i) mThreads.emplace_back([this] { Serve(); });
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWork.wait(lock, [&] { return mStopping || !mBatches.empty(); });
      if (mStopping) return;
      std::shared_ptr<Batch> batch = mBatches.front();
      lock.unlock();
      batch->Work();
      lock.lock();
      RemoveLocked(batch);
    }
  }

  void Remove(const std::shared_ptr<Batch>& batch) {
    std::lock_guard<std::mutex> lock(mMutex);
    RemoveLocked(batch);
  }
  void RemoveLocked(const std::shared_ptr<Batch>& batch) {
    for (auto it = mBatches.begin(); it != mBatches.end(); ++it)
      if (*it == batch) {
        mBatches.erase(it);
        return;
      }
  }

  std::mutex mMutex;
  std::condition_variable mWork;
  std::deque<std::shared_ptr<Batch>> mBatches;  // batches with tasks left to claim
  std::vector<std::thread> mThreads;
  bool mStarted = false;
  bool mStopping = false;
};

}  // namespace

void ExecuteCPUBoundTaskOnAllProcessors(size_t taskCount, const std::function<void(size_t taskIndex)>& task) {
  if (taskCount == 0) return;
  Pool::Instance().Run(taskCount, task);
}

void ExecuteCPUBoundTaskOnAllProcessors(const std::vector<std::function<void()>>& tasks) {
  ExecuteCPUBoundTaskOnAllProcessors(tasks.size(), [&tasks](size_t i) { tasks[i](); });
}

}  // namespace threads
}  // namespace tessel
