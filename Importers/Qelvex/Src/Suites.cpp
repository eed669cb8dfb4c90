#include "Suites.h"

namespace Qelvex {

const void* SuiteSlot::Get() {
  if (const void* known = mSuite.load(std::memory_order_acquire)) return known;
  const void* suite = nullptr;
  SuiteCache& cache = mCache ? *mCache : SuiteCache::Get();
  if (cache.AcquireSuite(mId.name, mId.version, &suite) != 0) suite = nullptr;
  // Racing first uses store the same pointer: the one the cache holds.
  mSuite.store(suite, std::memory_order_release);
  return suite;
}

}  // namespace Qelvex
