// The host's suites, by (name, version).
//
// Each suite is a table of C functions (ImporterSuites.h and the SDK header
// document them) registered once, usually at library load from the suite's
// own source file:
//
//     static const Host::SuiteRegistration kRegistration(
//         "Vistrel Time Suite", 1, &kTimeSuiteTable);
//
// The basic suite that plug-ins receive looks suites up here. Every
// acquisition is counted per key, found or not, so tests can see how often a
// plug-in asks.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "ImporterSDK.h"

namespace Host {

// AcquireSuite's answer for a suite the host does not have.
inline constexpr int32_t kSuiteNotFound = -1;

class SuiteRegistry {
 public:
  // The registry every plug-in loaded by this host uses.
  static SuiteRegistry& Global();

  // Adds or replaces the table for (name, version). A null table makes the
  // key refused (as if unknown).
  void Register(const std::string& name, int32_t version, const void* table);
  void Unregister(const std::string& name, int32_t version);
  // The table for the key, or null.
  const void* Find(const std::string& name, int32_t version) const;

  // The basic suite's operations.
  int32_t Acquire(const char* name, int32_t version, const void** suite);
  int32_t Release(const char* name, int32_t version);

  uint32_t AcquireCount(const std::string& name, int32_t version) const;
  uint32_t TotalAcquireCount() const;
  uint32_t ReleaseCount(const std::string& name, int32_t version) const;
  void ResetCounts();

  // The basic suite handed to plug-ins; it serves Global().
  static const BasicSuite* GetBasicSuite();

 private:
  using Key = std::pair<std::string, int32_t>;
  mutable std::mutex mMutex;
  std::map<Key, const void*> mTables;
  std::map<Key, uint32_t> mAcquired;
  std::map<Key, uint32_t> mReleased;
};

// Registers a suite when constructed (use as a static object).
struct SuiteRegistration {
  SuiteRegistration(const char* name, int32_t version, const void* table) {
    SuiteRegistry::Global().Register(name, version, table);
  }
};

}  // namespace Host
