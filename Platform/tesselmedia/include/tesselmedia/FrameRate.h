// Frame rates as exact fractions (frames per second = numerator / denominator,
// e.g. 30000/1001), and their durations in host ticks.
#pragma once

#include <cstdint>

#include "tesselmedia/TickTime.h"

namespace tesselmedia {

struct FrameRate {
  uint32_t numerator = 0;    // time scale
  uint32_t denominator = 1;  // sample size

  bool IsValid() const { return numerator != 0 && denominator != 0; }
  double FramesPerSecond() const { return IsValid() ? double(numerator) / double(denominator) : 0.0; }
  // The whole number of frames a timecode counts per second: 30 for 29.97.
  uint32_t NominalFramesPerSecond() const;
  bool operator==(const FrameRate& other) const;  // by value: 60/2 == 30/1
};

// Ticks of one frame, rounded to the nearest tick; 0 for an invalid rate.
TickTime FrameDuration(FrameRate rate);

// Start time of frame number `frame`, exact for every rate whose frame
// duration is a whole tick count (all rates of this system).
TickTime FrameToTicks(int64_t frame, FrameRate rate);

// Frame that holds time `ticks` (rounded down, towards minus infinity).
int64_t TicksToFrame(TickTime ticks, FrameRate rate);

}  // namespace tesselmedia
