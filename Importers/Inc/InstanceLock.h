// The reader/writer lock of one import module instance: requests that only
// read the instance's setup (frames, audio, metadata) hold it shared and run
// together; open, close and clip properties, which change that setup, hold
// it alone.
//
// A waiting writer goes before readers that arrive after it, so that a close
// or a properties request is not held off for as long as a host keeps frame
// and audio requests overlapping. The price is that a thread must not take
// the lock shared twice: a writer waiting in between would block it for good.
// The dispatcher takes it once per call and handlers never call back into it.
//
// Meets the standard Lockable and SharedLockable requirements, for
// std::unique_lock and std::shared_lock.
#pragma once

#include <pthread.h>

namespace Importer {

class InstanceLock {
 public:
  InstanceLock() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&mLock, &attributes);
    pthread_rwlockattr_destroy(&attributes);
  }
  ~InstanceLock() { pthread_rwlock_destroy(&mLock); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  void lock() { pthread_rwlock_wrlock(&mLock); }
  bool try_lock() { return pthread_rwlock_trywrlock(&mLock) == 0; }
  void unlock() { pthread_rwlock_unlock(&mLock); }
  void lock_shared() { pthread_rwlock_rdlock(&mLock); }
  bool try_lock_shared() { return pthread_rwlock_tryrdlock(&mLock) == 0; }
  void unlock_shared() { pthread_rwlock_unlock(&mLock); }

 private:
  pthread_rwlock_t mLock;
};

}  // namespace Importer
