// The decode of one picture into a host buffer.
#pragma once

#include <cstdint>

#include "ImporterSuites.h"
#include "Rasterkit/Rasterkit.h"
#include "clip/MediaFileDescriptor.h"
#include "video/DecoderInstanceData.h"

namespace Qelvex {

// The decoder's picture type code for an index picture type: I 1, P 2, B 3.
std::int32_t DecoderPictureType(std::uint8_t indexPictureType);

// The renderer layout of a decoding format (0x0A000831 for "yv17",
// 0x09000831 for "yvi7"), RK_PixelFormat_Invalid for any other.
RK_PixelFormat PlanarLayoutOf(std::uint32_t pixelFormat);

// Reads the entry's picture into the decoder's data buffer and decodes it
// into target, predicting from past and future (null when absent), at the
// given resolution shifts. True when the decoder accepted the picture. When
// the picture cannot be read (outside the file's range, larger than the data
// buffer, short read), or the decoder leaves the target unwritten (no
// sequence header seen yet), target is filled with the failure colour
// instead, so it never shows undefined memory or an earlier picture. The
// decoder's data buffer must be open (input contract).
bool ReadVideoFrame(DecoderInstanceData& decoder, const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                    FpixHandle past, FpixHandle future, FpixHandle target, RK_PixelFormat layout, std::int32_t hShift,
                    std::int32_t vShift);

}  // namespace Qelvex
