// Inverse DCT of one 8x8 block of dequantised coefficients (raster order),
// accurate to the IEEE 1180 limits. The block is cleared afterwards so the
// parser can fill it again without a memset.
#pragma once

#include <cstdint>

namespace StreamDecoder {

// dst = clip(idct(block)), for intra blocks.
void IdctPut(int16_t* block, uint8_t* dst, int stride);
// dst = clip(dst + idct(block)), for residuals on a prediction.
void IdctAdd(int16_t* block, uint8_t* dst, int stride);
// Same for a block whose only non-zero coefficient is the DC term.
void IdctPutDc(int16_t* block, uint8_t* dst, int stride);
void IdctAddDc(int16_t* block, uint8_t* dst, int stride);

// Reference transform in double precision, rounded; used by tests.
void IdctReference(const int16_t* in, int16_t* out);
// Integer transform into signed output without clipping; used by tests.
void IdctInteger(const int16_t* in, int16_t* out);

}  // namespace StreamDecoder
