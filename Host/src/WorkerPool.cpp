#include "Host/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "tessel/Threads.h"

namespace Host {
namespace {

// What the calling thread is running, to let a callback unregister its own
// registration and to refuse waits that would wait for themselves.
thread_local const WorkerPool* tPoolOfThisWorker = nullptr;
thread_local const void* tRunningRegistration = nullptr;

}  // namespace

WorkerPool& WorkerPool::Instance() {
  // Never destroyed, like the other process-wide host objects: plug-ins and
  // static objects may still reach it during exit. PluginHost drains and
  // joins it when it shuts a plug-in down or unloads it.
  static WorkerPool* pool = new WorkerPool;
  return *pool;
}

WorkerPool::WorkerPool(uint32_t workers) : mWorkerCount(workers ? workers : tessel::threads::GetProcessorCount()) {}

WorkerPool::~WorkerPool() { Shutdown(); }

int32_t WorkerPool::Register(ThreadedWorkCallback callback, void* context, ThreadedWorkHandle* outHandle) {
  if (!callback || !outHandle) return FpixErrorArgument;
  std::lock_guard<std::mutex> lock(mMutex);
  const ThreadedWorkHandle handle = mNextHandle++;
  mRegistrations.emplace(handle, std::make_shared<Registration>(Registration{callback, context}));
  *outHandle = handle;
  return FpixSuccess;
}

int32_t WorkerPool::Queue(ThreadedWorkHandle handle) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mRegistrations.count(handle)) return FpixErrorNotFound;
  mUnits.push_back(handle);
  // While a shut-down joins the threads, it starts them again itself for
  // units that arrive too late for them.
  if (mThreads.empty() && !mStopping) StartLocked();
  mWork.notify_one();
  return FpixSuccess;
}

int32_t WorkerPool::Unregister(ThreadedWorkHandle handle) {
  std::unique_lock<std::mutex> lock(mMutex);
  auto it = mRegistrations.find(handle);
  if (it == mRegistrations.end()) return FpixErrorNotFound;
  const std::shared_ptr<Registration> registration = it->second;
  mRegistrations.erase(it);
  mUnits.erase(std::remove(mUnits.begin(), mUnits.end(), handle), mUnits.end());
  // A callback unregistering its own registration does not wait for itself.
  const uint32_t own = tRunningRegistration == registration.get() ? 1 : 0;
  mChanged.wait(lock, [&] { return registration->running <= own; });
  return FpixSuccess;
}

void WorkerPool::SetWorkerCount(uint32_t workers) {
  Shutdown();
  std::lock_guard<std::mutex> lock(mMutex);
  mWorkerCount = workers ? workers : tessel::threads::GetProcessorCount();
}

uint32_t WorkerPool::WorkerCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mWorkerCount;
}

void WorkerPool::WaitIdle() {
  RefuseFromWorker("WaitIdle");
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock, [&] { return mUnits.empty() && mRunning == 0; });
}

void WorkerPool::Shutdown() {
  RefuseFromWorker("Shutdown");
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock, [&] { return !mStopping; });  // another shut-down first
  // Threads leave only when no unit is queued; a unit queued after the last
  // one left brings them back for another round.
  while (!mUnits.empty() || !mThreads.empty()) {
    if (mThreads.empty()) StartLocked();
    mStopping = true;
    std::vector<std::thread> threads = std::move(mThreads);
    mThreads.clear();
    mWork.notify_all();
    lock.unlock();
    for (std::thread& thread : threads) thread.join();
    lock.lock();
    mStopping = false;
  }
  mChanged.notify_all();
}

bool WorkerPool::IsIdle() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mUnits.empty() && mRunning == 0;
}

bool WorkerPool::WaitForUnitsPast(uint64_t seen, uint32_t timeoutMilliseconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                           [&] { return mUnitsRun > seen || (mUnits.empty() && mRunning == 0); });
}

size_t WorkerPool::ThreadCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mThreads.size();
}

size_t WorkerPool::RegistrationCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRegistrations.size();
}

uint64_t WorkerPool::UnitsRun() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mUnitsRun;
}

void WorkerPool::StartLocked() {
  for (uint32_t i = 0; i < mWorkerCount; ++i)
    mThreads.emplace_back([this] {
      tPoolOfThisWorker = this;
      Serve();
    });
}

void WorkerPool::Serve() {
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mWork.wait(lock, [&] { return mStopping || !mUnits.empty(); });
    if (mUnits.empty()) return;  // stopping, and everything queued has been taken
    const ThreadedWorkHandle handle = mUnits.front();
    mUnits.pop_front();
    auto it = mRegistrations.find(handle);
    if (it == mRegistrations.end()) continue;
    const std::shared_ptr<Registration> registration = it->second;
    ++registration->running;
    ++mRunning;
    lock.unlock();
    tRunningRegistration = registration.get();
    try {
      registration->callback(registration->context);
    } catch (...) {
      // A callback that throws loses its own unit, not the host's worker.
    }
    tRunningRegistration = nullptr;
    lock.lock();
    --registration->running;
    --mRunning;
    ++mUnitsRun;
    mChanged.notify_all();
  }
}

void WorkerPool::RefuseFromWorker(const char* what) const {
  if (tPoolOfThisWorker == this)
    throw std::logic_error(std::string("WorkerPool::") + what + " called from one of its own workers");
}

}  // namespace Host
