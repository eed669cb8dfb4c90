// The reference host's worker threads behind the "Vistrel Threaded Work
// Suite" (ImporterSuites.h describes the contract importers see).
//
// A pool runs queued units of work for registered callbacks on a fixed
// number of threads, oldest unit first. The threads start with the first
// queued unit. The host sets the number (default: the processors this
// process may use) before importers queue work, e.g. from a --jobs option:
//
//     Host::WorkerPool::Instance().SetWorkerCount(jobs);
//
// Shutdown (also run by the destructor, and on the process's pool by
// PluginHost before it sends the shut-down selector or unloads a plug-in,
// whose callbacks live in the plug-in's code) runs every queued unit,
// including units that callbacks queue meanwhile, and joins the threads. A
// later unit starts them again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ImporterSuites.h"

namespace Host {

class WorkerPool {
 public:
  // The pool behind the suite.
  static WorkerPool& Instance();

  // workers 0: one per processor this process may use.
  explicit WorkerPool(uint32_t workers = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The suite's operations; they answer its codes.
  int32_t Register(ThreadedWorkCallback callback, void* context, ThreadedWorkHandle* outHandle);
  int32_t Queue(ThreadedWorkHandle handle);
  int32_t Unregister(ThreadedWorkHandle handle);

  // Shuts the current threads down (see above) and sets how many run from
  // the next queued unit on; 0: one per processor.
  void SetWorkerCount(uint32_t workers);
  uint32_t WorkerCount() const;

  // Waits until no unit is queued or running. Not from a callback of this
  // pool (throws std::logic_error), since it would wait for itself.
  void WaitIdle();
  // Drains and joins (see above). Not from a callback of this pool (throws
  // std::logic_error).
  void Shutdown();

  // True when no unit is queued or running.
  bool IsIdle() const;
  // Waits until more than `seen` units have run (UnitsRun), the pool is
  // idle, or the time is up; true unless the time ran out. For a caller
  // that waits for the result of queued work without spinning.
  bool WaitForUnitsPast(uint64_t seen, uint32_t timeoutMilliseconds);

  // For tests: threads alive, registrations, units whose callback returned.
  size_t ThreadCount() const;
  size_t RegistrationCount() const;
  uint64_t UnitsRun() const;

 private:
  struct Registration {
    ThreadedWorkCallback callback;
    void* context;
    uint32_t running = 0;  // callbacks of it running now
  };

  void StartLocked();
  void Serve();
  void RefuseFromWorker(const char* what) const;

  mutable std::mutex mMutex;
  std::condition_variable mWork;     // a unit was queued, or the threads should stop
  std::condition_variable mChanged;  // a callback returned, or a shut-down finished
  std::unordered_map<ThreadedWorkHandle, std::shared_ptr<Registration>> mRegistrations;
  std::deque<ThreadedWorkHandle> mUnits;
  std::vector<std::thread> mThreads;
  uint32_t mWorkerCount;
  bool mStopping = false;
  ThreadedWorkHandle mNextHandle = 1;
  uint32_t mRunning = 0;
  uint64_t mUnitsRun = 0;
};

// The suite table the registry serves.
const ThreadedWorkSuite2* GetThreadedWorkSuite();

}  // namespace Host
