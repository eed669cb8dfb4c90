// The reference host's own services: suite registry, memory blocks, loader.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Host/HostMemory.h"
#include "Host/PluginHost.h"
#include "Host/SuiteRegistry.h"

namespace {

const int kTable = 0, kOtherTable = 0;

TEST(SuiteRegistry, AcquiresByNameAndVersionAndCountsEveryRequest) {
  Host::SuiteRegistry& reg = Host::SuiteRegistry::Global();
  reg.Register("Test Suite", 1, &kTable);
  reg.Register("Test Suite", 2, &kOtherTable);
  const BasicSuite* basic = Host::SuiteRegistry::GetBasicSuite();
  ASSERT_NE(basic, nullptr);

  const void* out = nullptr;
  EXPECT_EQ(basic->AcquireSuite("Test Suite", 1, &out), 0);
  EXPECT_EQ(out, &kTable);
  EXPECT_EQ(basic->AcquireSuite("Test Suite", 2, &out), 0);
  EXPECT_EQ(out, &kOtherTable);

  // Unknown names and versions are refused and leave the out pointer alone.
  const void* untouched = &kTable;
  EXPECT_NE(basic->AcquireSuite("Test Suite", 3, &untouched), 0);
  EXPECT_NE(basic->AcquireSuite("No Such Suite", 1, &untouched), 0);
  EXPECT_EQ(untouched, &kTable);
  EXPECT_EQ(reg.AcquireCount("Test Suite", 1), 1u);
  EXPECT_EQ(reg.AcquireCount("Test Suite", 3), 1u);
  EXPECT_EQ(reg.AcquireCount("No Such Suite", 1), 1u);

  // A suite can be withdrawn (a host without it) and released only as often
  // as it was acquired.
  EXPECT_EQ(basic->ReleaseSuite("Test Suite", 1), 0);
  EXPECT_NE(basic->ReleaseSuite("Test Suite", 1), 0);
  reg.Unregister("Test Suite", 1);
  EXPECT_NE(basic->AcquireSuite("Test Suite", 1, &untouched), 0);
  reg.Unregister("Test Suite", 2);
  reg.ResetCounts();
  EXPECT_EQ(reg.AcquireCount("Test Suite", 1), 0u);
}

TEST(HostMemory, BlocksAreZeroedTrackedAndGated) {
  const size_t outstanding = Host::HostMemory::OutstandingBlocks();
  const HostMemoryFuncs* mem = Host::HostMemory::Funcs();
  char* block = mem->allocateBlock(516);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 516; ++i) ASSERT_EQ(block[i], 0);
  EXPECT_EQ(mem->getBlockSize(block), 516u);
  EXPECT_EQ(Host::HostMemory::OutstandingBlocks(), outstanding + 1);
  mem->releaseBlock(block);
  EXPECT_EQ(Host::HostMemory::OutstandingBlocks(), outstanding);
  mem->releaseBlock(nullptr);

  Host::HostMemory::SetAllocationGate([](uint32_t size) { return size < 100; });
  EXPECT_EQ(mem->allocateBlock(100), nullptr);
  char* small = mem->allocateBlock(10);
  EXPECT_NE(small, nullptr);
  mem->releaseBlock(small);
  Host::HostMemory::SetAllocationGate([](uint32_t) -> bool { throw std::runtime_error("gate"); });
  EXPECT_THROW(mem->allocateBlock(1), std::runtime_error);
  Host::HostMemory::SetAllocationGate({});
  EXPECT_EQ(Host::HostMemory::OutstandingBlocks(), outstanding);
}

TEST(PluginHost, LoadFailuresAreReported) {
  Host::PluginHost host;
  EXPECT_FALSE(host.Load("/nonexistent/plugin.so"));
  EXPECT_FALSE(host.LastError().empty());
  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(host.Call(selInit), resultUnsupported);  // nothing loaded: nothing called

  // A loadable library that is not an importer.
  EXPECT_FALSE(host.Load(std::string(QELVEX_BUILD_DIR) + "/lib/libHostlib.so"));
  EXPECT_EQ(host.LastError(), "the module exports no xImportEntry");

  // The tables every call carries.
  const ImportStdParms* sp = host.StdParms();
  const HostFuncs* funcs = sp->funcs;
  ASSERT_NE(funcs, nullptr);
  const HostMemoryFuncs* memory = funcs->memoryFuncs;  // packed fields: read by value
  const HostUtilFuncs* util = funcs->utilFuncs;
  EXPECT_EQ(memory, Host::HostMemory::Funcs());
  ASSERT_NE(util, nullptr);
  EXPECT_EQ(util->getBasicSuite(), Host::SuiteRegistry::GetBasicSuite());
}

}  // namespace
