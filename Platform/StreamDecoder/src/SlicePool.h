// A small pool of threads that run the tasks of one call side by side: the
// slices of one picture (see SliceTasks.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace StreamDecoder {

class SlicePool {
 public:
  // threads counts the calling thread: threads - 1 workers are started.
  explicit SlicePool(int threads);
  ~SlicePool();
  SlicePool(const SlicePool&) = delete;
  SlicePool& operator=(const SlicePool&) = delete;

  int Threads() const { return int(mWorkers.size()) + 1; }

  // Runs task(i) for every i in [0, count) on the workers and the calling
  // thread; returns when every task has finished and every worker is idle
  // again (so task may go out of scope).
  void Run(int count, const std::function<void(int)>& task);

 private:
  void Work();
  void Drain();

  std::vector<std::thread> mWorkers;
  // Workers and the caller spin a little before they sleep, so that pictures
  // decoded one after another do not wait for threads to wake.
  std::mutex mMutex;
  std::condition_variable mWake, mIdle;
  std::atomic<uint64_t> mGeneration{0};
  std::atomic<int> mBusy{0};  // workers that have not yet finished the current generation
  std::atomic<bool> mStop{false};
  const std::function<void(int)>* mTask = nullptr;
  int mCount = 0;
  std::atomic<int> mNext{0};
};

}  // namespace StreamDecoder
