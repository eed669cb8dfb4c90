#include "SuiteCache.h"

namespace Qelvex {

SuiteCache& SuiteCache::Get() {
  static SuiteCache cache;
  return cache;
}

void SuiteCache::RegisterBasicSuite(const BasicSuite* basicSuite) {
  tessel::threads::RecursiveMutexLock lock(mMutex);
  ++mRegistrations;
  if (!mBasicSuite) mBasicSuite = basicSuite;
}

int32_t SuiteCache::AcquireSuite(const char* name, int32_t version, const void** suite) {
  tessel::threads::RecursiveMutexLock lock(mMutex);
  if (!mBasicSuite || !mBasicSuite->AcquireSuite) return errNoBasicSuite;

  std::pair<std::string, int32_t> key(name, version);
  auto it = mSuites.find(key);
  if (it != mSuites.end()) {
    *suite = it->second;
    return 0;
  }
  const int32_t code = mBasicSuite->AcquireSuite(name, version, suite);
  mSuites.emplace(std::move(key), *suite);
  return code;
}

const BasicSuite* SuiteCache::GetBasicSuite() const {
  tessel::threads::RecursiveMutexLock lock(mMutex);
  return mBasicSuite;
}

uint32_t SuiteCache::RegistrationCount() const {
  tessel::threads::RecursiveMutexLock lock(mMutex);
  return mRegistrations;
}

size_t SuiteCache::CachedCount() const {
  tessel::threads::RecursiveMutexLock lock(mMutex);
  return mSuites.size();
}

}  // namespace Qelvex
