// Reconstruction: pixels from Macroblock records. Reads no bits. The slice
// parser reaches it through WithReconstruction (ReconInput.h).
#pragma once

#include "PictureContext.h"

namespace StreamDecoder {

// Sets up the reconstruction of the picture ctx describes, before its
// slices: what the averaging reconstruction needs of it (ctx.averaging),
// and the form its macroblocks are taken in.
void PrepareReconstruction(PictureContext& ctx);

// Asks the caches for a share of the target lines a few macroblocks ahead
// of mb (called once for every macroblock of a row, coded or skipped, they
// cover the row) and for reference lines: where ctx.prefetchReferences and
// mb has coded blocks, those its prediction reads, so that they arrive
// while its coefficients are read; without ctx.prefetchReferences, the
// same share ahead as of the target. Only at full size.
void PrefetchMacroblock(const PictureContext& ctx, const Macroblock& mb);

// Whether a frame of this many coded bytes over this many macroblocks is
// to have each coded macroblock's own reference lines asked for
// (ctx.prefetchReferences).
bool PrefetchesReferences(uint32_t frameBytes, int macroblocks);

// One macroblock of stored blocks into ctx.target, at whatever size and
// chroma layout the picture asks for.
void ReconstructMacroblock(const PictureContext& ctx, Macroblock& mb);

// One macroblock whose coded blocks came summed (SummedBlocks), at a reduced
// size (ctx.ReducedSize()).
void ReconstructSummed(const PictureContext& ctx, Macroblock& mb);

// The same from stored blocks, at a reduced size, 4:2:2 chroma taken to
// 4:2:0 as well.
void ReconstructReducedSize(const PictureContext& ctx, Macroblock& mb);

// The chroma residual of a 4:2:2 macroblock at full size taken to 4:2:0
// lines, and added to the chroma the full-size path predicted (as 4:2:0
// chroma) or, for an intra macroblock, put.
void ReconstructChromaTo420(const PictureContext& ctx, Macroblock& mb);

}  // namespace StreamDecoder
