#include <gtest/gtest.h>

#include "tesselmedia/FrameRate.h"
#include "tesselmedia/TimeDisplay.h"

namespace {

using tesselmedia::FrameRate;

struct DisplayCase {
  int32_t display;
  uint32_t num, den;
  bool drop;
  uint32_t nominal;
};

const DisplayCase kDisplayCases[] = {
    {100, 24, 1, false, 24},       {101, 25, 1, false, 25},       {102, 30000, 1001, true, 30},
    {103, 30000, 1001, false, 30}, {104, 30, 1, false, 30},       {105, 50, 1, false, 50},
    {106, 60000, 1001, true, 60},  {107, 60000, 1001, false, 60}, {108, 60, 1, false, 60},
    {110, 24000, 1001, false, 24},
};

TEST(TimeDisplay, EachDisplayHasItsRateAndDropMark) {
  for (const DisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.display);
    FrameRate r = tesselmedia::GetFrameRateForTimeDisplay(c.display);
    EXPECT_EQ(r.numerator, c.num);
    EXPECT_EQ(r.denominator, c.den);
    EXPECT_EQ(tesselmedia::IsDropFrameTimeDisplay(c.display), c.drop);
    EXPECT_EQ(r.NominalFramesPerSecond(), c.nominal);
  }
}

TEST(TimeDisplay, UnknownDisplayGivesInvalidRate) {
  for (int32_t d : {0, 99, 109, 111, -1}) {
    SCOPED_TRACE(d);
    EXPECT_FALSE(tesselmedia::GetFrameRateForTimeDisplay(d).IsValid());
    EXPECT_FALSE(tesselmedia::IsDropFrameTimeDisplay(d));
  }
}

// Every display's frame lasts a whole number of ticks, so frame times add up
// exactly over a day of frames and come back to the same frame number.
TEST(FrameRate, FrameTimesAreExactForEveryDisplay) {
  for (const DisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.display);
    FrameRate r{c.num, c.den};
    tesselmedia::TickTime d = tesselmedia::FrameDuration(r);
    ASSERT_GT(d, 0);
    EXPECT_EQ(d * int64_t(c.num), tesselmedia::kTicksPerSecond * int64_t(c.den));
    const int64_t day = int64_t(c.nominal) * 86400;
    for (int64_t f : {int64_t(0), int64_t(1), int64_t(1001), day, day * 30}) {
      tesselmedia::TickTime t = tesselmedia::FrameToTicks(f, r);
      EXPECT_EQ(t, f * d);
      EXPECT_EQ(tesselmedia::TicksToFrame(t, r), f);
      EXPECT_EQ(tesselmedia::TicksToFrame(t + d - 1, r), f);
      EXPECT_EQ(tesselmedia::TicksToFrame(t - 1, r), f - 1);
    }
  }
}

TEST(FrameRate, EqualityIsByValueAndInvalidRatesAreHarmless) {
  EXPECT_EQ((FrameRate{60, 2}), (FrameRate{30, 1}));
  EXPECT_FALSE((FrameRate{30000, 1001}) == (FrameRate{30, 1}));
  FrameRate bad{0, 1};
  EXPECT_EQ(tesselmedia::FrameDuration(bad), 0);
  EXPECT_EQ(tesselmedia::FrameToTicks(10, bad), 0);
  EXPECT_EQ(tesselmedia::TicksToFrame(10, bad), 0);
  EXPECT_EQ(bad.NominalFramesPerSecond(), 0u);
  EXPECT_EQ((FrameRate{25, 0}).FramesPerSecond(), 0.0);
}

}  // namespace
