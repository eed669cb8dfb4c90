#include "tesselmedia/TimeDisplay.h"

namespace tesselmedia {

namespace {

struct DisplayEntry {
  int32_t display;
  FrameRate rate;
  bool dropFrame;
};

constexpr DisplayEntry kDisplays[] = {
    {kTimeDisplay24Timecode, {24, 1}, false},
    {kTimeDisplay25Timecode, {25, 1}, false},
    {kTimeDisplay2997DropTimecode, {30000, 1001}, true},
    {kTimeDisplay2997NonDropTimecode, {30000, 1001}, false},
    {kTimeDisplay30Timecode, {30, 1}, false},
    {kTimeDisplay50Timecode, {50, 1}, false},
    {kTimeDisplay5994DropTimecode, {60000, 1001}, true},
    {kTimeDisplay5994NonDropTimecode, {60000, 1001}, false},
    {kTimeDisplay60Timecode, {60, 1}, false},
    {kTimeDisplay23976Timecode, {24000, 1001}, false},
};

const DisplayEntry* Find(int32_t display) {
  for (const DisplayEntry& e : kDisplays)
    if (e.display == display) return &e;
  return nullptr;
}

}  // namespace

FrameRate GetFrameRateForTimeDisplay(int32_t display) {
  const DisplayEntry* e = Find(display);
  return e ? e->rate : FrameRate{0, 1};
}

bool IsDropFrameTimeDisplay(int32_t display) {
  const DisplayEntry* e = Find(display);
  return e && e->dropFrame;
}

}  // namespace tesselmedia
