// A minimal importer module for the host's tests: it queues threaded work
// whose callback lives in the module's own code, so that a host that
// unloaded it with work still queued would crash or lose units.
//   selector 0:    acquires the Threaded Work suite and registers (answers 400)
//   selector 1:    answers 0 when every queued unit has run, 1 otherwise
//   selector 1000: param1 an std::atomic<int>* counter, param2 a count:
//                  queues that many units, each adding 1 to the counter
#include <atomic>
#include <thread>

#include "ImporterSuites.h"

namespace {

const ThreadedWorkSuite2* gSuite = nullptr;
ThreadedWorkHandle gHandle = 0;
std::atomic<int>* gCounter = nullptr;
std::atomic<int> gQueued{0};
std::atomic<int> gRun{0};

void Work(void*) {
  for (int i = 0; i < 20; ++i) std::this_thread::yield();  // long enough for units to pile up
  ++*gCounter;
  ++gRun;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t xImportEntry(int32_t selector, ImportStdParms* stdParms,
                                                                       ImportParam param1, ImportParam param2) {
  switch (selector) {
    case selInit: {
      const BasicSuite* basic = stdParms->funcs->utilFuncs->getBasicSuite();
      const void* suite = nullptr;
      if (basic->AcquireSuite(kThreadedWorkSuiteName, kThreadedWorkSuiteVersion, &suite) != 0)
        return resultInitFailed;
      gSuite = static_cast<const ThreadedWorkSuite2*>(suite);
      return gSuite->RegisterWorkCallback(&Work, nullptr, &gHandle) == FpixSuccess ? resultInitDone
                                                                                   : resultInitFailed;
    }
    case selShutdown: return gRun == gQueued ? resultSuccess : 1;
    case 1000:
      gCounter = reinterpret_cast<std::atomic<int>*>(param1);
      for (ImportParam i = 0; i < param2; ++i) {
        ++gQueued;
        if (gSuite->QueueWork(gHandle) != FpixSuccess) return 1;
      }
      return resultSuccess;
    default: return resultUnsupported;
  }
}
