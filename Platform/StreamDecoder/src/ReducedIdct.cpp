/*
 * Evaluates inverse DCTs whose outputs are box averages of the block's samples, without making the
 * full block first. The averaged bases are computed once in double precision, then rounded into
 * separable tables and, for small output counts, into two-dimensional product tables; the latter
 * are rearranged by scan position for summing coefficients as they arrive. The portable kernels
 * choose between a flat fill, one product and two separable passes, while a floating-point version
 * works from the unrounded bases. Each transform puts or adds its outputs with clipping and leaves
 * the coefficient block zero for its next use.
 */
#include "ReducedIdct.h"

#include <cmath>
#include <cstring>

#include "Dsp.h"
#include "ReducedSums.h"
#include "Tables.h"

namespace StreamDecoder {

namespace {

// The averaged bases, B[basis][n][k].
struct Bases {
  // Rows past a basis's output count stay zero, and so do the fixed-point entries made from them.
  double b[kBasisCount][8][8] = {};
  Bases() {
    const double kPi = 3.14159265358979323846;
    // Orthonormal scaling: the k = 0 factor, sqrt(1/8), applied in both directions makes a DC-only
    // block flat at DC / 8.
    auto basis = [&](int m, int k) { return (k ? 0.5 : std::sqrt(0.125)) * std::cos((2 * m + 1) * k * kPi / 16); };
    for (int k = 0; k < 8; ++k) {
      for (int n = 0; n < 8; ++n) b[kBasisFull8][n][k] = basis(n, k);
      for (int n = 0; n < 4; ++n) b[kBasisPairs4][n][k] = (basis(2 * n, k) + basis(2 * n + 1, k)) / 2;
      for (int n = 0; n < 2; ++n)
        b[kBasisQuads2][n][k] =
            (basis(4 * n, k) + basis(4 * n + 1, k) + basis(4 * n + 2, k) + basis(4 * n + 3, k)) / 4;
      static const int first[4] = {0, 1, 4, 5};
      for (int n = 0; n < 4; ++n) b[kBasisFieldPairs4][n][k] = (basis(first[n], k) + basis(first[n] + 2, k)) / 2;
      for (int n = 0; n < 2; ++n)
        b[kBasisFieldQuads2][n][k] = (basis(n, k) + basis(n + 2, k) + basis(n + 4, k) + basis(n + 6, k)) / 4;
    }
  }
};

// Built on the first call, so a table constructor can use it at any point of static
// initialisation.
const Bases& ExactBases() {
  static const Bases b;
  return b;
}

inline uint8_t Clip8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline int Sat16(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
}  // namespace

ReducedIdctTables::ReducedIdctTables() {
  const Bases& e = ExactBases();
  std::memset(b, 0, sizeof b);
  for (int t = 0; t < kBasisCount; ++t)
    for (int n = 0; n < 8; ++n) {
      for (int k = 0; k < 8; ++k) b[t][n][k] = int16_t(std::lround(e.b[t][n][k] * 16384));
      // The uint16_t casts keep a negative even member from sign-extending over the odd member in
      // the upper half.
      for (int j = 0; j < 4; ++j)
        pairs[t][n][j] = int32_t(uint32_t(uint16_t(b[t][n][2 * j])) | (uint32_t(uint16_t(b[t][n][2 * j + 1])) << 16));
    }
}

const ReducedIdctTables kReducedIdctTables;  // built when the library loads

ReducedProductTables::ReducedProductTables() {
  const Bases& e = ExactBases();
  std::memset(p, 0, sizeof p);
  for (int h = 0; h < kBasisCount; ++h)
    for (int v = 0; v < kBasisCount; ++v) {
      const int outW = ReducedBasisSize(ReducedBasis(h)), outH = ReducedBasisSize(ReducedBasis(v));
      // Larger reductions, such as 8 x 4 with 32 outputs, would overrun the 16 output slots; their
      // entries stay zero and ReducedIdctC takes the separable path by the same test.
      if (!ReducedIsProduct(outW, outH)) continue;
      for (int j = 0; j < kProductPairs; ++j)
        for (int m = 0; m < outH; ++m)
          for (int n = 0; n < outW; ++n)
            for (int i = 0; i < 2; ++i) {
              // Pair 13 gives row k = 3 and columns u = 2 and 3, which are natural positions 26
              // and 27.
              const int k = j >> 2, u = 2 * (j & 3) + i;
              // Both factors lie within +-0.5, so the scaled product is at most 16384 in magnitude
              // and fits int16_t.
              p[h][v][j][m * outW + n][i] = int16_t(std::lround(e.b[v][m][k] * e.b[h][n][u] * (1 << kProductShift)));
            }
    }
}

const ReducedProductTables kReducedProductTables;

ReducedSumTables::ReducedSumTables() {
  // Natural position k = 8 row + column is member k & 1 of pair k >> 1.
  const ReducedProductTables& p = kReducedProductTables;
  for (int alternate = 0; alternate < 2; ++alternate) {
    const uint8_t* scan = alternate ? kAlternateScan : kZigzagScan;
    // Index h stands for kBasisPairs4 + h, so this relies on kBasisQuads2 following kBasisPairs4
    // in the enum. A scan entry of 9 reads pair 4, member 1.
    for (int h = 0; h < 2; ++h)
      for (int v = 0; v < kBasisCount; ++v)
        for (int n = 0; n < 64; ++n)
          for (int o = 0; o < kProductOutputs; ++o)
            q[alternate][h][v][n][o] = p.p[kBasisPairs4 + h][v][scan[n] >> 1][o][scan[n] & 1];
  }
}

const ReducedSumTables kReducedSumTables;  // after the product tables it reads

namespace {

void ProductC(int16_t* block, int horizontal, int vertical, int outW, int outH, uint8_t* dst, int stride, bool add) {
  const auto& t = kReducedProductTables.p[horizontal][vertical];
  uint32_t acc[kProductOutputs] = {};
  for (int j = 0; j < kProductPairs; ++j) {
    const int a = block[2 * j], b = block[2 * j + 1];
    // A pair of zeros adds nothing, so sparse blocks cost little.
    if (!a && !b) continue;
    // Each two-term sum stays within 2^30 and fits an int; only the accumulation can wrap, and
    // being unsigned it does so with defined behaviour.
    for (int o = 0; o < outW * outH; ++o) acc[o] += uint32_t(a * t[j][o][0] + b * t[j][o][1]);
  }
  for (int m = 0; m < outH; ++m, dst += stride)
    for (int n = 0; n < outW; ++n) {
      // Half a unit is added before the shift: a lone DC of 80 gives 80 * 8192 + 32768 = 688128,
      // and >> 16 makes 10.
      const int y = Sat16(int32_t(acc[m * outW + n] + (1u << (kProductShift - 1))) >> kProductShift);
      dst[n] = Clip8(add ? dst[n] + y : y);
    }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

}  // namespace

void ReducedIdctC(int16_t* block, int horizontal, int vertical, uint8_t* dst, int stride, bool add) {
  const ReducedIdctTables& t = kReducedIdctTables;
  const int outW = ReducedBasisSize(ReducedBasis(horizontal)), outH = ReducedBasisSize(ReducedBasis(vertical));
  if (ReducedIsProduct(outW, outH)) {
    ProductC(block, horizontal, vertical, outW, outH, dst, stride, add);
    return;
  }
  int16_t z[8][8];
  for (int m = 0; m < outH; ++m)
    for (int u = 0; u < 8; ++u) {
      int32_t s = 0;
      for (int k = 0; k < 8; ++k) s += int32_t(t.b[vertical][m][k]) * block[8 * k + u];
      // Dropping 11 of the 14 fraction bits leaves three: a lone DC of 80 gives (80 * 5793 + 1024)
      // >> 11 = 226, about 28.3 * 8. The second pass turns that into (226 * 5793 + 65536) >> 17 =
      // 10.
      z[m][u] = int16_t(Sat16((s + (1 << (kDownShift - 1))) >> kDownShift));
    }
  for (int m = 0; m < outH; ++m, dst += stride)
    for (int n = 0; n < outW; ++n) {
      int32_t s = 0;
      for (int u = 0; u < 8; ++u) s += int32_t(t.b[horizontal][n][u]) * z[m][u];
      const int y = (s + (1 << (kAcrossShift - 1))) >> kAcrossShift;
      dst[n] = Clip8(add ? dst[n] + y : y);
    }
  // StoredBlocks::PutLast ORs into its block, so coefficients left here would corrupt the next one
  // read into it.
  std::memset(block, 0, 64 * sizeof(int16_t));
}

// The horizontal basis is shared by the batch, the vertical one is per block. dcOnly must be set
// only when all other coefficients are zero, because the flat path reads and clears block[0]
// alone.
void ReducedIdctBlocksC(const ReducedIdctBlock* blocks, int count, int horizontal, bool add) {
  for (int i = 0; i < count; ++i) {
    const ReducedIdctBlock& b = blocks[i];
    if (b.dcOnly)
      ReducedIdctFlat(b.block, horizontal, b.vertical, b.dst, b.stride, add);
    else
      ReducedIdctC(b.block, horizontal, b.vertical, b.dst, b.stride, add);
  }
}

void ReducedIdct(int16_t* block, ReducedBasis horizontal, ReducedBasis vertical, uint8_t* dst, int stride, bool add) {
  const Bases& t = ExactBases();
  const int outW = ReducedBasisSize(horizontal), outH = ReducedBasisSize(vertical);
  // All eight coefficient rows are needed here, since the vertical pass has yet to combine them;
  // nothing is rounded until that pass ends.
  double rows[8][8];
  for (int v = 0; v < 8; ++v)
    for (int c = 0; c < outW; ++c) {
      double s = 0;
      for (int u = 0; u < 8; ++u) s += t.b[horizontal][c][u] * block[8 * v + u];
      rows[v][c] = s;
    }
  for (int m = 0; m < outH; ++m, dst += stride)
    for (int c = 0; c < outW; ++c) {
      double s = 0;
      for (int v = 0; v < 8; ++v) s += t.b[vertical][m][v] * rows[v][c];
      // lround takes halves away from zero, whereas the fixed-point shifts take them upwards, so
      // negative ties can differ by one.
      const int r = int(std::lround(s));
      dst[c] = Clip8(add ? dst[c] + r : r);
    }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

void InitReducedIdctKernels(ReducedIdctKernels& k) {
  // Replaces the whole struct, so kernels set in it earlier are lost.
  k = ReducedIdctKernels{.block = ReducedIdctC, .macroblock = ReducedIdctBlocksC};
}

}  // namespace StreamDecoder
