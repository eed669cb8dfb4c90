#include <chrono>

#include "tessel/Threads.h"

namespace tessel {
namespace threads {

void Gate::Open() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mOpen) return;
    mOpen = true;
    ++mOpenings;
  }
  mOpened.notify_all();
}

void Gate::Close() {
  std::lock_guard<std::mutex> lock(mMutex);
  mOpen = false;
}

bool Gate::IsOpen() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mOpen;
}

bool Gate::PassThrough(int32_t timeoutMilliseconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  // Counting openings lets a waiter pass an opening it slept through.
  const uint64_t openingsAtCall = mOpenings;
  auto passed = [&] { return mOpen || mOpenings != openingsAtCall; };
  if (passed()) return true;
  ++mWaiters;
  bool result = true;
  if (timeoutMilliseconds < 0)
    mOpened.wait(lock, passed);
  else
    result = mOpened.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), passed);
  --mWaiters;
  return result;
}

size_t Gate::Waiters() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mWaiters;
}

}  // namespace threads
}  // namespace tessel
