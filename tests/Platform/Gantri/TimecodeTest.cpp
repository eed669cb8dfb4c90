#include <gtest/gtest.h>

#include "Gantri/Timecode.h"

namespace {

using Gantri::Timecode;

struct Hmsf {
  int32_t h = 0, m = 0, s = 0, f = 0;
  bool operator==(const Hmsf&) const = default;
};

Hmsf Split(const Timecode& tc) {
  Hmsf x;
  tc.GetHMSF(x.h, x.m, x.s, x.f);
  return x;
}

// Steps a label forward the way a drop-frame counter does, independently of
// the arithmetic under test.
void Advance(Hmsf& x, uint32_t rate, int32_t skip) {
  if (++x.f < int32_t(rate)) return;
  x.f = 0;
  if (++x.s < 60) return;
  x.s = 0;
  if (++x.m == 60) {
    x.m = 0;
    x.h = (x.h + 1) % 24;
  }
  if (x.m % 10 != 0) x.f = skip;
}

TEST(Timecode, EveryFrameOfADayMatchesACountingClock) {
  struct Case {
    uint32_t rate;
    bool drop;
    int32_t skip;
  } cases[] = {{30, true, 2}, {60, true, 4}, {30, false, 0}, {25, false, 0}, {24, false, 0}, {50, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << (c.drop ? " drop" : ""));
    Hmsf clock;
    const int64_t day = int64_t(c.rate) * 86400 - (c.drop ? int64_t(c.skip) * 9 * 144 : 0);
    for (int64_t n = 0; n < day; ++n) {
      Timecode tc(n, c.rate, c.drop);
      Hmsf got = Split(tc);
      if (!(got == clock)) {
        ADD_FAILURE() << "frame " << n << " gives " << tc.ToString();
        break;
      }
      Timecode back;
      if (!Timecode::FromHMSF(clock.h, clock.m, clock.s, clock.f, c.rate, c.drop, back) || back != tc) {
        ADD_FAILURE() << "label of frame " << n << " reads back wrong";
        break;
      }
      Advance(clock, c.rate, c.skip);
    }
    EXPECT_EQ(clock, Hmsf{}) << "a day of frames ends back at midnight";
    EXPECT_EQ(Timecode(day, c.rate, c.drop).GetFrameNumber(), 0);
  }
}

TEST(Timecode, TextsAndWrapping) {
  struct Case {
    int64_t frame;
    uint32_t rate;
    bool drop;
    const char* text;
  } cases[] = {
      {1800, 30, true, "00;01;00;02"},
      {17982, 30, true, "00;10;00;00"},
      {107892, 30, true, "01;00;00;00"},
      {3600, 60, true, "00;01;00;04"},
      {-1, 30, true, "23;59;59;29"},
      {-1, 25, false, "23:59:59:24"},
      {1800, 25, true, "00:01:12:00"},
      {(10 * 3600) * 50 + 49, 50, false, "10:00:00:49"},
      {int64_t(30) * 86400 * 3 + 5, 30, false, "00:00:00:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Timecode tc(c.frame, c.rate, c.drop);
    EXPECT_EQ(tc.ToString(), c.text);
    EXPECT_EQ(tc.IsDropFrame(), c.drop && c.rate % 30 == 0);
  }
}

TEST(Timecode, FromHMSFRefusesLabelsThatDoNotExist) {
  struct Case {
    int32_t h, m, s, f;
    uint32_t rate;
    bool drop;
    bool ok;
  } cases[] = {
      {0, 1, 0, 0, 30, true, false},   {0, 1, 0, 1, 30, true, false},   {0, 1, 0, 2, 30, true, true},
      {0, 10, 0, 0, 30, true, true},   {0, 1, 0, 3, 60, true, false},   {0, 1, 0, 0, 30, false, true},
      {24, 0, 0, 0, 30, false, false}, {0, 60, 0, 0, 30, false, false}, {0, 0, 60, 0, 30, false, false},
      {0, 0, 0, 25, 25, false, false}, {-1, 0, 0, 0, 25, false, false}, {23, 59, 59, 49, 50, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << ":" << c.f << " @" << c.rate);
    Timecode tc(7, 30, false);
    EXPECT_EQ(Timecode::FromHMSF(c.h, c.m, c.s, c.f, c.rate, c.drop, tc), c.ok);
    if (!c.ok) {
      EXPECT_EQ(tc, Timecode(7, 30, false));
    }
  }
}

TEST(Timecode, FromTimeGivesTheFrameHoldingTheTime) {
  const int64_t tps = 705600000;
  const int64_t d2997 = tps * 1001 / 30000;  // ticks of one 29.97 frame
  Timecode tc = Timecode::FromTime(1800 * d2997, tps, 30000, 1001, true);
  EXPECT_EQ(tc.ToString(), "00;01;00;02");
  EXPECT_EQ(Timecode::FromTime(1800 * d2997 - 1, tps, 30000, 1001, true).GetFrameNumber(), 1799);
  EXPECT_EQ(Timecode::FromTime(1800 * d2997 + d2997 - 1, tps, 30000, 1001, true).GetFrameNumber(), 1800);
  EXPECT_EQ(Timecode::FromTime(tps * 3600, tps, 50, 1, false).ToString(), "01:00:00:00");
  EXPECT_EQ(Timecode::FromTime(-1, tps, 25, 1, false).ToString(), "23:59:59:24");
  // 59.94 counts at 60; a huge time wraps instead of overflowing.
  EXPECT_EQ(Timecode::FromTime(tps * 1001 / 60000 * 3600, tps, 60000, 1001, true).ToString(), "00;01;00;04");
  EXPECT_LT(Timecode::FromTime(INT64_MAX, tps, 60000, 1001, false).GetFrameNumber(), int64_t(60) * 86400);
  // Nonsense rates give a valid, zero timecode rather than a division by zero.
  EXPECT_EQ(Timecode::FromTime(123, tps, 0, 1, false).GetFrameNumber(), 0);
  EXPECT_EQ(Timecode::FromTime(123, 0, 25, 1, false).GetFrameNumber(), 0);
}

}  // namespace
