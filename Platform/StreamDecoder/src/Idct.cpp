#include "Idct.h"

#include <cmath>
#include <cstring>

#include "Dsp.h"

namespace StreamDecoder {

namespace {

// The transform is exact integer arithmetic: each output is a sum of
// coefficient times basis products, rounded once per pass. The vector
// kernels form the same sums in 32-bit lanes and the same rounding, so every
// variant gives the same result bit for bit.
//
// Row pass: z = (sum_u x[u] * kIdctBasis[u][k] + 2^10) >> 11, saturated to
// 16 bits (four fraction bits kept). Column pass: y = (sum_v z[v] *
// kIdctBasis[v][i] + 2^18) >> 19, saturated to 16 bits. The 32-bit sums wrap
// as the lanes do, which only input far outside the coefficient range
// reaches; a wrapped sum is the exact one modulo 2^32 whatever the order of
// the additions, so any grouping of the terms gives the same result.
inline int16_t Saturate16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// One 1-D pass over eight inputs x[0], x[step], ...: the even and odd halves
// of the basis give outputs k and 7 - k. Sums in uint32_t wrap like the
// lanes; products of two 16-bit values are exact in 32 bits.
inline void Pass(const int16_t* x, int step, int16_t* y, int yStep, int shift) {
  const uint32_t round = 1u << (shift - 1);
  for (int k = 0; k < 4; ++k) {
    uint32_t even = round, odd = 0;
    for (int u = 0; u < 8; u += 2) even += uint32_t(int32_t(x[u * step]) * kIdctBasis[u][k]);
    for (int u = 1; u < 8; u += 2) odd += uint32_t(int32_t(x[u * step]) * kIdctBasis[u][k]);
    y[k * yStep] = Saturate16(static_cast<int32_t>(even + odd) >> shift);
    y[(7 - k) * yStep] = Saturate16(static_cast<int32_t>(even - odd) >> shift);
  }
}

inline void Transform(const int16_t* block, int16_t* out) {
  int16_t z[64];
  for (int r = 0; r < 8; ++r) Pass(block + 8 * r, 1, z + 8 * r, 1, kIdctRowShift);
  for (int k = 0; k < 8; ++k) Pass(z + k, 8, out + k, 8, kIdctColumnShift);
}

inline uint8_t Clip8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void IdctPut(int16_t* block, uint8_t* dst, int stride) {
  int16_t out[64];
  Transform(block, out);
  std::memset(block, 0, 64 * sizeof(int16_t));
  for (int r = 0; r < 8; ++r, dst += stride)
    for (int c = 0; c < 8; ++c) dst[c] = Clip8(out[8 * r + c]);
}

void IdctAdd(int16_t* block, uint8_t* dst, int stride) {
  int16_t out[64];
  Transform(block, out);
  std::memset(block, 0, 64 * sizeof(int16_t));
  for (int r = 0; r < 8; ++r, dst += stride)
    for (int c = 0; c < 8; ++c) dst[c] = Clip8(dst[c] + out[8 * r + c]);
}

// A DC-only block is flat: the row pass gives its first row the one value,
// the column pass every sample.
int IdctDcValue(int dc) {
  const int32_t z = Saturate16((dc * kIdctBasis[0][0] + (1 << (kIdctRowShift - 1))) >> kIdctRowShift);
  return Saturate16((z * kIdctBasis[0][0] + (1 << (kIdctColumnShift - 1))) >> kIdctColumnShift);
}

void IdctPutDc(int16_t* block, uint8_t* dst, int stride) {
  uint8_t v = Clip8(IdctDcValue(block[0]));
  block[0] = 0;
  for (int r = 0; r < 8; ++r, dst += stride) std::memset(dst, v, 8);
}

void IdctAddDc(int16_t* block, uint8_t* dst, int stride) {
  int v = IdctDcValue(block[0]);
  block[0] = 0;
  for (int r = 0; r < 8; ++r, dst += stride)
    for (int c = 0; c < 8; ++c) dst[c] = Clip8(dst[c] + v);
}

void IdctReference(const int16_t* in, int16_t* out) {
  static const double kPi = 3.14159265358979323846;
  double cosTab[8][8];
  for (int x = 0; x < 8; ++x)
    for (int u = 0; u < 8; ++u)
      cosTab[x][u] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * kPi / 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) s += cosTab[x][u] * cosTab[y][v] * in[8 * v + u];
      double r = std::floor(s + 0.5);
      if (r < -256) r = -256;
      if (r > 255) r = 255;
      out[8 * y + x] = static_cast<int16_t>(r);
    }
}

void IdctInteger(const int16_t* in, int16_t* out) {
  int16_t o[64];
  Transform(in, o);
  for (int i = 0; i < 64; ++i) out[i] = static_cast<int16_t>(o[i] < -256 ? -256 : (o[i] > 255 ? 255 : o[i]));
}

void InitIdctKernels(IdctKernels& k) {
  k = IdctKernels{.put = IdctPut, .add = IdctAdd, .putDc = IdctPutDc, .addDc = IdctAddDc};
}

}  // namespace StreamDecoder
