// SMPTE timecode arithmetic for the generator (drop-frame at 30 and 60).
#pragma once

#include <cstdint>
#include <string>

namespace cardgen {

struct Timecode {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

// "HH:MM:SS:FF" (";" or "." also accepted as the last separator).
bool ParseTimecode(const std::string& text, Timecode& tc);
// fps is the timecode base (24, 25, 30, 50, 60); drop only for 30 and 60.
int64_t TimecodeToFrames(const Timecode& tc, int fps, bool drop);
Timecode FramesToTimecode(int64_t frames, int fps, bool drop);  // wraps at 24 hours
int64_t FramesPerDay(int fps, bool drop);
std::string TimecodeText(const Timecode& tc, bool drop);

}  // namespace cardgen
