// The file manager and time suites as a plug-in acquires them.
#include <gtest/gtest.h>

#include "Host/FileManager.h"
#include "Host/SuiteRegistry.h"
#include "ImporterFileSuites.h"

namespace {

template <class Suite>
const Suite* Acquire(const char* name, int32_t version) {
  const void* suite = nullptr;
  if (Host::SuiteRegistry::GetBasicSuite()->AcquireSuite(name, version, &suite) != 0) return nullptr;
  return static_cast<const Suite*>(suite);
}

}  // namespace

TEST(FileSuitesTest, FileManagerKeepsTheLastCountPerReference) {
  auto* suite = Acquire<ImporterFileManagerSuite4>(kImporterFileManagerSuiteName, 4);
  ASSERT_NE(suite, nullptr);
  EXPECT_EQ(Acquire<ImporterFileManagerSuite4>(kImporterFileManagerSuiteName, 3), nullptr);
  Host::FileManager& manager = Host::FileManager::Global();
  manager.Reset();
  EXPECT_FALSE(manager.MediaFileCount(1).has_value());
  EXPECT_EQ(suite->SetMediaFileCount(1, 3), 0);
  EXPECT_EQ(suite->SetMediaFileCount(2, 0), 0);
  EXPECT_EQ(suite->SetMediaFileCount(1, 5), 0);
  EXPECT_EQ(manager.MediaFileCount(1), 5u);
  EXPECT_EQ(manager.MediaFileCount(2), 0u);
  EXPECT_EQ(manager.ReportCount(), 3u);
  manager.Reset();
  EXPECT_EQ(manager.ReportCount(), 0u);
}

TEST(FileSuitesTest, TimeSuiteTicks) {
  auto* suite = Acquire<VistrelTimeSuite1>(kVistrelTimeSuiteName, 1);
  ASSERT_NE(suite, nullptr);
  int64_t ticks = -1;
  ASSERT_EQ(suite->GetTicksPerSecond(&ticks), 0);
  EXPECT_EQ(ticks, 705600000);
  EXPECT_NE(suite->GetTicksPerSecond(nullptr), 0);
  struct Case {
    uint32_t num, den;
    int64_t ticks;
  } cases[] = {{24000, 1001, 29429400}, {25, 1, 28224000},       {30000, 1001, 23543520},
               {50, 1, 14112000},       {60000, 1001, 11771760}, {48000, 1, 14700}};
  for (const auto& c : cases) {
    int64_t frame = 0;
    ASSERT_EQ(suite->GetTicksPerFrame(c.num, c.den, &frame), 0);
    EXPECT_EQ(frame, c.ticks) << c.num << "/" << c.den;
    // a whole number of ticks per frame
    EXPECT_EQ(frame * c.num, ticks * c.den) << c.num << "/" << c.den;
  }
  int64_t untouched = 7;
  EXPECT_NE(suite->GetTicksPerFrame(0, 1, &untouched), 0);
  EXPECT_NE(suite->GetTicksPerFrame(25, 0, &untouched), 0);
  EXPECT_EQ(untouched, 7);
}
