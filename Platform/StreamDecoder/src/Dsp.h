// The per-CPU kernels an instance uses, chosen once from the processor's
// features (the one place that decides), with the portable ones as the
// reference every variant must match bit for bit.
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
// Four-tap prediction of a w x h reduced block, taps tx across and ty down,
// from w + 3 samples of h + 3 rows at src (see ReducedMc.h).
using ReducedMcKernel = void (*)(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx,
                                 const int16_t* ty, int w, int h, bool average);
// The same for both chroma planes at one position and vector (planes of
// one stride).
using ReducedMcPairKernel = void (*)(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* srcCb,
                                     const uint8_t* srcCr, int srcStride, const int16_t* tx, const int16_t* ty, int w,
                                     int h, bool average);

struct Dsp {
  const char* name;
  IdctKernel idctPut;
  IdctKernel idctAdd;
  // The same for a block whose only non-zero coefficient is the DC term:
  // a flat block put, or added and clipped.
  IdctKernel idctPutDc;
  IdctKernel idctAddDc;
  const McKernel (*mc)[2][4];  // [average][width 16 / 8][hx * 2 + hy]
  const McPairKernel (*mcPair)[4];  // [average][hx * 2 + hy]
  ReducedIdctKernel reducedIdct;
  ReducedMcKernel reducedMc;
  ReducedMcPairKernel reducedMcPair;
};

enum DspLevel { kDspPortable = 0, kDspSse2 = 1, kDspAvx2 = 2, kDspBest = kDspAvx2 };

// The best variant at or below maxLevel that this processor runs.
const Dsp& SelectDsp(int maxLevel);

// Each variant, for tests; null when not built or not runnable here.
const Dsp* DspVariant(int level);

}  // namespace StreamDecoder
