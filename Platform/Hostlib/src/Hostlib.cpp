#include "Hostlib/Hostlib.h"

#include <atomic>

namespace Hostlib {
namespace {
std::atomic<int32_t> gType{static_cast<int32_t>(ApplicationType::Unknown)};
std::atomic<uint64_t> gQueries{0};
}  // namespace

ApplicationType GetApplicationType() {
  gQueries.fetch_add(1, std::memory_order_relaxed);
  return static_cast<ApplicationType>(gType.load(std::memory_order_acquire));
}

void SetApplicationType(ApplicationType type) { gType.store(static_cast<int32_t>(type), std::memory_order_release); }

uint64_t GetApplicationTypeQueryCount() { return gQueries.load(std::memory_order_relaxed); }

}  // namespace Hostlib
