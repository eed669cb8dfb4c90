// The "Vistrel Threaded Work Suite" as a plug-in reaches it: through the
// basic suite by name and version, on the process's worker pool.
#include <gtest/gtest.h>

#include <atomic>

#include "Host/SuiteRegistry.h"
#include "Host/WorkerPool.h"

namespace {

TEST(ThreadedWorkSuite, ServesTheProcessPoolThroughTheBasicSuite) {
  const BasicSuite* basic = Host::SuiteRegistry::GetBasicSuite();
  const void* found = nullptr;
  ASSERT_EQ(basic->AcquireSuite(kThreadedWorkSuiteName, kThreadedWorkSuiteVersion, &found), 0);
  ASSERT_EQ(found, Host::GetThreadedWorkSuite());
  const void* other = nullptr;
  EXPECT_NE(basic->AcquireSuite(kThreadedWorkSuiteName, 1, &other), 0) << "only version 2";
  const auto& suite = *static_cast<const ThreadedWorkSuite2*>(found);

  uint32_t workers = 0;
  ASSERT_EQ(suite.GetWorkerCount(&workers), FpixSuccess);
  EXPECT_EQ(workers, Host::WorkerPool::Instance().WorkerCount());
  EXPECT_EQ(suite.GetWorkerCount(nullptr), FpixErrorArgument);

  static std::atomic<int> runs;
  runs = 0;
  static int context = 0;
  ThreadedWorkHandle handle = 0;
  ASSERT_EQ(suite.RegisterWorkCallback(
                [](void* c) {
                  EXPECT_EQ(c, &context);
                  ++runs;
                },
                &context, &handle),
            FpixSuccess);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(suite.QueueWork(handle), FpixSuccess);
  Host::WorkerPool::Instance().WaitIdle();
  EXPECT_EQ(runs, 100);
  EXPECT_EQ(suite.UnregisterWorkCallback(handle), FpixSuccess);
  EXPECT_EQ(suite.QueueWork(handle), FpixErrorNotFound);
  EXPECT_EQ(suite.UnregisterWorkCallback(handle), FpixErrorNotFound);
  ThreadedWorkHandle untouched = 5;
  EXPECT_EQ(suite.RegisterWorkCallback(nullptr, nullptr, &untouched), FpixErrorArgument);
  EXPECT_EQ(untouched, 5u);
}

}  // namespace
