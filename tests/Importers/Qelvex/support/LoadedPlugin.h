// The plug-in as built, loaded through the reference host for a test suite,
// and clips opened with it the way an editing application opens them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Host/PluginHost.h"
#include "ImporterSDK.h"

namespace qelvex_test {

// The built Qelvex.so.
const std::string& PluginPath();

template <class T>
ImportParam P(T* p) {
  return reinterpret_cast<ImportParam>(p);
}

// Loads and initialises the plug-in before the suite's first test; shuts it
// down and unloads it after the last.
class LoadedPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static inline Host::PluginHost* host = nullptr;
};

// Selector 37 for one stream of the instance; info is cleared first.
int32_t ClipInfo(Host::PluginHost& host, void* instance, ImportFileInfoRec& info, int32_t stream = 0);

// Opens path and reads its properties, as a host does before it asks for
// anything else; fails the current test unless both succeed. The instance,
// or null when the open failed.
void* OpenWithProperties(Host::PluginHost& host, const std::u16string& path, ImportFileInfoRec& info);
void* OpenWithProperties(Host::PluginHost& host, const std::u16string& path);

}  // namespace qelvex_test
