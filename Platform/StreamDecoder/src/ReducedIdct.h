// Inverse DCT of a block averaged down, for both meanings of "reduced" (see
// PictureContext.h): a reduced size, and 4:2:2 chroma taken to 4:2:0 at any
// size. Each block's transform evaluates the box averages of its samples
// directly, as the product of the averaged bases with the coefficients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Dsp.h"

namespace StreamDecoder {

// Basis of a reduced transform: out[n] = sum_k B[n][k] * X[k], with B[n][k]
// the 8-point inverse DCT basis averaged over the samples that output n
// covers. The field forms average lines of one field only.
enum ReducedBasis {
  kBasisFull8,        // 8 outputs
  kBasisPairs4,       // 4: lines 0,1 | 2,3 | 4,5 | 6,7
  kBasisQuads2,       // 2: lines 0-3 | 4-7
  kBasisFieldPairs4,  // 4: lines 0,2 | 1,3 | 4,6 | 5,7
  kBasisFieldQuads2,  // 2: lines 0,2,4,6 | 1,3,5,7
  kBasisCount
};

// Outputs of a basis.
constexpr int ReducedBasisSize(ReducedBasis b) {
  return b == kBasisFull8 ? 8 : (b == kBasisPairs4 || b == kBasisFieldPairs4) ? 4 : 2;
}

// The bases in fixed point, B * 2^14 (all within +-0.5), and the same
// paired for multiply-add: (B[n][2j] & 0xFFFF) | B[n][2j + 1] << 16.
struct ReducedIdctTables {
  alignas(16) int16_t b[kBasisCount][8][8];
  int32_t pairs[kBasisCount][8][4];
  ReducedIdctTables();
};
extern const ReducedIdctTables kReducedIdctTables;

// Larger reductions (8 x 4, 4 x 8 and 8 x 8 outputs) take the separable
// fixed-point transform, columns first:
//   Z[m][u] = sat16((sum_k Bv[m][k] X[k][u] + 2^(kDownShift-1)) >> kDownShift)
//   Y[m][n] = (sum_u Bh[n][u] Z[m][u] + 2^(kAcrossShift-1)) >> kAcrossShift
// Z keeps three fraction bits; no legal block (coefficients within
// -2048..2047) comes near the saturation but the worst-case columns of
// the unreduced basis, and the sums fit 32 bits for any block.
constexpr int kDownShift = 14 - 3, kAcrossShift = 14 + 3;

// Reductions to at most kProductOutputs outputs (4 x 4, 8 x 2, 2 x 8 and
// smaller) are one product instead:
//   Y[o] = sat16((sum_{k,u} X[k][u] P[o][k][u] + 2^(kProductShift-1)) >> kProductShift)
// with P = round(B_v[m][k] B_h[n][u] 2^kProductShift) for output o = m outW + n,
// summed in wrapping 32-bit arithmetic (legal blocks stay below 2^30; only
// hostile ones wrap, the same way in every variant). Kept by coefficient
// pair (X[k][2i], X[k][2i + 1]) so that a kernel visits only the pairs that
// hold a coefficient: most blocks hold a handful.
constexpr int kProductShift = 16, kProductOutputs = 16, kProductPairs = 32;
constexpr bool ReducedIsProduct(int outW, int outH) { return outW * outH <= kProductOutputs; }
struct ReducedProductTables {
  // [horizontal][vertical][pair][output][member]; outputs past the
  // reduction's count are zero.
  alignas(32) int16_t p[kBasisCount][kBasisCount][kProductPairs][kProductOutputs][2];
  ReducedProductTables();
};
extern const ReducedProductTables kReducedProductTables;

// The product form's outputs as 16 bytes, row m at m * W (W * H <= 16):
// rows gathered into two words and back, so that a vector load or store
// never meets a narrower store in flight.
template <int W, int H>
inline void ReducedRowsLoad(const uint8_t* dst, int stride, uint64_t& lo, uint64_t& hi) {
  uint64_t w[2] = {0, 0};
  for (int m = 0; m < H; ++m) {
    uint64_t r = 0;
    std::memcpy(&r, dst + std::ptrdiff_t(m) * stride, W);
    w[(m * W) >> 3] |= r << (((m * W) & 7) * 8);
  }
  lo = w[0];
  hi = w[1];
}

template <int W, int H>
inline void ReducedRowsStore(uint8_t* dst, int stride, uint64_t lo, uint64_t hi) {
  const uint64_t w[2] = {lo, hi};
  for (int m = 0; m < H; ++m) {
    const uint64_t r = w[(m * W) >> 3] >> (((m * W) & 7) * 8);
    std::memcpy(dst + std::ptrdiff_t(m) * stride, &r, W);
  }
}

// Kernels (see ReducedIdctKernel in Dsp.h): Y put, or added, into the
// outputs' area of dst with clipping; the block is cleared. The portable
// form is the reference the others equal bit for bit.
void ReducedIdctC(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add);
void ReducedIdctBlocksC(const ReducedIdctBlock* blocks, int count, int horizontal, bool add);

// A flat W x h block of value dc, put or added with clipping.
template <int W>
inline void ReducedFlat(int dc, uint8_t* dst, int stride, int h, bool add) {
  auto clip = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  if (!add) {
    const uint8_t v = clip(dc);
    for (int m = 0; m < h; ++m, dst += stride) std::memset(dst, v, W);
    return;
  }
  for (int m = 0; m < h; ++m, dst += stride)
    for (int n = 0; n < W; ++n) dst[n] = clip(dst[n] + dc);
}

// A block of only its DC term, flat at DC / 8; clears it.
inline void ReducedIdctFlat(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  const int dc = (block[0] + 4) >> 3;
  block[0] = 0;
  const int outH = ReducedBasisSize(ReducedBasis(vertical));
  switch (ReducedBasisSize(ReducedBasis(horizontal))) {
    case 8: ReducedFlat<8>(dc, dst, stride, outH, add); break;
    case 4: ReducedFlat<4>(dc, dst, stride, outH, add); break;
    default: ReducedFlat<2>(dc, dst, stride, outH, add); break;
  }
}

// The exact transform in floating point, rounded, put or added with
// clipping; clears block. The yardstick for the fixed-point form.
void ReducedIdct(int16_t* block, ReducedBasis h, ReducedBasis v, uint8_t* dst, int stride, bool add);

}  // namespace StreamDecoder
