// Motion-compensated prediction of one block from a reference plane, at
// half-sample precision, with the rounding of the MPEG-2 video syntax.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Dsp.h"

namespace StreamDecoder {

// A reference plane as a prediction sees it: a frame, or one field of it
// (base on the field's first line, stride twice the frame's).
struct RefPlane {
  const uint8_t* base;
  int stride;
  int width;
  int height;
};

// v held to [lo, hi]: a coordinate taken to the plane's edge, which a
// prediction repeats past it.
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Predicts a w x h block (w 16 or 8, h up to 16) whose top-left integer
// sample in ref is (x, y), with half-sample flags hx, hy. average = true
// averages into what dst already holds (the second prediction of a
// bidirectional or dual-prime macroblock). Samples outside the plane repeat
// its edge, so no vector reads outside it.
// dsp picks the kernels; null means the portable ones.
void PredictBlockSlow(uint8_t* dst, int dstStride, const RefPlane& ref, int x, int y, int hx, int hy, int w, int h,
                      bool average, const Dsp* dsp);
void PredictChromaSlow(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr, const RefPlane& cb,
                       const RefPlane& cr, int x, int y, int hx, int hy, int h, bool average, const Dsp* dsp);

// Inline for the common case, a block inside the plane; the rest is out of line.
inline void PredictBlock(uint8_t* dst, int dstStride, const RefPlane& ref, int x, int y, int hx, int hy, int w, int h,
                         bool average, const Dsp* dsp = nullptr) {
  if (dsp && x >= 0 && y >= 0 && x + w + hx <= ref.width && y + h + hy <= ref.height) {
    dsp->mc.block[average][w == 16 ? 0 : 1][hx * 2 + hy](dst, dstStride,
                                                         ref.base + std::ptrdiff_t(y) * ref.stride + x, ref.stride,
                                                         h);
    return;
  }
  PredictBlockSlow(dst, dstStride, ref, x, y, hx, hy, w, h, average, dsp);
}

// Both chroma blocks of an area (w 8), with the same position and vector in
// each plane: one kernel call for the two where the planes share a stride.
inline void PredictChroma(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr, const RefPlane& cb,
                          const RefPlane& cr, int x, int y, int hx, int hy, int h, bool average, const Dsp* dsp) {
  if (dsp && dstStrideCb == dstStrideCr && cb.stride == cr.stride && cb.width == cr.width && cb.height == cr.height &&
      x >= 0 && y >= 0 && x + 8 + hx <= cb.width && y + h + hy <= cb.height) {
    const std::ptrdiff_t offset = std::ptrdiff_t(y) * cb.stride + x;
    dsp->mc.pair[average][hx * 2 + hy](dstCb, dstCr, dstStrideCb, cb.base + offset, cr.base + offset, cb.stride, h);
    return;
  }
  PredictChromaSlow(dstCb, dstCr, dstStrideCb, dstStrideCr, cb, cr, x, y, hx, hy, h, average, dsp);
}

// The same without edge handling; the block (w + hx) x (h + hy) must lie
// inside the plane. Exposed for tests and benchmarks.
void PredictBlockInside(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int hx, int hy, int w, int h,
                        bool average, const Dsp* dsp = nullptr);

}  // namespace StreamDecoder
