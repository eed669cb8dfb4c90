// Threads: the recursive mutex, the gate, thread identity and the runner of
// processor-bound tasks used across the platform.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tessel {
namespace threads {

// A mutex the owning thread may lock again; each Lock needs its Unlock.
// Satisfies the standard Lockable requirements, so std::lock_guard and
// std::unique_lock work with it too.
class RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Lock() { mMutex.lock(); }
  void Unlock() { mMutex.unlock(); }
  bool TryLock() { return mMutex.try_lock(); }

  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::recursive_mutex mMutex;
};

// Holds a RecursiveMutex for the lifetime of the scope.
class RecursiveMutexLock {
 public:
  explicit RecursiveMutexLock(RecursiveMutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
  ~RecursiveMutexLock() { mMutex.Unlock(); }
  RecursiveMutexLock(const RecursiveMutexLock&) = delete;
  RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

 private:
  RecursiveMutex& mMutex;
};

// A gate threads wait at until it is open (a manual-reset event). Open
// releases every waiter and lets later ones pass until Close. A waiter that
// was waiting when the gate opened passes even if it closes again before the
// waiter runs: PassThrough returns after the first opening that follows its
// call, or at once if the gate is open then.
class Gate {
 public:
  explicit Gate(bool open = false) : mOpen(open) {}
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  void Open();
  void Close();
  bool IsOpen() const;

  // Waits until the gate is open or has opened since the call, for at most
  // timeoutMilliseconds (negative, normally kNoTimeLimit: no limit; 0: only
  // looks). True when it passed, false when the time ran out.
  static constexpr int32_t kNoTimeLimit = -1;
  bool PassThrough(int32_t timeoutMilliseconds = kNoTimeLimit);

  // Threads inside PassThrough now (for tests that must know a waiter waits).
  size_t Waiters() const;

 private:
  mutable std::mutex mMutex;
  std::condition_variable mOpened;
  bool mOpen;
  uint64_t mOpenings = 0;
  size_t mWaiters = 0;
};

// The calling thread's number as the operating system knows it (the number
// trace lines show).
uint32_t GetCurrentThreadID();

// Processors this process may run on (at least 1).
uint32_t GetProcessorCount();

// Runs task(0) to task(taskCount - 1), in parallel on a process-wide pool of
// GetProcessorCount() - 1 threads and the calling thread, and returns when
// all have finished. Tasks are handed out one at a time in index order, so
// tasks of uneven length still fill every processor; each runs exactly once.
// Several threads may call at once, and a task may call it again (the caller
// always works on its own tasks, so nothing waits for a busy pool). If a task
// throws, tasks not started yet are skipped and the first exception is
// rethrown here once the running ones have finished.
void ExecuteCPUBoundTaskOnAllProcessors(size_t taskCount, const std::function<void(size_t taskIndex)>& task);

// The same for a list of tasks; tasks[i] is task i.
void ExecuteCPUBoundTaskOnAllProcessors(const std::vector<std::function<void()>>& tasks);

}  // namespace threads
}  // namespace tessel
