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

// The basis in 1.15 fixed point: round(2^15 * c(u) / 2 * cos((2k + 1) u pi / 16))
// at [u][k], c(0) = 1 / sqrt(2), c(u) = 1 otherwise; and the shifts that
// round the row pass (keeping four fraction bits) and the column pass.
inline constexpr int16_t kIdctBasis[8][8] = {
    {11585, 11585, 11585, 11585, 11585, 11585, 11585, 11585},
    {16069, 13623, 9102, 3196, -3196, -9102, -13623, -16069},
    {15137, 6270, -6270, -15137, -15137, -6270, 6270, 15137},
    {13623, -3196, -16069, -9102, 9102, 16069, 3196, -13623},
    {11585, -11585, -11585, 11585, 11585, -11585, -11585, 11585},
    {9102, -16069, 3196, 13623, -13623, -3196, 16069, -9102},
    {6270, -15137, 15137, -6270, -6270, 15137, -15137, 6270},
    {3196, -9102, 13623, -16069, 16069, -13623, 9102, -3196},
};
constexpr int kIdctRowShift = 11;
constexpr int kIdctColumnShift = 19;
// The value every sample of a DC-only block takes.
int IdctDcValue(int dc);

// Reference transform in double precision, rounded; used by tests.
void IdctReference(const int16_t* in, int16_t* out);
// Integer transform into signed output without clipping; used by tests.
void IdctInteger(const int16_t* in, int16_t* out);

}  // namespace StreamDecoder
