// PluginHost and the worker pool: work a plug-in queued has all run before
// the host sends the shut-down selector or unloads the plug-in's code.
#include <gtest/gtest.h>

#include <atomic>

#include "Host/PluginHost.h"
#include "Host/WorkerPool.h"

namespace {

constexpr int32_t kQueueUnits = 1000;  // the test module's selector

TEST(PluginHostWork, ShutdownAndUnloadDrainThePluginsWork) {
  Host::WorkerPool::Instance().SetWorkerCount(2);
  for (bool shutDownFirst : {true, false}) {
    SCOPED_TRACE(shutDownFirst ? "selector 1, then unload" : "unload alone");
    Host::PluginHost host;
    ASSERT_TRUE(host.Load(QUEUING_MODULE_PATH)) << host.LastError();
    ASSERT_EQ(host.Initialize(), resultInitDone);
    std::atomic<int> counter{0};
    ASSERT_EQ(host.Call(kQueueUnits, reinterpret_cast<ImportParam>(&counter), 3000), resultSuccess);
    if (shutDownFirst) {
      EXPECT_EQ(host.Shutdown(), resultSuccess) << "the plug-in saw queued work at shut-down";
    }
    host.Unload();  // a unit left would run in unloaded code
    EXPECT_EQ(counter, 3000);
    EXPECT_EQ(Host::WorkerPool::Instance().ThreadCount(), 0u) << "the workers were joined";
  }
  Host::WorkerPool::Instance().SetWorkerCount(0);
}

}  // namespace
