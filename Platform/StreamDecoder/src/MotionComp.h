// Motion-compensated prediction of one block from a reference plane, at
// half-sample precision, with the rounding of the MPEG-2 video syntax.
#pragma once

#include <cstdint>

namespace StreamDecoder {

struct Dsp;

// A reference plane as a prediction sees it: a frame, or one field of it
// (base on the field's first line, stride twice the frame's).
struct RefPlane {
  const uint8_t* base;
  int stride;
  int width;
  int height;
};

// Predicts a w x h block (w 16 or 8, h up to 16) whose top-left integer
// sample in ref is (x, y), with half-sample flags hx, hy. average = true
// averages into what dst already holds (the second prediction of a
// bidirectional or dual-prime macroblock). Samples outside the plane repeat
// its edge, so no vector reads outside it.
// dsp picks the kernels; null means the portable ones.
void PredictBlock(uint8_t* dst, int dstStride, const RefPlane& ref, int x, int y, int hx, int hy, int w, int h,
                  bool average, const Dsp* dsp = nullptr);

// Both chroma blocks of an area (w 8), with the same position and vector in
// each plane: one kernel call for the two where the planes share a stride.
void PredictChroma(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr, const RefPlane& cb,
                   const RefPlane& cr, int x, int y, int hx, int hy, int h, bool average, const Dsp* dsp);

// The same without edge handling; the block (w + hx) x (h + hy) must lie
// inside the plane. Exposed for tests and benchmarks.
void PredictBlockInside(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int hx, int hy, int w, int h,
                        bool average, const Dsp* dsp = nullptr);

}  // namespace StreamDecoder
