// The key under which a clip frame's compressed picture lives in the host's
// raw-frame cache. The synchronous and asynchronous paths make it the same
// way from the clip's cache identity and the frame, so a picture pushed by
// either is found by both.
#pragma once

#include <array>
#include <cstdint>

#include "tessel/Guid.h"

namespace Qelvex {

using RawFrameKey = tessel::utility::Guid;
// 36 characters and a terminating zero.
using RawFrameKeyText = std::array<char, 37>;

// The 128-bit MurmurHash3 of "RawMPEGFrame" and the three numbers as 4
// little-endian bytes each, from the mixer's default state.
RawFrameKey MakeRawFrameKey(std::uint32_t importerID, std::uint32_t streamIndex, std::uint32_t clipFrame);

// Lower-case hexadecimal in groups of 8-4-4-4-12: bytes 3 2 1 0, 5 4, 7 6,
// 8 9, 10 to 15.
RawFrameKeyText FormatKeyText(const RawFrameKey& key);

}  // namespace Qelvex
