// The slice and macroblock syntax.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PictureContext.h"

namespace StreamDecoder {

// Reads one slice (its bytes after the start code) into Macroblock records
// and hands each to the reconstruction; false when the slice is damaged.
// Macroblocks decoded before the damage stay marked in ctx.mbDone.
bool DecodeSlice(const PictureContext& ctx, const uint8_t* data, size_t size, int sliceCode);

}  // namespace StreamDecoder
