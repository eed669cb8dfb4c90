#include "ReducedIdct.h"

#include <cmath>
#include <cstring>

#include "Dsp.h"

namespace StreamDecoder {

namespace {

struct BasisTables {
  float b[kBasisCount][8][8];
  BasisTables() {
    const double kPi = 3.14159265358979323846;
    auto basis = [&](int m, int k) { return (k ? 0.5 : std::sqrt(0.125)) * std::cos((2 * m + 1) * k * kPi / 16); };
    std::memset(b, 0, sizeof b);
    for (int k = 0; k < 8; ++k) {
      for (int n = 0; n < 8; ++n) b[kBasisFull8][n][k] = float(basis(n, k));
      for (int n = 0; n < 4; ++n) b[kBasisPairs4][n][k] = float((basis(2 * n, k) + basis(2 * n + 1, k)) / 2);
      for (int n = 0; n < 2; ++n)
        b[kBasisQuads2][n][k] =
            float((basis(4 * n, k) + basis(4 * n + 1, k) + basis(4 * n + 2, k) + basis(4 * n + 3, k)) / 4);
      static const int first[4] = {0, 1, 4, 5};
      for (int n = 0; n < 4; ++n) b[kBasisFieldPairs4][n][k] = float((basis(first[n], k) + basis(first[n] + 2, k)) / 2);
      for (int n = 0; n < 2; ++n)
        b[kBasisFieldQuads2][n][k] = float((basis(n, k) + basis(n + 2, k) + basis(n + 4, k) + basis(n + 6, k)) / 4);
    }
  }
};

const BasisTables& Tables() {
  static const BasisTables t;
  return t;
}

inline uint8_t Clip8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline int Round(float v) { return static_cast<int>(v + (v < 0 ? -0.5f : 0.5f)); }

// Rows of the 8x8 block that output row m averages: kRowCount[b] rows from
// kRows[b][m].
constexpr int kRowCount[kBasisCount] = {1, 2, 4, 2, 4};
constexpr uint8_t kRows[kBasisCount][8][4] = {
    {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}},
    {{0, 1}, {2, 3}, {4, 5}, {6, 7}},
    {{0, 1, 2, 3}, {4, 5, 6, 7}},
    {{0, 2}, {1, 3}, {4, 6}, {5, 7}},
    {{0, 2, 4, 6}, {1, 3, 5, 7}},
};

// Box averages of an 8x8 block of samples (less `bias`), rounded, put or
// added to dst and clipped.
template <int HF, int VC>
void Box(const uint8_t* t, const uint8_t (*rows)[4], uint8_t* dst, int stride, bool add, int bias) {
  constexpr int kOut = 8 / HF, kShift = (HF == 1 ? 0 : HF == 2 ? 1 : 2) + (VC == 1 ? 0 : VC == 2 ? 1 : 2);
  constexpr int kHalf = kShift ? 1 << (kShift - 1) : 0;
  const int outH = 8 / VC;
  for (int m = 0; m < outH; ++m, dst += stride) {
    int sum[kOut] = {};
    for (int j = 0; j < VC; ++j) {
      const uint8_t* line = t + 8 * rows[m][j];
      for (int c = 0; c < kOut; ++c)
        for (int i = 0; i < HF; ++i) sum[c] += line[c * HF + i];
    }
    for (int c = 0; c < kOut; ++c) {
      const int v = (sum[c] - (bias << kShift) + kHalf) >> kShift;
      dst[c] = Clip8(add ? dst[c] + v : v);
    }
  }
}

template <int HF>
void BoxRows(const uint8_t* t, ReducedBasis vertical, uint8_t* dst, int stride, bool add, int bias) {
  switch (kRowCount[vertical]) {
    case 1: Box<HF, 1>(t, kRows[vertical], dst, stride, add, bias); break;
    case 2: Box<HF, 2>(t, kRows[vertical], dst, stride, add, bias); break;
    default: Box<HF, 4>(t, kRows[vertical], dst, stride, add, bias); break;
  }
}

}  // namespace

void ReducedIdctFast(int16_t* block, bool dcOnly, ReducedBasis horizontal, ReducedBasis vertical, uint8_t* dst,
                     int stride, bool add, const Dsp& dsp) {
  alignas(32) uint8_t t[64];
  int bias = 0;
  if (!add) {
    (dcOnly ? dsp.idctPutDc : dsp.idctPut)(block, t, 8);
  } else {
    // The residual on a mid-grey block. No sample of an 8x8 inverse DCT
    // exceeds a quarter of the coefficients' magnitudes in sum, so most
    // blocks cannot reach the clipping; for the others a 0 or 255 in the
    // result may have been clipped, and that block is done without the
    // kernels.
    int sum = 0;
    for (int i = 0; i < 64; ++i) sum += block[i] < 0 ? -block[i] : block[i];
    const bool mayClip = sum >= 4 * 127;
    alignas(32) int16_t copy[64];
    if (mayClip) std::memcpy(copy, block, sizeof copy);
    std::memset(t, 128, sizeof t);
    (dcOnly ? dsp.idctAddDc : dsp.idctAdd)(block, t, 8);
    if (mayClip) {
      uint8_t lo = 255, hi = 0;
      for (int i = 0; i < 64; ++i) {
        lo = t[i] < lo ? t[i] : lo;
        hi = t[i] > hi ? t[i] : hi;
      }
      if (lo == 0 || hi == 255) {
        ReducedIdct(copy, horizontal, vertical, dst, stride, true);
        return;
      }
    }
    bias = 128;
  }
  switch (ReducedBasisSize(horizontal)) {
    case 8: BoxRows<1>(t, vertical, dst, stride, add, bias); break;
    case 4: BoxRows<2>(t, vertical, dst, stride, add, bias); break;
    default: BoxRows<4>(t, vertical, dst, stride, add, bias); break;
  }
}

int ReducedBasisSize(ReducedBasis b) {
  switch (b) {
    case kBasisFull8:
      return 8;
    case kBasisPairs4:
    case kBasisFieldPairs4:
      return 4;
    default:
      return 2;
  }
}

void ReducedIdct(int16_t* block, ReducedBasis horizontal, ReducedBasis vertical, uint8_t* dst, int stride, bool add) {
  const BasisTables& t = Tables();
  const int outW = ReducedBasisSize(horizontal), outH = ReducedBasisSize(vertical);
  // Rows first (only the coded ones), then down the columns.
  float rows[8][8];
  int coded[8], n = 0;
  for (int v = 0; v < 8; ++v) {
    const int16_t* x = block + 8 * v;
    if (!(x[0] | x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7])) continue;
    for (int c = 0; c < outW; ++c) {
      float s = 0;
      for (int u = 0; u < 8; ++u) s += t.b[horizontal][c][u] * x[u];
      rows[n][c] = s;
    }
    coded[n++] = v;
  }
  for (int m = 0; m < outH; ++m, dst += stride) {
    for (int c = 0; c < outW; ++c) {
      float s = 0;
      for (int i = 0; i < n; ++i) s += t.b[vertical][m][coded[i]] * rows[i][c];
      const int r = Round(s);
      dst[c] = Clip8(add ? dst[c] + r : r);
    }
  }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

}  // namespace StreamDecoder
