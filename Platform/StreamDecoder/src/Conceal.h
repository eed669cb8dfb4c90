// What a picture shows where its slices did not reach.
#pragma once

#include "PictureContext.h"

namespace StreamDecoder {

// Fills a damaged macroblock from the past reference (grey without one).
void ConcealMacroblock(const PictureContext& ctx, int mbx, int mby);

// The whole picture grey, for a frame of which nothing could be decoded.
void FillGrey(const Frame& f, int width, int height);

}  // namespace StreamDecoder
