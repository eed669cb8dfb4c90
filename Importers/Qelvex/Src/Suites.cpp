#include "Suites.h"

namespace Qelvex {

const void* SuiteSlot::Get() {
  if (const void* known = mSuite.load(std::memory_order_acquire)) return known;
  const void* suite = nullptr;
  SuiteCache& cache = mCache ? *mCache : SuiteCache::Get();
  if (cache.AcquireSuite(mId.name, mId.version, &suite) != 0) suite = nullptr;
  // The last writer wins; every writer stores what the cache holds.
  const void* expected = mSuite.load(std::memory_order_relaxed);
  while (!mSuite.compare_exchange_weak(expected, suite, std::memory_order_release,
                                       std::memory_order_relaxed)) {
  }
  return suite;
}

}  // namespace Qelvex
