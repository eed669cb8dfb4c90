#include "Suites.h"

#include <atomic>

namespace Qelvex {
namespace {

// The slot's type names the suite's table; name and version sit beside it.
template <class Suite>
void Acquire(SuiteCache& cache, const char* name, int32_t version, const Suite*& slot) {
  const void* suite = nullptr;
  if (cache.AcquireSuite(name, version, &suite) != 0) suite = nullptr;
  slot = static_cast<const Suite*>(suite);
}

}  // namespace

HostSuites AcquireHostSuites(SuiteCache& cache) {
  HostSuites s;
  Acquire(cache, kImporterFileManagerSuiteName, kImporterFileManagerSuiteVersion, s.fileManager);
  Acquire(cache, kFpixSuiteName, kFpixSuiteVersion, s.fpix);
  Acquire(cache, kFpixCacheSuiteName, kFpixCacheSuiteVersion, s.fpixCache);
  Acquire(cache, kFpixCreatorSuiteName, kFpixCreatorSuiteVersion, s.fpixCreator);
  Acquire(cache, kVistrelTimeSuiteName, kVistrelTimeSuiteVersion, s.time);
  Acquire(cache, kMediaAcceleratorSuiteName, kMediaAcceleratorSuiteVersion, s.mediaAccelerator);
  Acquire(cache, kErrorSuiteName, kErrorSuiteVersion, s.error);
  return s;
}

const HostSuites& Suites() {
  static std::atomic<const HostSuites*> filled{nullptr};
  if (const HostSuites* table = filled.load(std::memory_order_acquire)) return *table;
  static const HostSuites kNone;
  SuiteCache& cache = SuiteCache::Get();
  if (!cache.GetBasicSuite()) return kNone;
  static const HostSuites table = AcquireHostSuites(cache);
  filled.store(&table, std::memory_order_release);
  return table;
}

}  // namespace Qelvex
