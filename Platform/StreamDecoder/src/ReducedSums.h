// The product form of the reduced inverse DCT (ReducedIdct.h), summed while
// the coefficients are read: each coefficient X at natural position k adds
// X * P[o][k] to the block's output sums right away, so that the block is
// never stored, scanned or cleared. Used where every block of a picture has
// at most kProductOutputs outputs (ReducedSumsFit).
//
// The sums are the same wrapping 32-bit sums as the product kernels' (in a
// different order, which wrapping addition does not notice), so the output
// is theirs bit for bit.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ReducedIdct.h"

namespace StreamDecoder {

// Pictures whose every block reduces to at most kProductOutputs outputs:
// the luma's (8 >> h) x (8 >> v) is the largest.
constexpr bool ReducedSumsFit(int hShift, int vShift) { return hShift + vShift >= 2; }
constexpr int ReducedSumsOutputs(int hShift, int vShift) { return (8 >> hShift) * (8 >> vShift); }

// P by scan position, so that the loops need not look the position up:
// q[scan][h][v][n][o] = P[o][k] for the coefficient k at position n of the
// zigzag (scan 0) or alternate (1) scan, h counted from kBasisPairs4 (the
// summed reductions are all reduced across); sign-extended, zero for
// outputs past the reduction's count; one 64-byte row per position.
struct ReducedSumTables {
  alignas(64) int32_t q[2][2][kBasisCount][64][kProductOutputs];
  ReducedSumTables();
};
extern const ReducedSumTables kReducedSumTables;

inline const int32_t* ReducedSumRows(bool alternateScan, int horizontal, int vertical) {
  return kReducedSumTables.q[alternateScan][horizontal - kBasisPairs4][vertical][0];
}

// One block's first N sums (N a multiple of 4, at least the reduction's
// outputs): the portable form, the reference the others equal bit for
// bit...
template <int N>
class ReducedSumsPortable {
 public:
  void Clear() {
    for (uint32_t& a : mA) a = 0;
  }
  void Add(int x, const int32_t* row) {
    for (int o = 0; o < N; ++o) mA[o] += uint32_t(x) * uint32_t(row[o]);
  }
  void Store(int32_t* out) const {
    for (int o = 0; o < N; ++o) out[o] = int32_t(mA[o]);
  }

 private:
  uint32_t mA[N];
};

// ... and the one the coefficient loops use. On x86-64 it is SSE2, always
// there and so needing no choice: a coefficient is one broadcast and a
// multiply-add of (X, 0) against the row's (P, sign) per four outputs,
// X * P in each lane.
#if defined(__SSE2__)
template <int N>
class ReducedSums {
 public:
  __attribute__((always_inline)) void Clear() {
    for (__m128i& a : mA) a = _mm_setzero_si128();
  }
  __attribute__((always_inline)) void Add(int x, const int32_t* row) {
    const __m128i v = _mm_set1_epi32(x & 0xFFFF);
    const __m128i* r = reinterpret_cast<const __m128i*>(row);
    for (int j = 0; j < N / 4; ++j) mA[j] = _mm_add_epi32(mA[j], _mm_madd_epi16(v, _mm_load_si128(r + j)));
  }
  __attribute__((always_inline)) void Store(int32_t* out) const {
    for (int j = 0; j < N / 4; ++j) _mm_store_si128(reinterpret_cast<__m128i*>(out) + j, mA[j]);
  }

 private:
  __m128i mA[N / 4];
};
#else
template <int N>
using ReducedSums = ReducedSumsPortable<N>;
#endif

// The kernels (ReducedSumsBlocksKernel in Dsp.h).
// Y[o] = sat16((sum[o] + 2^(kProductShift-1)) >> kProductShift) put or
// added with clipping at row o / outW, column o % outW of dst.
void ReducedSumsBlocksC(const ReducedSumsBlock* blocks, int count, int horizontal, bool add);

}  // namespace StreamDecoder
