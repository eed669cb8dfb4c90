// Threads: the recursive mutex and thread identity used across the platform.
#pragma once

#include <cstdint>
#include <mutex>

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

// The calling thread's number as the operating system knows it (the number
// trace lines show).
uint32_t GetCurrentThreadID();

}  // namespace threads
}  // namespace tessel
