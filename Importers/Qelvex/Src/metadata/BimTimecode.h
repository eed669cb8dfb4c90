// The start timecode a clip's BiM file holds.
//
// Each frame of the MP4 file has a 1024-byte block in the BiM file; the
// timecode of the clip's first frame is 8 bytes at 0x1000C past the block of
// the file's frameOffset. The first four are BCD: frames, seconds, minutes,
// hours, each high digit first. The frames byte's high nibble carries the
// frame tens in its two low bits and the drop-frame mark in the next one:
// 0-3 count without dropping, 4-7 with dropping (tens 0-3 each); the top bit
// is a flag that does not change the number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "clip/MediaFileDescriptor.h"

namespace Qelvex {

inline constexpr std::uint64_t kBimTimecodeBase = 0x1000C;
inline constexpr std::uint64_t kBimBytesPerFrame = 1024;
inline constexpr std::size_t kBimTimecodeSize = 8;

inline std::uint64_t BimTimecodeOffset(std::uint32_t frameOffset) {
  return std::uint64_t(frameOffset) * kBimBytesPerFrame + kBimTimecodeBase;
}

// "HH:MM:SS:FF" and a NUL; ';' separators for a drop-frame timecode.
using TimecodeText = std::array<char, 12>;

bool IsDropFrameBimTimecode(std::uint8_t framesByte);

// The frame number of the frames byte, doubled for a clip that counts in
// half steps. Always in [0, 99].
int FrameNumberOfBimTimecode(std::uint8_t framesByte, bool halfStep);

// True when every digit of the first four timecode bytes is a decimal digit
// (the frame tens always are); a block of other bytes holds no timecode.
bool IsDecimalBimTimecode(const std::uint8_t bytes[4]);

// The text of the first four timecode bytes.
TimecodeText FormatBimTimecode(const std::uint8_t bytes[4], bool halfStep);

// Reads the 8 timecode bytes of the file's clip from its BiM file, holding
// the file's read lock. False when the BiM path is empty, the file is not
// there or cannot be opened, or fewer than 8 bytes could be read.
bool ReadBimTimecode(const MediaFileDescriptor& file, std::uint8_t bytes[kBimTimecodeSize]);

}  // namespace Qelvex
