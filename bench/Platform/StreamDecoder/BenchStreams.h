// The benchmark's streams, made once per run with libavcodec's encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "ElementaryStream.h"

namespace sdbench {

struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<mpeg2dec::CodedFrame> frames;
};

// 1920x1080 interlaced, 24 frames, GOP of 12 with two B pictures: 4:2:0 at
// 35 Mbit/s, or 4:2:2 at 50 Mbit/s. Empty when the encoder refuses.
const Stream& HdStream(bool chroma422);

}  // namespace sdbench
