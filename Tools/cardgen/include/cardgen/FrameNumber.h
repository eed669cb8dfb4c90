// Reads back the frame number that the generator draws on every picture, so
// that tests can tell decoded frames apart by number.
#pragma once

#include <cstdint>
#include <optional>

namespace cardgen {

// luma: the decoded picture's Y plane (8-bit, `stride` bytes per row) at the
// card's full width and height. Returns nothing when no number is found.
std::optional<int> ReadFrameNumber(const uint8_t* luma, int stride, int width, int height);

}  // namespace cardgen
