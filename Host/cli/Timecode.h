// Timecode arithmetic for what the program writes beside the pictures: the
// end of a clip, and the start as a position since midnight. Texts are the
// importer's ("HH:MM:SS:FF", ';' separators for drop-frame), counting at
// the rate it reports with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace QelvexCli {

struct TimecodeRate {
  uint32_t timeScale = 0;
  uint32_t sampleSize = 0;
  bool dropFrame = false;
  // Frames in a nominal second: 30 for 30000/1001, 60 for 60000/1001.
  int64_t Nominal() const;
};

// Frames since midnight of a timecode text; empty when it does not parse
// or names a frame past the rate's second.
std::optional<int64_t> TimecodeFrames(const std::string& text, const TimecodeRate& rate);
// The text of a frame count since midnight (wrapping at 24 hours), with the
// separators of `like` when given (the importer writes "00:59:59;28" for
// some clips and "00;59;59;56" for others), else all ':' or all ';'.
std::string TimecodeText(int64_t frames, const TimecodeRate& rate, const std::string& like = "");
// Sample frames at sampleRate since midnight for a frame count since
// midnight, in real time (drop-frame counts are real time to within the
// frame; non-drop counts at a fractional rate run slow, as they do on tape).
int64_t SamplesSinceMidnight(int64_t frames, const TimecodeRate& rate, int64_t sampleRate);

}  // namespace QelvexCli
