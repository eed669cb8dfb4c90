// Slices of one picture decoded on a SlicePool. MPEG-2 slices start afresh
// (predictors reset, nothing taken from neighbouring slices), so those of
// different macroblock rows write disjoint parts of the target and may run
// side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SlicePool.h"

namespace StreamDecoder {

// One slice of the picture being decoded: its bytes after the start code.
struct SliceRef {
  const uint8_t* data;
  size_t size;
  int code;
};

struct PictureContext;

// The most threads a caller may ask for.
constexpr int kMaxSliceThreads = 64;

// The instance's pool for threads > 1 (made or remade at that size), or null
// when slices are to be decoded one after another (threads 0 or 1, or no
// thread could be started).
SlicePool* PoolFor(std::unique_ptr<SlicePool>& pool, int threads);

// Decodes the picture's slices on the pool: one task per slice start code,
// which holds one macroblock row's slices in stream order, so every row is
// decoded as a serial decode would. The second field of a P frame without a
// past reference predicts from the field it writes; its slices run in order
// on the calling thread. False when any slice was damaged.
bool DecodeSlicesOnPool(SlicePool& pool, const PictureContext& ctx, const std::vector<SliceRef>& slices);

}  // namespace StreamDecoder
