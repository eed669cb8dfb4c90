// What the reconstruction takes from the slice parser, in the form the
// reconstruction chose for the picture (PrepareReconstruction), behind one
// call: WithReconstruction hands the parser this picture's form, and the
// parser only puts each dequantised coefficient at its scan position, closes
// each block with its mismatch parity, and passes each macroblock on to
// Build. What happens to the coefficients is the form's affair:
//  - StoredBlocks: each block in natural order, for an inverse DCT.
//  - SummedBlocks<N>: for a reduced size whose blocks all have at most N
//    outputs, the outputs' product sums (ReducedSums.h) made as the
//    coefficients come, so that the block is never stored, scanned or
//    cleared; built by the averaging reconstruction's summed path.
#pragma once

#include <cstdint>
#include <cstring>

#include "PictureContext.h"
#include "Recon.h"
#include "ReducedSums.h"
#include "Tables.h"

namespace StreamDecoder {

static_assert(sizeof(Macroblock::sums[0]) == kProductOutputs * sizeof(int32_t), "a block's sums");

class StoredBlocks {
 public:
  // One block as it is read.
  struct Block {
    int16_t* blk;
    const uint8_t* scan;
    __attribute__((always_inline)) void Put(int i, int v) { blk[scan[i]] = static_cast<int16_t>(v); }
    // The block's last coefficient, or with coefficient false (and v 0)
    // none: position i then holds the last one already. Positions only
    // grow in a cleared block, so an OR puts a new value and keeps an old.
    __attribute__((always_inline)) void PutLast(int i, int v, bool) {
      blk[scan[i]] = static_cast<int16_t>(blk[scan[i]] | v);
    }
    // Mismatch control (the sum's parity, with last the scan position of
    // the last coefficient), and whether the DC term is the only non-zero
    // coefficient. Without branches: the parity is as good as random. The
    // block comes cleared, so with only position 0 put, coefficient 63 is
    // the toggle alone.
    __attribute__((always_inline)) void Finish(Macroblock& mb, int b, int last, int parity) {
      const int odd = parity & 1;
      blk[63] = static_cast<int16_t>(blk[63] ^ (odd ^ 1));
      mb.dcOnly[b] = (last == 0) & (odd != 0);
    }
  };
  explicit StoredBlocks(const PictureContext& ctx)
      : mCtx(&ctx), mScan(ctx.pic->alternateScan ? kAlternateScan : kZigzagScan) {}
  __attribute__((always_inline)) Block Begin(Macroblock& mb, int b) const { return Block{mb.block[b], mScan}; }
  // A macroblock given up part way: its blocks cleared, as the inverse DCT
  // leaves them for the next.
  static void Abandon(Macroblock& mb) { std::memset(mb.block, 0, sizeof(mb.block)); }
  void Prefetch(const Macroblock& mb) const { PrefetchMacroblock(*mCtx, mb); }
  void Build(Macroblock& mb) const { ReconstructMacroblock(*mCtx, mb); }

 private:
  const PictureContext* mCtx;
  const uint8_t* mScan;
};

template <int N>
class SummedBlocks {
 public:
  struct Block {
    ReducedSums<N> acc;
    const int32_t* rows;  // kProductOutputs per scan position
    int last;             // the last value, for the mismatch control and flat blocks
    __attribute__((always_inline)) void Put(int i, int v) {
      acc.Add(v, rows + kProductOutputs * i);
      last = v;
    }
    // The last coefficient, or with coefficient false (and v 0) none.
    __attribute__((always_inline)) void PutLast(int i, int v, bool coefficient) {
      acc.Add(v, rows + kProductOutputs * i);
      last = coefficient ? v : last;
    }
    // The toggle of coefficient 63 (position 63 of either scan) adds its
    // change times that position's row: always, zero when the parity is
    // odd, as a branch on the parity would mispredict half the time.
    __attribute__((always_inline)) void Finish(Macroblock& mb, int b, int lastPosition, int parity) {
      int x63 = lastPosition == 63 ? last : 0;
      const int even = (parity & 1) ^ 1;
      acc.Add(((x63 ^ 1) - x63) * even, rows + kProductOutputs * 63);
      x63 ^= even;
      mb.dcOnly[b] = lastPosition == 0 && x63 == 0;
      mb.dc[b] = last;
      // Stored flat or not: a few stores cost less than the branch.
      acc.Store(mb.sums[b]);
    }
  };
  explicit SummedBlocks(const PictureContext& ctx) : mCtx(&ctx), mRows(ctx.averaging.sumRows) {}
  __attribute__((always_inline)) Block Begin(Macroblock& mb, int b) const {
    Block s;
    s.acc.Clear();
    s.rows = mRows[mb.fieldDct][b];
    s.last = 0;
    return s;
  }
  static void Abandon(Macroblock&) {}
  void Prefetch(const Macroblock&) const {}
  void Build(Macroblock& mb) const { ReconstructSummed(*mCtx, mb); }

 private:
  const PictureContext* mCtx;
  const int32_t* const (*mRows)[8];  // PictureContext::Averaging::sumRows
};

// Returns read(form) with the form this picture's reconstruction takes its
// macroblocks in; read is instantiated for each.
template <class Read>
__attribute__((always_inline)) inline bool WithReconstruction(const PictureContext& ctx, Read&& read) {
  switch (ctx.averaging.sums) {
    case 16: return read(SummedBlocks<16>(ctx));
    case 8: return read(SummedBlocks<8>(ctx));
    default: return read(StoredBlocks(ctx));
  }
}

}  // namespace StreamDecoder
