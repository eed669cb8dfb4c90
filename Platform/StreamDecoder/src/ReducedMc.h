// Motion-compensated prediction on reduced pictures (width divided by 1, 2
// or 4, height by 1 or 2, or 4 for 4:2:2 chroma). A reduced sample is the
// average of the 2^s full samples it covers, so a vector in full-resolution
// half samples lands on the reduced plane at a fraction of a sample: a
// half, quarter or eighth. A reduced axis interpolates at that fraction
// with four-tap cubic convolution (in 64ths); an unreduced one takes the
// video syntax's half-sample average exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Dsp.h"

namespace StreamDecoder {

// A reduced reference plane: a frame, or one field of it.
struct ReducedPlane {
  const uint8_t* base;
  int stride, width, height;
};

// One axis of a prediction: the reduction shift s, and the position of the
// block's first sample in full-resolution half samples (its reduced
// position << s, doubled, plus the vector).
struct McAxis {
  int shift;
  int halfSamples;
};

// The filter for an axis: taps on samples k - 1 .. k + 2, summing to 64,
// where k (set here) is the reduced sample at or before the position.
constexpr int kTaps = 4;
struct ReducedTapTable {
  int16_t t[2][8][kTaps];  // [reduced axis][phase in eighths]
  ReducedTapTable();
};
extern const ReducedTapTable kReducedTapTable;

inline const int16_t* ReducedTaps(McAxis axis, int& k) {
  k = axis.halfSamples >> (axis.shift + 1);
  const int eighths = (axis.halfSamples & ((2 << axis.shift) - 1)) << (2 - axis.shift);
  return kReducedTapTable.t[axis.shift ? 1 : 0][eighths];
}

// The prediction of a block whose taps read outside the plane: from a
// window of its samples with the plane's edges repeated.
void PredictReducedAtEdge(uint8_t* dst, int dstStride, const ReducedPlane& ref, int x0, int y0, const int16_t* tx,
                          const int16_t* ty, int w, int h, bool average, const Dsp& dsp);

// Predicts a w x h block (w 16, 8, 4 or 2; h <= 16) into dst, or averages
// into it (bidirectional and dual-prime second predictions), through the
// instance's kernel. Samples outside the plane repeat its edge.
inline void PredictReduced(uint8_t* dst, int dstStride, const ReducedPlane& ref, McAxis x, McAxis y, int w, int h,
                           bool average, const Dsp& dsp) {
  int kx, ky;
  const int16_t* tx = ReducedTaps(x, kx);
  const int16_t* ty = ReducedTaps(y, ky);
  // The kernels read w + 3 samples of h + 3 rows from the one before.
  const int x0 = kx - 1, y0 = ky - 1;
  if (x0 >= 0 && y0 >= 0 && x0 + w + kTaps - 1 <= ref.width && y0 + h + kTaps - 1 <= ref.height)
    dsp.reducedMc(dst, dstStride, ref.base + std::ptrdiff_t(y0) * ref.stride + x0, ref.stride, tx, ty, w, h, average);
  else
    PredictReducedAtEdge(dst, dstStride, ref, x0, y0, tx, ty, w, h, average, dsp);
}

// The same for both chroma planes, at one position and vector.
inline void PredictReducedPair(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr,
                               const ReducedPlane& cb, const ReducedPlane& cr, McAxis x, McAxis y, int w, int h,
                               bool average, const Dsp& dsp) {
  int kx, ky;
  const int16_t* tx = ReducedTaps(x, kx);
  const int16_t* ty = ReducedTaps(y, ky);
  const int x0 = kx - 1, y0 = ky - 1;
  if (dstStrideCb == dstStrideCr && cb.stride == cr.stride && x0 >= 0 && y0 >= 0 &&
      x0 + w + kTaps - 1 <= cb.width && y0 + h + kTaps - 1 <= cb.height) {
    const std::ptrdiff_t offset = std::ptrdiff_t(y0) * cb.stride + x0;
    dsp.reducedMcPair(dstCb, dstCr, dstStrideCb, cb.base + offset, cr.base + offset, cb.stride, tx, ty, w, h, average);
    return;
  }
  PredictReducedAtEdge(dstCb, dstStrideCb, cb, x0, y0, tx, ty, w, h, average, dsp);
  PredictReducedAtEdge(dstCr, dstStrideCr, cr, x0, y0, tx, ty, w, h, average, dsp);
}

// The kernels (see ReducedMcKernel in Dsp.h). src is the sample left of and
// above the block's first position; rows of w + 3 samples, h + 3 of them.
// A pass with the identity taps {0, 64, 0, 0} is skipped. Otherwise, across
// in 16 bits unrounded, then down: (sum + 2048) >> 12, or a single pass:
// (sum + 32) >> 6; clipped, then averaged into dst rounding up when asked.
// The portable form is the reference the others equal bit for bit.
void ReducedMcC(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx, const int16_t* ty,
                int w, int h, bool average);
void ReducedMcSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const int16_t* tx,
                   const int16_t* ty, int w, int h, bool average);
// Both chroma planes (see ReducedMcPairKernel in Dsp.h): each as above.
void ReducedMcPairC(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                    int srcStride, const int16_t* tx, const int16_t* ty, int w, int h, bool average);
void ReducedMcPairSse2(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr,
                       int srcStride, const int16_t* tx, const int16_t* ty, int w, int h, bool average);

}  // namespace StreamDecoder
