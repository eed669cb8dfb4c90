// How a coded block's dequantised coefficients reach the reconstruction, as
// the coefficient loops read them. The reconstruction chooses the form per
// picture (WithCoefficientStore); the loops only put each coefficient at its
// scan position and close the block with its mismatch parity.
//  - BlockStore: the block in natural order, for an inverse DCT.
//  - SumStore<N>: for a reduced size whose blocks all have at most N
//    outputs, the outputs' product sums (ReducedSums.h) made as the
//    coefficients come, so that the block is never stored, scanned or
//    cleared.
#pragma once

#include <cstdint>
#include <cstring>

#include "PictureContext.h"
#include "ReducedSums.h"
#include "Tables.h"

namespace StreamDecoder {

static_assert(sizeof(Macroblock::sums[0]) == kProductOutputs * sizeof(int32_t), "a block's sums");

struct BlockStore {
  // One block as it is read.
  struct Block {
    int16_t* blk;
    const uint8_t* scan;
    __attribute__((always_inline)) void Put(int i, int v) { blk[scan[i]] = static_cast<int16_t>(v); }
    // Mismatch control (the sum's parity, with last the scan position of
    // the last coefficient), and whether the DC term is the only non-zero
    // coefficient.
    __attribute__((always_inline)) void Finish(Macroblock& mb, int b, int last, int parity) {
      if (!(parity & 1)) blk[63] ^= 1;
      mb.dcOnly[b] = last == 0 && blk[63] == 0;
    }
  };
  const uint8_t* scan;
  __attribute__((always_inline)) Block Begin(Macroblock& mb, int b) const { return Block{mb.block[b], scan}; }
  // A macroblock given up part way: its blocks cleared, as the inverse DCT
  // leaves them for the next.
  static void Abandon(Macroblock& mb) { std::memset(mb.block, 0, sizeof(mb.block)); }
};

template <int N>
struct SumStore {
  struct Block {
    ReducedSums<N> acc;
    const int32_t* rows;  // kProductOutputs per scan position
    int last;             // the last value, for the mismatch control and flat blocks
    __attribute__((always_inline)) void Put(int i, int v) {
      acc.Add(v, rows + kProductOutputs * i);
      last = v;
    }
    // The toggle of coefficient 63 (position 63 of either scan) adds its
    // change times that position's row.
    __attribute__((always_inline)) void Finish(Macroblock& mb, int b, int lastPosition, int parity) {
      int x63 = lastPosition == 63 ? last : 0;
      if (!(parity & 1)) {
        acc.Add((x63 ^ 1) - x63, rows + kProductOutputs * 63);
        x63 ^= 1;
      }
      mb.dcOnly[b] = lastPosition == 0 && x63 == 0;
      mb.dc[b] = last;
      if (!mb.dcOnly[b]) acc.Store(mb.sums[b]);
    }
  };
  const int32_t* const (*rows)[8];  // PictureContext::Averaging::sumRows
  __attribute__((always_inline)) Block Begin(Macroblock& mb, int b) const {
    Block s;
    s.acc.Clear();
    s.rows = rows[mb.fieldDct][b];
    s.last = 0;
    return s;
  }
  static void Abandon(Macroblock&) {}
};

// Returns read(store) with the store this picture's reconstruction takes its
// blocks from (PrepareAveraging chose it); read is instantiated for each.
template <class Read>
__attribute__((always_inline)) inline bool WithCoefficientStore(const PictureContext& ctx, Read&& read) {
  const PictureContext::Averaging& a = ctx.averaging;
  switch (a.sums) {
    case 16: return read(SumStore<16>{a.sumRows});
    case 8: return read(SumStore<8>{a.sumRows});
    default: return read(BlockStore{ctx.pic->alternateScan ? kAlternateScan : kZigzagScan});
  }
}

}  // namespace StreamDecoder
