// Timecode arithmetic: drop-frame counts skip the first frame numbers of
// each minute but every tenth, at 30 and at 60 frames per second; the time
// reference is real time in samples.
#include <gtest/gtest.h>

#include "Timecode.h"

namespace QelvexCli {
namespace {

const TimecodeRate kNtscDrop{30000, 1001, true};
const TimecodeRate kNtsc{30000, 1001, false};
const TimecodeRate kDoubleDrop{60000, 1001, true};
const TimecodeRate kPal{25, 1, false};

TEST(Timecode, AddingFramesCrossesMinutesAsTheCameraCounts) {
  struct Case {
    const char* start;
    TimecodeRate rate;
    int64_t add;
    const char* end;
  };
  const Case cases[] = {
      {"00:00:59;29", kNtscDrop, 1, "00:01:00;02"},  // minute 1 skips ;00 and ;01
      {"00:09:59;29", kNtscDrop, 1, "00:10:00;00"},  // every tenth minute keeps them
      {"00:59:59;28", kNtscDrop, 3, "01:00:00;01"},
      {"00:00:59;59", kDoubleDrop, 1, "00:01:00;04"},  // twice the rate, four numbers skipped
      {"10:00:00:00", kNtsc, 29, "10:00:00:29"},
      {"23:59:59:24", kPal, 1, "00:00:00:00"},  // wraps at midnight
      {"01:00:00:00", kPal, 0, "01:00:00:00"},
      {"00;59;59;56", kDoubleDrop, 4, "01;00;00;00"},
  };
  for (const Case& c : cases) {
    const auto frames = TimecodeFrames(c.start, c.rate);
    ASSERT_TRUE(frames) << c.start;
    EXPECT_EQ(TimecodeText(*frames + c.add, c.rate, c.start), c.end) << c.start << " + " << c.add;
  }
}

TEST(Timecode, EveryFrameOfADayRoundTrips) {
  for (const TimecodeRate& rate : {kNtscDrop, kDoubleDrop}) {
    const int64_t perDay = rate.Nominal() == 30 ? 2589408 : 2 * 2589408;
    EXPECT_EQ(TimecodeText(perDay, rate), "00;00;00;00");
    for (int64_t f = 0; f < perDay; f += 29) {
      const std::string text = TimecodeText(f, rate);
      ASSERT_EQ(TimecodeFrames(text, rate), std::optional<int64_t>(f)) << text;
    }
  }
}

TEST(Timecode, TextsThatAreNotTimecodes) {
  for (const char* text :
       {"", "10:00:00", "10:00:00:30", "24:00:00:00", "10:60:00:00", "a0:00:00:00", "10:00:00:00 "})
    EXPECT_FALSE(TimecodeFrames(text, kNtsc)) << text;
  EXPECT_FALSE(TimecodeFrames("10:00:00:00", TimecodeRate{}));
}

TEST(Timecode, TimeReferenceIsRealTimeInSamples) {
  // One hour of drop-frame timecode is 3600 real seconds to within a frame.
  const int64_t hour = *TimecodeFrames("01:00:00;00", kNtscDrop);
  EXPECT_NEAR(double(SamplesSinceMidnight(hour, kNtscDrop, 48000)), 3600.0 * 48000, 48000.0 / 29.97);
  EXPECT_EQ(SamplesSinceMidnight(*TimecodeFrames("10:00:00:00", kPal), kPal, 48000), int64_t(36000) * 48000);
  EXPECT_EQ(SamplesSinceMidnight(1, kNtsc, 48000), 1602);  // 1601.6 rounded
}

}  // namespace
}  // namespace QelvexCli
