#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tessel/Threads.h"
#include "tessel/TimeMeasurement.h"
#include "tessel/Trace.h"

namespace {

using namespace tessel::debug;

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTraceSink([this](std::string_view category, int level, std::string_view line) {
      lines.push_back(std::string(category) + "|" + std::to_string(level) + "|" + std::string(line));
    });
  }
  void TearDown() override {
    ClearTraceLevels();
    SetTraceSink({});
  }
  std::vector<std::string> lines;
};

TEST_F(TraceTest, LevelsGateCategories) {
  SetTraceLevel("Qelvex", 6);
  struct {
    const char* category;
    int level;
    bool enabled;
  } cases[] = {
      {"Qelvex", 6, true}, {"Qelvex", 1, true}, {"Qelvex", 7, false}, {"Torvane", 7, false}, {"qelvex", 6, false}};
  for (const auto& c : cases) EXPECT_EQ(TraceEnabled(c.category, c.level), c.enabled) << c.category << c.level;

  Trace("Qelvex", 6, "a");
  Trace("Qelvex", 7, "dropped");
  Trace("Torvane", 1, "dropped");
  EXPECT_EQ(lines, std::vector<std::string>{"Qelvex|6|a"});
  SetTraceLevel("Qelvex", -1);
  EXPECT_FALSE(TraceEnabled("Qelvex", 0));
}

TEST_F(TraceTest, LineFormat) {
  EXPECT_EQ(FormatTraceLine(4242, "Qelvex", 6, "File rejected"), "<4242> <Qelvex> <6> File rejected\r\n");
  EXPECT_EQ(FormatTraceLine(1, "Torvane", 7, ""), "<1> <Torvane> <7> \r\n");
}

TEST_F(TraceTest, GatesFollowTheChangeCount) {
  TraceGate gate("Torvane", 7);
  const uint32_t before = TraceChangeCount();
  EXPECT_FALSE(gate.Enabled());
  SetTraceLevel("Torvane", 7);
  EXPECT_NE(TraceChangeCount(), before);
  EXPECT_TRUE(gate.Enabled());
  gate.Send("decoded");
  ASSERT_EQ(lines.size(), 1u);
  const std::string expected =
      "Torvane|7|<" + std::to_string(tessel::threads::GetCurrentThreadID()) + "> <Torvane> <7> decoded\r\n";
  EXPECT_EQ(lines[0], expected);
  ClearTraceLevels();
  EXPECT_FALSE(gate.Enabled());
  gate.Send("dropped");
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(TraceTest, TimingMarksAreTraceLinesOfTheirCategory) {
  GlobalTimeMeasurement::IntermediateMeasurementWithLogging("StartupTime", "off");
  EXPECT_TRUE(lines.empty());
  SetTraceLevel("StartupTime", GlobalTimeMeasurement::kTraceLevel);
  GlobalTimeMeasurement::IntermediateMeasurementWithLogging("StartupTime", "Start Initializing Qelvex");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("> <StartupTime> <1> Start Initializing Qelvex at "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 5), " ms\r\n");
}

TEST(Threads, RecursiveMutexAndThreadIDs) {
  tessel::threads::RecursiveMutex mutex;
  {
    tessel::threads::RecursiveMutexLock outer(mutex);
    tessel::threads::RecursiveMutexLock inner(mutex);  // same thread: no deadlock
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
  }
  uint32_t otherID = 0;
  bool otherLocked = false;
  std::thread([&] {
    otherID = tessel::threads::GetCurrentThreadID();
    otherLocked = mutex.TryLock();
    if (otherLocked) mutex.Unlock();
  }).join();
  EXPECT_TRUE(otherLocked);
  EXPECT_NE(otherID, tessel::threads::GetCurrentThreadID());
  EXPECT_EQ(tessel::threads::GetCurrentThreadID(), tessel::threads::GetCurrentThreadID());
}

}  // namespace
