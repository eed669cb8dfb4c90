// The host suites the plug-in uses, and the per-use slot through which each
// place that uses a suite keeps its pointer.
//
// A use declares its own slot, process-wide, and asks it each time:
//
//     static SuiteSlot sFpix(kFpixSuite);
//     if (auto* fpix = sFpix.As<FpixSuite>()) ...
//
// Get() answers the cached pointer, or acquires the suite through the suite
// cache on first use; null means the suite is unavailable and every caller
// tests for it. Slots are read and written atomically; two first uses racing
// store the same pointer.
#pragma once

#include <atomic>
#include <cstdint>

#include "ImporterFileSuites.h"
#include "ImporterSuites.h"
#include "SuiteCache.h"

namespace Qelvex {

struct SuiteId {
  const char* name;
  int32_t version;
};

inline constexpr SuiteId kFileManagerSuite{kImporterFileManagerSuiteName, kImporterFileManagerSuiteVersion};
inline constexpr SuiteId kFpixSuite{kFpixSuiteName, kFpixSuiteVersion};
inline constexpr SuiteId kFpixCacheSuite{kFpixCacheSuiteName, kFpixCacheSuiteVersion};
inline constexpr SuiteId kFpixCreator2Suite{kFpixCreatorSuiteName, kFpixCreatorSuiteVersion};
inline constexpr SuiteId kTimeSuite{kVistrelTimeSuiteName, kVistrelTimeSuiteVersion};
inline constexpr SuiteId kMediaAcceleratorSuite{kMediaAcceleratorSuiteName, kMediaAcceleratorSuiteVersion};
inline constexpr SuiteId kErrorSuite{kErrorSuiteName, kErrorSuiteVersion};
inline constexpr SuiteId kLegacySuite{"Vistrel Legacy Suite", 1};
inline constexpr SuiteId kThreadedWorkSuite{"Vistrel Threaded Work Suite", 2};

class SuiteSlot {
 public:
  constexpr explicit SuiteSlot(SuiteId id, SuiteCache* cache = nullptr) : mId(id), mCache(cache) {}
  SuiteSlot(const SuiteSlot&) = delete;
  SuiteSlot& operator=(const SuiteSlot&) = delete;

  const void* Get();
  template <class Suite>
  const Suite* As() {
    return static_cast<const Suite*>(Get());
  }
  const SuiteId& Id() const { return mId; }

 private:
  SuiteId mId;
  SuiteCache* mCache;  // null: the process-wide cache
  std::atomic<const void*> mSuite{nullptr};
};

}  // namespace Qelvex
