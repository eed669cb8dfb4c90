// The per-CPU kernels an instance uses, chosen once from the processor's
// features (the one place that decides), with the portable ones as the
// reference every variant must match bit for bit. The instruction-set forms
// live in x86/.
#pragma once

#include <cstdint>

namespace StreamDecoder {

// Predicts h rows of a 16- or 8-sample wide block from src (see MotionComp.h).
using McKernel = void (*)(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int h);
// Predicts h rows of both chroma planes' 8-sample wide blocks, at the same
// position and vector in each (planes of one stride).
using McPairKernel = void (*)(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* srcCb,
                              const uint8_t* srcCr, int srcStride, int h);
// Inverse DCT of an 8x8 block into (put) or onto (add) dst; clears the block.
using IdctKernel = void (*)(int16_t* block, uint8_t* dst, int stride);
// Reduced inverse DCT of an 8x8 block (horizontal and vertical ReducedBasis)
// put or added with clipping into the outputs' area of dst; clears the block.
using ReducedIdctKernel = void (*)(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add);
// A macroblock's coded blocks through the reduced inverse DCT at one
// horizontal basis, in one call: each put or added into its own area with
// its own vertical basis, a block of only its DC term (dcOnly) flat at
// (DC + 4) >> 3; clears the blocks.
struct ReducedIdctBlock {
  int16_t* block;
  uint8_t* dst;
  int stride;
  int vertical;
  bool dcOnly;
};
using ReducedIdctBlocksKernel = void (*)(const ReducedIdctBlock* blocks, int count, int horizontal, bool add);
// The same where the coefficient loops summed each block's outputs as
// they read it (ReducedSums.h): per block its kProductOutputs sums, or, for
// a block of only its DC term, that term (flat at (DC + 4) >> 3).
struct ReducedSumsBlock {
  const int32_t* sums;
  uint8_t* dst;
  int stride;
  int vertical;
  int dc;
  bool dcOnly;
};
using ReducedSumsBlocksKernel = void (*)(const ReducedSumsBlock* blocks, int count, int horizontal, bool add);
// One phase of the reduced prediction filter: four taps in 64ths on
// samples k - 1 .. k + 2, summing to 64, and the same as byte pairs
// ((t0, t1) and (t2, t3), eight times each) for multiply-add kernels.
constexpr int kReducedTaps = 4;
struct ReducedFilter {
  alignas(16) int8_t pairs[2][16];
  int16_t t[kReducedTaps];
  bool identity;  // {0, 64, 0, 0}
};
// One pass of the reduced prediction filter over a w x h block: across,
// out(r, c) from src[r * srcStride + c + j], or down, from
// src[(r + j) * srcStride + c], j = 0 .. 3; (sum + 32) >> 6 clipped, then
// averaged into dst rounding up when asked.
using ReducedPassKernel = void (*)(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                   const ReducedFilter& f, int w, int h, bool average);
// Both chroma planes at once: across from Cb and Cr (one stride) into rows
// of 2w samples, Cb's w then Cr's; down from such rows into the two planes.
using ReducedAcrossPairKernel = void (*)(uint8_t* dst, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                                         int srcStride, const ReducedFilter& f, int w, int h);
using ReducedDownPairKernel = void (*)(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* src,
                                       int srcStride, const ReducedFilter& f, int w, int h, bool average);
// The downs of a frame vector's two fields in one call: field p (dst rows
// p, p + 2, ...) is the down of part p, or with two parts per field the
// average rounding up of the downs of parts p and p + 1 (in that order);
// n rows per field, taps srcStride apart. The pair form writes rows of 2w
// samples (Cb's w, then Cr's) to the two planes.
struct ReducedFieldParts {
  const uint8_t* src[3];
  const ReducedFilter* f[3];
  int count;  // parts per field, 1 or 2
};
using ReducedFieldsDownKernel = void (*)(uint8_t* dst, int dstStride, const ReducedFieldParts& parts, int srcStride,
                                         int w, int n);
using ReducedFieldsDownPairKernel = void (*)(uint8_t* dstCb, uint8_t* dstCr, int dstStride,
                                             const ReducedFieldParts& parts, int srcStride, int w, int n);

// Each module's table. Its portable level (Init...Kernels, beside the
// module's portable kernels) is the reference the others (x86/) equal bit
// for bit.
struct IdctKernels {
  IdctKernel put, add;
  // The same for a block whose only non-zero coefficient is the DC term: a
  // flat block put, or added and clipped.
  IdctKernel putDc, addDc;
};
struct McKernels {
  const McKernel (*block)[2][4];  // [average][width 16 / 8][hx * 2 + hy]
  const McPairKernel (*pair)[4];  // [average][hx * 2 + hy]
};
struct ReducedIdctKernels {
  ReducedIdctKernel block;
  ReducedIdctBlocksKernel macroblock;
};
struct ReducedSumsKernels {
  ReducedSumsBlocksKernel macroblock;
  // Whether the reconstruction takes small reduced blocks summed while the
  // slice parser reads them (SummedBlocks); the portable level takes them
  // stored, for the reduced inverse DCT, the reference path.
  bool inCoefficientLoops;
};
struct ReducedMcKernels {
  ReducedPassKernel across, down;
  ReducedAcrossPairKernel acrossPair;
  ReducedDownPairKernel downPair;
  ReducedFieldsDownKernel fieldsDown;
  ReducedFieldsDownPairKernel fieldsDownPair;
};

void InitIdctKernels(IdctKernels& k);
void InitMcKernels(McKernels& k);
void InitReducedIdctKernels(ReducedIdctKernels& k);
void InitReducedSumsKernels(ReducedSumsKernels& k);
void InitReducedMcKernels(ReducedMcKernels& k);

// The kernels of one level, one table per module.
struct Dsp {
  const char* name;
  IdctKernels idct;
  McKernels mc;
  ReducedIdctKernels reducedIdct;
  ReducedSumsKernels reducedSums;
  ReducedMcKernels reducedMc;
};

enum DspLevel {
  kDspPortable = 0,
  kDspSse2 = 1,
  kDspAvx2 = 2,
  kDspAvx512 = 3,  // with VNNI
  kDspBest = kDspAvx512
};

// The best variant at or below maxLevel that this processor runs.
const Dsp& SelectDsp(int maxLevel);

// Each variant, for tests; null when not built or not runnable here.
const Dsp* DspVariant(int level);

}  // namespace StreamDecoder
