#include "Host/SuiteRegistry.h"

namespace Host {

SuiteRegistry& SuiteRegistry::Global() {
  static SuiteRegistry* registry = new SuiteRegistry;  // plug-ins may call late
  return *registry;
}

void SuiteRegistry::Register(const std::string& name, int32_t version, const void* table) {
  std::lock_guard lock(mMutex);
  mTables[{name, version}] = table;
}

void SuiteRegistry::Unregister(const std::string& name, int32_t version) {
  std::lock_guard lock(mMutex);
  mTables.erase({name, version});
}

const void* SuiteRegistry::Find(const std::string& name, int32_t version) const {
  std::lock_guard lock(mMutex);
  auto it = mTables.find({name, version});
  return it == mTables.end() ? nullptr : it->second;
}

int32_t SuiteRegistry::Acquire(const char* name, int32_t version, const void** suite) {
  if (!name || !suite) return kSuiteNotFound;
  std::lock_guard lock(mMutex);
  Key key(name, version);
  ++mAcquired[key];
  auto it = mTables.find(key);
  if (it == mTables.end() || !it->second) return kSuiteNotFound;
  *suite = it->second;
  return 0;
}

int32_t SuiteRegistry::Release(const char* name, int32_t version) {
  if (!name) return kSuiteNotFound;
  std::lock_guard lock(mMutex);
  Key key(name, version);
  auto acquired = mAcquired.find(key);
  uint32_t& released = mReleased[key];
  if (acquired == mAcquired.end() || released >= acquired->second) return kSuiteNotFound;
  ++released;
  return 0;
}

uint32_t SuiteRegistry::AcquireCount(const std::string& name, int32_t version) const {
  std::lock_guard lock(mMutex);
  auto it = mAcquired.find({name, version});
  return it == mAcquired.end() ? 0 : it->second;
}

uint32_t SuiteRegistry::TotalAcquireCount() const {
  std::lock_guard lock(mMutex);
  uint32_t total = 0;
  for (const auto& [key, n] : mAcquired) total += n;
  return total;
}

uint32_t SuiteRegistry::ReleaseCount(const std::string& name, int32_t version) const {
  std::lock_guard lock(mMutex);
  auto it = mReleased.find({name, version});
  return it == mReleased.end() ? 0 : it->second;
}

void SuiteRegistry::ResetCounts() {
  std::lock_guard lock(mMutex);
  mAcquired.clear();
  mReleased.clear();
}

namespace {

int32_t BasicAcquire(const char* name, int32_t version, const void** suite) {
  return SuiteRegistry::Global().Acquire(name, version, suite);
}

int32_t BasicRelease(const char* name, int32_t version) { return SuiteRegistry::Global().Release(name, version); }

const BasicSuite kBasicSuite{BasicAcquire, BasicRelease};

}  // namespace

const BasicSuite* SuiteRegistry::GetBasicSuite() { return &kBasicSuite; }

}  // namespace Host
