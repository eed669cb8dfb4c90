// The output size of a source-video request, chosen from the formats the
// host accepts.
#pragma once

#include <cstdint>

#include "ImporterSDK.h"

namespace Qelvex {

struct OutputChoice {
  enum Kind {
    kDecoded,
    kCompressed,
    kNone
  } kind = kNone;
  std::int32_t hShift = 0;  // 0 full, 1 half, 2 quarter width
  std::int32_t vShift = 0;  // 0 full, 1 half height
};

// No formats: full size. First format compressed ("@M40"): kCompressed.
// Otherwise the first format in the clip's decoding format (or 0) at full,
// half or quarter width (or 0) and full or half height (or 0); kNone when no
// format qualifies.
OutputChoice ChooseOutputFormat(const FrameFormat* formats, std::int32_t formatCount, std::uint32_t nativeFormat,
                                std::uint32_t frameWidth, std::uint32_t frameHeight);

}  // namespace Qelvex
