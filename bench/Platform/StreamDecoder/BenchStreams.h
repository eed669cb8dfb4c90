// The benchmark's streams, made once per run with libavcodec's encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "ElementaryStream.h"

namespace sdbench {

struct Stream {
  const char* label = "";
  std::vector<uint8_t> bytes;
  std::vector<mpeg2dec::CodedFrame> frames;
};

// 1920x1080 interlaced streams, 0 to 2:
//   0: 4:2:0 at 35 Mbit/s, 24 frames, GOP of 12 with two B pictures;
//   1: 4:2:2 at 50 Mbit/s, the same structure;
//   2: 4:2:2 at 50 Mbit/s with sensor-like grain on every frame, 30 frames,
//      GOP of 15 with two B pictures (the encoder spends the rate on
//      coefficients, as on a camera's dark or high-gain pictures).
// Frames empty when the encoder refuses.
constexpr int kStreams = 3;
const Stream& HdStream(int which);

}  // namespace sdbench
