// Inverse DCT at the reduced sizes: each block's transform evaluates the box
// averages of its samples directly.
#pragma once

#include <cstdint>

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
int ReducedBasisSize(ReducedBasis b);

struct Dsp;

// Reduced inverse DCT of block (horizontal basis h, vertical v) into the
// area it covers, put or added with clipping; clears block. Floating point
// from the averaged basis: the reference for the form below.
void ReducedIdct(int16_t* block, ReducedBasis h, ReducedBasis v, uint8_t* dst, int stride, bool add);

// The same through the instance's full-size kernels: the 8x8 inverse DCT
// (dcOnly: of a block with only its DC term), then box averages. A residual
// outside -127..126, which the kernels' 8-bit output cannot carry, takes
// the floating-point form.
void ReducedIdctFast(int16_t* block, bool dcOnly, ReducedBasis h, ReducedBasis v, uint8_t* dst, int stride, bool add,
                     const Dsp& dsp);

}  // namespace StreamDecoder
