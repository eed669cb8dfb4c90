// The process-wide cache of host suites, keyed by (name, version).
//
// The host's basic suite is registered at initialisation; every suite the
// plug-in asks for afterwards is acquired from it once and kept until the
// library unloads (the cache's storage is then freed without calling the
// host). A suite the host refused is kept too, with whatever the host left
// in the out pointer, so the host is never asked for it again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "ImporterSDK.h"
#include "tessel/Threads.h"

namespace Qelvex {

class SuiteCache {
 public:
  static SuiteCache& Get();

  SuiteCache() = default;
  SuiteCache(const SuiteCache&) = delete;
  SuiteCache& operator=(const SuiteCache&) = delete;

  // Counts the registration; keeps the first basic suite (or this one when
  // none is kept yet).
  void RegisterBasicSuite(const BasicSuite* basicSuite);

  // 0 and the suite in *suite; errNoBasicSuite (*suite untouched) before any
  // registration; otherwise the host's code. The lock is held across the call
  // into the host, so concurrent first requests ask the host once.
  int32_t AcquireSuite(const char* name, int32_t version, const void** suite);

  // Observers for tests and diagnostics.
  const BasicSuite* GetBasicSuite() const;
  uint32_t RegistrationCount() const;
  size_t CachedCount() const;

 private:
  mutable tessel::threads::RecursiveMutex mMutex;
  const BasicSuite* mBasicSuite = nullptr;
  uint32_t mRegistrations = 0;
  // Ordered by name, then version.
  std::map<std::pair<std::string, int32_t>, const void*> mSuites;
};

}  // namespace Qelvex
