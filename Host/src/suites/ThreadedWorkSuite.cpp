// "Vistrel Threaded Work Suite" version 2, on the host's worker pool.
#include "Host/SuiteRegistry.h"
#include "Host/WorkerPool.h"

namespace Host {
namespace {

int32_t GetWorkerCount(uint32_t* outCount) {
  if (!outCount) return FpixErrorArgument;
  *outCount = WorkerPool::Instance().WorkerCount();
  return FpixSuccess;
}

int32_t QueueWork(ThreadedWorkHandle handle) { return WorkerPool::Instance().Queue(handle); }

int32_t UnregisterWorkCallback(ThreadedWorkHandle handle) { return WorkerPool::Instance().Unregister(handle); }

int32_t RegisterWorkCallback(ThreadedWorkCallback callback, void* context, ThreadedWorkHandle* outHandle) {
  return WorkerPool::Instance().Register(callback, context, outHandle);
}

const ThreadedWorkSuite2 kSuite = {GetWorkerCount, QueueWork, UnregisterWorkCallback, RegisterWorkCallback};
const SuiteRegistration kRegistration(kThreadedWorkSuiteName, kThreadedWorkSuiteVersion, &kSuite);

}  // namespace

const ThreadedWorkSuite2* GetThreadedWorkSuite() { return &kSuite; }

}  // namespace Host
