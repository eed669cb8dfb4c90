// Time displays: the way a host counts and shows time for a clip. Each
// display has one frame rate and says whether its timecode drops frame
// numbers.
#pragma once

#include <cstdint>

#include "tesselmedia/FrameRate.h"

namespace tesselmedia {

enum TimeDisplay : int32_t {
  kTimeDisplay24Timecode = 100,
  kTimeDisplay25Timecode = 101,
  kTimeDisplay2997DropTimecode = 102,
  kTimeDisplay2997NonDropTimecode = 103,
  kTimeDisplay30Timecode = 104,
  kTimeDisplay50Timecode = 105,
  kTimeDisplay5994DropTimecode = 106,
  kTimeDisplay5994NonDropTimecode = 107,
  kTimeDisplay60Timecode = 108,
  kTimeDisplay23976Timecode = 110,
};

// The display's frame rate; an invalid rate (numerator 0) for a value that
// is not a display.
FrameRate GetFrameRateForTimeDisplay(int32_t display);

// True for the drop-frame displays (102 and 106).
bool IsDropFrameTimeDisplay(int32_t display);

}  // namespace tesselmedia
