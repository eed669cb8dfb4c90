// Reads back the frame number that the generator draws on every picture, so
// that tests can tell decoded frames apart by number.
#pragma once

#include <cstdint>
#include <optional>

namespace cardgen {

// The number is drawn in colour: pass the decoded picture's Cb plane
// (8-bit, 4:2:0, `stride` bytes per row) and the picture's full width and
// height. Returns nothing when no number is found.
std::optional<int> ReadFrameNumber(const uint8_t* cb, int stride, int width, int height);

}  // namespace cardgen
