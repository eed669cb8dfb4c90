// Reconstruction: pixels from Macroblock records. Reads no bits.
#pragma once

#include "PictureContext.h"

namespace StreamDecoder {

// Sets what the averaging reconstruction and its coefficient stores need of
// the picture ctx describes (ctx.averaging), before its slices.
void PrepareAveraging(PictureContext& ctx);

// One macroblock into ctx.target, at whatever size and chroma layout the
// picture asks for.
void ReconstructMacroblock(const PictureContext& ctx, Macroblock& mb);

// The same at a reduced size (ctx.ReducedSize()), 4:2:2 chroma taken to
// 4:2:0 as well.
void ReconstructReducedSize(const PictureContext& ctx, Macroblock& mb);

// The chroma residual of a 4:2:2 macroblock at full size taken to 4:2:0
// lines, and added to the chroma the full-size path predicted (as 4:2:0
// chroma) or, for an intra macroblock, put.
void ReconstructChromaTo420(const PictureContext& ctx, Macroblock& mb);

}  // namespace StreamDecoder
