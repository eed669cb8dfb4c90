// A position counted as hours, minutes, seconds and frames.
//
// A timecode counts whole frames at a nominal rate (30 for 29.97 video). In
// drop-frame counting, for rates that are multiples of 30, the first frame
// numbers of every minute not divisible by ten are skipped (two at 30, four
// at 60), so that the text keeps up with real time at 1000/1001 rates. The
// count wraps at 24 hours; a negative count wraps back from 24:00:00:00.
#pragma once

#include <cstdint>
#include <string>

namespace Gantri {

class Timecode {
 public:
  Timecode() = default;
  // `frame` frames from 00:00:00:00 at `framesPerSecond`. Drop-frame counting
  // is used only when asked for and the rate is a multiple of 30. A rate of
  // 0 is taken as 30.
  Timecode(int64_t frame, uint32_t framesPerSecond, bool dropFrame);

  // The frame that holds `time` (in units of 1/ticksPerSecond s), at the
  // rate rateNumerator/rateDenominator frames per second, counted at that
  // rate's nominal whole rate. Times inside a frame give that frame.
  static Timecode FromTime(int64_t time, int64_t ticksPerSecond, uint32_t rateNumerator, uint32_t rateDenominator,
                           bool dropFrame);

  // The timecode a text shows; false, leaving `out` alone, for fields out of
  // range or a frame number that drop-frame counting skips.
  static bool FromHMSF(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, uint32_t framesPerSecond,
                       bool dropFrame, Timecode& out);

  void GetHMSF(int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& frames) const;

  // Frames since 00:00:00:00, in [0, frames per day).
  int64_t GetFrameNumber() const { return mFrame; }
  uint32_t GetFramesPerSecond() const { return mRate; }
  bool IsDropFrame() const { return mDrop; }

  // "HH:MM:SS:FF", with ';' separators for drop-frame counting; the frames
  // field has as many digits as the largest frame number needs (at least 2).
  std::string ToString() const;

  bool operator==(const Timecode& other) const = default;

 private:
  int64_t mFrame = 0;
  uint32_t mRate = 30;
  bool mDrop = false;
};

}  // namespace Gantri
