// Motion-compensated prediction on reduced pictures (width divided by 1, 2
// or 4, height by 1 or 2, or 4 for 4:2:2 chroma). A reduced sample is the
// average of the 2^s full samples it covers, so predicting it at a
// full-resolution vector means interpolating the reduced plane at a
// fractional position: six-tap Lanczos interpolation (in 64ths) for
// whole-sample vectors, and the mean of the two
// neighbouring whole-sample predictions for half-sample ones, as the
// full-size half-sample average does. Without reduction the taps fall back
// to the exact half-sample rounding of the video syntax.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Predicts a w x h block (w, h <= 16) into dst, or averages into it
// (bidirectional and dual-prime second predictions). Samples outside the
// plane repeat its edge. portable holds it to the portable kernel.
void PredictReduced(uint8_t* dst, int dstStride, const ReducedPlane& ref, McAxis x, McAxis y, int w, int h,
                    bool average, bool portable = false);

// The filter for an axis: kTaps taps on samples k - kTapsBefore onwards,
// summing to 64, where k (set here) is the reduced sample at or before the
// position.
constexpr int kTaps = 6, kTapsBefore = 2;
const int16_t* ReducedTaps(McAxis axis, int& k);

// The filtering of one w x h block (w 16, 8, 4 or 2) from its window: src
// is the sample kTapsBefore left of and above the block's first tap
// position, rows stride apart, each with w + kTaps - 1 samples, and at
// least 13 when w < 8. The portable form is the reference; the SSE2 form
// equals it bit for bit.
void ReducedMcC(uint8_t* dst, int dstStride, const uint8_t* src, std::ptrdiff_t stride, const int16_t* tx,
                const int16_t* ty, int w, int h, bool average);
void ReducedMcSse2(uint8_t* dst, int dstStride, const uint8_t* src, std::ptrdiff_t stride, const int16_t* tx,
                   const int16_t* ty, int w, int h, bool average);

}  // namespace StreamDecoder
