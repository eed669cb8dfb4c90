// Motion-compensated prediction on reduced pictures (width divided by 1, 2
// or 4, height by 1 or 2, or 4 for 4:2:2 chroma). A reduced sample is the
// average of the 2^s full samples it covers, so a vector in full-resolution
// half samples lands on the reduced plane at a fraction of a sample: a
// half, quarter or eighth. A reduced axis interpolates at that fraction
// with four-tap cubic convolution (in 64ths); an unreduced one takes the
// video syntax's half-sample average exactly.
//
// The filter is separable and each pass rounds to samples: across, then
// down. Eight-bit intermediates let both passes run as byte multiply-adds.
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
// where k (set by ReducedTaps) is the reduced sample at or before the
// position. The filters themselves are ReducedFilter (Dsp.h).
struct ReducedTapTable {
  ReducedFilter f[2][8];  // [reduced axis][phase in eighths]
  // The filter of each shift by the position's low three bits, which hold
  // its fraction of a reduced sample for every shift.
  const ReducedFilter* byPosition[3][8];
  ReducedTapTable();
};
extern const ReducedTapTable kReducedTapTable;

inline const ReducedFilter& ReducedTaps(McAxis axis, int& k) {
  k = axis.halfSamples >> (axis.shift + 1);
  return *kReducedTapTable.byPosition[axis.shift][axis.halfSamples & 7];
}

// The two passes over a w x h block whose window (w + 3 samples of h + 3
// rows) starts at src, the sample left of and above the first position;
// a pass with the identity taps is left out.
void ReducedMc(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& fx,
               const ReducedFilter& fy, int w, int h, bool average, const Dsp& dsp);

// The prediction of a block whose taps read outside the plane: from a
// window of its samples with the plane's edges repeated.
void PredictReducedAtEdge(uint8_t* dst, int dstStride, const ReducedPlane& ref, int x0, int y0,
                          const ReducedFilter& fx, const ReducedFilter& fy, int w, int h, bool average,
                          const Dsp& dsp);

// Predicts a w x h block (w 16, 8, 4 or 2; h <= 16) into dst, or averages
// into it (bidirectional and dual-prime second predictions), through the
// instance's kernels. Samples outside the plane repeat its edge.
inline void PredictReduced(uint8_t* dst, int dstStride, const ReducedPlane& ref, McAxis x, McAxis y, int w, int h,
                           bool average, const Dsp& dsp) {
  int kx, ky;
  const ReducedFilter& fx = ReducedTaps(x, kx);
  const ReducedFilter& fy = ReducedTaps(y, ky);
  const int x0 = kx - 1, y0 = ky - 1;
  if (x0 >= 0 && y0 >= 0 && x0 + w + kReducedTaps - 1 <= ref.width && y0 + h + kReducedTaps - 1 <= ref.height)
    ReducedMc(dst, dstStride, ref.base + std::ptrdiff_t(y0) * ref.stride + x0, ref.stride, fx, fy, w, h, average,
              dsp);
  else
    PredictReducedAtEdge(dst, dstStride, ref, x0, y0, fx, fy, w, h, average, dsp);
}

// The same for both chroma planes, at one position and vector.
void PredictReducedPair(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr, const ReducedPlane& cb,
                        const ReducedPlane& cr, McAxis x, McAxis y, int w, int h, bool average, const Dsp& dsp);

// A frame vector in interlaced material whose reduced lines keep the fields
// apart (reduced frame line j belongs to field j & 1): h reduced frame lines
// from `line` (even) of the frame plane, vy in full-resolution half samples
// of frame lines. A shift of d frame lines moves each field's lines to the
// field of parity (p + d) & 1; half lines average the two neighbours. The
// rows every field needs are filtered across once.
void PredictReducedByFields(uint8_t* dst, int dstStride, const ReducedPlane& frame, McAxis x, int vShift, int line,
                            int vy, int w, int h, const Dsp& dsp);
void PredictReducedPairByFields(uint8_t* dstCb, uint8_t* dstCr, int dstStrideCb, int dstStrideCr,
                                const ReducedPlane& cb, const ReducedPlane& cr, McAxis x, int vShift, int line,
                                int vy, int w, int h, const Dsp& dsp);

// The portable kernels (see the pass kernels in Dsp.h), the references the
// others (x86/) equal bit for bit.
void ReducedAcrossC(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f, int w,
                    int h, bool average);
void ReducedDownC(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, const ReducedFilter& f, int w,
                  int h, bool average);
void ReducedAcrossPairC(uint8_t* dst, int dstStride, const uint8_t* srcCb, const uint8_t* srcCr, int srcStride,
                        const ReducedFilter& f, int w, int h);
void ReducedDownPairC(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const uint8_t* src, int srcStride,
                      const ReducedFilter& f, int w, int h, bool average);
void ReducedFieldsDownC(uint8_t* dst, int dstStride, const ReducedFieldParts& parts, int srcStride, int w, int n);
void ReducedFieldsDownPairC(uint8_t* dstCb, uint8_t* dstCr, int dstStride, const ReducedFieldParts& parts,
                            int srcStride, int w, int n);

}  // namespace StreamDecoder
